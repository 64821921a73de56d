// Die Matrix des Siebs im Großen: die Filterung an einer Hand-Matrix und an einer zufälligen mit viel
// Überschuss, der dichte Weg und Block-Lanczos auf denselben Matrizen in der Gestalt des Siebs (auch
// mit genau bekanntem Kern) und der Stoppwunsch mitten in der Rechnung.

#include "tests/run/SiebMatrizen.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Filter.h"
#include "run/schnell/sieb/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell::Sieb;
using TAbhaengigkeiten = std::vector<std::vector<std::size_t>>;
using TUhr = std::chrono::steady_clock;

// Jede Abhängigkeit: nicht leer, aufsteigend, in jeder Spalte gerade Exponentensumme; keine zweimal.
void PruefeAbhaengigkeiten(const std::vector<TRelation>& relationen, std::size_t spalten,
                           const TAbhaengigkeiten& abhaengigkeiten) {
    for (const std::vector<std::size_t>& menge : abhaengigkeiten) {
        ASSERT_FALSE(menge.empty());
        ASSERT_TRUE(std::is_sorted(menge.begin(), menge.end()));
        ASSERT_EQ(std::adjacent_find(menge.begin(), menge.end()), menge.end());
        std::vector<u8> summe(spalten, 0);
        for (std::size_t i : menge) {
            ASSERT_LT(i, relationen.size());
            for (u32 c : relationen[i].faktoren) summe[c] ^= 1;
        }
        for (std::size_t c = 0; c < spalten; ++c) ASSERT_EQ(summe[c], 0) << "Spalte " << c;
    }
    const std::set<std::vector<std::size_t>> verschieden(abhaengigkeiten.begin(), abhaengigkeiten.end());
    EXPECT_EQ(verschieden.size(), abhaengigkeiten.size());
}

TEST(SiebFilter, StreichtDoppelteUndKettenEinzelnerSpalten) {
    const std::vector<TRelation> relationen = {
        {2, {1, 2}, 1},
        {3, {1, 2}, 1},       // dieselben Faktoren wie 0
        {2, {2, 3}, 1},       // dasselbe x wie 0
        {5, {1, 3}, 1},
        {6, {4, 5}, 1},       // Spalte 4 einzeln
        {7, {5, 5, 5, 6}, 1}, // danach Spalte 5 einzeln (ungerader Exponent 3)
        {8, {1, 2, 3}, 1},
        {9, {2, 2, 3, 3}, 1}, // ein Quadrat: keine Spalte, bleibt als Abhängigkeit für sich
    };
    const TSteuerung steuerung;
    const TDuenneMatrix m = Filtere(relationen, 8, 100, steuerung);
    EXPECT_EQ(m.herkunft, (std::vector<std::size_t>{0, 3, 6, 7}));
    EXPECT_EQ(m.spalten, 3u); // 1, 2, 3 neu gezählt
    EXPECT_EQ(m.anfang, (std::vector<std::size_t>{0, 2, 4, 7, 7}));
    EXPECT_EQ(m.spalte, (std::vector<u32>{0, 1, 0, 2, 0, 1, 2}));
}

// Eine Matrix wie aus dem Sieb mit 2000 Zeilen Überschuss: danach ist jede Spalte mindestens zweimal
// besetzt, und die Cliquen sind genau bis zum Ziel gestrichen (jede senkt den Überschuss um höchstens
// eins).
TEST(SiebFilter, StreichtCliquenBisZumUeberschuss) {
    constexpr std::size_t spalten = 6000, ziel = 128;
    const std::vector<TRelation> relationen =
        SiebMatrizen::SiebartigeRelationen(spalten, spalten + 2000, Zufallszahlen::saat);
    const TSteuerung steuerung;
    const TDuenneMatrix m = Filtere(relationen, spalten, ziel, steuerung);
    EXPECT_EQ(m.Zeilen(), m.spalten + ziel);
    EXPECT_TRUE(std::is_sorted(m.herkunft.begin(), m.herkunft.end()));
    std::vector<std::size_t> gewicht(m.spalten, 0);
    for (u32 c : m.spalte) ++gewicht[c];
    EXPECT_GE(*std::min_element(gewicht.begin(), gewicht.end()), 2u);
    const std::vector<std::vector<u32>> ungerade = UngeradeSpalten(relationen);
    for (std::size_t k = 0; k < m.Zeilen(); ++k)
        ASSERT_EQ(m.anfang[k + 1] - m.anfang[k], ungerade[m.herkunft[k]].size()) << "Zeile " << k;
}

struct TSiebMatrixFall {
    const char* warum;
    std::size_t spalten, ueberschuss;
    unsigned threads;
    std::size_t mindestens; // so viele findet der dichte Weg mindestens
};

