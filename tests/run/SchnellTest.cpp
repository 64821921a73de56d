// Tests des Verfahrens Schnell gegen GMP (Urteile, Teiler, Arithmetik), gegen eine erschöpfende
// Ordnungssuche über alle Primzahlen (kleinste Teiler von 2^e − 1) und gegen TReferenz (ganze Läufe).

#include "tests/longnum/GmpFeld.h"
#include "tests/run/GmpLimbs.h"

#include "run/PrimzahlLauf.h"
#include "run/Schnell.h"
#include "run/schnell/Ecm.h"
#include "run/schnell/Gross.h"
#include "run/schnell/Kandidaten.h"
#include "run/schnell/Montgomery.h"
#include "run/schnell/Primtests.h"
#include "run/schnell/Rho.h"
#include "run/schnell/Zahlen.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <primesieve.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using LangZahlRechnen::TFeld;

constexpr unsigned long saat = 20261230;

// ---------------------------------------------------------------------------------------------
// Umrechnungen für GMP, unabhängig vom Code unter Test.

using GmpFeld::ZuFeld;
inline mpz_class AusFeld(const TFeld& x) { return GmpFeld::ZuMpz(x); }

using GmpLimbs::AusLimbs;
using GmpLimbs::AusU128;
using GmpLimbs::ZuLimbs;
using GmpLimbs::ZuU128;

mpz_class Mersenne(unsigned e) { return (mpz_class(1) << e) - 1; }

bool IstPrimGmp(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) != 0; }

// Was die wörtliche Schleife bei N anhält: GMP-Wurzel als W (⌊√N⌋ ist eine zulässige Wurzel).
struct TAntwort {
    bool prim = true;
    mpz_class teiler = 0;
};

// Ein großzügiges Budget: ob rho und ECM ihre Faktoren im voreingestellten finden, hängt von der Last
// des Rechners ab; geprüft wird die Antwort (lange Phasen beendet der Stoppwunsch).
const TZerlegeBudget grosszuegig{std::chrono::seconds(20), std::chrono::seconds(20)};

TAntwort FrageSchnell(const mpz_class& n, TSteuerung& steuerung, TZerlegeBudget budget = grosszuegig) {
    TSchnell schnell(2, budget);
    const TTeilerErgebnis e = schnell.SucheTeiler(ZuFeld(n), ZuFeld(sqrt(n)), steuerung);
    TAntwort a;
    a.prim = e.prim;
    if (!e.prim) a.teiler = AusFeld(e.teiler);
    return a;
}

TAntwort FrageSchnell(const mpz_class& n) {
    TSteuerung steuerung;
    return FrageSchnell(n, steuerung);
}

// ---------------------------------------------------------------------------------------------
// Arithmetik gegen GMP.

TEST(SchnellArithmetik, UmwandlungenUndMultiplikation) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    for (int i = 0; i < 200; ++i) {
        const mpz_class a = zufall.get_z_bits(1 + i * 7);
        const mpz_class b = zufall.get_z_bits(1 + (i * 13) % 700);
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        const TLimbs la = FeldZuLimbs(ZuFeld(a));
        ASSERT_EQ(AusLimbs(la), a);
        EXPECT_EQ(AusLimbs(Multipliziere(la, FeldZuLimbs(ZuFeld(b)))), a * b);
        if (a > 0) { EXPECT_EQ(AusLimbs(MinusEins(la)), a - 1); }
        EXPECT_EQ(RestKlein(la, 4294967291u), mpz_class(a % 4294967291u).get_ui());
        EXPECT_EQ(RestKlein(la, 18446744073709551557ull), ZuU128(a % mpz_class("18446744073709551557")));
        if (a < (mpz_class(1) << 128)) {
            EXPECT_EQ(AusFeld(FeldAusU128(ZuU128(a))), a);
            EXPECT_EQ(AusU128(GanzeWurzel(ZuU128(a))), mpz_class(sqrt(a)));
        }
    }
    // Führende Nullgruppen zählen nicht.
    EXPECT_EQ(FeldZuLimbs(TFeld{0, 7, 0, 0}), TLimbs{7});
}

TEST(SchnellArithmetik, MersenneFormErkannt) {
    for (unsigned e = 1; e <= 300; ++e) {
        EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e))), e) << e;
        if (e >= 3) { EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e) - 2)), 0u) << e; } // 1…101
        EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e) + 1)), 0u) << e; // 2^e
    }
    EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(128) + (mpz_class(1) << 200))), 0u);
}

template <std::size_t K>
void PruefeMontgomery(const mpz_class& n, gmp_randclass& zufall) {
    SCOPED_TRACE("n = " + n.get_str());
    const TMont<K> m(ZuLimbs(n));
    for (int i = 0; i < 20; ++i) {
        const mpz_class a = zufall.get_z_range(n);
        const mpz_class b = zufall.get_z_range(n);
        const mpz_class k = zufall.get_z_bits(100);
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        const auto am = m.Darstellung(ZuLimbs(a));
        const auto bm = m.Darstellung(ZuLimbs(b));
        EXPECT_EQ(AusLimbs(m.Zahl(am)), a);
        EXPECT_EQ(AusLimbs(m.Zahl(m.Mul(am, bm))), mpz_class(a * b % n));
        EXPECT_EQ(AusLimbs(m.Zahl(m.Add(am, bm))), mpz_class((a + b) % n));
        EXPECT_EQ(AusLimbs(m.Zahl(m.Sub(am, bm))), mpz_class(((a - b) % n + n) % n));
        const mpz_class halbe = (a % 2 == 0) ? mpz_class(a / 2) : mpz_class((a + n) / 2);
        EXPECT_EQ(AusLimbs(m.Zahl(m.Halbe(am))), halbe);
        mpz_class p;
        mpz_powm(p.get_mpz_t(), a.get_mpz_t(), k.get_mpz_t(), n.get_mpz_t());
        EXPECT_EQ(AusLimbs(m.Zahl(m.Potenz(am, ZuLimbs(k)))), p);
    }
}

