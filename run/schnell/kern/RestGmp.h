#pragma once
// Der Restklassenring modulo n auf GMP, mit derselben Schnittstelle wie die Montgomery-Ringe
// (Montgomery.h), damit ein Test einmal geschrieben in beiden rechnet. Werte sind die Reste 0 … n − 1.

#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

#include <cassert>

namespace PrimzahlLauf::Schnell {

/// Modulo n > 1. Die Operationen schreiben nach r, das a oder b sein darf; keine legt Speicher an,
/// wenn r schon lang genug ist.
class TRestGmp {
public:
    using TWert = mpz_class;

    explicit TRestGmp(const mpz_class& modul) : n(modul) { assert(n > 1); }

    const mpz_class& Modul() const { return n; }
    TWert Eins() const { return 1; }
    TWert Null() const { return 0; }
    TWert Darstellung(u64 x) const {
        TWert r = static_cast<unsigned long>(x);
        mpz_tdiv_r(r.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
        return r;
    }

    void MulIn(TWert& r, const TWert& a, const TWert& b) const {
        mpz_mul(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        mpz_tdiv_r(r.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t()); // a · b ≥ 0: Rest in [0, n)
    }
    void AddIn(TWert& r, const TWert& a, const TWert& b) const {
        mpz_add(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        if (mpz_cmp(r.get_mpz_t(), n.get_mpz_t()) >= 0) mpz_sub(r.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
    }
    void SubIn(TWert& r, const TWert& a, const TWert& b) const {
        mpz_sub(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        if (mpz_sgn(r.get_mpz_t()) < 0) mpz_add(r.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
    }

    static bool Gleich(const TWert& a, const TWert& b) { return mpz_cmp(a.get_mpz_t(), b.get_mpz_t()) == 0; }
    bool IstNull(const TWert& a) const { return mpz_sgn(a.get_mpz_t()) == 0; }

private:
    mpz_class n;
};

} // namespace PrimzahlLauf::Schnell
