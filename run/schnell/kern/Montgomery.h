#pragma once
// Montgomery-Arithmetik modulo einer ungeraden Zahl n aus K Gruppen zu 64 Bit (R = 2^(64·K)).
// K = 1 und K = 2 mit fester Länge (nativ 64 und 128 Bit), K = 0 mit der Länge von n zur Laufzeit.

#include "run/schnell/kern/Zahlen.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace detail {

// −n⁻¹ mod 2^64 für die Reduktion: t + m·n mit m = t · (−n⁻¹) ist durch 2^64 teilbar.
constexpr u64 NegativesInverses(u64 n) { return 0 - InversesModulo2Hoch64(n); }

// r := a · b · R⁻¹ mod n (CIOS) für a, b < n; t ist Arbeitsplatz für len + 2 Gruppen.
// r darf a oder b sein.
template <std::size_t K>
inline void MontMul(u64* r, const u64* a, const u64* b, const u64* n, u64 ninv, std::size_t k, u64* arbeit) noexcept {
    const std::size_t len = K != 0 ? K : k;
    // Bei fester Länge liegt der Arbeitsplatz in Registern bzw. auf dem Stapel.
    std::array<u64, K + 2> fest;
    u64* t = K != 0 ? fest.data() : arbeit;
    for (std::size_t i = 0; i < len + 2; ++i) t[i] = 0;
#pragma GCC unroll 16
    for (std::size_t i = 0; i < len; ++i) {
        const u64 bi = b[i];
        u64 c = 0;
#pragma GCC unroll 16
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
#pragma GCC unroll 16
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

/// a · b · 2^−64 mod n für a, b < n, n < 2^64 ungerade, ninv = n⁻¹ mod 2^64. T = a·b < n·2^64;
/// m = T · n⁻¹ mod 2^64 macht die unteren 64 Bit von T und m·n gleich, also ist
/// (T − m·n) / 2^64 = oben(T) − oben(m·n), und das liegt in (−n, n).
inline u64 MontMul64(u64 a, u64 b, u64 n, u64 ninv) {
    const u128 t = static_cast<u128>(a) * b;
    const u64 m = static_cast<u64>(t) * ninv;
    const u64 oben = static_cast<u64>(t >> 64);
    const u64 mn = static_cast<u64>((static_cast<u128>(m) * n) >> 64);
    return oben >= mn ? oben - mn : oben - mn + n;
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
    /// Die Montgomery-Darstellung der kleinen Zahl x.
    TWert Darstellung(u64 x) const { return Darstellung(TLimbs{len == 1 ? x % n[0] : x}); }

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
    /// Die Montgomery-Darstellung der Zahl x < n (x als Gruppen).
    TWert Darstellung(const TLimbs& x) const {
        assert(IstKleinerAlsModul(x));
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

    // Die Operationen in der Form von TRestGmp (für Tests, die in jedem Ring rechnen).
    void AddIn(TWert& r, const TWert& a, const TWert& b) const { r = Add(a, b); }
    void SubIn(TWert& r, const TWert& a, const TWert& b) const { r = Sub(a, b); }

    static bool Gleich(const TWert& a, const TWert& b) { return a == b; }
    bool IstNull(const TWert& a) const {
        for (std::size_t i = 0; i < len; ++i) {
            if (a[i] != 0) return false;
        }
        return true;
    }

private:
    bool IstKleinerAlsModul(const TLimbs& x) const {
        TLimbs modul(n.begin(), n.end());
        Normalisiere(modul);
        return Vergleiche(x, modul) < 0;
    }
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

/// Montgomery-Arithmetik auf nativen Werten für die heißen Schleifen (rho): modulo ungeradem n < 2^64
/// mit R = 2^64. Werte sind Darstellungen x · R mod n, jede < n.
class TMont64 {
public:
    using TWert = u64;
    explicit TMont64(u64 modul) : n(modul), ninv(InversesModulo2Hoch64(modul)) {
        assert((modul & 1u) != 0);
        eins = (0 - n) % n; // 2^64 mod n
        rQuadrat = static_cast<u64>(static_cast<u128>(eins) * eins % n);
    }
    /// a · b · R⁻¹ mod n.
    u64 Mul(u64 a, u64 b) const { return detail::MontMul64(a, b, n, ninv); }
    u64 Add(u64 a, u64 b) const { return a >= n - b ? a - (n - b) : a + b; }
    u64 Sub(u64 a, u64 b) const { return a >= b ? a - b : a - b + n; }
    u64 Eins() const { return eins; }
    u64 Null() const { return 0; }
    u64 Darstellung(u64 x) const { return Mul(x % n, rQuadrat); }
    u128 Modul() const { return n; }

    // Dieselben Operationen in der Form von TMont<K> und TRestGmp (für Tests, die in jedem Ring rechnen).
    void MulIn(u64& r, u64 a, u64 b) const { r = Mul(a, b); }
    void AddIn(u64& r, u64 a, u64 b) const { r = Add(a, b); }
    void SubIn(u64& r, u64 a, u64 b) const { r = Sub(a, b); }
    static bool Gleich(u64 a, u64 b) { return a == b; }
    bool IstNull(u64 a) const { return a == 0; }

private:
    u64 n;
    u64 ninv; // n⁻¹ mod 2^64
    u64 eins;
    u64 rQuadrat;
};

/// Wie TMont64 modulo ungeradem n < 2^128 mit R = 2^128 (zwei Gruppen, von Hand ausgerollt).
class TMont128 {
public:
    using TWert = u128;
    explicit TMont128(u128 modul) : n0(static_cast<u64>(modul)), n1(static_cast<u64>(modul >> 64)), n(modul) {
        assert((modul & 1u) != 0);
        ninv = detail::NegativesInverses(n0);
        u128 x = 1;
        for (int i = 0; i < 128; ++i) x = Add(x, x);
        eins = x;
        for (int i = 0; i < 128; ++i) x = Add(x, x);
        rQuadrat = x;
    }
    /// a · b · R⁻¹ mod n für a, b < n (CIOS mit zwei Gruppen; jede Summe a_j·b_i + t + c ≤ 2^128 − 1).
    u128 Mul(u128 a, u128 b) const {
        const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
        const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
        // Runde 1 (b0)
        u128 s = static_cast<u128>(a0) * b0;
        u64 t0 = static_cast<u64>(s);
        s = static_cast<u128>(a1) * b0 + static_cast<u64>(s >> 64);
        u64 t1 = static_cast<u64>(s);
        u64 t2 = static_cast<u64>(s >> 64);
        u64 m = t0 * ninv;
        s = static_cast<u128>(m) * n0 + t0;
        s = static_cast<u128>(m) * n1 + t1 + static_cast<u64>(s >> 64);
        t0 = static_cast<u64>(s);
        s = static_cast<u128>(t2) + static_cast<u64>(s >> 64);
        t1 = static_cast<u64>(s);
        t2 = static_cast<u64>(s >> 64);
        // Runde 2 (b1)
        s = static_cast<u128>(a0) * b1 + t0;
        t0 = static_cast<u64>(s);
        s = static_cast<u128>(a1) * b1 + t1 + static_cast<u64>(s >> 64);
        t1 = static_cast<u64>(s);
        s = static_cast<u128>(t2) + static_cast<u64>(s >> 64);
        t2 = static_cast<u64>(s);
        const u64 t3 = static_cast<u64>(s >> 64);
        m = t0 * ninv;
        s = static_cast<u128>(m) * n0 + t0;
        s = static_cast<u128>(m) * n1 + t1 + static_cast<u64>(s >> 64);
        t0 = static_cast<u64>(s);
        s = static_cast<u128>(t2) + static_cast<u64>(s >> 64);
        t1 = static_cast<u64>(s);
        t2 = t3 + static_cast<u64>(s >> 64);
        // Ergebnis (t2, t1, t0) < 2n
        u128 r = (static_cast<u128>(t1) << 64) | t0;
        if (t2 != 0 || r >= n) r -= n;
        return r;
    }
    u128 Add(u128 a, u128 b) const { return a >= n - b ? a - (n - b) : a + b; }
    u128 Sub(u128 a, u128 b) const { return a >= b ? a - b : a - b + n; }
    u128 Eins() const { return eins; }
    u128 Null() const { return 0; }
    u128 Darstellung(u128 x) const { return Mul(x % n, rQuadrat); }
    u128 Modul() const { return n; }

    void MulIn(u128& r, u128 a, u128 b) const { r = Mul(a, b); }
    void AddIn(u128& r, u128 a, u128 b) const { r = Add(a, b); }
    void SubIn(u128& r, u128 a, u128 b) const { r = Sub(a, b); }
    static bool Gleich(u128 a, u128 b) { return a == b; }
    bool IstNull(u128 a) const { return a == 0; }

private:
    u64 n0, n1;
    u128 n;
    u64 ninv = 0; // −n⁻¹ mod 2^64
    u128 eins = 0;
    u128 rQuadrat = 0;
};

} // namespace PrimzahlLauf::Schnell