// Die nativen Ringe für rho: TMont64 (n < 2^64) und TMont128 (n < 2^128).
template <class TRing>
void PruefeNativ(const mpz_class& n, gmp_randclass& zufall) {
    SCOPED_TRACE("nativ, n = " + n.get_str());
    using TWert = typename TRing::TWert;
    const TRing m(static_cast<TWert>(ZuU128(n)));
    const TWert einsRoh = 1;
    const auto zahl = [&](TWert x) { return AusU128(m.Mul(x, einsRoh)); }; // x · R⁻¹
    for (int i = 0; i < 50; ++i) {
        const mpz_class a = zufall.get_z_range(n);
        const mpz_class b = zufall.get_z_range(n);
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        const TWert am = m.Darstellung(static_cast<TWert>(ZuU128(a)));
        const TWert bm = m.Darstellung(static_cast<TWert>(ZuU128(b)));
        EXPECT_EQ(zahl(am), a);
        EXPECT_EQ(zahl(m.Mul(am, bm)), mpz_class(a * b % n));
        EXPECT_EQ(zahl(m.Add(am, bm)), mpz_class((a + b) % n));
        EXPECT_EQ(zahl(m.Sub(am, bm)), mpz_class(((a - b) % n + n) % n));
    }
    EXPECT_EQ(zahl(m.Eins()), 1);
}

TEST(SchnellArithmetik, MontgomeryGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    SCOPED_TRACE("Saat " + std::to_string(saat + 1));
    // Moduln an den Rändern der Gruppen: knapp unter 2^64 und 2^128, kleine, zufällige.
    std::vector<mpz_class> moduln = {3, 5, (mpz_class(1) << 64) - 59, (mpz_class(1) << 128) - 159,
                                     (mpz_class(1) << 127) + 1, (mpz_class(1) << 64) + 13};
    for (int i = 0; i < 30; ++i) moduln.push_back(zufall.get_z_bits(2 + (i * 37) % 126) * 2 + 1);
    for (const mpz_class& n : moduln) {
        if (n < 3) continue;
        if (n < (mpz_class(1) << 64)) {
            PruefeMontgomery<1>(n, zufall);
            PruefeNativ<TMont64>(n, zufall);
        }
        if (n < (mpz_class(1) << 128)) {
            PruefeMontgomery<2>(n, zufall);
            PruefeNativ<TMont128>(n, zufall);
        }
        PruefeMontgomery<0>(n, zufall);
    }
    for (int bits : {129, 200, 640, 1000}) PruefeMontgomery<0>(zufall.get_z_bits(bits) * 2 + 1, zufall);
    // Feste Längen über 128 Bit (ECM), auch mit kürzerem n (führende Nullgruppen im Ring).
    for (int bits : {129, 191, 192}) PruefeMontgomery<3>(zufall.get_z_bits(bits - 1) * 2 + 1, zufall);
    for (int bits : {385, 449, 512}) PruefeMontgomery<8>(zufall.get_z_bits(bits - 1) * 2 + 1, zufall);
}

TEST(SchnellArithmetik, TeiltKleinUndGgtGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 8);
    const auto primzahlen = KleinePrimzahlen();
    const auto inverse = KleinePrimzahlenInverse();
    ASSERT_EQ(primzahlen.size(), inverse.size());
    std::vector<mpz_class> zahlen = {0, 1, 65521, (mpz_class(1) << 64) - 1, mpz_class(65521) * 65519 * 3};
    for (int i = 0; i < 40; ++i) {
        // Vielfache einer kleinen Primzahl und beliebige Zahlen bis 12 Gruppen
        const mpz_class x = zufall.get_z_bits(1 + i * 19);
        zahlen.push_back(x);
        zahlen.push_back(x * primzahlen[static_cast<std::size_t>(i) * 163 % primzahlen.size()]);
    }
    for (const mpz_class& x : zahlen) {
        SCOPED_TRACE("x = " + x.get_str());
        const TLimbs l = ZuLimbs(x);
        for (std::size_t i = 0; i < primzahlen.size(); ++i) {
            ASSERT_EQ(static_cast<u64>(primzahlen[i]) * inverse[i], 1u);
            ASSERT_EQ(TeiltKlein(l, primzahlen[i], inverse[i]), x % primzahlen[i] == 0) << primzahlen[i];
        }
    }
    EXPECT_EQ(primzahlen.front(), 3u);
    EXPECT_EQ(primzahlen.size(), 6541u); // π(2^16) − 1
    for (int i = 0; i < 200; ++i) {
        const mpz_class g = zufall.get_z_bits(1 + i % 90);
        const mpz_class a = g * zufall.get_z_bits(1 + (i * 7) % 300);
        const mpz_class b = g * zufall.get_z_bits(1 + (i * 11) % 300);
        mpz_class erwartet;
        mpz_gcd(erwartet.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        EXPECT_EQ(AusLimbs(Ggt(ZuLimbs(a), ZuLimbs(b))), erwartet) << a.get_str() << ", " << b.get_str();
        if (a < (mpz_class(1) << 128) && b < (mpz_class(1) << 128)) {
            EXPECT_EQ(AusU128(Ggt(ZuU128(a), ZuU128(b))), erwartet);
        }
    }
}

TEST(SchnellArithmetik, TeiltMersenneGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    for (int i = 0; i < 2000; ++i) {
        const mpz_class q = zufall.get_z_bits(2 + i % 80) * 2 + 3;
        const unsigned e = 1 + static_cast<unsigned>(i * 7919 % 999);
        mpz_class r;
        mpz_powm_ui(r.get_mpz_t(), mpz_class(2).get_mpz_t(), e, q.get_mpz_t());
        EXPECT_EQ(TeiltMersenne(ZuU128(q), e), r == 1) << "q = " << q.get_str() << ", e = " << e;
    }
    // Ein echter Teiler über 2^64: 2^101 − 1 = 7432339208719 · 341117531003194129, mal einen Faktor.
    EXPECT_TRUE(TeiltMersenne(ZuU128(Mersenne(101)), 202));
    EXPECT_FALSE(TeiltMersenne(ZuU128(Mersenne(101) + 2), 101));
}

// ---------------------------------------------------------------------------------------------
// Primzahltests gegen GMP.

TEST(SchnellPrimtests, MillerRabinUndBpswGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    SCOPED_TRACE("Saat " + std::to_string(saat + 3));
    const mpz_class schranke = AusU128(MillerRabinSchranke);
    for (int i = 0; i < 3000; ++i) {
        mpz_class n;
        const int bits = 3 + i % 82;
        switch (i % 3) {
        case 0: n = zufall.get_z_bits(bits) | 1; break;
        case 1: mpz_nextprime(n.get_mpz_t(), mpz_class(zufall.get_z_bits(bits)).get_mpz_t()); break;
        default: {
            mpz_class p, q;
            mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_bits(bits / 2 + 1)).get_mpz_t());
            mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_bits(bits / 2 + 1)).get_mpz_t());
            n = p * q;
        }
        }
        if (n < 3) continue;
        SCOPED_TRACE("n = " + n.get_str());
        if (n < schranke) { EXPECT_EQ(IstPrimBewiesen(ZuU128(n)), IstPrimGmp(n)); }
        if (n % 2 == 1) { EXPECT_EQ(IstBpswWahrscheinlichPrim(ZuLimbs(n), false), IstPrimGmp(n)); }
    }
    // Große n, mehrere Gruppen: Primzahlen, Produkte zweier Primzahlen, Quadrate.
    for (int i = 0; i < 120; ++i) {
        mpz_class p, q;
        mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_bits(64 + i * 9)).get_mpz_t());
        mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_bits(30 + i * 5)).get_mpz_t());
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        EXPECT_TRUE(IstBpswWahrscheinlichPrim(ZuLimbs(p), false));
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(ZuLimbs(p * q), false));
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(ZuLimbs(p * p), true));
    }
}

