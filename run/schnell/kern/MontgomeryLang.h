#pragma once
// Montgomery-Arithmetik modulo einer langen ungeraden Zahl n (R = 2^(64·L), L Gruppen von n) auf den
// Gruppenfeldern von GMP: Produkt und Quadrat über mpn_mul_n bzw. mpn_sqr, die Reduktion je Gruppe ein
// addmul_1. Gegenüber mpz_mul und mpz_mod spart das die Division und die Verwaltung der mpz-Werte:
// für die Kurven des ECPP-Abstiegs und seiner Prüfung, und für die Potenzen einer kleinen Basis.
// (TMont<0> in Montgomery.h rechnet dasselbe in C++ nach CIOS; über zehn Gruppen sind die Schleifen
// von GMP schneller, siehe Politik::bpswMontgomeryBisGruppen und bench/BEWEISE.md.)

#include <gmpxx.h>

#include <cassert>
#include <cstring>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Der Restklassenring modulo n (ungerade, n > 1) in Montgomery-Darstellung: ein Wert x (L Gruppen,
/// niedrigste zuerst, in [0, n)) steht für x·R⁻¹ mod n. Nicht für mehrere Threads zugleich (Arbeitsplatz).
class TMontLang {
public:
    explicit TMontLang(const mpz_class& modul) : n(modul), len(static_cast<mp_size_t>(mpz_size(modul.get_mpz_t()))) {
        assert(mpz_odd_p(modul.get_mpz_t()) != 0 && modul > 1);
        const mp_limb_t* nn = Gruppen();
        mp_limb_t inv = nn[0]; // Newton: jeder Schritt verdoppelt die richtigen Bits (n·n ≡ 1 mod 8)
        for (int i = 0; i < 6; ++i) inv *= 2 - nn[0] * inv;
        ninv = 0 - inv;
        arbeit.assign(static_cast<size_t>(2 * len + 2), 0);
    }

    mp_size_t Laenge() const { return len; }
    const mp_limb_t* Gruppen() const { return mpz_limbs_read(n.get_mpz_t()); }

    /// Ein Feld für einen Wert (mit 0 belegt).
    std::vector<mp_limb_t> Wert() const { return std::vector<mp_limb_t>(static_cast<size_t>(len), 0); }

    /// Die Darstellung von x (beliebig, auch negativ): x·R mod n.
    void Von(mp_limb_t* r, const mpz_class& x) const {
        mpz_class y = x << (64 * len);
        mpz_mod(y.get_mpz_t(), y.get_mpz_t(), n.get_mpz_t());
        Setze(r, y);
    }
    /// Die Zahl zur Darstellung a, in [0, n).
    mpz_class Nach(const mp_limb_t* a) {
        std::memset(arbeit.data(), 0, arbeit.size() * sizeof(mp_limb_t));
        std::memcpy(arbeit.data(), a, static_cast<size_t>(len) * sizeof(mp_limb_t));
        std::vector<mp_limb_t> r = Wert();
        Reduziere(r.data());
        mpz_class z;
        mp_limb_t* ziel = mpz_limbs_write(z.get_mpz_t(), len);
        std::memcpy(ziel, r.data(), static_cast<size_t>(len) * sizeof(mp_limb_t));
        mpz_limbs_finish(z.get_mpz_t(), len);
        return z;
    }
    /// Die Zahl x in [0, n) als Gruppenfeld, ohne Umrechnung.
    void Setze(mp_limb_t* r, const mpz_class& x) const {
        assert(x >= 0 && x < n);
        std::memset(r, 0, static_cast<size_t>(len) * sizeof(mp_limb_t));
        std::memcpy(r, mpz_limbs_read(x.get_mpz_t()), mpz_size(x.get_mpz_t()) * sizeof(mp_limb_t));
    }

    /// r = a·b·R⁻¹ mod n; r darf a oder b sein.
    void Mul(mp_limb_t* r, const mp_limb_t* a, const mp_limb_t* b) {
        if (a == b) {
            mpn_sqr(arbeit.data(), a, len);
        } else {
            mpn_mul_n(arbeit.data(), a, b, len);
        }
        Reduziere(r);
    }
    void Sqr(mp_limb_t* r, const mp_limb_t* a) {
        mpn_sqr(arbeit.data(), a, len);
        Reduziere(r);
    }
    /// r = a + b mod n; r darf a oder b sein.
    void Add(mp_limb_t* r, const mp_limb_t* a, const mp_limb_t* b) const {
        const mp_limb_t ueber = mpn_add_n(r, a, b, len);
        if (ueber != 0 || mpn_cmp(r, Gruppen(), len) >= 0) mpn_sub_n(r, r, Gruppen(), len);
    }
    /// r = a − b mod n; r darf a oder b sein.
    void Sub(mp_limb_t* r, const mp_limb_t* a, const mp_limb_t* b) const {
        if (mpn_sub_n(r, a, b, len) != 0) mpn_add_n(r, r, Gruppen(), len);
    }
    /// r = −a mod n.
    void Neg(mp_limb_t* r, const mp_limb_t* a) const {
        if (mpn_zero_p(a, len) != 0) {
            std::memset(r, 0, static_cast<size_t>(len) * sizeof(mp_limb_t));
        } else {
            mpn_sub_n(r, Gruppen(), a, len);
        }
    }

    /// Das Produkt t (2·L Gruppen im Arbeitsplatz) mal R⁻¹ mod n nach r, für t < n·R: je Gruppe ein
    /// addmul_1, dessen Übertrag in die eben genullte Gruppe kommt und am Ende in einem Zug dazu.
    void Reduziere(mp_limb_t* r) {
        mp_limb_t* t = arbeit.data();
        const mp_limb_t* nn = Gruppen();
        for (mp_size_t i = 0; i < len; ++i) {
            const mp_limb_t m = t[i] * ninv;
            t[i] = mpn_addmul_1(t + i, nn, len, m);
        }
        const mp_limb_t ueber = mpn_add_n(r, t + len, t, len);
        if (ueber != 0 || mpn_cmp(r, nn, len) >= 0) mpn_sub_n(r, r, nn, len);
    }
    /// Der Arbeitsplatz (2·L + 2 Gruppen), in den Produkte vor Reduziere kommen.
    mp_limb_t* Arbeit() { return arbeit.data(); }

private:
    const mpz_class n;
    mp_size_t len;
    mp_limb_t ninv = 0; ///< −n⁻¹ mod 2^64
    std::vector<mp_limb_t> arbeit;
};

} // namespace PrimzahlLauf::Schnell
