#pragma once
// Die nativen Ganzzahlen der binären Kerne (Probedivision und Verfahren Schnell): 64 und 128 Bit, und
// das Inverse modulo 2^64, das die Teilbarkeitstests nach Hensel und die Montgomery-Reduktion brauchen.

#include <cstdint>

namespace PrimzahlLauf {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128; // GCC-Erweiterung, native 128 Bit

/// d⁻¹ mod 2^64 für ungerades d (d · Ergebnis ≡ 1). (3d) xor 2 stimmt in 5 Bits; jeder Newton-Schritt
/// x · (2 − d·x) verdoppelt die Zahl der richtigen Bits: 5, 10, 20, 40, 80.
constexpr u64 InversesModulo2Hoch64(u64 d) {
    u64 x = (3 * d) ^ 2;
    x *= 2 - d * x;
    x *= 2 - d * x;
    x *= 2 - d * x;
    x *= 2 - d * x;
    return x;
}

static_assert(InversesModulo2Hoch64(3) * 3 == 1 && InversesModulo2Hoch64(~u64{0}) * ~u64{0} == 1);

} // namespace PrimzahlLauf