// Starke Pseudoprimzahlen zu vielen kleinen Basen: der Test prüft selbst, dass sie es sind, und
// nimmt die Faktoren von GMP.
struct TPseudo {
    const char* n;
    const char* kleinsterTeiler;
    int basenBis; // stark pseudoprim zu allen Primbasen bis hier
};

bool IstStarkPseudoprimGmp(const mpz_class& n, unsigned long basis) {
    mpz_class d = n - 1;
    unsigned s = 0;
    while (d % 2 == 0) {
        d /= 2;
        ++s;
    }
    mpz_class x;
    mpz_powm(x.get_mpz_t(), mpz_class(basis).get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n - 1) return true;
    for (unsigned r = 1; r < s; ++r) {
        x = x * x % n;
        if (x == n - 1) return true;
    }
    return false;
}

TEST(SchnellPrimtests, StarkePseudoprimzahlen) {
    const TPseudo faelle[] = {
        {"2047", "23", 2},
        {"1373653", "829", 3},
        {"3215031751", "151", 7},
        {"2152302898747", "6763", 11},
        {"3474749660383", "1303", 13},
        {"341550071728321", "10670053", 17},
        {"3825123056546413051", "149491", 23},
        {"318665857834031151167461", "399165290221", 37},
        {"3317044064679887385961981", "1287836182261", 41},
    };
    for (const TPseudo& f : faelle) {
        const mpz_class n(f.n);
        const mpz_class d(f.kleinsterTeiler);
        SCOPED_TRACE(f.n);
        // Die Vorrichtung selbst: zusammengesetzt, d ein Primteiler, stark pseudoprim zu den Basen.
        ASSERT_FALSE(IstPrimGmp(n));
        ASSERT_TRUE(IstPrimGmp(d));
        ASSERT_EQ(n % d, 0);
        for (unsigned long b : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
            if (static_cast<int>(b) <= f.basenBis) { ASSERT_TRUE(IstStarkPseudoprimGmp(n, b)) << "Basis " << b; }
        }
        // d ist der kleinste Teiler: bei zwei Faktoren, wenn der andere prim und größer ist, sonst
        // Probedivision mit GMP bis d (d ist dann klein).
        const mpz_class cof = n / d;
        if (IstPrimGmp(cof)) {
            ASSERT_GE(cof, d);
        } else {
            ASSERT_LT(d, 20000000);
            for (unsigned long t = 3; t < d.get_ui(); t += 2) ASSERT_FALSE(mpz_divisible_ui_p(n.get_mpz_t(), t)) << t;
        }
        if (n < AusU128(MillerRabinSchranke)) { EXPECT_FALSE(IstPrimBewiesen(ZuU128(n))); }
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(ZuLimbs(n), false));
        const TAntwort a = FrageSchnell(n);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, d);
    }
}

TEST(SchnellPrimtests, LucasLehmerGegenGmp) {
    // Jedes prime p bis 1300 (darunter 521, 607, 1279), und einige größere.
    std::vector<unsigned> exponenten;
    for (unsigned p = 2; p < 1300; ++p) {
        if (IstPrimKlein(p)) exponenten.push_back(p);
    }
    for (unsigned p : {2203u, 2281u, 2293u, 3217u}) exponenten.push_back(p);
    for (unsigned p : exponenten) {
        EXPECT_EQ(IstMersennePrim(p), IstPrimGmp(Mersenne(p))) << "p = " << p;
    }
}

// ---------------------------------------------------------------------------------------------
// Zufällige N unter 3,3 · 10^24: Urteil und D gegen die bekannte Zusammensetzung.

struct TZufallsZahl {
    const char* art;
    mpz_class n;
    mpz_class kleinsterPrimfaktor; // n selbst, wenn n prim ist
};

mpz_class ZufallsPrimzahl(gmp_randclass& zufall, unsigned long bits) {
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_bits(bits) | (mpz_class(1) << (bits - 1))).get_mpz_t());
    return p;
}

std::vector<TZufallsZahl> ZufallsZahlen() {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 4);
    const mpz_class schranke("3300000000000000000000000");
    std::vector<TZufallsZahl> zahlen;
    auto dazu = [&](const char* art, std::vector<mpz_class> faktoren) {
        mpz_class n = 1;
        for (const mpz_class& f : faktoren) n *= f;
        if (n >= schranke || n < 3 || n % 2 == 0) return;
        zahlen.push_back({art, n, *std::min_element(faktoren.begin(), faktoren.end())});
    };
    for (int i = 0; i < 60; ++i) {
        const unsigned long bits = 3 + static_cast<unsigned long>(i) * 78 / 60; // 3 … 80 Bits
        dazu("Primzahl", {ZufallsPrimzahl(zufall, bits)});
        // ausgewogene Halbprimzahlen: zwei Faktoren gleicher Länge, bis 2 · 40 Bits
        const unsigned long halb = 2 + static_cast<unsigned long>(i) * 39 / 60;
        dazu("Halbprimzahl", {ZufallsPrimzahl(zufall, halb), ZufallsPrimzahl(zufall, halb)});
        // Primzahlpotenzen p^k
        const unsigned long k = 2 + static_cast<unsigned long>(i % 4);
        const mpz_class p = ZufallsPrimzahl(zufall, std::max(2ul, 80 / k - static_cast<unsigned long>(i % 5)));
        dazu("Primzahlpotenz", std::vector<mpz_class>(k, p));
        // viele Faktoren verschiedener Länge
        std::vector<mpz_class> viele;
        mpz_class produkt = 1;
        while (true) {
            const mpz_class f = ZufallsPrimzahl(zufall, 2 + mpz_class(zufall.get_z_range(30)).get_ui());
            if (produkt * f >= schranke) break;
            produkt *= f;
            viele.push_back(f);
        }
        if (!viele.empty()) dazu("viele Faktoren", viele);
    }
    // Carmichael-Zahlen nach Chernick: (6k + 1)(12k + 1)(18k + 1) mit drei Primfaktoren.
    int carmichael = 0;
    for (unsigned long k = 1; carmichael < 40; ++k) {
        const unsigned long kk = k * k * 7919 % 1000000 + k; // über den Bereich verteilt
        const mpz_class a = 6 * mpz_class(kk) + 1, b = 12 * mpz_class(kk) + 1, c = 18 * mpz_class(kk) + 1;
        if (IstPrimGmp(a) && IstPrimGmp(b) && IstPrimGmp(c)) {
            dazu("Carmichael", {a, b, c});
            ++carmichael;
        }
    }
    return zahlen;
}

TEST(SchnellZufall, UrteilUndTeilerGegenZusammensetzung) {
    SCOPED_TRACE("Saat " + std::to_string(saat + 4));
    for (const TZufallsZahl& z : ZufallsZahlen()) {
        SCOPED_TRACE(std::string(z.art) + ": n = " + z.n.get_str());
        const bool prim = z.kleinsterPrimfaktor == z.n;
        ASSERT_EQ(prim, IstPrimGmp(z.n)); // die Vorrichtung
        const TAntwort a = FrageSchnell(z.n);
        EXPECT_EQ(a.prim, prim);
        if (!prim) { EXPECT_EQ(a.teiler, z.kleinsterPrimfaktor); }
    }
}

// Eine Primzahl n = 2kq + 1 über der Miller-Rabin-Schranke, deren n − 1 rho in kurzer Zeit zerlegt:
// q ist prim mit 70 Bits (q > √n, unter der Schranke bewiesen), k hat höchstens 40 Bits.
mpz_class BeweisbarePrimzahl(gmp_randclass& zufall) {
    for (;;) {
        const mpz_class q = ZufallsPrimzahl(zufall, 70);
        const mpz_class k = zufall.get_z_bits(40) + 1;
        const mpz_class n = 2 * k * q + 1;
        if (n > AusU128(MillerRabinSchranke) && IstPrimGmp(n)) return n;
    }
}

TEST(SchnellZufall, UeberDerSchrankeBewiesenNachPocklington) {
    // Primzahlen über der Miller-Rabin-Schranke (bis 128 Bit) beweist Pocklington mit zerlegtem n − 1,
    // und ein solcher Primfaktor neben einem kleinen lässt D bekannt sein. Ein Hinweis hieße: kein
    // Beweis, die Probedivision liefe endlos; dann hält der Test an und scheitert.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 7);
    SCOPED_TRACE("Saat " + std::to_string(saat + 7));
    for (int i = 0; i < 30; ++i) {
        const mpz_class p = BeweisbarePrimzahl(zufall);
        const mpz_class klein = ZufallsPrimzahl(zufall, 17 + static_cast<unsigned long>(i) % 20);
        const std::vector<std::pair<mpz_class, mpz_class>> faelle = {{p, 0}, {klein * p, klein}};
        for (const auto& [n, d] : faelle) {
            if (n >= (mpz_class(1) << 128)) continue;
            SCOPED_TRACE("n = " + n.get_str());
            TSteuerung steuerung;
            steuerung.hinweis = [&](const std::string&) { steuerung.Stoppe(); };
            TAntwort a;
            ASSERT_NO_THROW(a = FrageSchnell(n, steuerung));
            EXPECT_EQ(a.prim, d == 0);
            EXPECT_EQ(a.teiler, d);
        }
    }
}

TEST(SchnellZufall, ZerlegungErgibtN) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 5);
    TSteuerung steuerung;
    for (int i = 0; i < 200; ++i) {
        const mpz_class n = zufall.get_z_bits(20 + i % 108) | 1;
        if (n < 3) continue;
        SCOPED_TRACE("n = " + n.get_str());
        mpz_class produkt = 1;
        for (const TFaktor& f : Zerlege(ZuU128(n), TUhr::now() + std::chrono::milliseconds(100), steuerung)) {
            produkt *= AusU128(f.wert);
            if (f.status == TFaktor::TStatus::Prim) { EXPECT_TRUE(IstPrimGmp(AusU128(f.wert))) << AusU128(f.wert).get_str(); }
            if (f.status == TFaktor::TStatus::Zusammengesetzt) { EXPECT_FALSE(IstPrimGmp(AusU128(f.wert))); }
        }
        EXPECT_EQ(produkt, n);
    }
}

// ---------------------------------------------------------------------------------------------
// ECM: Teiler echt, Kurven gegen ihre Gruppenordnung, ausgewogene Halbprimzahlen bis 128 Bit.

// Eine Kurve trifft den Primfaktor p genau dann, wenn die Ordnung ihres Startpunkts modulo p aus
// Primzahlpotenzen ≤ B1 besteht, bis auf höchstens eine Primzahl in (B1, B2] oder einen Teiler der
// Schrittweite d der zweiten Stufe. Die Ordnung bestimmt
// hier eine unabhängige Rechnung mit GMP: [m]P für m = 1, 2, 3, … in x-Koordinaten, bis Z ≡ 0.
unsigned long OrdnungDesStartpunkts(u64 sigma, const mpz_class& p) {
    // Voraussetzung: p prim und so klein, dass bis zur Ordnung (≤ p + 1 + 2√p) gezählt werden kann.
    const mpz_class s(static_cast<unsigned long>(sigma));
    const mpz_class u = (s * s - 5) % p, v = 4 * s % p;
    mpz_class inv;
    if (mpz_invert(inv.get_mpz_t(), mpz_class(16 * u * u * u * v % p).get_mpz_t(), p.get_mpz_t()) == 0) return 0;
    const mpz_class vu = ((v - u) % p + p) % p;
    const mpz_class a24 = vu * vu * vu % p * (3 * u + v) % p * inv % p;
    mpz_class x0;
    if (mpz_invert(x0.get_mpz_t(), mpz_class(v * v * v % p).get_mpz_t(), p.get_mpz_t()) == 0) return 0;
    x0 = x0 * u * u * u % p;
    const auto modulo = [&](const mpz_class& x) { return mpz_class((x % p + p) % p); };
    // [2]P
    const mpz_class t1 = modulo((x0 + 1) * (x0 + 1)), t2 = modulo((x0 - 1) * (x0 - 1)), t3 = modulo(t1 - t2);
    if (modulo(t3 * (t2 + a24 * t3)) == 0) return 2;
    // Die Punkte [m − 3]P … [m]P; [m + 1]P = [m]P + P aus der Differenz [m − 1]P, oder, wenn die der
    // Punkt (0, 0) ist (dort versagt die Formel), [m − 1]P + [2]P aus der Differenz [m − 3]P.
    std::vector<std::pair<mpz_class, mpz_class>> pkt = {{1, 0}, {x0, 1}, {t1 * t2 % p, modulo(t3 * (t2 + a24 * t3))}};
    const auto summe = [&](const std::pair<mpz_class, mpz_class>& a, const std::pair<mpz_class, mpz_class>& b,
                           const std::pair<mpz_class, mpz_class>& d) {
        const mpz_class s1 = modulo((a.first - a.second) * (b.first + b.second));
        const mpz_class s2 = modulo((a.first + a.second) * (b.first - b.second));
        return std::pair<mpz_class, mpz_class>{modulo(d.second * (s1 + s2) * (s1 + s2)),
                                               modulo(d.first * (s1 - s2) * (s1 - s2))};
    };
    for (unsigned long m = 2; m < 3 * p.get_ui(); ++m) {
        const std::size_t k = pkt.size() - 1; // pkt[k] = [m]P
        std::pair<mpz_class, mpz_class> neu;
        if (pkt[k - 1].first != 0) {
            neu = summe(pkt[k], pkt[1], pkt[k - 1]);
        } else {
            neu = summe(pkt[k - 1], pkt[2], pkt[k - 3]);
        }
        if (neu.second == 0) return m + 1;
        pkt.push_back(neu);
        if (pkt.size() > 8) pkt.erase(pkt.begin() + 3); // [0]P, [1]P, [2]P bleiben vorn
    }
    return 0;
}

TEST(SchnellEcm, EineKurveTrifftGenauBeiGlatterOrdnung) {
    const mpz_class q("1000000000000000000000007"); // der zweite Faktor, prim
    ASSERT_TRUE(IstPrimGmp(q));
    int treffer = 0, nieten = 0;
    mpz_class primzahl = 300000;
    for (int pi = 0; pi < 3; ++pi) {
        mpz_nextprime(primzahl.get_mpz_t(), primzahl.get_mpz_t());
        const unsigned long p = primzahl.get_ui();
        for (u64 index = 0; index < 24; index += 2) { // B1 = 150 und 400
            const TEcmKurve kurve = EcmKurve(index);
            const unsigned long ordnung = OrdnungDesStartpunkts(kurve.sigma, p);
            if (ordnung == 0) continue; // Kurve modulo p entartet
            unsigned long rest = ordnung;
            for (unsigned long r = 2; r <= kurve.b1; ++r) {
                if (!IstPrimGmp(r)) continue;
                for (unsigned long rk = r; rk <= kurve.b1 && rest % r == 0; rk *= r) rest /= r;
            }
            const bool glatt = rest == 1 || (rest > kurve.b1 && rest <= kurve.b2 && IstPrimGmp(rest)) ||
                               kurve.d % rest == 0;
            SCOPED_TRACE("p = " + std::to_string(p) + ", σ = " + std::to_string(kurve.sigma) + ", B1 = " +
                         std::to_string(kurve.b1) + ", Ordnung " + std::to_string(ordnung));
            const mpz_class g = AusLimbs(EcmEineKurve(ZuLimbs(p * q), kurve));
            EXPECT_EQ(g == p, glatt);
            EXPECT_TRUE(g == p || g == 1) << g.get_str();
            (g == p ? treffer : nieten) += 1;
        }
    }
    EXPECT_GT(treffer, 3);
    EXPECT_GT(nieten, 3);
}

TEST(SchnellEcm, TeilerEchtFuerAlleLaengen) {
    // Zwei Primzahlen gleicher Länge, N von 40 bis 400 Bits: der gefundene Teiler teilt N echt.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 9);
    TSteuerung steuerung;
    for (unsigned long bits : {20ul, 32ul, 45ul, 60ul}) {
        for (unsigned long mal : {1ul, 2ul, 4ul}) {
            const mpz_class p = ZufallsPrimzahl(zufall, bits);
            const mpz_class q = ZufallsPrimzahl(zufall, bits * mal);
            const mpz_class n = p * q;
            SCOPED_TRACE("n = " + n.get_str());
            const TLimbs g = FindeTeilerEcm(ZuLimbs(n), TUhr::now() + std::chrono::seconds(20), steuerung, 2, 8);
            ASSERT_FALSE(g.empty());
            EXPECT_TRUE(AusLimbs(g) == p || AusLimbs(g) == q);
            if (n < (mpz_class(1) << 128)) {
                const u128 g2 = FindeTeilerEcm(ZuU128(n), TUhr::now() + std::chrono::seconds(20), steuerung, 1);
                EXPECT_TRUE(AusU128(g2) == p || AusU128(g2) == q);
            }
        }
    }
    // Ohne Zeit: leer, und der Stoppwunsch wirft.
    const mpz_class n = ZufallsPrimzahl(zufall, 100) * ZufallsPrimzahl(zufall, 100);
    EXPECT_TRUE(FindeTeilerEcm(ZuLimbs(n), TUhr::now(), steuerung, 2).empty());
    steuerung.Stoppe();
    EXPECT_THROW(FindeTeilerEcm(ZuLimbs(n), TUhr::now() + std::chrono::seconds(20), steuerung, 2), EAbbruch);
}

TEST(SchnellEcm, AusgewogeneHalbprimzahlenBis128Bit) {
    // Zwei Faktoren gleicher Länge, bis 2 · 64 Bit: rho bräuchte Minuten, ECM Sekundenbruchteile.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 10);
    for (unsigned long bits : {41ul, 48ul, 56ul, 60ul, 64ul}) {
        const mpz_class p = ZufallsPrimzahl(zufall, bits);
        const mpz_class q = ZufallsPrimzahl(zufall, bits);
        const mpz_class n = p * q;
        SCOPED_TRACE("n = " + n.get_str());
        const TAntwort a = FrageSchnell(n);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p < q ? p : q);
    }
}

// ---------------------------------------------------------------------------------------------
// Über 128 Bit: Zerlegen mit Budget, Beweis nach Pocklington, D aus dem kleinsten bewiesenen Faktor.

// Eine Primzahl q = 2kr + 1 mit r > √q bewiesen prim (BeweisbarePrimzahl, bis 110 Bit) und k klein:
// n − 1 zerfällt, Pocklington beweist q. Gibt q mit etwa ziffern Stellen (30 bis 60).
mpz_class BeweisbareGrossePrimzahl(gmp_randclass& zufall, unsigned long ziffern) {
    for (;;) {
        const mpz_class r = BeweisbarePrimzahl(zufall);
        mpz_class ziel;
        mpz_ui_pow_ui(ziel.get_mpz_t(), 10, ziffern - 1);
        mpz_class k = ziel / (2 * r) + 1;
        if (k < 1) k = 1;
        const mpz_class kGrenze = k + 100000;
        for (; k < kGrenze; ++k) {
            const mpz_class q = 2 * k * r + 1;
            if (q >= r * r) break; // r > √q nötig
            if (IstPrimGmp(q)) return q;
        }
    }
}

// Ein Lauf, der bei einer langen Suche nach limit angehalten wird (dann scheitert der Test dort).
TAntwort FrageMitFrist(const mpz_class& n, std::chrono::seconds limit) {
    TSteuerung steuerung;
    std::atomic<bool> fertig{false};
    std::thread wache([&] {
        const auto ende = std::chrono::steady_clock::now() + limit;
        while (!fertig && std::chrono::steady_clock::now() < ende) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        steuerung.Stoppe();
    });
    TAntwort a;
    try {
        a = FrageSchnell(n, steuerung);
    } catch (const EAbbruch&) {
        fertig = true;
        wache.join();
        throw;
    }
    fertig = true;
    wache.join();
    return a;
}

TEST(SchnellGross, KleinerFaktorMalBewiesenerGrosserFaktor) {
    // 10 bis 15 Ziffern mal 30 bis 60 Ziffern (bis 128 Bit und darüber): ECM findet den kleinen,
    // Pocklington beweist den großen, D ist der kleine, ohne Probedivision.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 12);
    for (int i = 0; i < 8; ++i) {
        const unsigned long kleinZiffern = 10 + static_cast<unsigned long>(i) % 6;
        const unsigned long grossZiffern = 30 + static_cast<unsigned long>(i) * 30 / 7;
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, kleinZiffern - 1);
        p += zufall.get_z_range(p * 8);
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        const mpz_class q = BeweisbareGrossePrimzahl(zufall, grossZiffern);
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        TAntwort a;
        ASSERT_NO_THROW(a = FrageMitFrist(p * q, std::chrono::seconds(30)));
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p);
        // q allein: bewiesen prim
        ASSERT_NO_THROW(a = FrageMitFrist(q, std::chrono::seconds(30)));
        EXPECT_TRUE(a.prim);
    }
}

TEST(SchnellGross, GefundenerFaktorBegrenztDieSuche) {
    // 6 bis 7 Ziffern mal eine Primzahl mit 40 bis 60 Ziffern (beliebig, meist ohne Beweis): ECM
    // findet den kleinen Faktor, und die Probedivision des Rests bis unter ihn bestätigt ihn als D.
    // Dazu das Produkt dreier Primzahlen, deren mittlere der Rest verbirgt.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 13);
    for (int i = 0; i < 6; ++i) {
        const mpz_class p = ZufallsPrimzahl(zufall, 18 + static_cast<unsigned long>(i) % 5);
        const mpz_class q = ZufallsPrimzahl(zufall, 135 + static_cast<unsigned long>(i) * 13);
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        TAntwort a;
        ASSERT_NO_THROW(a = FrageMitFrist(p * q, std::chrono::seconds(30)));
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p);
    }
}

TEST(SchnellGross, MersenneMitZusammengesetztemExponenten) {
    // 2^e − 1 für zusammengesetzte e über 128: das Orakel ist eine vollständige Zerlegung, deren
    // Faktoren GMP als prim bestätigt und deren Produkt N ist (mit langer Frist; sonst fällt e aus).
    // Das Verfahren rechnet mit dem großzügigen Budget der Tests; D muss der kleinste dieser Faktoren sein.
    int geprueft = 0;
    for (unsigned e = 129; e <= 255; e += 2) {
        if (IstPrimKlein(e)) continue;
        const mpz_class n = Mersenne(e);
        TSteuerung steuerung;
        mpz_class kleinster = 0, produkt = 1;
        bool vollstaendig = true;
        for (const TFaktorGross& f : ZerlegeGross(ZuLimbs(n), TUhr::now() + std::chrono::seconds(5), steuerung, 2)) {
            const mpz_class wert = AusLimbs(f.wert);
            produkt *= wert;
            if (!IstPrimGmp(wert)) vollstaendig = false;
            if (kleinster == 0 || wert < kleinster) kleinster = wert;
        }
        ASSERT_EQ(produkt, n) << e;
        if (!vollstaendig) continue;
        SCOPED_TRACE("e = " + std::to_string(e) + ", D = " + kleinster.get_str());
        TAntwort a;
        ASSERT_NO_THROW(a = FrageMitFrist(n, std::chrono::seconds(60)));
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, kleinster);
        ++geprueft;
    }
    EXPECT_GT(geprueft, 10);
}

TEST(SchnellGross, KleinerBewiesenerFaktorGenuegt) {
    // Mit genug: sobald ein bewiesener Primfaktor darunter liegt, bleibt der Rest ungeprüft (kein
    // weiteres ECM); das Produkt ist trotzdem N. Ohne genug wird auch der Rest zerlegt.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 15);
    const mpz_class klein = ZufallsPrimzahl(zufall, 30);
    const mpz_class a = ZufallsPrimzahl(zufall, 50), b = ZufallsPrimzahl(zufall, 120);
    const mpz_class n = klein * a * b;
    TSteuerung steuerung;
    for (const bool mitGenug : {true, false}) {
        SCOPED_TRACE(mitGenug ? "mit genug" : "ohne genug");
        const auto faktoren = ZerlegeGross(ZuLimbs(n), TUhr::now() + std::chrono::seconds(20), steuerung, 2,
                                           mitGenug ? ZuLimbs(klein) : TLimbs{});
        mpz_class produkt = 1;
        int ungeprueft = 0;
        bool kleinBewiesen = false;
        for (const TFaktorGross& f : faktoren) {
            produkt *= AusLimbs(f.wert);
            if (f.status == TFaktor::TStatus::Ungeprueft) ++ungeprueft;
            if (f.status == TFaktor::TStatus::Prim) {
                EXPECT_TRUE(IstPrimGmp(AusLimbs(f.wert)));
                kleinBewiesen = kleinBewiesen || AusLimbs(f.wert) == klein;
            }
        }
        EXPECT_EQ(produkt, n);
        EXPECT_TRUE(kleinBewiesen);
        EXPECT_EQ(ungeprueft > 0, mitGenug);
        if (!mitGenug) { EXPECT_EQ(faktoren.size(), 3u); }
    }
}

