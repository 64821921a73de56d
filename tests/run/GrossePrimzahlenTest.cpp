// Die großen Primzahlen des Siebs: das Teilen des Rests (Tafel von Produkten unter 2^64), die Zyklen im
// Graph an Hand-Graphen (Länge 2, 3, 4 und mehr, ein Baum ohne Zyklus, doppelte Teilrelationen), der
// Arbeiter mit zwei großen Primzahlen (jede Teilrelation stimmt) und das ganze Sieb mit ihnen.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/GrossePrimzahlen.h"
#include "run/schnell/sieb/Kofaktor.h"
#include "run/schnell/sieb/Relationen.h"
#include "run/schnell/sieb/Sieb.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace PrimzahlLauf::Schnell::Sieb;

// x² ≡ ∏ Faktoren · W² · L1 · L2 (mod n), unabhängig von der Probe im Sieb gerechnet
bool StimmtModN(const TRelation& r, const std::vector<u32>& prim, const mpz_class& n) {
    mpz_class rechts = r.grossWurzel * r.grossWurzel * r.gross1 * r.gross2;
    for (u32 c : r.faktoren) rechts *= c == 0 ? mpz_class(-1) : mpz_class(prim[c - 1]);
    return (r.x * r.x - rechts) % n == 0;
}

TEST(Kofaktor, FindeTeiler64AufProdukten) {
    // p · q bis knapp unter 2^64, auch Quadrate und ungleich lange Faktoren
    const std::vector<std::pair<u64, u64>> faelle = {
        {3, 5},          {101, 103},          {65537, 65537},          {1000003, 999983},
        {4294967291, 3}, {2147483647, 2147483629}, {1048573, 4294967291}, {3037000493, 3037000453},
        {4294967291, 4294967279}, // (2^32 − 5)(2^32 − 17) = 2^64 − 22 · 2^32 + 85
    };
    for (const auto& [p, q] : faelle) {
        const u64 n = p * q;
        SCOPED_TRACE(std::to_string(p) + " · " + std::to_string(q) + " = " + std::to_string(n));
        const u64 f = FindeTeiler64(n, u64{1} << 24);
        ASSERT_GT(f, 1u);
        EXPECT_LT(f, n);
        EXPECT_EQ(n % f, 0u);
    }
}

TEST(Kofaktor, WahrscheinlichPrimGegenGmp) {
    std::printf("Saat %lu\n", Zufallszahlen::saat + 40);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat + 40);
    for (int i = 0; i < 2000; ++i) {
        const u64 n = static_cast<u64>(mpz_class(zufall.get_z_bits(8 + i % 56)).get_ui()) | 1u;
        if (n < 3) continue;
        const bool gmp = mpz_probab_prime_p(mpz_class(n).get_mpz_t(), 30) != 0;
        EXPECT_EQ(IstWahrscheinlichPrim64(n), gmp) << n;
    }
    // starke Pseudoprimzahlen zur Basis 2 gelten als prim: als Rest gehen sie nur verloren
    EXPECT_TRUE(IstWahrscheinlichPrim64(2047));
    EXPECT_TRUE(IstWahrscheinlichPrim64(3215031751ULL));
    EXPECT_TRUE(IstWahrscheinlichPrim64(4294967297ULL)); // 641 · 6700417, 2^32 ≡ −1
    EXPECT_FALSE(IstWahrscheinlichPrim64(341));         // Fermat-, aber keine starke Pseudoprimzahl
}

