#include "run/schnell/kern/Zahlen.h"

#include <primesieve.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

namespace PrimzahlLauf::Schnell {

void Normalisiere(TLimbs& x) {
    while (!x.empty() && x.back() == 0) x.pop_back();
}

TLimbs LimbsAusU128(u128 x) {
    TLimbs ergebnis{static_cast<u64>(x), static_cast<u64>(x >> 64)};
    Normalisiere(ergebnis);
    return ergebnis;
}

u128 U128AusLimbs(const TLimbs& x) {
    assert(x.size() <= 2);
    u128 ergebnis = 0;
    if (x.size() > 1) ergebnis = static_cast<u128>(x[1]) << 64;
    if (!x.empty()) ergebnis |= x[0];
    return ergebnis;
}

TLimbs SchiebeLinks(const TLimbs& x, unsigned s) {
    if (x.empty()) return {};
    const std::size_t gruppen = s / 64;
    const unsigned bits = s % 64;
    TLimbs r(x.size() + gruppen + 1, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        r[i + gruppen] |= x[i] << bits;
        if (bits != 0) r[i + gruppen + 1] |= x[i] >> (64 - bits);
    }
    Normalisiere(r);
    return r;
}

void SchiebeRechts(TLimbs& x, unsigned s) {
    const std::size_t gruppen = s / 64;
    const unsigned bits = s % 64;
    if (gruppen >= x.size()) {
        x.clear();
        return;
    }
    if (gruppen != 0) x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(gruppen));
    if (bits != 0) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = (x[i] >> bits) | (i + 1 < x.size() ? x[i + 1] << (64 - bits) : 0);
        }
    }
    Normalisiere(x);
}

unsigned NullbitsUnten(const TLimbs& x) {
    assert(!x.empty() && x.back() != 0);
    unsigned z = 0;
    std::size_t i = 0;
    for (; x[i] == 0; ++i) z += 64;
    return z + static_cast<unsigned>(__builtin_ctzll(x[i]));
}

TLimbs Ggt(TLimbs a, TLimbs b) {
    Normalisiere(a);
    Normalisiere(b);
    if (a.empty()) return b;
    if (b.empty()) return a;
    const unsigned k = std::min(NullbitsUnten(a), NullbitsUnten(b));
    SchiebeRechts(a, NullbitsUnten(a));
    for (;;) {
        // a ungerade; b > 0 beliebig: die Zweien von b gehören nicht zum ggT
        SchiebeRechts(b, NullbitsUnten(b));
        if (Vergleiche(a, b) > 0) std::swap(a, b);
        // b −= a (b ≥ a)
        u64 borgen = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const u64 ai = i < a.size() ? a[i] : 0;
            const u128 diff = static_cast<u128>(b[i]) - ai - borgen;
            b[i] = static_cast<u64>(diff);
            borgen = static_cast<u64>(diff >> 64) & 1u;
        }
        Normalisiere(b);
        if (b.empty()) break;
    }
    return SchiebeLinks(a, k);
}

u128 Ggt(u128 a, u128 b) { return U128AusLimbs(Ggt(LimbsAusU128(a), LimbsAusU128(b))); }

int Vergleiche(const TLimbs& a, const TLimbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

TLimbs Multipliziere(const TLimbs& a, const TLimbs& b) {
    if (a.empty() || b.empty()) return {};
    TLimbs p(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        u64 uebertrag = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // a_i · b_j + p + übertrag ≤ (2^64 − 1)² + 2 · (2^64 − 1) = 2^128 − 1
            const u128 t = static_cast<u128>(a[i]) * b[j] + p[i + j] + uebertrag;
            p[i + j] = static_cast<u64>(t);
            uebertrag = static_cast<u64>(t >> 64);
        }
        p[i + b.size()] = uebertrag;
    }
    Normalisiere(p);
    return p;
}

TLimbs MinusEins(TLimbs a) {
    assert(!a.empty());
    for (u64& limb : a) {
        if (limb-- != 0) break;
    }
    Normalisiere(a);
    return a;
}

u64 RestKlein(const TLimbs& x, u64 m) {
    assert(m != 0);
    u64 rest = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        rest = static_cast<u64>(((static_cast<u128>(rest) << 64) | x[i]) % m);
    }
    return rest;
}

unsigned BitLaenge(const TLimbs& x) {
    if (x.empty()) return 0;
    return static_cast<unsigned>(64 * (x.size() - 1)) + 64u - static_cast<unsigned>(__builtin_clzll(x.back()));
}

unsigned MersenneExponent(const TLimbs& x) {
    if (x.empty()) return 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        if (x[i] != ~u64{0}) return 0;
    }
    const u64 oben = x.back();
    if ((oben & (oben + 1)) != 0) return 0; // 2^b − 1 hat keine Lücke, oben + 1 ist dann eine Potenz von 2
    return BitLaenge(x);
}

namespace {

constexpr std::uint32_t kleinGrenze = 1u << 16;

// Die ungeraden Primzahlen unter 2^16 von primesieve, einmal erzeugt, und ihre Inversen modulo 2^64.
struct TKleinePrimzahlen {
    std::vector<std::uint32_t> primzahlen;
    std::vector<u64> inverse;
    TKleinePrimzahlen() {
        primesieve::generate_primes(std::uint32_t{3}, kleinGrenze, &primzahlen);
        inverse.reserve(primzahlen.size());
        for (const u64 p : primzahlen) inverse.push_back(InversesModulo2Hoch64(p));
    }
};

const TKleinePrimzahlen& Klein() {
    static const TKleinePrimzahlen klein;
    return klein;
}

} // namespace

std::span<const std::uint32_t> KleinePrimzahlen() { return Klein().primzahlen; }

std::span<const u64> KleinePrimzahlenInverse() { return Klein().inverse; }

bool IstPrimKlein(u64 n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (u64 d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

std::vector<u64> Primteiler(u64 n) {
    std::vector<u64> teiler;
    for (u64 d = 2; d * d <= n; ++d) {
        if (n % d != 0) continue;
        teiler.push_back(d);
        while (n % d == 0) n /= d;
    }
    if (n > 1) teiler.push_back(n);
    return teiler;
}

u128 GanzeWurzel(u128 x) {
    // Näherung im Extended-Format (64 Bit Mantisse), dann auf das exakte ⌊√x⌋ verbessert.
    u128 r = static_cast<u128>(std::sqrt(static_cast<long double>(x)));
    const u128 groesste = ~u64{0}; // (2^64 − 1)² < 2^128: kein Überlauf beim Quadrieren
    r = std::min(r, groesste);
    while (r * r > x) --r;
    while (r < groesste && (r + 1) * (r + 1) <= x) ++r;
    return r;
}

} // namespace PrimzahlLauf::Schnell
