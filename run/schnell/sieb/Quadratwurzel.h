#pragma once
// Der letzte Schritt des Siebs: aus einer Abhängigkeit X² ≡ Y² (mod n) und ggT(X − Y, n).

#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Relationen.h"

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Je Abhängigkeit (Indizes in relationen) X = ∏ x_i und Y = √(∏ Faktoren) · ∏ grossWurzel_i (mod n),
/// dann g = ggT(X ∓ Y, n); das erste g mit 1 < g < n ist das Ergebnis, sonst nullopt.
/// Eine Abhängigkeit mit einem ungeraden Exponenten oder einer Teilrelation wird übergangen (im
/// Debug-Bau ein assert: FindeAbhaengigkeiten und die Sammlung liefern keine), eine mit X² ≢ Y²
/// (mod n) ebenso (eine falsche Relation). Jedes Ergebnis ist ein echter Teiler von n.
std::optional<mpz_class>
TeilerAusAbhaengigkeiten(const TFaktorBasis& basis, const std::vector<TRelation>& relationen,
                         const std::vector<std::vector<std::size_t>>& abhaengigkeiten);

} // namespace PrimzahlLauf::Schnell::Sieb
