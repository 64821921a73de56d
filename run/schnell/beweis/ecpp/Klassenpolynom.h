#pragma once
// Klassenzahlen und Hilbertsche Klassenpolynome imaginärquadratischer Ordnungen: die reduzierten
// Formen zur Diskriminante D < 0 und das Polynom H_D(X) = ∏ (X − j(τ)) über ihre Wurzeln τ, aus
// komplexen Gleitkommawerten der j-Funktion (MPC) auf ganze Zahlen gerundet; dazu sein Faktor über
// dem reellen Geschlechterkörper (Grad h(D)/2^r statt h(D)), dessen Nullstelle modulo N viermal
// je Charakter weniger kostet.

#include <gmpxx.h>

#include <optional>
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

class TWurzelZiehen;

/// Ein Faktor F von H_D, das Produkt der X − j(τ) über die Formen eines Geschlechts (Grad h(D)/2^r),
/// in der Basis des reellen Geschlechterkörpers Q(√e_1, …, √e_r): die e_i > 0 sind die
/// Primdiskriminanten von D bis auf eine negative p_t (negative mit p_t multipliziert); für eine
/// Teilmenge S (Bitmaske) ist √(∏_{i∈S} e_i) = teiler[S]·√e_S mit einem quadratfreien Produkt e_S
/// von Primdiskriminanten, und der Koeffizient k von F ist 2^−nennerExponent · Σ_S w[S][k]·√e_S
/// (ganze w, gerundet wie H_D). Ohne Zerfall (D hat eine Primdiskriminante, oder die Rundung ging
/// nicht auf) ist r = 0, nennerExponent = 0 und w[0] = H_D.
struct TGeschlechterFaktor {
    std::vector<long> e;
    std::vector<long> teiler;
    std::vector<std::vector<mpz_class>> w;
    unsigned nennerExponent = 0;
};

/// F zu D (D fundamental, sonst H_D), zwischengespeichert je D, threadsicher. Genauigkeit wie bei
/// HilbertPolynom, aus der Schranke für das größte Geschlecht (statt aller Formen).
const TGeschlechterFaktor& GeschlechterFaktor(long D);

/// F modulo N, der niedrigste Koeffizient zuerst, Koeffizienten in [0, N), normiert. Mit Wurzeln r_i
/// von e_i modulo N (es gibt sie, wenn N prim ist und im Hauptgeschlecht von D liegt) ist
/// √e_S ↦ ∏_{i∈S} r_i / teiler[S] ein Ringhomomorphismus: das Bild ist einer der konjugierten
/// Faktoren, jede seiner Nullstellen eine von H_D modulo N. Leer, wenn eine Wurzel fehlt oder ein
/// Teiler nicht invertierbar ist (N zusammengesetzt). Kosten: r Wurzeln modulo N.
std::optional<std::vector<mpz_class>> GeschlechterFaktorModulo(long D, const mpz_class& N, const TWurzelZiehen& wurzeln);

} // namespace PrimzahlLauf::Schnell