TEST(SchnellGross, WurzelUndDivisionGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 14);
    for (int i = 0; i < 100; ++i) {
        const mpz_class a = zufall.get_z_bits(1 + static_cast<unsigned long>(i) * 11);
        const mpz_class b = zufall.get_z_bits(1 + static_cast<unsigned long>(i) * 7 % 400) + 1;
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        TLimbs q, r;
        TeileMitRest(ZuLimbs(a), ZuLimbs(b), q, r);
        EXPECT_EQ(AusLimbs(q), mpz_class(a / b));
        EXPECT_EQ(AusLimbs(r), mpz_class(a % b));
        EXPECT_EQ(AusLimbs(GanzeWurzel(ZuLimbs(a))), mpz_class(sqrt(a)));
        EXPECT_EQ(AusLimbs(GanzeWurzel(ZuLimbs(a * a))), a);
        EXPECT_EQ(AusFeld(FeldAusLimbs(ZuLimbs(a))), a);
    }
}

// ---------------------------------------------------------------------------------------------
// 2^e − 1 für jedes e von 1 bis 999.

// Der kleinste Primteiler von 2^e − 1 unter einer Grenze, für alle e bis 999 zugleich: für jede
// Primzahl q die Ordnung von 2 durch fortgesetztes Verdoppeln (höchstens 999 Schritte); q teilt
// 2^e − 1 genau dann, wenn die Ordnung e teilt. Unabhängig von Kandidatenklassen und Sieb.
std::vector<std::uint64_t> KleinsteTeilerBis(std::uint64_t grenze) {
    std::vector<std::uint64_t> teiler(1000, 0);
    std::vector<std::uint64_t> ordnungen;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::uint64_t>> teilErgebnis(threads, std::vector<std::uint64_t>(1000, 0));
    std::vector<std::thread> arbeiter;
    for (unsigned t = 0; t < threads; ++t) {
        arbeiter.emplace_back([&, t] {
            const std::uint64_t von = grenze / threads * t, bis = t + 1 == threads ? grenze : grenze / threads * (t + 1);
            primesieve::iterator it(std::max<std::uint64_t>(von, 3) - 1);
            std::vector<std::uint64_t>& ergebnis = teilErgebnis[t];
            for (std::uint64_t q = it.next_prime(); q < bis; q = it.next_prime()) {
                if (q < 3) continue;
                std::uint64_t x = 1;
                for (unsigned d = 1; d <= 999; ++d) {
                    x <<= 1;
                    if (x >= q) x -= q;
                    if (x == 1) {
                        for (unsigned e = d; e <= 999; e += d) {
                            if (ergebnis[e] == 0) ergebnis[e] = q;
                        }
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& a : arbeiter) a.join();
    for (unsigned e = 1; e <= 999; ++e) {
        for (unsigned t = 0; t < threads; ++t) {
            if (teilErgebnis[t][e] != 0) {
                teiler[e] = teilErgebnis[t][e];
                break;
            }
        }
    }
    return teiler;
}

// Führt den ganzen Lauf im Modus "berechnen" aus; steht das Urteil fest, D aber nicht (Hinweis
// vor der Antwort) und sagt das Orakel, dass D jenseits seiner Grenze liegt, hält der Lauf an.
void PruefeMersenne(std::uint64_t orakelGrenze) {
    const std::vector<std::uint64_t> teiler = KleinsteTeilerBis(orakelGrenze);
    TSchnell schnell(2);
    for (unsigned e = 1; e <= 999; ++e) {
        SCOPED_TRACE("e = " + std::to_string(e));
        const mpz_class n = Mersenne(e);
        const bool prim = IstPrimGmp(n);
        TSteuerung steuerung;
        std::optional<std::string> hinweis;
        steuerung.hinweis = [&](const std::string& text) {
            hinweis = text;
            if (teiler[e] == 0) steuerung.Stoppe();
        };
        TLaufErgebnis ergebnis;
        bool abgebrochen = false;
        try {
            FuehreLaufAus(TEingaben{1, static_cast<int>(e), ""}, schnell, steuerung, ergebnis);
        } catch (const EAbbruch&) {
            abgebrochen = true;
        }
        if (e == 1) {
            EXPECT_FALSE(ergebnis.prim); // die 1 (der Lauf, nicht das Verfahren)
            continue;
        }
        if (abgebrochen) {
            // Nur ein zusammengesetztes N ohne Teiler unter der Grenze hält hier an, nach dem Urteil.
            ASSERT_TRUE(hinweis.has_value());
            EXPECT_FALSE(prim);
            EXPECT_EQ(hinweis->rfind("zusammengesetzt", 0), 0u) << *hinweis;
            continue;
        }
        ASSERT_TRUE(ergebnis.fertig);
        EXPECT_EQ(ergebnis.prim, prim);
        if (prim) continue;
        // Die Zeilen nach "Teiler sind:" bis "und" sind D.
        const auto teilerZeile = std::find(ergebnis.zeilen.begin(), ergebnis.zeilen.end(), "Teiler sind:");
        const auto und = std::find(teilerZeile, ergebnis.zeilen.end(), "und");
        ASSERT_NE(und, ergebnis.zeilen.end());
        std::string ziffern;
        for (auto it = teilerZeile + 1; it != und; ++it) {
            for (char c : *it) {
                if (c != ' ') ziffern += c;
            }
        }
        const mpz_class d(ziffern);
        if (teiler[e] != 0) {
            EXPECT_EQ(d, mpz_class(std::to_string(teiler[e])));
        } else {
            // D liegt über der Grenze des Orakels: ein Primteiler, und keiner darunter.
            EXPECT_TRUE(IstPrimGmp(d));
            EXPECT_EQ(n % d, 0);
            EXPECT_GE(d, orakelGrenze);
        }
    }
}

TEST(SchnellMersenne, JedesEBis999MitTeilernUnter2hoch24) { PruefeMersenne(std::uint64_t{1} << 24); }

TEST(SchnellMersenneLangsam, JedesEBis999MitTeilernUnter10hoch9) { PruefeMersenne(1000000000); }

TEST(SchnellMersenne, KandidatensucheFindetKleinsteTeiler) {
    // Direkt: 2^e − 1 für zusammengesetztes und primes e, Suche ab 3 (auch unter den Siebprimzahlen).
    TSteuerung steuerung;
    const std::vector<std::uint64_t> teiler = KleinsteTeilerBis(std::uint64_t{1} << 20);
    for (unsigned e = 3; e <= 999; e += 2) {
        if (teiler[e] == 0) continue;
        EXPECT_EQ(SucheMersenneTeiler(e, 3, u128{1} << 20, steuerung, 0), teiler[e]) << "e = " << e;
    }
}

// ---------------------------------------------------------------------------------------------
// Ganze Läufe gegen TReferenz, Zeile für Zeile.

TEST(SchnellGegenReferenz, GanzeLaeufe) {
    std::vector<TEingaben> eingaben;
    for (int e = 1; e <= 44; ++e) eingaben.push_back({1, e, ""});
    for (const char* text : {"0", "1", "2", "3", "4", "9", "25", "1000", "1000000007", "00000000000000000007",
                             "000000000000000000000000000000000091", "999999999999", "999966000289", "4295098369", "18446744073709551617"}) {
        eingaben.push_back({0, 13, text});
    }
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 6);
    for (int i = 0; i < 40; ++i) {
        mpz_class n;
        if (i % 2 == 0) {
            n = zufall.get_z_range(mpz_class("1000000000000")) + 2; // bis 10^12
        } else {
            mpz_class p, q;
            mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_range(1000000) + 1000).get_mpz_t());
            mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_range(1000000) + 1000).get_mpz_t());
            n = p * q;
        }
        eingaben.push_back({0, 13, n.get_str()});
    }
    TSchnell schnell(2);
    TReferenz referenz;
    for (const TEingaben& ein : eingaben) {
        SCOPED_TRACE("Modus " + std::to_string(ein.modus) + ", e = " + std::to_string(ein.exponent) + ", Text " +
                     ein.zahlText);
        TSteuerung steuerung;
        TLaufErgebnis a;
        TLaufErgebnis b;
        FuehreLaufAus(ein, schnell, steuerung, a);
        FuehreLaufAus(ein, referenz, steuerung, b);
        EXPECT_EQ(a.zeilen, b.zeilen);
        EXPECT_EQ(a.prim, b.prim);
        EXPECT_EQ(a.urteil, b.urteil);
        EXPECT_EQ(a.farbe, b.farbe);
    }
}

