// Das Sieb in der Kette: der kleinste Primfaktor von Produkten aus zwei und drei Primzahlen von 20 bis 90
// Ziffern durch das ganze Verfahren (TSchnell), ausgewogen und unausgewogen, mit Quadraten und einem
// kleinen Faktor, auf einem und vier Threads; die Folge kurzes ECM, dann Sieb, und der Stoppwunsch
// während des Siebs über FindeEchtenTeiler. Wo über 60 Ziffern das Sieb rechnen muss, tragen die Fälle
// "langsam" (auf vier Threads Sekunden bis Minuten, im Sanitizer-Bau ein Vielfaches).

#include "tests/run/SchnellHilfen.h"

#include "run/schnell/Hinweise.h"
#include "run/schnell/zerlegen/Zerleger.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SchnellHilfen;
using TUhr = std::chrono::steady_clock;
using Zufallszahlen::ZufallsPrimzahl; // nach Dezimalziffern, nicht nach Bits

bool KeinKindUebrig() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Ein Fall: die Ziffern der Primfaktoren (zweimal dieselbe Länge mit quadrat: derselbe Faktor zweimal)
// und die Threads des Laufs.
struct TFall {
    std::vector<unsigned long> ziffern;
    unsigned threads;
    const char* warum;
    bool quadrat = false; // der erste Faktor zweimal
};

// Jeder Fall durch das ganze Verfahren: keine Primzahl, der Teiler ist der kleinste Primfaktor.
void PruefeFaelle(const std::vector<TFall>& faelle, unsigned long saatVersatz) {
    std::printf("Saat %lu\n", saat + saatVersatz);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + saatVersatz);
    for (const TFall& fall : faelle) {
        std::vector<mpz_class> faktoren;
        for (unsigned long z : fall.ziffern) faktoren.push_back(ZufallsPrimzahl(zufall, z));
        if (fall.quadrat) faktoren.push_back(faktoren.front());
        mpz_class n = 1;
        std::string text;
        for (const mpz_class& p : faktoren) {
            n *= p;
            text += (text.empty() ? "" : " · ") + p.get_str();
        }
        const mpz_class kleinster = *std::min_element(faktoren.begin(), faktoren.end());
        SCOPED_TRACE(std::string(fall.warum) + ": n = " + n.get_str() + " = " + text + ", " +
                     std::to_string(fall.threads) + " Threads, Saat " + std::to_string(saat + saatVersatz));
        TSteuerung steuerung;
        const auto start = TUhr::now();
        const TAntwort a = FrageSchnell(n, steuerung, sqrt(n), fall.threads);
        std::printf("%3u Ziffern, Threads %u: %.2f s (%s)\n", Hinweis::Ziffern(n), fall.threads,
                    std::chrono::duration<double>(TUhr::now() - start).count(), fall.warum);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, kleinster) << "Teiler " << a.teiler.get_str();
    }
    EXPECT_TRUE(KeinKindUebrig());
}

// Bis 49 Ziffern das Sieb neben unseren Kurven, ab 50 erst kurz GMP-ECM, dann das Sieb allein.
TEST(SiebZerlegen, KleinsterFaktorBisSechzigZiffern) {
    PruefeFaelle({{{10, 10}, 1, "20 Ziffern, die untere Grenze des Siebs"},
                  {{15, 16}, 4, "ausgewogen"},
                  {{20, 20}, 1, "ausgewogen"},
                  {{12, 30}, 4, "unausgewogen: die Kurven neben dem Sieb"},
                  {{24, 25}, 4, "ausgewogen, knapp unter ECM vor dem Sieb"},
                  {{27, 28}, 1, "ab 50 Ziffern: ECM vor dem Sieb findet nichts, dann das Sieb allein"},
                  {{11, 12, 13}, 1, "drei Faktoren: das Sieb trennt nur zwei davon sicher"},
                  {{15, 16, 17}, 4, "drei Faktoren"},
                  {{29, 30}, 4, "ausgewogen"},
                  {{16, 45}, 4, "unausgewogen: ECM vor dem Sieb trifft"},
                  {{19, 20, 20}, 4, "drei Faktoren: ECM vor dem Sieb oder das Sieb"}},
                 0);
}