TEST(Kofaktor, TeileKofaktorNachSchranken) {
    constexpr u64 schranke = 1u << 26, doppel = u64{1} << 50;
    struct TFall {
        const char* warum;
        u64 q;
        std::optional<std::array<u32, 2>> erwartet;
    };
    const std::vector<TFall> faelle = {
        {"voll", 1, std::array<u32, 2>{1, 1}},
        {"eine große Primzahl", 67108859, std::array<u32, 2>{67108859, 1}},
        {"zwei unter der Schranke", u64{1048583} * 67108859, std::array<u32, 2>{1048583, 67108859}},
        {"ein Quadrat", u64{33554393} * 33554393, std::array<u32, 2>{33554393, 33554393}},
        {"ein Teil über der Schranke", u64{1048583} * 67108879, std::nullopt},
        {"prim über der Schranke", 1125899906842597, std::nullopt}, // 2^50 − 27
        {"über der doppelten Schranke", u64{33554467} * 67108859, std::nullopt},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.warum) + ": q = " + std::to_string(fall.q));
        EXPECT_EQ(TeileKofaktor(fall.q, schranke, fall.q < doppel ? doppel : fall.q), fall.erwartet);
    }
    // ohne zweite große Primzahl (doppelSchranke ≤ schranke) fällt auch ein teilbarer Rest weg
    EXPECT_EQ(TeileKofaktor(u64{1048583} * 67108859, schranke, schranke), std::nullopt);
    EXPECT_EQ(TeileKofaktor(u64{33554467} * 67108859, schranke, doppel), std::nullopt);
}

// Eine Teilrelation für den Hand-Graphen: modulo der Primzahl n ≡ 3 (mod 4) ist x eine Wurzel aus
// ±∏ Faktoren · L1 · L2 (das Vorzeichen macht daraus einen Rest).
struct THandGraph {
    mpz_class n;
    TFaktorBasis basis;

    THandGraph() {
        n = mpz_class("1000000000000000000000000000000000000000000000000000000000000000000000000067");
        while (mpz_probab_prime_p(n.get_mpz_t(), 30) == 0 || mpz_fdiv_ui(n.get_mpz_t(), 4) != 3) n += 2;
        basis.n = n;
        basis.prim = {2, 3, 5, 7, 11, 13};
    }

