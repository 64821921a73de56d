#include "run/schnell/beweis/Primtests.h"

#include "run/schnell/Politik.h"

#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/kern/PotenzKlein.h"
#include "run/schnell/kern/RestGmp.h"
#include "run/schnell/kern/Umwandlung.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Exponenten der Potenzleitern: u128 für die Montgomery-Ringe, mpz_class für GMP.
unsigned BitLaengeVon(u128 x) {
    const u64 oben = static_cast<u64>(x >> 64);
    if (oben != 0) return 128u - static_cast<unsigned>(__builtin_clzll(oben));
    const u64 unten = static_cast<u64>(x);
    return unten != 0 ? 64u - static_cast<unsigned>(__builtin_clzll(unten)) : 0u;
}
bool BitVon(u128 x, unsigned i) { return ((x >> i) & 1u) != 0; }
unsigned BitLaengeVon(const mpz_class& x) {
    return mpz_sgn(x.get_mpz_t()) == 0 ? 0u : static_cast<unsigned>(mpz_sizeinbase(x.get_mpz_t(), 2));
}
bool BitVon(const mpz_class& x, unsigned i) { return mpz_tstbit(x.get_mpz_t(), i) != 0; }

// Die Tests rechnen in einem Ring TRing mit der Schnittstelle von TMont64, TMont128, TMont<K> und
// TRestGmp: Eins, Null, Darstellung kleiner Zahlen, MulIn/AddIn/SubIn (Ziel darf Operand sein), Gleich,
// IstNull.