// Beide Wege und die Wahl nach der Größe auf derselben Matrix: gültige Abhängigkeiten, gleich viele
// (der dichte Weg findet bis zu 32 den ganzen Kern).
TEST(SiebMatrix, DichtUndLanczosFindenGueltigeAbhaengigkeiten) {
    const std::vector<TSiebMatrixFall> faelle = {
        {"klein, ein Thread", 1500, 64, 1, 32},
        {"über der dichten Grenze, drei Threads", 4000, 64, 3, 32},
        {"knapper Überschuss, zwei Threads: ein Kern unter 32", 4000, 5, 2, 1},
    };
    std::printf("Saat %lu\n", Zufallszahlen::saat);
    const TSteuerung steuerung;
    for (const TSiebMatrixFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        const std::vector<TRelation> relationen = SiebMatrizen::SiebartigeRelationen(
            fall.spalten, fall.spalten + fall.ueberschuss, Zufallszahlen::saat + fall.spalten + fall.ueberschuss);
        const TAbhaengigkeiten dicht =
            FindeAbhaengigkeiten(relationen, fall.spalten, fall.threads, steuerung, TMatrixWeg::Dicht);
        EXPECT_GE(dicht.size(), fall.mindestens);
        PruefeAbhaengigkeiten(relationen, fall.spalten, dicht);
        for (TMatrixWeg weg : {TMatrixWeg::Lanczos, TMatrixWeg::Wahl}) {
            SCOPED_TRACE(weg == TMatrixWeg::Lanczos ? "Lanczos" : "Wahl");
            const TAbhaengigkeiten abhaengigkeiten =
                FindeAbhaengigkeiten(relationen, fall.spalten, fall.threads, steuerung, weg);
            EXPECT_EQ(abhaengigkeiten.size(), dicht.size());
            PruefeAbhaengigkeiten(relationen, fall.spalten, abhaengigkeiten);
        }
    }
}

// Ein Kern genau bekannter Dimension d: Zeile i hat Spalte i als kleinste (die Zeilen sind
// unabhängig), dazu d Zeilen als Summen zufälliger anderer. Beide Wege finden genau d Abhängigkeiten.
TEST(SiebMatrix, BeideWegeFindenDenGanzenKleinenKern) {
    constexpr std::size_t spalten = 3500;
    std::mt19937_64 zufall(Zufallszahlen::saat + 7);
    const TSteuerung steuerung;
    for (const std::size_t d : {1u, 6u, 25u}) {
        SCOPED_TRACE("d = " + std::to_string(d));
        std::vector<std::vector<u32>> zeilen(spalten);
        for (std::size_t i = 0; i < spalten; ++i) {
            zeilen[i].push_back(static_cast<u32>(i));
            for (unsigned t = 0; t < 20 && i + 1 < spalten; ++t)
                zeilen[i].push_back(static_cast<u32>(i + 1 + zufall() % (spalten - i - 1)));
        }
        std::vector<TRelation> relationen;
        for (std::size_t i = 0; i < spalten; ++i) relationen.push_back({static_cast<unsigned long>(i + 2), zeilen[i], 1});
        for (std::size_t k = 0; k < d; ++k) {
            std::set<std::size_t> teile; // drei verschiedene, sonst höben sich zwei auf
            while (teile.size() < 3) teile.insert(zufall() % spalten);
            std::vector<u32> summe;
            for (std::size_t i : teile) summe.insert(summe.end(), zeilen[i].begin(), zeilen[i].end());
            relationen.push_back({static_cast<unsigned long>(spalten + k + 2), summe, 1});
        }
        for (TRelation& r : relationen) std::sort(r.faktoren.begin(), r.faktoren.end());
        for (TMatrixWeg weg : {TMatrixWeg::Dicht, TMatrixWeg::Lanczos}) {
            SCOPED_TRACE(weg == TMatrixWeg::Lanczos ? "Lanczos" : "Dicht");
            const TAbhaengigkeiten abhaengigkeiten = FindeAbhaengigkeiten(relationen, spalten, 2, steuerung, weg);
            EXPECT_EQ(abhaengigkeiten.size(), d);
            PruefeAbhaengigkeiten(relationen, spalten, abhaengigkeiten);
        }
    }
}

// Der Stoppwunsch während der Filterung (früh) und während Block-Lanczos (später), auf einem und auf
// drei Threads, und vor dem Anfang: EAbbruch binnen einer Sekunde, und danach läuft kein Thread mehr
// (FindeAbhaengigkeiten kehrt erst zurück, wenn alle geendet haben). Ungestört bräuchte die Matrix
// mehrere Sekunden, die Filterung etwa 60 ms.
TEST(SiebMatrix, StoppwunschEndetBinnenEinerSekunde) {
    constexpr std::size_t spalten = 50000;
    const std::vector<TRelation> relationen =
        SiebMatrizen::SiebartigeRelationen(spalten, spalten + 64, Zufallszahlen::saat + 3);
    struct TStoppFall {
        unsigned threads;
        std::chrono::milliseconds nach;
    };
    for (const TStoppFall fall : {TStoppFall{1, std::chrono::milliseconds(0)}, TStoppFall{1, std::chrono::milliseconds(20)},
                                  TStoppFall{1, std::chrono::milliseconds(250)}, TStoppFall{3, std::chrono::milliseconds(250)}}) {
        SCOPED_TRACE(std::to_string(fall.threads) + " Threads, Stopp nach " + std::to_string(fall.nach.count()) + " ms");
        TSteuerung steuerung;
        TUhr::time_point gestoppt;
        if (fall.nach.count() == 0) {
            steuerung.Stoppe();
            gestoppt = TUhr::now();
        }
        std::thread stopper([&] {
            if (fall.nach.count() == 0) return;
            std::this_thread::sleep_for(fall.nach);
            gestoppt = TUhr::now();
            steuerung.Stoppe();
        });
        EXPECT_THROW(FindeAbhaengigkeiten(relationen, spalten, fall.threads, steuerung), EAbbruch);
        const TUhr::time_point ende = TUhr::now();
        stopper.join();
        // versprochen ist eine Sekunde; der Spielraum gilt zwei belasteten Kernen (CI, Sanitizer: unter
        // ThreadSanitizer kam der Halt nach 1,2 bis 1,3 s)
        EXPECT_LT(std::chrono::duration<double>(ende - gestoppt).count(), 3.0);
    }
}

} // namespace