// Quadrate und Potenzen trennt schon ZerlegePotenz; p²q ist keine Potenz und geht durch ECM oder Sieb
// (das Sieb setzt quadratfreie Zahlen nicht voraus, liefert dort aber nur vielleicht einen Teiler);
// ein Faktor knapp über 2^16 neben zwei großen.
TEST(SiebZerlegen, QuadrateUndKleineFaktoren) {
    PruefeFaelle({{{25}, 4, "p² mit 25 Ziffern", true},
                  {{31}, 1, "p² mit 31 Ziffern", true},
                  {{12, 30}, 4, "p²q, p mit 12 Ziffern", true},
                  {{18, 22}, 4, "p²q, p mit 18 Ziffern über der Stufe vor dem Sieb", true},
                  {{6, 30, 30}, 4, "ein Faktor mit 6 Ziffern neben zwei mit 30"}},
                 1);
}

// Der Weg ab 50 Ziffern über FindeEchtenTeiler: erst "ECM vor dem Sieb", dann "quadratisches Sieb" mit
// Relationen; ein Stoppwunsch, sobald das Sieb Relationen meldet, endet binnen einer Sekunde mit
// EAbbruch (die Schranke lässt Raum für zwei belastete Kerne), und kein Kind bleibt übrig.
TEST(SiebZerlegen, ErstEcmDannSiebUndStopImSieb) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    const mpz_class n = ZufallsPrimzahl(zufall, 28) * ZufallsPrimzahl(zufall, 29);
    SCOPED_TRACE("n = " + n.get_str() + ", Saat " + std::to_string(saat + 2));
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " Threads");
        std::mutex riegel;
        std::vector<std::string> staende;
        std::atomic<bool> siebt{false}, fertig{false};
        TSteuerung steuerung;
        TUhr::time_point gestoppt;
        std::thread stopper = Helferthread::StarteHelfer([&] {
            const auto frist = TUhr::now() + std::chrono::seconds(120);
            while (!siebt.load() && !fertig.load() && TUhr::now() < frist)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            gestoppt = TUhr::now();
            steuerung.Stoppe();
        });
        bool abgebrochen = false;
        try {
            FindeEchtenTeiler(
                n, steuerung, threads,
                [&](const std::string& s) {
                    const std::lock_guard<std::mutex> sperre(riegel);
                    staende.push_back(s);
                    if (s.find("Relationen") != std::string::npos) siebt.store(true);
                },
                saat);
        } catch (const EAbbruch&) {
            abgebrochen = true;
        }
        fertig.store(true);
        const double sekunden = std::chrono::duration<double>(TUhr::now() - gestoppt).count();
        stopper.join();
        std::printf("Threads %u: Abbruch nach %.3f s\n", threads, sekunden);
        ASSERT_TRUE(siebt.load()) << "das Sieb meldete keine Relationen";
        EXPECT_TRUE(abgebrochen);
        // versprochen ist eine Sekunde; der Spielraum gilt zwei belasteten Kernen (CI, Sanitizer)
        EXPECT_LT(sekunden, 3.0);
        // Die Folge der Stände: ECM vor dem Sieb, dann das Sieb, nie wieder ECM dazwischen.
        const auto ersterSieb = std::find_if(staende.begin(), staende.end(), [](const std::string& s) {
            return s.rfind("quadratisches Sieb", 0) == 0;
        });
        ASSERT_NE(ersterSieb, staende.end());
        EXPECT_TRUE(std::any_of(staende.begin(), ersterSieb,
                                [](const std::string& s) { return s.rfind("ECM vor dem Sieb, Kurve ", 0) == 0; }));
        EXPECT_TRUE(std::all_of(ersterSieb, staende.end(),
                                [](const std::string& s) { return s.rfind("quadratisches Sieb", 0) == 0; }));
        EXPECT_TRUE(KeinKindUebrig());
    }
}

// 65 bis 75 Ziffern auf einem und vier Threads.
TEST(SiebZerlegenLangsam, KleinsterFaktorBisFuenfundsiebzigZiffern) {
    PruefeFaelle({{{32, 33}, 1, "ausgewogen"},
                  {{33, 33}, 4, "ausgewogen"},
                  {{22, 45}, 4, "unausgewogen: der Faktor liegt über der Stufe vor dem Sieb"},
                  {{35, 35}, 1, "ausgewogen"},
                  {{35, 36}, 4, "ausgewogen"},
                  {{23, 24, 25}, 4, "drei Faktoren"},
                  {{37, 38}, 4, "ausgewogen, 75 Ziffern"}},
                 3);
}

// 80 bis 90 Ziffern auf allen Threads.
TEST(SiebZerlegenLangsam, KleinsterFaktorBisNeunzigZiffern) {
    PruefeFaelle({{{40, 40}, 0, "ausgewogen"}, {{28, 29, 29}, 0, "drei Faktoren"}, {{45, 45}, 0, "ausgewogen"}}, 4);
}

} // namespace
