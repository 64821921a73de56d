#pragma once
// Klassenzahlen und Hilbertsche Klassenpolynome imaginärquadratischer Ordnungen: die reduzierten
// Formen zur Diskriminante D < 0 und das Polynom H_D(X) = ∏ (X − j(τ)) über ihre Wurzeln τ, aus
// komplexen Gleitkommawerten der j-Funktion (MPC) auf ganze Zahlen gerundet.

#include <gmpxx.h>

#include <vector>

namespace PrimzahlLauf::Schnell {

/// Eine binäre quadratische Form a·x² + b·xy + c·y² mit b² − 4ac = D.
struct TForm {
    long a = 0, b = 0, c = 0;
};

/// Die reduzierten primitiven Formen zu D < 0, D ≡ 0, 1 (mod 4): |b| ≤ a ≤ c, b ≥ 0 wenn |b| = a
/// oder a = c. Ihre Zahl ist die Klassenzahl h(D). Kosten O(|D|).
std::vector<TForm> ReduzierteFormen(long D);

/// Die Klassenzahlen h(D) für alle D = −1 … −grenze: Ergebnis[|D|], 0 wo |D| ≢ 0, 3 (mod 4).
/// Zählt die reduzierten Formen aller Diskriminanten auf einmal (primitive wie nicht primitive; für
/// Fundamentaldiskriminanten sind alle primitiv). Kosten etwa grenze · log(grenze).
std::vector<unsigned> KlassenZahlenBis(long grenze);

/// H_D mit ganzen Koeffizienten, der niedrigste zuerst, normiert (Grad h(D), letzter Koeffizient 1).
/// Für D = −3 und −4 ist H_D = X bzw. X − 1728. Rechnet mit so vielen Bits, wie die Größe der
/// Koeffizienten verlangt (etwa π·√|D|·Σ 1/a / ln 2), und verdoppelt sie, falls ein Wert nicht nah
/// genug an einer ganzen Zahl liegt. Zwischengespeichert je D, threadsicher.
const std::vector<mpz_class>& HilbertPolynom(long D);

} // namespace PrimzahlLauf::Schnell
