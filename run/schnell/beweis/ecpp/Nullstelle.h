#pragma once
// Eine Nullstelle eines Polynoms modulo N, das über Z/NZ (N prim) in verschiedene Linearfaktoren
// zerfällt: gleichgradiges Spalten nach Cantor–Zassenhaus, ggT(f, (X + a)^((N−1)/2) − 1) für
// zufällige a, immer im kleineren Teil weiter. Quadrate von Polynomen über eine einzige große
// Multiplikation (Kronecker-Substitution), kurze Koeffizient für Koeffizient; der Rest modulo f in
// der Schulmethode (bis Grad 40 schneller als über ein vorberechnetes Inverses, bench/ECPP.md).

#include "run/Steuerung.h"

#include <gmpxx.h>

#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Ein Polynom über Z/NZ, der niedrigste Koeffizient zuerst, ohne führende Nullen (die Null leer).
using TPolynom = std::vector<mpz_class>;

/// Eine Nullstelle r (0 ≤ r < n) von f modulo n für ungerades n > 2, wenn n prim ist und f modulo n
/// in verschiedene Linearfaktoren zerfällt (das Klassenpolynom, wenn 4n = u² + |D|v²). Sonst, und
/// für zusammengesetztes n, leer oder irgendein Wert: der Aufrufer prüft, was er damit baut. zufall
/// liefert die Verschiebungen a (unter 2^62). Grad 2 löst die Formel mit einer Quadratwurzel. Kosten für Grad h:
/// etwa 2·log2(h) Potenzen mit log2(n) Quadraten von Polynomen des Grades < h. Prüft den Stoppwunsch nach jedem Quadrat (wirft EAbbruch).
std::optional<mpz_class> NullstelleModulo(const TPolynom& f, const mpz_class& n, gmp_randclass& zufall,
                                          const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell
