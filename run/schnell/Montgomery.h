#pragma once
// Montgomery-Arithmetik modulo einer ungeraden Zahl n aus K Gruppen zu 64 Bit (R = 2^(64·K)).
// K = 1 und K = 2 mit fester Länge (nativ 64 und 128 Bit), K = 0 mit der Länge von n zur Laufzeit.

#include "run/schnell/Zahlen.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace detail {

// −n⁻¹ mod 2^64 nach Newton: jede Runde verdoppelt die gültigen Bits (n · n ≡ 1 mod 8: 3 Bits zu Beginn).
constexpr u64 NegativesInverses(u64 n) {
    u64 x = n;
    for (int i = 0; i < 5; ++i) x *= 2 - n * x;
    return 0 - x;
}

// r := a · b · R⁻¹ mod n (CIOS) für a, b < n; t ist Arbeitsplatz für len + 2 Gruppen.
// r darf a oder b sein.
template <std::size_t K>
inline void MontMul(u64* r, const u64* a, const u64* b, const u64* n, u64 ninv, std::size_t k, u64* t) noexcept {
    const std::size_t len = K != 0 ? K : k;
    for (std::size_t i = 0; i < len + 2; ++i) t[i] = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const u64 bi = b[i];
        u64 c = 0;
        for (std::size_t j = 0; j < len; ++j) {
            // a_j · b_i + t_j + c ≤ (2^64 − 1)² + 2 · (2^64 − 1) = 2^128 − 1
            const u128 s = static_cast<u128>(a[j]) * bi + t[j] + c;
            t[j] = static_cast<u64>(s);
            c = static_cast<u64>(s >> 64);
        }
        u128 s = static_cast<u128>(t[len]) + c;
        t[len] = static_cast<u64>(s);
        t[len + 1] = static_cast<u64>(s >> 64);
        const u64 m = t[0] * ninv; // t + m · n ist durch 2^64 teilbar
        s = static_cast<u128>(m) * n[0] + t[0];
        c = static_cast<u64>(s >> 64);
        for (std::size_t j = 1; j < len; ++j) {
            s = static_cast<u128>(m) * n[j] + t[j] + c;
            t[j - 1] = static_cast<u64>(s);
            c = static_cast<u64>(s >> 64);
        }
        s = static_cast<u128>(t[len]) + c;
        t[len - 1] = static_cast<u64>(s);
        t[len] = t[len + 1] + static_cast<u64>(s >> 64);
    }
    // Hier t < 2n: höchstens einmal n abziehen.
    bool abziehen = t[len] != 0;
    if (!abziehen) {
        abziehen = true;
        for (std::size_t i = len; i-- > 0;) {
            if (t[i] != n[i]) {
                abziehen = t[i] > n[i];
                break;
            }
        }
    }
    if (abziehen) {
        u64 borgen = 0;
        for (std::size_t i = 0; i < len; ++i) {
            const u128 d = static_cast<u128>(t[i]) - n[i] - borgen;
            t[i] = static_cast<u64>(d);
            borgen = static_cast<u64>(d >> 64) & 1u;
        }
    }
    for (std::size_t i = 0; i < len; ++i) r[i] = t[i];
}

} // namespace detail

/// Der Restklassenring modulo n (ungerade, n > 1) in Montgomery-Darstellung: x steht für x · R mod n.
/// Werte sind Gruppenfelder der Länge von n. Nicht für mehrere Threads zugleich (Arbeitsplatz).
template <std::size_t K>
class TMont {
public:
    using TWert = std::conditional_t<K != 0, std::array<u64, K>, std::vector<u64>>;

    /// n als Gruppen (höchstens K, bei K = 0 beliebig viele), ungerade und > 1.
    explicit TMont(const TLimbs& modul) : len(K != 0 ? K : modul.size()) {
        assert(!modul.empty() && (modul[0] & 1u) != 0 && modul.size() <= len);
        n = Neu();
        for (std::size_t i = 0; i < modul.size(); ++i) n[i] = modul[i];
        ninv = detail::NegativesInverses(n[0]);
        t.assign(len + 2, 0);
        // R mod n und R² mod n durch Verdoppeln von 1: 64·len bzw. 128·len Schritte.
        TWert x = Neu();
        x[0] = 1;
        if (len == 1 && n[0] == 1) x[0] = 0;
        for (std::size_t i = 0; i < 64 * len; ++i) x = Add(x, x);
        eins = x;
        for (std::size_t i = 0; i < 64 * len; ++i) x = Add(x, x);
        rQuadrat = x;
    }

    std::size_t Laenge() const { return len; }
    const TWert& Modul() const { return n; }

