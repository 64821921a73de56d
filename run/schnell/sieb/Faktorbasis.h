#pragma once
// Die Faktorbasis des Siebs über kN.

#include "run/schnell/sieb/Modular.h"

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Die Faktorbasis: 2, die ungeraden Primzahlen p mit (kN/p) = 1 und die Primteiler von k, aufsteigend;
/// dazu je p eine Wurzel von kN mod p, der gerundete Logarithmus und der Faktor für die schnelle
/// Restbildung.
struct TFaktorBasis {
    mpz_class n, kN;
    u32 k = 1;
    std::vector<u32> prim, wurzel;
    std::vector<u8> logp;
    std::vector<u64> magie; // ⌈2^64 / p⌉ für RestSchnell
    std::vector<u8> direkt; // 1: ohne Wurzeln, bei Kandidaten direkt geteilt (p = 2 oder p | k)
    u32 ersterGesiebt = 0;  // Index der ersten gesiebten Primzahl
};

/// Baut in basis die Faktorbasis von n mit höchstens groesse Primzahlen (Multiplikator nach
/// WaehleMultiplikator). Teilt eine der Primzahlen bis zur Grenze der Suche n (n selbst ausgenommen),
/// ist sie das Ergebnis und basis unvollständig; sonst nullopt.
std::optional<mpz_class> BaueFaktorBasis(TFaktorBasis& basis, const mpz_class& n, std::size_t groesse);

} // namespace PrimzahlLauf::Schnell::Sieb
