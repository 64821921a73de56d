// Zerleger: Potenzen, die Teile von 2^e − 1 (gegen gp), echte Teiler von Produkten zweier Primzahlen
// mit 13 bis 30 Ziffern, die Wiederholbarkeit der Kurven aus der Saat und der Stoppwunsch.

#include "tests/run/GpOrakel.h"
#include "tests/run/Helferthread.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/zerlegen/Zerleger.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace Zufallszahlen;
using TUhr = std::chrono::steady_clock;

bool KeinKindUebrig() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

mpz_class Potenz(const mpz_class& b, unsigned long k) {
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), b.get_mpz_t(), k);
    return r;
}

TEST(ZerlegePotenz, GroessterExponent) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    const mpz_class p = ZufallsPrimzahl(zufall, 40);
    struct TFall {
        mpz_class n, basis;
        unsigned k;
    };
    const std::vector<TFall> faelle = {
        {0, 0, 1},
        {1, 1, 1},
        {2, 2, 1},
        {3, 3, 1},
        {4, 2, 2},
        {8, 2, 3},
        {12, 12, 1},
        {64, 2, 6},
        {Potenz(2, 64), 2, 64},
        {Potenz(3, 40), 3, 40},
        {Potenz(6, 6), 6, 6},
        {Potenz(12, 15), 12, 15},
        {Potenz(10, 100), 10, 100},
        {Potenz(p, 3), p, 3},
        {Potenz(p, 12), p, 12},
        {Potenz(p * 7, 2), p * 7, 2},
        {p * p * 3, p * p * 3, 1},
        {Potenz(p, 2) * Potenz(3, 2) * 4, p * 6, 2},
        {Potenz(2, 127) - 1, Potenz(2, 127) - 1, 1},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE("n = " + f.n.get_str());
        const auto [basis, k] = ZerlegePotenz(f.n);
        EXPECT_EQ(basis, f.basis);
        EXPECT_EQ(k, f.k);
    }
    EXPECT_THROW(ZerlegePotenz(-8), std::invalid_argument);
}

// Das Produkt ist 2^e − 1 für jedes e bis 999, ein Teil je Teiler d > 1; die Teile selbst gegen gp's
// polcyclo.
TEST(MersenneTeile, ProduktUndTeileWieGp) {
    for (unsigned e = 1; e <= 999; ++e) {
        const auto teile = MersenneTeile(e);
        unsigned teiler = 0;
        for (unsigned d = 2; d <= e; ++d) teiler += e % d == 0;
        ASSERT_EQ(teile.size(), teiler) << "e = " << e;
        mpz_class produkt = 1;
        for (const auto& t : teile) {
            EXPECT_GT(t, 1) << "e = " << e;
            produkt *= t;
        }
        EXPECT_EQ(produkt, Potenz(2, e) - 1) << "e = " << e;
    }
    std::string skript;
    std::vector<mpz_class> unsere;
    for (const unsigned e : {6U, 360U, 503U, 720U, 999U}) {
        skript += "fordiv(" + std::to_string(e) + ", d, if(d > 1, print(polcyclo(d, 2))));\n";
        for (const auto& t : MersenneTeile(e)) unsere.push_back(t);
    }
    const auto orakel = GpOrakel::Frage(skript);
    ASSERT_EQ(orakel.size(), unsere.size()) << "gp antwortet nicht (Debian pari-gp)";
    for (std::size_t i = 0; i < unsere.size(); ++i) EXPECT_EQ(unsere[i].get_str(), orakel[i]);
    EXPECT_THROW(MersenneTeile(0), std::invalid_argument);
}

TEST(EcmStufen, SteigendeSchranken) {
    EXPECT_EQ(EcmB1(0), 2e3);
    EXPECT_EQ(EcmB1(24), 2e3);
    EXPECT_EQ(EcmB1(25), 11e3);
    EXPECT_EQ(EcmB1(25 + 90), 5e4);
    EXPECT_EQ(EcmB1(~std::uint64_t{0} / 2), EcmStufen().back().b1);
}

