#pragma once
// Die eine Umwandlung zwischen GMP und den binären Kernen: u128 und Gruppen zu 64 Bit.

#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

#include <cassert>

namespace PrimzahlLauf::Schnell {

/// x als u128. Voraussetzung 0 ≤ x < 2^128: mpz_export schriebe sonst über die 16 Bytes hinaus.
inline u128 GmpZuU128(const mpz_class& x) {
    assert(mpz_sgn(x.get_mpz_t()) >= 0 && mpz_sizeinbase(x.get_mpz_t(), 2) <= 128);
    u128 wert = 0;
    mpz_export(&wert, nullptr, -1, sizeof(wert), 0, 0, x.get_mpz_t());
    return wert;
}

inline mpz_class U128ZuGmp(u128 x) {
    mpz_class wert;
    mpz_import(wert.get_mpz_t(), 1, -1, sizeof(x), 0, 0, &x);
    return wert;
}

/// x als Gruppen zu 64 Bit (niedrigste zuerst, ohne führende Nullgruppen). Voraussetzung x ≥ 0
/// (mpz_export ließe das Vorzeichen fallen).
inline TLimbs GmpZuLimbs(const mpz_class& x) {
    assert(mpz_sgn(x.get_mpz_t()) >= 0);
    TLimbs limbs(mpz_size(x.get_mpz_t()));
    mpz_export(limbs.data(), nullptr, -1, sizeof(u64), 0, 0, x.get_mpz_t());
    return limbs;
}

inline mpz_class LimbsZuGmp(const TLimbs& x) {
    mpz_class wert;
    mpz_import(wert.get_mpz_t(), x.size(), -1, sizeof(u64), 0, 0, x.data());
    return wert;
}

} // namespace PrimzahlLauf::Schnell
