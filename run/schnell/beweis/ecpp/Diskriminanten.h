#pragma once
// Die Diskriminanten des ECPP-Abstiegs: Fundamentaldiskriminanten D < 0 nach den Kosten ihres
// Klassenpolynoms geordnet, die Quadratwurzel von D modulo N und die Darstellung 4N = u² + |D|·v²
// nach Cornacchia, aus der die möglichen Spuren t der Kurvenordnungen N + 1 − t folgen.

#include <gmpxx.h>

#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell {

struct TDiskriminante {
    long D = 0;     ///< Fundamentaldiskriminante < 0
    unsigned h = 0; ///< ihre Klassenzahl (Grad des Klassenpolynoms)
};

/// Die Fundamentaldiskriminanten −3 ≥ D ≥ −DiskriminantenGrenze mit Klassenzahl bis
/// KlassenZahlGrenze, nach h, dann |D| aufsteigend (die Wurzel des Klassenpolynoms modulo N kostet
/// etwa h Potenzen; kleine h zuerst). Einmal berechnet, threadsicher.
const std::vector<TDiskriminante>& EcppDiskriminanten();
inline constexpr long DiskriminantenGrenze = 60000;
inline constexpr unsigned KlassenZahlGrenze = 40;

/// Ist D < 0 eine Fundamentaldiskriminante?
bool IstFundamentaldiskriminante(long D);

/// Eine Quadratwurzel r von a modulo der ungeraden Zahl n > 2 mit (a/n) = 1 (Tonelli–Shanks), mit
/// 0 ≤ r < n und r² ≡ a. Leer, wenn der Algorithmus nicht aufgeht: das geschieht nur für
/// zusammengesetztes n (für eine Primzahl findet er die Wurzel stets). Kosten etwa zwei Potenzen.
std::optional<mpz_class> WurzelModulo(const mpz_class& a, const mpz_class& n);

/// u, v ≥ 0 mit 4n = u² + |D|·v² (Cornacchia, in der Form für 4n), wurzel eine Quadratwurzel von D
/// modulo n. Leer, wenn der Algorithmus keine findet (für Primzahlen n > |D|/4: es gibt keine). Eine
/// gelieferte Lösung ist stets nachgerechnet, auch für zusammengesetztes n.
std::optional<std::pair<mpz_class, mpz_class>> Cornacchia(long D, const mpz_class& n, const mpz_class& wurzel);

/// Die Spuren t der Kurven mit komplexer Multiplikation durch D zu 4n = u² + |D|·v²: ±u, für D = −4
/// auch ±2v, für D = −3 auch ±(u + 3v)/2 und ±(u − 3v)/2.
std::vector<mpz_class> Spuren(long D, const mpz_class& u, const mpz_class& v);

} // namespace PrimzahlLauf::Schnell