// Die Kurve kommt allein aus (saat, kurve): gleiche Nummer, gleiches σ; andere Nummer oder Saat, anderes σ.
TEST(EcmEineKurve, ZufallAusSaatWiederholbar) {
    const mpz_class n =
        mpz_class("1000000000000000000000000000057") * mpz_class("1000000000000000000000000000099");
    mpz_class a, b, c, d;
    EcmEineKurve(n, 2e3, saat, 7, &a);
    EcmEineKurve(n, 2e3, saat, 7, &b);
    EcmEineKurve(n, 2e3, saat, 8, &c);
    EcmEineKurve(n, 2e3, saat + 1, 7, &d);
    EXPECT_NE(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
}

// Produkte zweier Primzahlen mit 13 bis 30 Ziffern (beide Wege: unsere Kerne unter 2^128, sonst GMP-ECM
// und das Sieb), ein Faktor von 13 Ziffern neben einem großen Rest, Potenzen und p²q.
TEST(FindeEchtenTeiler, EchterTeilerVonProdukten) {
    std::printf("Saat %lu\n", saat);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    std::vector<mpz_class> zahlen;
    for (const auto& [a, b] : std::vector<std::pair<unsigned long, unsigned long>>{{13, 13},
                                                                                   {13, 25},
                                                                                   {19, 19},
                                                                                   {15, 30},
                                                                                   {20, 20},
                                                                                   {13, 90},
                                                                                   {18, 60},
                                                                                   {22, 23},
                                                                                   {25, 25},
                                                                                   {30, 30}})
        zahlen.push_back(ZufallsPrimzahl(zufall, a) * ZufallsPrimzahl(zufall, b));
    const mpz_class p = ZufallsPrimzahl(zufall, 30), q = ZufallsPrimzahl(zufall, 16);
    zahlen.push_back(Potenz(p, 3));
    zahlen.push_back(p * p * q);
    zahlen.push_back(Potenz(2, 128) + 1);       // 59649589127497217 · 5704689200685129054721
    zahlen.push_back(mpz_class(65537) * 65539); // kleine Faktoren, Probedivision
    zahlen.push_back(Potenz(2, 137) - 1);       // 32032215596496435569 · 5439042183600204290159
    zahlen.push_back(Potenz(2, 257) - 1);       // drei Primfaktoren, der kleinste mit 15 Ziffern
    const TSteuerung steuerung;
    for (const mpz_class& n : zahlen) {
        SCOPED_TRACE("n = " + n.get_str());
        std::vector<std::string> staende;
        const auto start = TUhr::now();
        const mpz_class f = FindeEchtenTeiler(
            n, steuerung, 0, [&](const std::string& s) { staende.push_back(s); }, saat);
        std::printf("%3zu Ziffern: %.2f s, %s\n", mpz_sizeinbase(n.get_mpz_t(), 10),
                    std::chrono::duration<double>(TUhr::now() - start).count(),
                    staende.empty() ? "" : staende.back().c_str());
        EXPECT_GT(f, 1);
        EXPECT_LT(f, n);
        EXPECT_EQ(n % f, 0);
    }
    EXPECT_TRUE(KeinKindUebrig());
}

TEST(FindeEchtenTeiler, PrimzahlUndKleineZahlWerdenAbgewiesen) {
    const TSteuerung steuerung;
    for (const mpz_class& n : {mpz_class(0), mpz_class(3), mpz_class(7919),
                               mpz_class("1000000000000000000000000000057"), mpz_class(Potenz(2, 521) - 1)})
        EXPECT_THROW(FindeEchtenTeiler(n, steuerung, 1, {}, saat), std::invalid_argument) << n.get_str();
    EXPECT_EQ(FindeEchtenTeiler(4, steuerung, 1, {}, saat), 2);
    EXPECT_EQ(FindeEchtenTeiler(Potenz(7919, 2), steuerung, 1, {}, saat), 7919);
}

// FindeEchtenTeiler auf 2 Threads, nach vorlauf gestoppt: die Sekunden vom Stoppwunsch bis EAbbruch
// (negativ, wenn kein EAbbruch kam) und der letzte Stand.
double SekundenBisAbbruch(const mpz_class& n, std::chrono::milliseconds vorlauf, std::string& stand) {
    return Helferthread::SekundenBisAbbruch(
        [&](const TSteuerung& s) {
            FindeEchtenTeiler(
                n, s, 2, [&](const std::string& text) { stand = text; }, saat);
        },
        vorlauf);
}

// Der Stoppwunsch beendet ECM allein (über 100 Ziffern) und die kurze Suche vor dem Sieb binnen einer
// Sekunde (die Schranke lässt Raum für eine belastete Maschine mit zwei Kernen: gemessen wird unter
// 0,1 s); kein Kindprozess bleibt übrig.
TEST(FindeEchtenTeiler, StopBinnenEinerSekunde) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    const mpz_class ohneSieb = ZufallsPrimzahl(zufall, 55) * ZufallsPrimzahl(zufall, 55);
    const mpz_class vorSieb = ZufallsPrimzahl(zufall, 45) * ZufallsPrimzahl(zufall, 45); // ECM vor dem Sieb: Sekunden
    for (const mpz_class& n : {ohneSieb, vorSieb}) {
        SCOPED_TRACE("n = " + n.get_str());
        std::string stand;
        const double sekunden = SekundenBisAbbruch(n, std::chrono::milliseconds(1500), stand);
        std::printf("Abbruch nach %.3f s\n", sekunden);
        EXPECT_GE(sekunden, 0.0) << "kein Abbruch";
        EXPECT_LT(sekunden, 1.0);
        EXPECT_EQ(stand.rfind(n == vorSieb ? "ECM vor dem Sieb, Kurve " : "ECM, Kurve ", 0), 0u) << stand;
        EXPECT_TRUE(KeinKindUebrig());
    }
}

