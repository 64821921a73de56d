#include "run/schnell/kern/PotenzKlein.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// t (2·len Gruppen) · R⁻¹ mod n nach r (len Gruppen), R = 2^(64·len), für t < n·R: je Gruppe ein
// addmul_1, dessen Übertrag in die eben genullte Gruppe kommt und am Ende in einem Zug dazu.
void Reduziere(mp_limb_t* r, mp_limb_t* t, const mp_limb_t* n, mp_size_t len, mp_limb_t ninv) {
    for (mp_size_t i = 0; i < len; ++i) {
        const mp_limb_t m = t[i] * ninv;
        t[i] = mpn_addmul_1(t + i, n, len, m);
    }
    const mp_limb_t ueber = mpn_add_n(r, t + len, t, len);
    if (ueber != 0 || mpn_cmp(r, n, len) >= 0) mpn_sub_n(r, r, n, len);
}

} // namespace

void PotenzKleineBasisMontgomery(mpz_class& r, unsigned long b, const mpz_class& e, const mpz_class& n) {
    assert(mpz_odd_p(n.get_mpz_t()) != 0 && n > 1 && b > 0 && b < (1ul << 32) && e >= 0);
    if (e == 0) {
        r = 1;
        return;
    }
    const mp_size_t len = static_cast<mp_size_t>(mpz_size(n.get_mpz_t()));
    const mp_limb_t* nn = mpz_limbs_read(n.get_mpz_t());
    mp_limb_t inv = nn[0]; // Newton: jeder Schritt verdoppelt die richtigen Bits (n·n ≡ 1 mod 8)
    for (int i = 0; i < 6; ++i) inv *= 2 - nn[0] * inv;
    const mp_limb_t ninv = 0 - inv;
    // x = b·R mod n: die Montgomery-Form von b
    mpz_class start = b;
    start <<= 64 * len;
    start %= n;
    std::vector<mp_limb_t> x(static_cast<size_t>(len), 0), t(static_cast<size_t>(2 * len + 1), 0);
    std::memcpy(x.data(), mpz_limbs_read(start.get_mpz_t()), mpz_size(start.get_mpz_t()) * sizeof(mp_limb_t));
    std::vector<mp_limb_t> quotient(3);
    for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
        mpn_sqr(t.data(), x.data(), len);
        Reduziere(x.data(), t.data(), nn, len, ninv);
        if (mpz_tstbit(e.get_mpz_t(), i) == 0) continue;
        if (b == 2) {
            const mp_limb_t ueber = mpn_lshift(x.data(), x.data(), len, 1);
            if (ueber != 0 || mpn_cmp(x.data(), nn, len) >= 0) mpn_sub_n(x.data(), x.data(), nn, len);
        } else if (b > 1) {
            // x·b hat eine Gruppe mehr; der Rest modulo n hat einen Quotienten unter 2^32 (linear)
            t[static_cast<size_t>(len)] = mpn_mul_1(t.data(), x.data(), len, b);
            mpn_tdiv_qr(quotient.data(), x.data(), 0, t.data(), len + 1, nn, len);
        }
    }
    // aus der Montgomery-Form: x·R⁻¹
    std::fill(t.begin(), t.end(), 0);
    std::memcpy(t.data(), x.data(), static_cast<size_t>(len) * sizeof(mp_limb_t));
    Reduziere(x.data(), t.data(), nn, len, ninv);
    mp_limb_t* ziel = mpz_limbs_write(r.get_mpz_t(), len);
    std::memcpy(ziel, x.data(), static_cast<size_t>(len) * sizeof(mp_limb_t));
    mpz_limbs_finish(r.get_mpz_t(), len);
}

} // namespace PrimzahlLauf::Schnell