// Starker Fermat-Test zur Basis a (2 ≤ a < n) für n − 1 = d · 2^s mit ungeradem d: false heißt
// bewiesen zusammengesetzt. Zur Basis 2 verdoppelt die Leiter statt zu multiplizieren.
template <class TRing, class TZahl>
bool IstStarkePseudoprimzahl(const TRing& m, const TZahl& d, unsigned s, u64 a, const TSteuerung& steuerung) {
    const auto eins = m.Eins();
    auto minusEins = m.Null();
    m.SubIn(minusEins, minusEins, eins);
    const auto basis = m.Darstellung(a);
    auto x = eins;
    for (unsigned i = BitLaengeVon(d); i-- > 0;) {
        m.MulIn(x, x, x);
        if (BitVon(d, i)) {
            if (a == 2) {
                m.AddIn(x, x, x);
            } else {
                m.MulIn(x, x, basis);
            }
        }
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    if (TRing::Gleich(x, eins) || TRing::Gleich(x, minusEins)) return true;
    for (unsigned r = 1; r < s; ++r) {
        m.MulIn(x, x, x);
        if (TRing::Gleich(x, minusEins)) return true;
        if (TRing::Gleich(x, eins)) return false;
    }
    return false;
}

// Das D nach Selfridge: das erste aus 5, −7, 9, −11, … mit (D/n) = −1. 0, wenn n dabei als
// zusammengesetzt erkannt ist: ein gemeinsamer Teiler mit |D| < n, oder n ist ein Quadrat (dann gibt
// es kein solches D; nach einigen Versuchen geprüft, denn fast jedes n hat ein kleines D).
template <class TJacobi, class TIstBetrag, class TIstQuadrat>
std::int64_t SelfridgeD(const TJacobi& jacobi, const TIstBetrag& istBetrag, const TIstQuadrat& istQuadrat) {
    std::int64_t D = 5;
    for (;;) {
        const int j = jacobi(D);
        if (j == -1) return D;
        if (j == 0 && !istBetrag(static_cast<u64>(D < 0 ? -D : D))) return 0;
        D = D < 0 ? -D + 2 : -(D + 2);
        if (D == -15 && istQuadrat()) return 0;
    }
}

// Starker Lucas-Test mit P = 1, Q = (1 − D)/4 für n + 1 = d · 2^s mit ungeradem d und (D/n) = −1:
// false heißt bewiesen zusammengesetzt. Leiter über (V_k, V_{k+1}, Q^k), beginnend bei k = 0 mit
// V_0 = 2, V_1 = P = 1.
template <class TRing, class TZahl>
bool IstStarkeLucasPseudoprimzahl(const TRing& m, std::int64_t D, const TZahl& d, unsigned s,
                                  const TSteuerung& steuerung) {
    const std::int64_t Q = (1 - D) / 4;
    auto q = m.Darstellung(static_cast<u64>(Q < 0 ? -Q : Q));
    if (Q < 0) m.SubIn(q, m.Null(), q);
    const auto eins = m.Eins();
    auto v = eins;
    m.AddIn(v, v, eins);
    auto v1 = eins;
    auto qk = eins;
    auto t = m.Null();
    auto qk1 = m.Null();
    for (unsigned i = BitLaengeVon(d); i-- > 0;) {
        m.MulIn(t, v, v1);
        m.SubIn(t, t, qk); // V_{2k+1} = V_k V_{k+1} − P Q^k
        if (BitVon(d, i)) {
            m.MulIn(qk1, qk, q); // Q^{k+1}
            m.MulIn(v1, v1, v1);
            m.SubIn(v1, v1, qk1);
            m.SubIn(v1, v1, qk1); // V_{2k+2} = V_{k+1}² − 2 Q^{k+1}
            std::swap(v, t);
            m.MulIn(qk, qk, qk1); // Q^{2k+1}
        } else {
            m.MulIn(v, v, v);
            m.SubIn(v, v, qk);
            m.SubIn(v, v, qk); // V_{2k} = V_k² − 2 Q^k
            std::swap(v1, t);
            m.MulIn(qk, qk, qk);
        }
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    // D · U_d = 2 V_{d+1} − P V_d; D ist zu n teilerfremd, also U_d ≡ 0 genau dann, wenn 2 V_{d+1} ≡ V_d.
    m.AddIn(t, v1, v1);
    if (TRing::Gleich(t, v) || m.IstNull(v)) return true;
    for (unsigned r = 1; r < s; ++r) {
        m.MulIn(v, v, v);
        m.SubIn(v, v, qk);
        m.SubIn(v, v, qk); // V_{2k} = V_k² − 2 Q^k
        if (m.IstNull(v)) return true;
        m.MulIn(qk, qk, qk);
    }
    return false;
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
        std::swap(a, n);
        if (a % 4 == 3 && n % 4 == 3) ergebnis = -ergebnis;
        a %= n;
    }
    return n == 1 ? ergebnis : 0;
}

// Jacobi-Symbol (d / n) für ungerades n > 0.
int Jacobi(std::int64_t d, u128 n) {
    assert(n % 2 == 1);
    const unsigned n8 = static_cast<unsigned>(n & 7u);
    int ergebnis = 1;
    u64 a = static_cast<u64>(d < 0 ? -d : d);
    if (d < 0 && (n8 & 3u) == 3) ergebnis = -ergebnis; // (−1/n)
    while (a != 0 && a % 2 == 0) {
        a /= 2;
        if (n8 == 3 || n8 == 5) ergebnis = -ergebnis; // (2/n)
    }
    if (a == 0) return n == 1 ? 1 : 0;
    if (a == 1) return ergebnis;
    // Reziprozität für ungerades a: (a/n) = (n/a) · (−1)^((a−1)/2 · (n−1)/2)
    if (a % 4 == 3 && (n8 & 3u) == 3) ergebnis = -ergebnis;
    return ergebnis * JacobiKlein(static_cast<u64>(n % a), a);
}

// Die Zahl der Nullbits unten in x > 0.
unsigned NullbitsUnten(u128 x) {
    const u64 unten = static_cast<u64>(x);
    if (unten != 0) return static_cast<unsigned>(__builtin_ctzll(unten));
    return 64u + static_cast<unsigned>(__builtin_ctzll(static_cast<u64>(x >> 64)));
}

// BPSW in einem Montgomery-Ring zu 64 oder 128 Bit für ungerades n ≥ 5, n < 2^128 − 1.
template <class TRing>
bool Bpsw(const TRing& m, u128 n, std::int64_t D, const TSteuerung& steuerung) {
    const u128 n1 = n - 1;
    const unsigned s = NullbitsUnten(n1);
    if (!IstStarkePseudoprimzahl(m, n1 >> s, s, 2, steuerung)) return false;
    const u128 nPlus1 = n + 1; // n < 2^128 − 1
    const unsigned t = NullbitsUnten(nPlus1);
    return IstStarkeLucasPseudoprimzahl(m, D, nPlus1 >> t, t, steuerung);
}

// Wer nie angehalten wird: für die Tests, die kein Lauf steuert (Miller-Rabin unter der Schranke).
const TSteuerung& OhneStopp() {
    static const TSteuerung ohneStopp;
    return ohneStopp;
}

template <class TRing>
bool IstMillerRabinPrim(const TRing& m, u128 n) {
    const u128 n1 = n - 1;
    const unsigned s = NullbitsUnten(n1);
    for (u64 a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
        if (!IstStarkePseudoprimzahl(m, n1 >> s, s, a, OhneStopp())) return false;
    }
    return true;
}

// Der Ring modulo M = 2^p − 1 auf GMP für Lucas-Lehmer: das Produkt wird durch Falten reduziert
// (2^p ≡ 1), ohne Division.
class TMersenneGmp {
public:
    using TWert = mpz_class;
    explicit TMersenneGmp(unsigned bits) : p(bits), m((mpz_class(1) << bits) - 1) {}

    TWert Null() const { return 0; }
    TWert Darstellung(u64 x) const { return static_cast<unsigned long>(x); } // x < M
    void MulIn(TWert& r, const TWert& a, const TWert& b) const {
        mpz_mul(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        // r < 2^(2p): zweimal falten gibt r < 2^p + 1, dann höchstens einmal M abziehen.
        for (int k = 0; k < 2; ++k) {
            mpz_tdiv_q_2exp(oben.get_mpz_t(), r.get_mpz_t(), p);
            mpz_tdiv_r_2exp(r.get_mpz_t(), r.get_mpz_t(), p);
            r += oben;
        }
        if (r >= m) r -= m;
    }
    void SubIn(TWert& r, const TWert& a, const TWert& b) const {
        mpz_sub(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        if (mpz_sgn(r.get_mpz_t()) < 0) r += m;
    }
    bool IstNull(const TWert& a) const { return mpz_sgn(a.get_mpz_t()) == 0; }

private:
    unsigned p;
    mpz_class m;
    mutable mpz_class oben;
};

// s ← s² − 2 ab s = 4, p − 2 Mal: 2^p − 1 ist genau dann prim, wenn am Ende s ≡ 0.
template <class TRing>
bool LucasLehmer(const TRing& m, unsigned p, const TSteuerung& steuerung) {
    const auto zwei = m.Darstellung(2);
    auto s = m.Darstellung(4);
    for (unsigned i = 0; i + 2 < p; ++i) {
        m.MulIn(s, s, s);
        m.SubIn(s, s, zwei);
        if (i % 16 == 15) steuerung.PruefeStop();
    }
    return m.IstNull(s);
}

} // namespace

void PotenzKleineBasis(mpz_class& r, unsigned long b, const mpz_class& e, const mpz_class& n) {
    const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
    if (bits >= Politik::potenzKleinAbBits && bits <= Politik::potenzKleinBisBits) {
        PotenzKleineBasisMontgomery(r, b, e, n);
        return;
    }
    const mpz_class basis = b;
    mpz_powm(r.get_mpz_t(), basis.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
}

bool IstPrimBewiesen(u128 n) {
    assert(n < MillerRabinSchranke);
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (u64 p : {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
        if (n == p) return true;
        if (n % p == 0) return false;
    }
    if ((n >> 64) == 0) return IstMillerRabinPrim(TMont64(static_cast<u64>(n)), n);
    return IstMillerRabinPrim(TMont128(n), n);
}

bool IstBpswWahrscheinlichPrim(u128 n, const TSteuerung& steuerung) {
    assert(n > 1 && n % 2 == 1);
    if (n < 4) return true;
    if (n == ~u128{0}) return false; // 2^128 − 1 = 3 · 5 · 17 · …; n + 1 liefe über
    const std::int64_t D = SelfridgeD([n](std::int64_t d) { return Jacobi(d, n); },
                                      [n](u64 betrag) { return n == betrag; },
                                      [n] {
                                          const u128 w = GanzeWurzel(n);
                                          return w * w == n;
                                      });
    if (D == 0) return false;
    if ((n >> 64) == 0) return Bpsw(TMont64(static_cast<u64>(n)), n, D, steuerung);
    return Bpsw(TMont128(n), n, D, steuerung);
}


bool IstBpswWahrscheinlichPrim(const mpz_class& n, const TSteuerung& steuerung) {
    assert(n > 1 && mpz_odd_p(n.get_mpz_t()));
    if (n < 4) return true;
    for (unsigned long p : {3ul, 5ul, 7ul, 11ul, 13ul}) {
        if (n == p) return true;
        if (mpz_divisible_ui_p(n.get_mpz_t(), p)) return false;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 128) return IstBpswWahrscheinlichPrim(GmpZuU128(n), steuerung);
    const std::int64_t D = SelfridgeD([&n](std::int64_t d) { return mpz_si_kronecker(d, n.get_mpz_t()); },
                                      [](u64) { return false; }, // n > 2^128 > |D|
                                      [&n] { return mpz_perfect_square_p(n.get_mpz_t()) != 0; });
    if (D == 0) return false;
    const mpz_class n1 = n - 1;
    const mp_bitcnt_t s = mpz_scan1(n1.get_mpz_t(), 0);
    const mpz_class d = n1 >> s;
    const mpz_class nPlus1 = n + 1;
    const mp_bitcnt_t t = mpz_scan1(nPlus1.get_mpz_t(), 0);
    const mpz_class dLucas = nPlus1 >> t;
    const auto bpsw = [&](const auto& m) {
        return IstStarkePseudoprimzahl(m, d, static_cast<unsigned>(s), 2, steuerung) &&
               IstStarkeLucasPseudoprimzahl(m, D, dLucas, static_cast<unsigned>(t), steuerung);
    };
    if (mpz_size(n.get_mpz_t()) > Politik::bpswMontgomeryBisGruppen) return bpsw(TRestGmp(n));
    switch (mpz_size(n.get_mpz_t())) {
    case 3: return bpsw(TMont<3>(GmpZuLimbs(n)));
    case 4: return bpsw(TMont<4>(GmpZuLimbs(n)));
    case 5: return bpsw(TMont<5>(GmpZuLimbs(n)));
    case 6: return bpsw(TMont<6>(GmpZuLimbs(n)));
    case 7: return bpsw(TMont<7>(GmpZuLimbs(n)));
    case 8: return bpsw(TMont<8>(GmpZuLimbs(n)));
    case 9: return bpsw(TMont<9>(GmpZuLimbs(n)));
    default: static_assert(Politik::bpswMontgomeryBisGruppen == 10); return bpsw(TMont<10>(GmpZuLimbs(n)));
    }
}

bool IstMersennePrim(unsigned p, const TSteuerung& steuerung) {
    if (p == 2) return true;
    assert(p > 2 && p % 2 == 1);
    // Bis 127 Bit im nativen Montgomery-Ring modulo M (ungerade), ohne Speicher anzufordern.
    if (p < 128) return LucasLehmer(TMont128((static_cast<u128>(1) << p) - 1), p, steuerung);
    return LucasLehmer(TMersenneGmp(p), p, steuerung);
}

} // namespace PrimzahlLauf::Schnell