// Von 20 bis 49 Ziffern laufen unser Sieb und unsere Kurven nebeneinander: der Stoppwunsch hält beide an.
TEST(FindeEchtenTeiler, StopHaeltSiebUndKurvenAn) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    const mpz_class n = ZufallsPrimzahl(zufall, 24) * ZufallsPrimzahl(zufall, 25);
    SCOPED_TRACE("n = " + n.get_str());
    std::string stand;
    const double sekunden = SekundenBisAbbruch(n, std::chrono::milliseconds(50), stand);
    EXPECT_GE(sekunden, 0.0) << "kein Abbruch";
    EXPECT_LT(sekunden, 1.0);
    // Der Stand nennt beide, nach dem ersten Stapel des Siebs mit seinen Relationen.
    EXPECT_EQ(stand.rfind("ECM (eigene Kurven) und quadratisches Sieb", 0), 0u) << stand;
}

} // namespace

namespace {

// Langsam: Faktoren bis 35 Ziffern, gleich lang (das Sieb) und neben einem großen Rest (ECM bis B1 = 1e6).
TEST(FindeEchtenTeilerLangsam, FaktorenBis35Ziffern) {
    std::printf("Saat %lu\n", saat + 5);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 5);
    const TSteuerung steuerung;
    for (const auto& [a, b] :
         std::vector<std::pair<unsigned long, unsigned long>>{{33, 33}, {35, 35}, {25, 100}, {28, 90}}) {
        const mpz_class p = ZufallsPrimzahl(zufall, a), n = p * ZufallsPrimzahl(zufall, b);
        SCOPED_TRACE("n = " + n.get_str());
        std::string stand;
        const auto start = TUhr::now();
        const mpz_class f = FindeEchtenTeiler(
            n, steuerung, 0, [&](const std::string& s) { stand = s; }, saat);
        std::printf("%lu · %lu Ziffern: %.2f s, %s\n", a, b,
                    std::chrono::duration<double>(TUhr::now() - start).count(), stand.c_str());
        EXPECT_TRUE(f == p || f == n / p) << f.get_str();
    }
    EXPECT_TRUE(KeinKindUebrig());
}

} // namespace