    TRelation Teil(u32 l1, u32 l2, std::vector<u32> faktoren) const {
        TRelation r;
        r.gross1 = l1, r.gross2 = l2;
        mpz_class t = mpz_class(l1) * l2;
        for (u32 c : faktoren) t *= basis.prim[c - 1];
        if (mpz_legendre(t.get_mpz_t(), n.get_mpz_t()) != 1) {
            faktoren.push_back(0);
            t = -t;
        }
        t %= n;
        if (t < 0) t += n;
        const mpz_class e = (n + 1) / 4;
        mpz_powm(r.x.get_mpz_t(), t.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
        std::sort(faktoren.begin(), faktoren.end());
        r.faktoren = faktoren;
        return r;
    }
};

TEST(GrossPrimGraph, ZyklenUndIhreRelationen) {
    const THandGraph hand;
    struct TFall {
        const char* warum;
        std::vector<std::pair<u32, u32>> kanten; // (L1, L2), L2 = 1 für eine große Primzahl
        std::vector<u64> wurzeln;                // je Zyklus das Produkt seiner großen Primzahlen
    };
    const std::vector<TFall> faelle = {
        {"Länge 2: zweimal dieselbe große Primzahl", {{101, 1}, {101, 1}}, {101}},
        {"Länge 2 ohne die 1: zwei gleiche Paare", {{101, 103}, {101, 103}}, {101 * 103}},
        {"Länge 3 über die 1", {{101, 1}, {101, 103}, {103, 1}}, {101 * 103}},
        {"Länge 4 ohne die 1", {{101, 103}, {103, 107}, {107, 109}, {101, 109}}, {101ULL * 103 * 107 * 109}},
        {"ein Baum: kein Zyklus", {{101, 1}, {101, 103}, {103, 107}, {109, 1}}, {}},
        {"Länge 5 hinter einem Ast, dazu Länge 2",
         {{113, 1}, {101, 113}, {101, 103}, {103, 107}, {107, 109}, {109, 127}, {101, 127}, {113, 1}},
         {113, 101ULL * 103 * 107 * 109 * 127}},
        {"zwei Zyklen durch eine Ecke", {{101, 1}, {101, 103}, {103, 1}, {101, 107}, {107, 1}},
         {101 * 103, 101 * 107}},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        std::vector<TRelation> teil;
        std::vector<u32> alleFaktoren;
        TGrossPrimGraph graph;
        std::size_t zyklen = 0;
        for (std::size_t k = 0; k < fall.kanten.size(); ++k) {
            const auto [a, b] = fall.kanten[k];
            // je Kante andere Faktoren: die verbundene Relation muss die ihrer Kanten tragen
            teil.push_back(hand.Teil(a, b, {static_cast<u32>(1 + k % 6), static_cast<u32>(1 + (k * 5 + 2) % 6)}));
            zyklen += graph.FuegeKanteHinzu(a, b) ? 1 : 0;
            ASSERT_TRUE(StimmtModN(teil.back(), hand.basis.prim, hand.n));
        }
        EXPECT_EQ(graph.Zyklen(), fall.wurzeln.size());
        EXPECT_EQ(zyklen, fall.wurzeln.size());
        const std::vector<TRelation> voll = VerbindeZyklen(teil, hand.basis);
        ASSERT_EQ(voll.size(), fall.wurzeln.size());
        std::vector<u64> wurzeln;
        for (const TRelation& r : voll) {
            EXPECT_TRUE(r.IstVoll());
            EXPECT_TRUE(StimmtModN(r, hand.basis.prim, hand.n)) << "W = " << r.grossWurzel.get_str();
            EXPECT_TRUE(std::is_sorted(r.faktoren.begin(), r.faktoren.end()));
            wurzeln.push_back(r.grossWurzel.get_ui());
        }
        std::vector<u64> erwartet = fall.wurzeln;
        std::sort(wurzeln.begin(), wurzeln.end());
        std::sort(erwartet.begin(), erwartet.end());
        EXPECT_EQ(wurzeln, erwartet);
    }
}

// Eine verfälschte Teilrelation (falsches x) ergibt keinen Zyklus, der als Relation durchgeht.
TEST(GrossPrimGraph, FalscheTeilrelationFaelltWeg) {
#ifdef NDEBUG
    const THandGraph hand;
    std::vector<TRelation> teil = {hand.Teil(101, 1, {1}), hand.Teil(101, 103, {2}), hand.Teil(103, 1, {3}),
                                   hand.Teil(107, 1, {4}), hand.Teil(107, 1, {5})};
    teil[1].x += 1;
    const std::vector<TRelation> voll = VerbindeZyklen(teil, hand.basis);
    ASSERT_EQ(voll.size(), 1u);
    EXPECT_EQ(voll[0].grossWurzel, 107);
#else
    GTEST_SKIP() << "im Debug-Bau ein assert";
#endif
}

// Die Sammlung zählt volle und Zyklen, eine doppelte Teilrelation nicht noch einmal.
TEST(GrossPrimGraph, SammlungZaehltZyklenUndUebergehtDoppelte) {
    const THandGraph hand;
    TSammlung sammlung(hand.n, 4);
    std::vector<TRelation> stapel = {hand.Teil(101, 1, {1}), hand.Teil(101, 103, {2}), hand.Teil(101, 1, {4})};
    stapel.push_back(stapel[0]); // dieselbe Teilrelation aus einem zweiten Polynom
    TRelation voll = hand.Teil(1, 1, {1, 2});
    stapel.push_back(voll);
    sammlung.FuegeHinzu(stapel);
    EXPECT_TRUE(stapel.empty());
    EXPECT_EQ(sammlung.Anzahl(), 2u); // eine volle, ein Zyklus (101, 1, 101)
    EXPECT_FALSE(sammlung.genug.load());
    std::vector<TRelation> zweiter = {hand.Teil(103, 1, {3}), hand.Teil(107, 103, {5})};
    sammlung.FuegeHinzu(zweiter);
    EXPECT_EQ(sammlung.Anzahl(), 3u);
    EXPECT_FALSE(sammlung.genug.load());
    std::vector<TRelation> dritter = {hand.Teil(107, 1, {6})};
    sammlung.FuegeHinzu(dritter);
    EXPECT_TRUE(sammlung.genug.load());
    const std::vector<TRelation> alle = sammlung.Relationen(hand.basis);
    ASSERT_EQ(alle.size(), 4u);
    for (const TRelation& r : alle) EXPECT_TRUE(StimmtModN(r, hand.basis.prim, hand.n));
}

mpz_class Semiprim(unsigned long saatVersatz, unsigned long z1, unsigned long z2) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat + saatVersatz);
    const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, z1);
    return p * Zufallszahlen::ZufallsPrimzahl(zufall, z2);
}

