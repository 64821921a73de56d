// Die Binärzahlen bis 128 Bit des Verfahrens Schnell gegen GMP: Umwandlungen, Montgomery-Ringe,
// Teilbarkeit durch kleine Primzahlen, ggT und der Test q | 2^e − 1.

#include "tests/run/SchnellHilfen.h"

#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/kern/PotenzKlein.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/zerlegen/Kandidaten.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SchnellHilfen;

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
        const TLimbs la = ZuLimbs(a);
        ASSERT_EQ(AusLimbs(la), a);
        EXPECT_EQ(AusLimbs(Multipliziere(la, ZuLimbs(b))), a * b);
        // Verschieben um ganze Gruppen, um Teile davon und über die Länge hinaus.
        for (const unsigned s : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 200u, 1500u}) {
            EXPECT_EQ(AusLimbs(SchiebeLinks(la, s)), mpz_class(a << s)) << "s = " << s;
            TLimbs r = la;
            SchiebeRechts(r, s);
            EXPECT_EQ(AusLimbs(r), mpz_class(a >> s)) << "s = " << s;
        }
        if (a > 0) {
            EXPECT_EQ(NullbitsUnten(la), mpz_scan1(a.get_mpz_t(), 0));
        }
        if (a > 0) {
            EXPECT_EQ(AusLimbs(MinusEins(la)), a - 1);
        }
        EXPECT_EQ(RestKlein(la, 4294967291u), mpz_class(a % 4294967291u).get_ui());
        EXPECT_EQ(RestKlein(la, 18446744073709551557ull), ZuU128(a % mpz_class("18446744073709551557")));
        if (a < (mpz_class(1) << 128)) {
            EXPECT_EQ(AusLimbs(LimbsAusU128(ZuU128(a))), a);
            EXPECT_EQ(AusU128(GanzeWurzel(ZuU128(a))), mpz_class(sqrt(a)));
        }
    }
}

TEST(SchnellArithmetik, MersenneFormErkannt) {
    for (unsigned e = 1; e <= 300; ++e) {
        EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e))), e) << e;
        if (e >= 3) {
            EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e) - 2)), 0u) << e;
        }                                                               // 1…101
        EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(e) + 1)), 0u) << e; // 2^e
    }
    EXPECT_EQ(MersenneExponent(ZuLimbs(Mersenne(128) + (mpz_class(1) << 200))), 0u);
}

template <std::size_t K> void PruefeMontgomery(const mpz_class& n, gmp_randclass& zufall) {
    SCOPED_TRACE("n = " + n.get_str());
    const TMont<K> m(ZuLimbs(n));
    for (int i = 0; i < 20; ++i) {
        const mpz_class a = zufall.get_z_range(n);
        const mpz_class b = zufall.get_z_range(n);
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        const auto am = m.Darstellung(ZuLimbs(a));
        const auto bm = m.Darstellung(ZuLimbs(b));
        EXPECT_EQ(AusLimbs(m.Zahl(am)), a);
        EXPECT_EQ(AusLimbs(m.Zahl(m.Mul(am, bm))), mpz_class(a * b % n));
        EXPECT_EQ(AusLimbs(m.Zahl(m.Add(am, bm))), mpz_class((a + b) % n));
        EXPECT_EQ(AusLimbs(m.Zahl(m.Sub(am, bm))), mpz_class(((a - b) % n + n) % n));
    }
}

// Die nativen Ringe für rho: TMont64 (n < 2^64) und TMont128 (n < 2^128).
template <class TRing> void PruefeNativ(const mpz_class& n, gmp_randclass& zufall) {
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
    std::vector<mpz_class> moduln = {3,
                                     5,
                                     (mpz_class(1) << 64) - 59,
                                     (mpz_class(1) << 128) - 159,
                                     (mpz_class(1) << 127) + 1,
                                     (mpz_class(1) << 64) + 13};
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

TEST(SchnellArithmetik, PotenzKleineBasisGegenGmp) {
    // b^e mod n gegen mpz_powm: Basen 1, 2 (Verdoppeln), 3 und bis 2^32 − 1 (eine Gruppe reduziert je
    // Multiplikation, am Ende ausgeglichen); Exponenten 0, 1, nur Einsen, zufällig; Moduln von einer
    // Gruppe bis über die Schwelle, auch knapp unter einer Gruppengrenze und kleiner als die Basis.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    SCOPED_TRACE("Saat " + std::to_string(saat + 11));
    std::vector<mpz_class> moduln = {3, 65537, (mpz_class(1) << 64) - 59, (mpz_class(1) << 1600) - 1,
                                     (mpz_class(1) << 2048) - 1};
    for (int bits : {70, 128, 700, 1499, 2325, 3322, 4700})
        moduln.push_back(zufall.get_z_bits(bits - 1) * 2 + 1);
    for (const mpz_class& n : moduln) {
        const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
        std::vector<mpz_class> exponenten = {0, 1, 2, (mpz_class(1) << (bits + 5)) - 1, n - 1, n + 1};
        exponenten.push_back(zufall.get_z_bits(bits));
        for (unsigned long b : {1ul, 2ul, 3ul, 7ul, 65521ul, 4294967295ul}) {
            for (const mpz_class& e : exponenten) {
                SCOPED_TRACE("n = " + n.get_str() + ", b = " + std::to_string(b) + ", e = " + e.get_str());
                mpz_class erwartet;
                const mpz_class basis = b;
                mpz_powm(erwartet.get_mpz_t(), basis.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
                mpz_class r = -1;
                PotenzKleineBasisMontgomery(r, b, e, n);
                EXPECT_EQ(r, erwartet);
                r = -1;
                PotenzKleineBasis(r, b, e, n);
                EXPECT_EQ(r, erwartet);
            }
        }
    }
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

} // namespace
