// Viele Läufe nacheinander in einem Prozess: Zweierpotenzen und getippte Zahlen, falsche und leere Texte,
// alle Verfahren, Abbrüche zu zufälligen Zeitpunkten. Jede Antwort wird mit GMP geprüft; am Ende darf der
// Prozess weder merklich mehr Speicher noch mehr Threads haben als nach dem Einlaufen.
// Zahl der Läufe: PRIMZAHLTEST_DAUER_LAEUFE (voreingestellt 1000).

#include "tests/dauer/Faelle.h"
#include "tests/dauer/Prozessdaten.h"

#include "platform/Plattform.h"
#include "run/PrimzahlLauf.h"
#include "run/Register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Faelle;
using namespace PrimzahlLauf;
using Uhr = std::chrono::steady_clock;

TEST(DauerLauf, VieleLaeufeNacheinander) {
    const std::uint64_t saat = 20261230;
    const std::size_t laeufe = AnzahlLaeufe(1000);
    std::printf("Saat %llu, %zu Läufe\n", static_cast<unsigned long long>(saat), laeufe);
    TFallErzeuger erzeuger(saat);

    // Je Verfahren eines, das über alle Läufe lebt (es darf nichts vom letzten Lauf mitnehmen), und je
    // Lauf ein frisches, wie das Fenster es macht.
    std::vector<std::unique_ptr<TVerfahren>> bleibende;
    for (const TVerfahrenArt& a : verfahrenArten) bleibende.push_back(ErzeugeVerfahren(a.name, 4));

    const std::size_t einlaufen = laeufe / 2;
    Prozessdaten::TStand nachEinlaufen;
    std::map<std::string, int> gezaehlt;
    int abgebrochen = 0;
    Uhr::duration laengsterHalt{};

    for (std::size_t lauf = 0; lauf < laeufe; ++lauf) {
        if (lauf == einlaufen) nachEinlaufen = Prozessdaten::Lies();
        const TFall f = erzeuger.Naechster();
        SCOPED_TRACE("Lauf " + std::to_string(lauf) + ", " + f.Beschreibung());
        ++gezaehlt[f.art];

        std::unique_ptr<TVerfahren> frisch;
        TVerfahren* verfahren = bleibende[f.verfahren].get();
        if (lauf % 2 == 1) {
            frisch = ErzeugeVerfahren(verfahrenArten[f.verfahren].name, 4);
            verfahren = frisch.get();
        }

        TSteuerung steuerung;
        std::atomic<Uhr::rep> gestopptUm{0};
        const auto Stoppe = [&] {
            Uhr::rep null = 0;
            gestopptUm.compare_exchange_strong(null, Uhr::now().time_since_epoch().count());
            steuerung.Stoppe();
        };
        std::atomic<int> rueckmeldungen{0};
        if (f.rueckmeldungStopp > 0) {
            // Aus dem Thread des Verfahrens heraus, mitten in der Arbeit.
            steuerung.fortschritt = [&](const TFortschritt&) {
                if (++rueckmeldungen == f.rueckmeldungStopp) Stoppe();
            };
            steuerung.hinweis = [&](const std::string&) {
                if (++rueckmeldungen == f.rueckmeldungStopp) Stoppe();
            };
        }
        if (f.abbruchNachUs == -1) Stoppe();
        std::jthread wecker;
        if (f.abbruchNachUs >= 0) {
            wecker = std::jthread([&, us = f.abbruchNachUs](std::stop_token) {
                std::this_thread::sleep_for(std::chrono::microseconds(us));
                Stoppe();
            });
        }

        TLaufErgebnis ergebnis;
        ergebnis.zeilen = {"vom letzten Lauf"};
        enum class TAusgang { Fertig, Abbruch, Fehler } ausgang = TAusgang::Fertig;
        std::string meldung;
        try {
            FuehreLaufAus(f.eingaben, *verfahren, steuerung, ergebnis);
        } catch (const EAbbruch&) {
            ausgang = TAusgang::Abbruch;
        } catch (const Plattform::EConvertError& fehler) {
            ausgang = TAusgang::Fehler;
            meldung = fehler.what();
        }
        const Uhr::time_point ende = Uhr::now();
        if (wecker.joinable()) wecker.join();

        if (!f.meldung.empty()) {
            ASSERT_EQ(ausgang, TAusgang::Fehler);
            EXPECT_EQ(meldung, f.meldung);
            EXPECT_TRUE(ergebnis.zeilen.empty());
            EXPECT_FALSE(ergebnis.fertig);
        } else if (!f.urteil) {
            // Die langen Zahlen enden nur durch den Abbruch, und der kommt bald.
            ASSERT_EQ(ausgang, TAusgang::Abbruch);
            ++abgebrochen;
            EXPECT_FALSE(ergebnis.fertig);
            EXPECT_TRUE(Erwartung::PasstZuAbgebrochenemLauf(ergebnis.zeilen, ListeDerZahl(f), f.N))
                << ergebnis.zeilen.size() << " Zeilen";
            const Uhr::duration halt = ende - Uhr::time_point(Uhr::duration(gestopptUm.load()));
            laengsterHalt = std::max(laengsterHalt, halt);
            EXPECT_LT(halt, std::chrono::milliseconds(Erwartung::haltGrenzeMs)) << "vom Stoppwunsch bis zum Ende des Laufs";
        } else {
            ASSERT_EQ(ausgang, TAusgang::Fertig) << meldung;
            EXPECT_TRUE(ergebnis.fertig);
            EXPECT_EQ(ergebnis.prim, f.urteil->prim);
            EXPECT_EQ(ergebnis.urteil, f.urteil->prim ? "Primzahl!" : "keine Primzahl!");
            EXPECT_EQ(ergebnis.farbe, f.urteil->prim ? Limette : Rot);
            EXPECT_TRUE(Erwartung::PasstZuFertigemLauf(ergebnis.zeilen, ListeDerZahl(f), f.N, *f.urteil))
                << ::testing::PrintToString(ergebnis.zeilen);
            EXPECT_EQ(ergebnis.rechenzeit.rfind("Rechenzeit=", 0), 0u);
        }
        if (::testing::Test::HasFailure()) break;
    }

    const Prozessdaten::TStand amEnde = Prozessdaten::Lies();
    for (const auto& [art, n] : gezaehlt) std::printf("%-14s %5d\n", art.c_str(), n);
    std::printf("abgebrochen %d, längster Halt nach dem Stoppwunsch %.1f ms\n", abgebrochen,
                std::chrono::duration<double, std::milli>(laengsterHalt).count());
    std::printf("nach %zu Läufen: %s\nam Ende:        %s\n", einlaufen, nachEinlaufen.Text().c_str(),
                amEnde.Text().c_str());
    EXPECT_EQ(amEnde.threads, nachEinlaufen.threads);
    if (Prozessdaten::speicherAussagekraeftig) {
        EXPECT_LT(amEnde.residentKiB, nachEinlaufen.residentKiB + Prozessdaten::erlaubterZuwachsKiB);
    }
}

} // namespace
