// Das eigene quadratische Sieb: echte Teiler von Produkten aus zwei und drei Primzahlen von 20 bis
// 60 Ziffern (ausgewogen und unausgewogen, ein und vier Threads), die Grenzen des Bereichs, Zahlen
// außerhalb der Voraussetzung (prim, Quadrat, kleiner Faktor) und der Stoppwunsch.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Sieb.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace Zufallszahlen;
using TUhr = std::chrono::steady_clock;

// Ein Fall: die Ziffern der Primfaktoren und die Zahl der Threads.
struct TFall {
    std::vector<unsigned long> ziffern;
    unsigned threads;
};

void PruefeFaelle(const std::vector<TFall>& faelle, unsigned long saatVersatz) {
    std::printf("Saat %lu\n", saat + saatVersatz);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + saatVersatz);
    for (const TFall& fall : faelle) {
        mpz_class n = 1;
        std::string faktoren;
        for (unsigned long z : fall.ziffern) {
            const mpz_class p = ZufallsPrimzahl(zufall, z);
            n *= p;
            faktoren += (faktoren.empty() ? "" : " · ") + p.get_str();
        }
        SCOPED_TRACE("n = " + n.get_str() + " = " + faktoren + ", threads = " + std::to_string(fall.threads));
        TSteuerung steuerung;
        const auto f = SiebeTeiler(n, fall.threads, steuerung);
        ASSERT_TRUE(f.has_value());
        EXPECT_GT(*f, 1);
        EXPECT_LT(*f, n);
        EXPECT_EQ(n % *f, 0) << "f = " << f->get_str();
    }
}

TEST(Sieb, TeiltProdukteZweierPrimzahlen) {
    PruefeFaelle({{{10, 10}, 1},
                  {{10, 11}, 4},
                  {{12, 13}, 1},
                  {{15, 15}, 1},
                  {{15, 16}, 4},
                  {{17, 18}, 1},
                  {{20, 20}, 1},
                  {{20, 20}, 4},
                  {{12, 28}, 1},
                  {{22, 23}, 4}},
                 0);
}

// Drei Faktoren: jede Abhängigkeit trennt mit Wahrscheinlichkeit 3/4, ein Teiler kann selbst zusammengesetzt
// sein.
TEST(Sieb, TeiltProdukteDreierPrimzahlen) {
    PruefeFaelle({{{10, 10, 10}, 1}, {{13, 13, 14}, 4}, {{8, 16, 16}, 1}}, 1);
}

TEST(SiebLangsam, TeiltLangeProdukte) {
    PruefeFaelle(
        {{{25, 25}, 1}, {{25, 25}, 4}, {{20, 30}, 4}, {{27, 28}, 4}, {{30, 30}, 4}, {{18, 18, 19}, 4}}, 2);
}

// Außerhalb von 10^19 ≤ n < 2 · 10^100 sofort nullopt; an den Grenzen selbst wird gesiebt.
TEST(Sieb, GrenzenDesBereichs) {
    TSteuerung steuerung;
    mpz_class unten, oben;
    mpz_ui_pow_ui(unten.get_mpz_t(), 10, 19);
    mpz_ui_pow_ui(oben.get_mpz_t(), 10, 100);
    oben *= 2;
    // 10^19 − 1 = 3² · 11 · 909091 · …: unter der Grenze, trotz kleiner Teiler kein Sieb
    EXPECT_FALSE(SiebeTeiler(unten - 1, 1, steuerung).has_value());
    EXPECT_FALSE(SiebeTeiler(oben + 1, 1, steuerung).has_value());
    EXPECT_FALSE(SiebeTeiler(oben * oben + 1, 1, steuerung).has_value());
    // das Produkt der zwei kleinsten Primzahlen über √(10^19) ≈ 3162277660,2
    mpz_class p = 3162277660, q;
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    mpz_nextprime(q.get_mpz_t(), p.get_mpz_t());
    const mpz_class n = p * q;
    SCOPED_TRACE("n = " + n.get_str());
    ASSERT_GE(n, unten);
    const auto f = SiebeTeiler(n, 1, steuerung);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(*f == p || *f == q) << f->get_str();
}

// Ohne die Voraussetzung: nie ein falscher Wert, kein Hängen.
TEST(Sieb, AusserhalbDerVoraussetzungNieFalsch) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    const mpz_class p = ZufallsPrimzahl(zufall, 30), q = ZufallsPrimzahl(zufall, 18),
                    r = ZufallsPrimzahl(zufall, 18);
    TSteuerung steuerung;
    // eine Primzahl hat keinen echten Teiler: jede Abhängigkeit gibt X ≡ ±Y
    EXPECT_FALSE(SiebeTeiler(p, 1, steuerung).has_value()) << p.get_str();
    for (const mpz_class& n :
         {mpz_class(q * q), mpz_class(3 * q * r), mpz_class(65537 * q * r), mpz_class(q * q * r)}) {
        SCOPED_TRACE("n = " + n.get_str());
        const auto f = SiebeTeiler(n, 2, steuerung);
        if (f) {
            EXPECT_GT(*f, 1);
            EXPECT_LT(*f, n);
            EXPECT_EQ(n % *f, 0) << f->get_str();
        }
    }
}

// Ein Stoppwunsch während des Siebs auf 60 Ziffern (optimiert über eine Sekunde) endet mit EAbbruch.
TEST(Sieb, StopWaehrendDesSiebs) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 4);
    const mpz_class n = ZufallsPrimzahl(zufall, 30) * ZufallsPrimzahl(zufall, 29);
    SCOPED_TRACE("n = " + n.get_str());
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        TSteuerung steuerung;
        TUhr::time_point gestoppt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            gestoppt = TUhr::now();
            steuerung.Stoppe();
        });
        bool abgebrochen = false;
        try {
            SiebeTeiler(n, threads, steuerung);
        } catch (const EAbbruch&) {
            abgebrochen = true;
        }
        const auto ende = TUhr::now();
        stopper.join();
        EXPECT_TRUE(abgebrochen);
        if (abgebrochen) {
            EXPECT_LT(std::chrono::duration<double>(ende - gestoppt).count(), 1.0);
        }
    }
    TSteuerung schonGestoppt;
    schonGestoppt.Stoppe();
    EXPECT_THROW(SiebeTeiler(n, 1, schonGestoppt), EAbbruch);
}

TEST(Sieb, MeldetSeineRelationen) {
    // Der Stand kommt aus den Threads des Siebs: die Zahl der vollen Relationen wächst und bleibt unter
    // dem, was die Matrix braucht, oder erreicht es; der erste Stand kommt mit dem ersten Stapel.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 77);
    const mpz_class n = ZufallsPrimzahl(zufall, 22) * ZufallsPrimzahl(zufall, 23);
    SCOPED_TRACE("n = " + n.get_str());
    TSteuerung steuerung;
    std::mutex m;
    std::vector<std::pair<std::size_t, std::size_t>> staende;
    const auto f = SiebeTeiler(n, 2, steuerung, [&](std::size_t gefunden, std::size_t noetig) {
        const std::lock_guard<std::mutex> l(m);
        staende.emplace_back(gefunden, noetig);
    });
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(n % *f, 0);
    ASSERT_FALSE(staende.empty());
    for (std::size_t i = 0; i < staende.size(); ++i) {
        EXPECT_GT(staende[i].second, 0u);
        if (i > 0) {
            EXPECT_GE(staende[i].first, staende[i - 1].first);
        }
    }
}

} // namespace