    TWert Neu() const {
        if constexpr (K != 0) {
            return TWert{};
        } else {
            return TWert(len, 0);
        }
    }
    const TWert& Eins() const { return eins; }
    TWert Null() const { return Neu(); }

    TWert Mul(const TWert& a, const TWert& b) const {
        TWert r = Neu();
        detail::MontMul<K>(r.data(), a.data(), b.data(), n.data(), ninv, len, t.data());
        return r;
    }
    void MulIn(TWert& r, const TWert& a, const TWert& b) const {
        detail::MontMul<K>(r.data(), a.data(), b.data(), n.data(), ninv, len, t.data());
    }

    /// a + b mod n für a, b < n.
    TWert Add(const TWert& a, const TWert& b) const {
        TWert r = Neu();
        u64 c = 0;
        for (std::size_t i = 0; i < len; ++i) {
            const u128 s = static_cast<u128>(a[i]) + b[i] + c;
            r[i] = static_cast<u64>(s);
            c = static_cast<u64>(s >> 64);
        }
        if (c != 0 || !KleinerAlsN(r)) ZieheNAb(r);
        return r;
    }
    /// a − b mod n für a, b < n.
    TWert Sub(const TWert& a, const TWert& b) const {
        TWert r = Neu();
        u64 borgen = 0;
        for (std::size_t i = 0; i < len; ++i) {
            const u128 d = static_cast<u128>(a[i]) - b[i] - borgen;
            r[i] = static_cast<u64>(d);
            borgen = static_cast<u64>(d >> 64) & 1u;
        }
        if (borgen != 0) {
            u64 c = 0;
            for (std::size_t i = 0; i < len; ++i) {
                const u128 s = static_cast<u128>(r[i]) + n[i] + c;
                r[i] = static_cast<u64>(s);
                c = static_cast<u64>(s >> 64);
            }
        }
        return r;
    }
    /// a / 2 mod n (n ungerade: (a + n) / 2, wenn a ungerade ist). Gilt ebenso in Montgomery-Darstellung.
    TWert Halbe(const TWert& a) const {
        TWert r = a;
        u64 oben = 0;
        if ((r[0] & 1u) != 0) {
            u64 c = 0;
            for (std::size_t i = 0; i < len; ++i) {
                const u128 s = static_cast<u128>(r[i]) + n[i] + c;
                r[i] = static_cast<u64>(s);
                c = static_cast<u64>(s >> 64);
            }
            oben = c;
        }
        for (std::size_t i = 0; i + 1 < len; ++i) r[i] = (r[i] >> 1) | (r[i + 1] << 63);
        r[len - 1] = (r[len - 1] >> 1) | (oben << 63);
        return r;
    }

    /// Die Montgomery-Darstellung der Zahl x < n (x als Gruppen).
    TWert Darstellung(const TLimbs& x) const {
        TWert a = Neu();
        for (std::size_t i = 0; i < x.size() && i < len; ++i) a[i] = x[i];
        return Mul(a, rQuadrat);
    }
    /// Die Zahl zur Montgomery-Darstellung a.
    TLimbs Zahl(const TWert& a) const {
        TWert eins1 = Neu();
        eins1[0] = 1;
        const TWert x = Mul(a, eins1);
        TLimbs ergebnis(x.begin(), x.end());
        Normalisiere(ergebnis);
        return ergebnis;
    }

    static bool Gleich(const TWert& a, const TWert& b) { return a == b; }
    bool IstNull(const TWert& a) const {
        for (std::size_t i = 0; i < len; ++i) {
            if (a[i] != 0) return false;
        }
        return true;
    }

    /// basis^exponent in Montgomery-Darstellung (von links nach rechts).
    TWert Potenz(const TWert& basis, const TLimbs& exponent) const {
        TWert x = eins;
        for (unsigned i = BitLaenge(exponent); i-- > 0;) {
            MulIn(x, x, x);
            if (Bit(exponent, i)) MulIn(x, x, basis);
        }
        return x;
    }

private:
    bool KleinerAlsN(const TWert& a) const {
        for (std::size_t i = len; i-- > 0;) {
            if (a[i] != n[i]) return a[i] < n[i];
        }
        return false;
    }
    void ZieheNAb(TWert& a) const {
        u64 borgen = 0;
        for (std::size_t i = 0; i < len; ++i) {
            const u128 d = static_cast<u128>(a[i]) - n[i] - borgen;
            a[i] = static_cast<u64>(d);
            borgen = static_cast<u64>(d >> 64) & 1u;
        }
    }

    std::size_t len;
    TWert n;
    u64 ninv = 0;
    TWert eins;
    TWert rQuadrat;
    mutable std::vector<u64> t;
};

} // namespace PrimzahlLauf::Schnell
