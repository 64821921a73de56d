#pragma once
// Die Rechnung des Siebs modulo einer Primzahl p < 2^32 der Faktorbasis und die Wortbreiten aller
// Schritte des Siebs.

#include "run/detail/Ganzzahl.h"

#include <cstdint>

namespace PrimzahlLauf::Schnell::Sieb {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;

/// basis^exponent mod p für 0 < p < 2^32.
u32 PotenzMod(u32 basis, u32 exponent, u32 p);

/// a⁻¹ mod p für ggT(a, p) = 1 (erweiterter Euklid).
u32 InversMod(u32 a, u32 p);

/// Das Legendre-Symbol (a/p) ∈ {−1, 0, 1} für die ungerade Primzahl p, über das Jacobi-Symbol ohne
/// Potenzieren.
int Legendre(u32 a, u32 p);

/// Eine Wurzel von a modulo der ungeraden Primzahl p, a ein quadratischer Rest (Tonelli–Shanks).
u32 WurzelMod(u32 a, u32 p);

/// i mod p ohne Division für i < 2^32, mit magie = ⌈2^64 / p⌉ (Lemire).
inline u32 RestSchnell(u32 i, u64 magie, u32 p) {
    const u64 unten = magie * i;
    return static_cast<u32>((static_cast<u128>(unten) * p) >> 64);
}

} // namespace PrimzahlLauf::Schnell::Sieb
