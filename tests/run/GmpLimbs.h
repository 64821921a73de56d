#pragma once
// Testhilfen: Umrechnung zwischen GMP-Zahlen und den Binärgruppen des Verfahrens Schnell, unabhängig
// vom Code unter Test (über Dezimaltexte).

#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

#include <string>

namespace GmpLimbs {

using PrimzahlLauf::Schnell::TLimbs;
using PrimzahlLauf::u128;

inline mpz_class AusLimbs(const TLimbs& x) {
    mpz_class wert = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        wert <<= 64;
        wert += mpz_class(std::to_string(x[i]));
    }
    return wert;
}

inline TLimbs ZuLimbs(const mpz_class& x) {
    TLimbs limbs;
    mpz_class rest = x;
    const mpz_class maske = (mpz_class(1) << 64) - 1;
    while (rest != 0) {
        const mpz_class gruppe = rest & maske;
        limbs.push_back(std::stoull(gruppe.get_str()));
        rest >>= 64;
    }
    return limbs;
}

inline u128 ZuU128(const mpz_class& x) { return PrimzahlLauf::Schnell::U128AusLimbs(ZuLimbs(x)); }

inline mpz_class AusU128(u128 x) { return AusLimbs(PrimzahlLauf::Schnell::LimbsAusU128(x)); }

} // namespace GmpLimbs
