#include "run/schnell/beweis/Primtests.h"

#include "run/schnell/kern/Montgomery.h"

#include <cassert>
#include <cstddef>

namespace PrimzahlLauf::Schnell {

namespace {

// n − 1 = d · 2^s mit ungeradem d.
void ZerlegeMinusEins(const TLimbs& n, TLimbs& d, unsigned& s) {
    d = MinusEins(n);
    s = 0;
    while (!Bit(d, s)) ++s;
    // d >>= s
    TLimbs r(d.size(), 0);
    for (unsigned i = 0; i + s < BitLaenge(d); ++i) {
        if (Bit(d, i + s)) r[i / 64] |= u64{1} << (i % 64);
    }
    Normalisiere(r);
    d = r;
}

template <std::size_t K>
typename TMont<K>::TWert PotenzMitStopp(const TMont<K>& m, const typename TMont<K>::TWert& basis,
                                        const TLimbs& exponent, const std::function<void()>& proSchritt) {
    auto x = m.Eins();
    for (unsigned i = BitLaenge(exponent); i-- > 0;) {
        m.MulIn(x, x, x);
        if (Bit(exponent, i)) m.MulIn(x, x, basis);
        if (proSchritt && i % 16 == 0) proSchritt();
    }
    return x;
}

// Starker Fermat-Test zur Basis a (2 ≤ a < n): false heißt bewiesen zusammengesetzt.
template <std::size_t K>
bool IstStarkePseudoprimzahl(const TMont<K>& m, const TLimbs& d, unsigned s, u64 a,
                             const std::function<void()>& proSchritt = {}) {
    const auto minusEins = m.Sub(m.Null(), m.Eins());
    auto x = PotenzMitStopp(m, m.Darstellung(TLimbs{a}), d, proSchritt);
    if (TMont<K>::Gleich(x, m.Eins()) || TMont<K>::Gleich(x, minusEins)) return true;
    for (unsigned r = 1; r < s; ++r) {
        m.MulIn(x, x, x);
        if (TMont<K>::Gleich(x, minusEins)) return true;
        if (TMont<K>::Gleich(x, m.Eins())) return false;
    }
    return false;
}

template <std::size_t K>
bool IstMillerRabinPrim(const TLimbs& n) {
    const TMont<K> m(n);
    TLimbs d;
    unsigned s = 0;
    ZerlegeMinusEins(n, d, s);
    for (u64 a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
        if (!IstStarkePseudoprimzahl(m, d, s, a)) return false;
    }
    return true;
}

// Starker Lucas-Test mit den Parametern nach Selfridge (P = 1, Q = (1 − D)/4, D das erste aus
// 5, −7, 9, −11, … mit (D/n) = −1). false heißt bewiesen zusammengesetzt.
template <std::size_t K>
bool IstStarkeLucasPseudoprimzahl(const TMont<K>& m, const TLimbs& n, const std::function<void()>& proSchritt) {
    std::int64_t D = 5;
    for (;;) {
        const int j = Jacobi(D, n);
        if (j == -1) break;
        const u64 betrag = static_cast<u64>(D < 0 ? -D : D);
        if (j == 0 && !(n.size() == 1 && n[0] == betrag)) return false; // gemeinsamer Teiler mit |D|
        D = D < 0 ? -D + 2 : -(D + 2);
    }
    const std::int64_t Q = (1 - D) / 4;
    auto q = m.Darstellung(TLimbs{static_cast<u64>(Q < 0 ? -Q : Q)});
    if (Q < 0) q = m.Sub(m.Null(), q);

    // n + 1 = d · 2^s
    TLimbs nPlus1 = n;
    nPlus1.push_back(0);
    for (u64& limb : nPlus1) {
        if (++limb != 0) break;
    }
    Normalisiere(nPlus1);
    unsigned s = 0;
    while (!Bit(nPlus1, s)) ++s;
    TLimbs d(nPlus1.size(), 0);
    for (unsigned i = 0; i + s < BitLaenge(nPlus1); ++i) {
        if (Bit(nPlus1, i + s)) d[i / 64] |= u64{1} << (i % 64);
    }
    Normalisiere(d);

    // Leiter über (V_k, V_{k+1}, Q^k), beginnend bei k = 0: V_0 = 2, V_1 = P = 1.
    const auto eins = m.Eins();
    auto v = m.Add(eins, eins);
    auto v1 = eins;
    auto qk = eins;
    for (unsigned i = BitLaenge(d); i-- > 0;) {
        const auto vv1 = m.Sub(m.Mul(v, v1), qk); // V_{2k+1} = V_k V_{k+1} − P Q^k
        if (Bit(d, i)) {
            const auto qk1 = m.Mul(qk, q);         // Q^{k+1}
            v1 = m.Sub(m.Mul(v1, v1), m.Add(qk1, qk1));
            v = vv1;
            qk = m.Mul(qk, qk1);                   // Q^{2k+1}
        } else {
            v = m.Sub(m.Mul(v, v), m.Add(qk, qk));
            v1 = vv1;
            qk = m.Mul(qk, qk);
        }
        if (proSchritt && i % 16 == 0) proSchritt();
    }
    // D · U_d = 2 V_{d+1} − P V_d; D ist zu n teilerfremd, also U_d ≡ 0 genau dann, wenn 2 V_{d+1} ≡ V_d.
    if (TMont<K>::Gleich(m.Add(v1, v1), v) || m.IstNull(v)) return true;
    for (unsigned r = 1; r < s; ++r) {
        v = m.Sub(m.Mul(v, v), m.Add(qk, qk)); // V_{2k} = V_k² − 2 Q^k
        if (m.IstNull(v)) return true;
        qk = m.Mul(qk, qk);
    }
    return false;
}

template <std::size_t K>
bool Bpsw(const TLimbs& n, const std::function<void()>& proSchritt) {
    const TMont<K> m(n);
    TLimbs d;
    unsigned s = 0;
    ZerlegeMinusEins(n, d, s);
    if (!IstStarkePseudoprimzahl(m, d, s, 2, proSchritt)) return false;
    return IstStarkeLucasPseudoprimzahl(m, n, proSchritt);
}

int JacobiKlein(u64 a, u64 n) {
    assert(n % 2 == 1);
    a %= n;
    int ergebnis = 1;
    while (a != 0) {
        while (a % 2 == 0) {
            a /= 2;
            if (n % 8 == 3 || n % 8 == 5) ergebnis = -ergebnis;
        }
        const u64 t = a;
        a = n;
        n = t;
        if (a % 4 == 3 && n % 4 == 3) ergebnis = -ergebnis;
        a %= n;
    }
    return n == 1 ? ergebnis : 0;
}

} // namespace

bool IstPrimBewiesen(u128 n) {
    assert(n < MillerRabinSchranke);
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (u64 p : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
        if (n == p) return true;
        if (n % p == 0) return false;
    }
    const TLimbs limbs = LimbsAusU128(n);
    return limbs.size() == 1 ? IstMillerRabinPrim<1>(limbs) : IstMillerRabinPrim<2>(limbs);
}

int Jacobi(std::int64_t d, const TLimbs& n) {
    assert(!n.empty() && (n[0] & 1u) != 0);
    int ergebnis = 1;
    u64 a = static_cast<u64>(d < 0 ? -d : d);
    if (d < 0 && (n[0] & 3u) == 3) ergebnis = -ergebnis; // (−1/n)
    while (a != 0 && a % 2 == 0) {
        a /= 2;
        if ((n[0] & 7u) == 3 || (n[0] & 7u) == 5) ergebnis = -ergebnis; // (2/n)
    }
    if (a == 0) return n.size() == 1 && n[0] == 1 ? 1 : 0;
    if (a == 1) return ergebnis;
    // Reziprozität für ungerades a: (a/n) = (n/a) · (−1)^((a−1)/2 · (n−1)/2)
    if (a % 4 == 3 && (n[0] & 3u) == 3) ergebnis = -ergebnis;
    return ergebnis * JacobiKlein(RestKlein(n, a), a);
}

bool IstBpswWahrscheinlichPrim(const TLimbs& n, bool istQuadrat, const std::function<void()>& proSchritt) {
    assert(!n.empty() && (n[0] & 1u) != 0 && !(n.size() == 1 && n[0] == 1));
    if (n.size() == 1 && n[0] < 4) return true;
    if (istQuadrat) return false;
    if (n.size() == 1) return Bpsw<1>(n, proSchritt);
    if (n.size() == 2) return Bpsw<2>(n, proSchritt);
    return Bpsw<0>(n, proSchritt);
}

namespace {

// x mod (2^p − 1) für x < 2^(2p) (und etwas mehr): die Bits ab p zurück auf die unteren falten.
void FalteMersenne(TLimbs& x, unsigned p, const TLimbs& mersenne) {
    const std::size_t gruppen = (p + 63) / 64;
    while (BitLaenge(x) > p) {
        TLimbs oben(x.size() > p / 64 ? x.size() - p / 64 : 0, 0);
        const unsigned verschiebung = p % 64;
        for (std::size_t i = 0; i < oben.size(); ++i) {
            const std::size_t q = i + p / 64;
            u64 w = x[q] >> verschiebung;
            if (verschiebung != 0 && q + 1 < x.size()) w |= x[q + 1] << (64 - verschiebung);
            oben[i] = w;
        }
        x.resize(gruppen);
        if (verschiebung != 0) x[gruppen - 1] &= (u64{1} << verschiebung) - 1;
        u64 c = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const u128 s = static_cast<u128>(x[i]) + (i < oben.size() ? oben[i] : 0) + c;
            x[i] = static_cast<u64>(s);
            c = static_cast<u64>(s >> 64);
        }
        if (c != 0) x.push_back(c);
        Normalisiere(x);
    }
    if (Vergleiche(x, mersenne) == 0) x.clear();
}

} // namespace

