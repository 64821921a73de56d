#include "run/schnell/kern/PotenzKlein.h"

#include "run/schnell/kern/MontgomeryLang.h"

#include <cassert>
#include <vector>

namespace PrimzahlLauf::Schnell {

void PotenzKleineBasisMontgomery(mpz_class& r, unsigned long b, const mpz_class& e, const mpz_class& n) {
    assert(mpz_odd_p(n.get_mpz_t()) != 0 && n > 1 && b > 0 && b < (1ul << 32) && e >= 0);
    if (e == 0) {
        r = 1;
        return;
    }
    TMontLang ring(n);
    const mp_size_t len = ring.Laenge();
    const mp_limb_t* nn = ring.Gruppen();
    std::vector<mp_limb_t> x = ring.Wert(), quotient(3);
    ring.Von(x.data(), b);
    mp_limb_t* t = ring.Arbeit();
    for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
        ring.Sqr(x.data(), x.data());
        if (mpz_tstbit(e.get_mpz_t(), i) == 0) continue;
        if (b == 2) {
            const mp_limb_t ueber = mpn_lshift(x.data(), x.data(), len, 1);
            if (ueber != 0 || mpn_cmp(x.data(), nn, len) >= 0) mpn_sub_n(x.data(), x.data(), nn, len);
        } else if (b > 1) {
            // x·b hat eine Gruppe mehr; der Rest modulo n hat einen Quotienten unter 2^32 (linear)
            t[len] = mpn_mul_1(t, x.data(), len, b);
            mpn_tdiv_qr(quotient.data(), x.data(), 0, t, len + 1, nn, len);
        }
    }
    r = ring.Nach(x.data());
}

} // namespace PrimzahlLauf::Schnell