TEST(SchnellGegenReferenz, GrosseZahlMitKleinemTeilerUndFuehrendenNullen) {
    // 300 Ziffern mit dem kleinsten Teiler 1009 · … und führenden Nullgruppen: W ist lang.
    mpz_class n = mpz_class(1009) * ((mpz_class(10) << 900) + 1);
    while (n % 3 == 0 || n % 5 == 0 || n % 7 == 0) n += 2018;
    const std::string text = "000000000000000000" + n.get_str();
    TSchnell schnell(2);
    TReferenz referenz;
    TSteuerung steuerung;
    TLaufErgebnis a;
    TLaufErgebnis b;
    FuehreLaufAus({0, 13, text}, schnell, steuerung, a);
    FuehreLaufAus({0, 13, text}, referenz, steuerung, b);
    EXPECT_EQ(a.zeilen, b.zeilen);
    EXPECT_EQ(a.urteil, b.urteil);
}

// ---------------------------------------------------------------------------------------------
// Hinweise und Stopp.

TEST(SchnellSteuerung, HinweisVorDerAntwortUndStopp) {
    struct TFall {
        const char* warum;
        mpz_class n;
        const char* hinweis;
    };
    mpz_class q, gross;
    mpz_nextprime(q.get_mpz_t(), mpz_class(mpz_class(1) << 100).get_mpz_t());
    mpz_nextprime(gross.get_mpz_t(), mpz_class(mpz_class(1) << 150).get_mpz_t());
    const TFall faelle[] = {
        {"2^137 − 1: Lucas-Lehmer zusammengesetzt, D hat 20 Ziffern", Mersenne(137),
         "zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht …"},
        {"eine 46-stellige Primzahl (über 128 Bit: kein Beweis nach Pocklington)", gross,
         "wahrscheinlich prim (BPSW-Test), Beweis durch Probedivision läuft …"},
        {"Produkt zweier großer Primzahlen, 3 Gruppen", q * ((mpz_class(1) << 89) - 1),
         "zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht …"},
        {"Quadrat einer 100-Bit-Primzahl", q * q, "zusammengesetzt (Quadratzahl), kleinster Teiler wird gesucht …"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.warum);
        TSteuerung steuerung;
        std::vector<std::string> hinweise;
        steuerung.hinweis = [&](const std::string& text) {
            hinweise.push_back(text);
            steuerung.Stoppe();
        };
        EXPECT_THROW(FrageSchnell(f.n, steuerung), EAbbruch);
        EXPECT_EQ(hinweise, std::vector<std::string>{f.hinweis});
    }
}

// Eine Primzahl p = 2kab + 1 mit a, b prim zu 100 Bits: p − 1 lässt sich in keinem Budget so weit
// zerlegen, dass Pocklington p beweist (dazu müsste ECM a · b trennen).
mpz_class UnbeweisbarePrimzahl(gmp_randclass& zufall) {
    const mpz_class ab = ZufallsPrimzahl(zufall, 100) * ZufallsPrimzahl(zufall, 100);
    for (mpz_class k = 1;; ++k) {
        const mpz_class p = 2 * k * ab + 1;
        if (IstPrimGmp(p)) return p;
    }
}

TEST(SchnellSteuerung, StoppAusAnderemThreadInLangenPhasen) {
    // Lucas-Lehmer für die getippte 2^44497 − 1 (13.395 Ziffern) dauert Sekunden; Probedivision einer
    // 61-stelligen Primzahl ohne Beweis endet nie; ECM auf dem Produkt zweier 100-Bit-Primzahlen läuft
    // bis zum Budget. Alle halten auf Wunsch an.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    const mpz_class halb = ZufallsPrimzahl(zufall, 100) * ZufallsPrimzahl(zufall, 100);
    for (const mpz_class& n : {Mersenne(44497), UnbeweisbarePrimzahl(zufall), halb}) {
        TSteuerung steuerung;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            steuerung.Stoppe();
        });
        EXPECT_THROW(FrageSchnell(n, steuerung), EAbbruch);
        stopper.join();
    }
}

TEST(SchnellSteuerung, FortschrittInDerKandidatensuche) {
    // 2^523 − 1 (kleinster Primfaktor mit 69 Ziffern, für ECM außer Reichweite): die Suche nach
    // 2kp + 1 meldet den erreichten Kandidaten und die Wurzel.
    TSteuerung steuerung;
    std::vector<TFortschritt> meldungen;
    steuerung.fortschritt = [&](const TFortschritt& f) {
        meldungen.push_back(f);
        if (meldungen.size() == 3) steuerung.Stoppe();
    };
    // Mit dem voreingestellten Budget: ECM gibt nach 0,4 s auf, dann beginnt die Suche.
    EXPECT_THROW(FrageSchnell(Mersenne(523), steuerung, TZerlegeBudget{}), EAbbruch);
    ASSERT_EQ(meldungen.size(), 3u);
    EXPECT_LT(meldungen[0].teiler, meldungen[2].teiler);
    EXPECT_GT(meldungen[2].wurzel, 1e78L);
}

} // namespace