bool IstMersennePrim(unsigned p, const std::function<void()>& proSchritt) {
    if (p == 2) return true;
    assert(p > 2 && p % 2 == 1);
    if (p < 128) {
        // Bis 127 Bit im nativen Montgomery-Ring modulo M = 2^p − 1 (ungerade): s ← s² − 2, ohne
        // Speicher anzufordern. Die Darstellung der 0 ist 0.
        const TMont128 m((static_cast<u128>(1) << p) - 1);
        const u128 zwei = m.Darstellung(2);
        u128 s = m.Darstellung(4);
        for (unsigned i = 0; i + 2 < p; ++i) s = m.Sub(m.Mul(s, s), zwei);
        return s == 0;
    }
    TLimbs mersenne((p + 63) / 64, ~u64{0});
    if (p % 64 != 0) mersenne.back() = (u64{1} << (p % 64)) - 1;
    TLimbs s{4};
    for (unsigned i = 0; i + 2 < p; ++i) {
        s = Multipliziere(s, s);
        FalteMersenne(s, p, mersenne);
        // s − 2 mod M
        if (s.size() == 0 || (s.size() == 1 && s[0] < 2)) {
            const u64 klein = s.empty() ? 0 : s[0];
            s = mersenne;
            s[0] -= 2 - klein; // M ≥ 7: die unterste Gruppe von M ist ungerade und ≥ 7
        } else {
            for (std::size_t j = 0, abzug = 2; abzug != 0; ++j) {
                const u64 alt = s[j];
                s[j] -= abzug;
                abzug = alt < abzug ? 1 : 0;
            }
            Normalisiere(s);
        }
        if (proSchritt) proSchritt();
    }
    return s.empty();
}

} // namespace PrimzahlLauf::Schnell