// Ein Arbeiter mit zwei großen Primzahlen bei 45 Ziffern: es entstehen Teilrelationen mit zwei
// verschiedenen großen Primzahlen unter der Schranke, jede stimmt, und ihre Zyklen auch.
TEST(SiebDoppelt, ArbeiterFindetTeilrelationenMitZweiGrossenPrimzahlen) {
    std::printf("Saat %lu\n", Zufallszahlen::saat + 41);
    const mpz_class n = Semiprim(41, 22, 23);
    SCOPED_TRACE("n = " + n.get_str());
    const TSiebParameter parameter = WaehleParameter(45);
    TFaktorBasis basis;
    ASSERT_FALSE(BaueFaktorBasis(basis, n, static_cast<std::size_t>(parameter.fb)).has_value());
    TSammlung sammlung(n, basis.prim.size() + 64);
    sammlung.doppel = WaehleDoppelParameter(45, true);
    ASSERT_GT(sammlung.doppel.doppelExponent, 1.0);
    TVergebeneA vergebeneA;
    TSiebArbeiter arbeiter(basis, parameter, sammlung, vergebeneA, 12345);
    const TSteuerung steuerung;
    arbeiter.Laufe(steuerung);
    ASSERT_TRUE(sammlung.genug.load());
    const u64 schranke = static_cast<u64>(parameter.grossFaktor * basis.prim.back());
    std::size_t zwei = 0;
    for (const TRelation& r : sammlung.teil) {
        ASSERT_FALSE(r.IstVoll());
        EXPECT_LT(r.gross1, schranke);
        EXPECT_LT(r.gross2, schranke);
        EXPECT_TRUE(mpz_probab_prime_p(mpz_class(r.gross1).get_mpz_t(), 30));
        if (r.gross2 != 1) {
            ++zwei;
            EXPECT_LT(r.gross1, r.gross2);
            EXPECT_TRUE(mpz_probab_prime_p(mpz_class(r.gross2).get_mpz_t(), 30));
        }
        EXPECT_TRUE(StimmtModN(r, basis.prim, n)) << r.x.get_str();
    }
    EXPECT_GT(zwei, sammlung.teil.size() / 10) << "Teilrelationen: " << sammlung.teil.size();
    const std::vector<TRelation> alle = sammlung.Relationen(basis);
    EXPECT_EQ(alle.size(), sammlung.Anzahl());
    for (const TRelation& r : alle) ASSERT_TRUE(StimmtModN(r, basis.prim, n));
}

TEST(SiebDoppelt, TeiltMitZweiGrossenPrimzahlen) {
    struct TFall {
        unsigned long z1, z2;
        unsigned threads;
    };
    std::printf("Saat %lu\n", Zufallszahlen::saat + 42);
    for (const TFall& fall : {TFall{22, 23, 1}, TFall{24, 24, 4}, TFall{27, 28, 4}}) {
        const mpz_class n = Semiprim(42 + fall.z1, fall.z1, fall.z2);
        SCOPED_TRACE("n = " + n.get_str() + ", threads = " + std::to_string(fall.threads));
        const TSteuerung steuerung;
        const auto f = SiebeTeiler(n, fall.threads, steuerung, {}, true);
        ASSERT_TRUE(f.has_value());
        EXPECT_GT(*f, 1);
        EXPECT_LT(*f, n);
        EXPECT_EQ(n % *f, 0) << f->get_str();
    }
}

} // namespace
