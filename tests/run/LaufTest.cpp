#include "platform/Plattform.h"
#include "run/PrimzahlLauf.h"
#include "run/Referenz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using Zeilen = std::vector<std::string>;

TLaufErgebnis Lauf(int modus, int exponent, std::string text = {}) {
    TReferenz referenz;
    TSteuerung steuerung;
    TLaufErgebnis ergebnis;
    FuehreLaufAus(TEingaben{modus, exponent, std::move(text)}, referenz, steuerung, ergebnis);
    return ergebnis;
}

struct TFall {
    const char* warum;
    int modus;
    int exponent;
    const char* text;
    Zeilen zeilen;
    bool prim;
};

class LaufBeispiele : public ::testing::TestWithParam<TFall> {};

TEST_P(LaufBeispiele, ZeilenUrteilUndFarbe) {
    const TFall& fall = GetParam();
    const TLaufErgebnis e = Lauf(fall.modus, fall.exponent, fall.text);
    EXPECT_TRUE(e.fertig);
    EXPECT_EQ(e.zeilen, fall.zeilen);
    EXPECT_EQ(e.prim, fall.prim);
    EXPECT_EQ(e.urteil, fall.prim ? "Primzahl!" : "keine Primzahl!");
    EXPECT_EQ(e.farbe, fall.prim ? Limette : Rot);
}

INSTANTIATE_TEST_SUITE_P(
    Lauf, LaufBeispiele,
    ::testing::Values(
        TFall{"e = 13: 8191 ist prim", 1, 13, "", {"      8191", "", "Wurzel=", "        90"}, true},
        TFall{"e = 4: der Teiler 3 gleich der Wurzel wird geprüft", 1, 4, "",
              {"        15", "", "Wurzel=", "         3", "", "Teiler sind:", "         3", "und", "         5"},
              false},
        TFall{"e = 11", 1, 11, "",
              {"      2047", "", "Wurzel=", "        45", "", "Teiler sind:", "        23", "und", "        89"},
              false},
        TFall{"e = 29", 1, 29, "",
              {" 536870911", "", "Wurzel=", "     23170", "", "Teiler sind:", "       233", "und", "   2304167"},
              false},
        TFall{"25 = 5 · 5", 0, 13, "25",
              {"        25", "", "Wurzel=", "         5", "", "Teiler sind:", "         5", "und", "         5"},
              false},
        TFall{"1000000007: zwei Gruppen", 0, 13, "1000000007",
              {"         1", " 000000007", "", "Wurzel=", "     31622"}, true},
        TFall{"führende Nullgruppen bleiben in der Auflistung", 0, 13, "00000000000000000007",
              {"         0", " 000000000", " 000000007", "", "Wurzel=", "         2"}, true},
        // Ausbesserungen: die Probeteiler beginnen bei 3.
        TFall{"gerade Zahl: Teiler 2", 0, 13, "1000",
              {"      1000", "", "Wurzel=", "        31", "", "Teiler sind:", "         2", "und", "       500"},
              false},
        TFall{"4 ist keine Primzahl", 0, 13, "4",
              {"         4", "", "Wurzel=", "         2", "", "Teiler sind:", "         2", "und", "         2"},
              false},
        TFall{"0 ist gerade: 2 und 0", 0, 13, "0",
              {"         0", "", "Wurzel=", "         0", "", "Teiler sind:", "         2", "und", "         0"},
              false},
        TFall{"2 bleibt prim", 0, 13, "2", {"         2", "", "Wurzel=", "         1"}, true},
        TFall{"e = 1: die 1 ist keine Primzahl, ohne Teilerpaar", 1, 1, "", {"         1", "", "Wurzel=", "         1"},
              false},
        TFall{"die getippte 1 ebenso", 0, 13, "000000000001",
              {"         0", " 000000001", "", "Wurzel=", "         1"}, false},
        TFall{"e = 2: 3 ist prim (W = 2 < 3)", 1, 2, "", {"         3", "", "Wurzel=", "         2"}, true}),
    [](const ::testing::TestParamInfo<TFall>& info) {
        std::string name = "Fall" + std::to_string(info.index) + "_";
        for (const char c : std::string(info.param.warum)) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        }
        return name;
    });

TEST(Lauf, UmwandlungsfehlerLaesstDieZeilenLeer) {
    struct TText {
        const char* text;
        const char* meldung;
    };
    for (const TText& t : {TText{"12a4", "'a' ist kein gültiger Integerwert"},
                           TText{"x2b4", "'b' ist kein gültiger Integerwert"},
                           TText{"", "'' ist kein gültiger Integerwert"},
                           TText{" 25", "' ' ist kein gültiger Integerwert"}}) {
        SCOPED_TRACE(t.text);
        TReferenz referenz;
        TSteuerung steuerung;
        TLaufErgebnis ergebnis;
        ergebnis.zeilen = {"vom letzten Lauf"};
        try {
            FuehreLaufAus(TEingaben{0, 13, t.text}, referenz, steuerung, ergebnis);
            ADD_FAILURE() << "kein Fehler";
        } catch (const Plattform::EConvertError& fehler) {
            EXPECT_STREQ(fehler.what(), t.meldung);
        }
        EXPECT_TRUE(ergebnis.zeilen.empty());
        EXPECT_FALSE(ergebnis.fertig);
    }
}

TEST(Lauf, RechenzeitText) {
    // Die Rundung der Sekunden prüft die Tabelle von SekundenText; hier nur der Rahmen darum.
    EXPECT_EQ(RechenzeitText(125), "Rechenzeit=0.13 Sek.");
    EXPECT_EQ(RechenzeitText(123456), "Rechenzeit=123.46 Sek.");
    EXPECT_EQ(Lauf(1, 13).rechenzeit.rfind("Rechenzeit=0.0", 0), 0u);
}

} // namespace

namespace {

// Ein Lauf, den die Rückmeldung selbst anhält, sobald die Bedingung gilt.
struct TAngehalten {
    bool abbruch = false;
    PrimzahlLauf::TLaufErgebnis ergebnis;
    std::vector<PrimzahlLauf::TFortschritt> meldungen;
};

TAngehalten HalteAn(const std::string& text, int meldungenBisStop) {
    using namespace PrimzahlLauf;
    TReferenz referenz;
    TSteuerung steuerung;
    TAngehalten a;
    steuerung.fortschritt = [&](const TFortschritt& f) {
        a.meldungen.push_back(f);
        if (static_cast<int>(a.meldungen.size()) >= meldungenBisStop) steuerung.Stoppe();
    };
    try {
        FuehreLaufAus(TEingaben{0, 13, text}, referenz, steuerung, a.ergebnis);
    } catch (const EAbbruch&) {
        a.abbruch = true;
    }
    return a;
}

TEST(Lauf, StopInDerProbedivisionBehaeltDieAuflistung) {
    // 10^18 + 9 ist prim; ohne Stop liefe die wörtliche Schleife eine Minute.
    const TAngehalten a = HalteAn("1000000000000000009", 3);
    ASSERT_TRUE(a.abbruch);
    EXPECT_FALSE(a.ergebnis.fertig);
    EXPECT_EQ(a.ergebnis.zeilen,
              (Zeilen{"         1", " 000000000", " 000000009", "", "Wurzel=", "         1", " 000000000"}));
    ASSERT_EQ(a.meldungen.size(), 3u);
    EXPECT_EQ(a.meldungen[0].phase, PrimzahlLauf::TFortschritt::TPhase::Wurzel);
    for (std::size_t i = 1; i < a.meldungen.size(); ++i) {
        EXPECT_EQ(a.meldungen[i].phase, PrimzahlLauf::TFortschritt::TPhase::Probedivision);
        EXPECT_EQ(a.meldungen[i].wurzel, 1000000000.0L);
        EXPECT_GT(a.meldungen[i].teiler, 3.0L);
        EXPECT_LE(a.meldungen[i].teiler, a.meldungen[i].wurzel);
    }
    EXPECT_GT(a.meldungen[2].teiler, a.meldungen[1].teiler);
}

TEST(Lauf, StopWaehrendDerWurzel) {
    // Die Wurzel einer Zahl mit 20.000 Ziffern braucht viele tausend Newton-Schritte. Hielte der Stop sie
    // nicht an, käme nach Minuten ihre Auflistung dazu (oder der Test scheiterte an der Zeitgrenze).
    const std::string text = "7" + std::string(19999, '1');
    const TAngehalten a = HalteAn(text, 1); // die erste Meldung kündigt die Wurzel an
    EXPECT_TRUE(a.abbruch);
    EXPECT_EQ(a.ergebnis.zeilen.size(), 20000u / 9 + 1) << "nur die Auflistung von N";
}

// ---- Der Stand für die Anzeige ----

TFortschritt Probe(long double teiler, long double schranke) {
    return TFortschritt{TFortschritt::TPhase::Probedivision, teiler, schranke};
}

TEST(LaufStand, AnteilGehtNieZurueckUndDieRestzeitKommtAusDerRate) {
    TLaufStand stand(0);
    stand.Fortschritt({TFortschritt::TPhase::Wurzel, 0, 0, 0.5L, 10}, 100);
    TLaufStand::TAnzeige a = stand.Stand(100);
    EXPECT_EQ(a.verfahren, "Wurzel wird berechnet …");
    EXPECT_EQ(a.erwartung, "Restzeit etwa 10 s");
    EXPECT_EQ(a.anteil, 0.5L);
    EXPECT_TRUE(a.phasenwechsel);
    EXPECT_FALSE(stand.Stand(150).phasenwechsel);

    // Die Probedivision bis 10^6: 1.000 Teiler je Sekunde gemessen, also 900 s für den Rest.
    stand.Fortschritt(Probe(1000, 1e6L), 1000);
    stand.Fortschritt(Probe(100000, 1e6L), 100000);
    a = stand.Stand(100000);
    EXPECT_TRUE(a.phasenwechsel);
    EXPECT_EQ(a.verfahren, "Probedivision: Teiler 100000 von 1000000");
    EXPECT_EQ(a.erwartung, "Restzeit etwa 15 min");
    EXPECT_NEAR(static_cast<double>(a.anteil), 0.1, 1e-9);
    EXPECT_EQ(a.seit, "läuft seit 1 min 40 s");
    // Ein kleinerer Teiler derselben Suche (ein Thread meldet spät): Teiler und Anteil bleiben.
    stand.Fortschritt(Probe(50000, 1e6L), 100200);
    a = stand.Stand(100200);
    EXPECT_EQ(a.verfahren, "Probedivision: Teiler 100000 von 1000000");
    EXPECT_NEAR(static_cast<double>(a.anteil), 0.1, 1e-9);
    // Eine neue Schranke ist eine neue Suche: Anteil und Rate beginnen neu.
    stand.Fortschritt(Probe(20, 1e5L), 101000);
    a = stand.Stand(101000);
    EXPECT_EQ(a.verfahren, "Probedivision: Teiler 20 von 100000");
    EXPECT_EQ(a.erwartung, "Restzeit wird geschätzt …");
    EXPECT_FALSE(a.phasenwechsel);
}

TEST(LaufStand, AussichtsloseSucheInWortenStattZiffern) {
    // 1 Teiler je Millisekunde bis 10^20: 3·10^9 Jahre; der Balken zeigt dann keinen Anteil.
    TLaufStand stand(0);
    stand.Hinweis("wahrscheinlich prim (BPSW-Test), Beweis durch Probedivision bis 1,00·10^20 …", 0);
    stand.Fortschritt(Probe(1000, 1e20L), 1000);
    stand.Fortschritt(Probe(2000, 1e20L), 2000);
    const TLaufStand::TAnzeige a = stand.Stand(2000);
    EXPECT_EQ(a.verfahren, "Die Probedivision bis 1,0·10^20 würde mehr als 10^9 Jahre dauern. "
                           "Wahrscheinlich prim; den Beweis abwarten oder abbrechen.");
    EXPECT_LT(a.anteil, 0);
}

TEST(LaufStand, EcmAusDemHinweis) {
    // Der Hinweis nennt die Kurve; der Stand die Stufe der Tafel und was die fertigen Stufen abdecken.
    TLaufStand stand(0);
    stand.Fortschritt({TFortschritt::TPhase::Wurzel, 0, 0, 0.9L, 1}, 10);
    stand.Stand(10);
    stand.Hinweis("zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht: ECM, Kurve 20, B1 = 2000", 20);
    TLaufStand::TAnzeige a = stand.Stand(30);
    EXPECT_TRUE(a.phasenwechsel);
    EXPECT_EQ(a.verfahren, "ECM: Kurve 20, B1 = 2.000 (20 von 25 für 15 Ziffern)");
    EXPECT_EQ(a.erwartung, "wann ECM einen Teiler trifft, ist offen");
    EXPECT_LT(a.anteil, 0);
    stand.Hinweis("zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht: ECM, Kurve 444, B1 = 250000",
                  70000);
    a = stand.Stand(72000);
    EXPECT_FALSE(a.phasenwechsel);
    // 443 fertige Kurven: 25 + 90 + 300 für 15, 20 und 25 Ziffern, dann 28 der 700 für 30 Ziffern.
    EXPECT_EQ(a.verfahren, "ECM: Kurve 444, B1 = 250.000 (29 von 700 für 30 Ziffern)");
    EXPECT_EQ(a.erwartung, "deckt Teiler bis etwa 25 Ziffern ab; wann ECM trifft, ist offen");
    EXPECT_EQ(a.seit, "läuft seit 1 min 12 s");

    // Neben der Probedivision: sie zeigt den Anteil, ECM steht daneben.
    stand.Hinweis("zusammengesetzt, kleinerer Teiler erst sicher, wenn der Rest zerlegt ist: Probedivision bis "
                  "1,00·10^9; ECM, Kurve 30, B1 = 11000",
                  73000);
    stand.Fortschritt(Probe(1000, 1e9L), 73100);
    a = stand.Stand(73100);
    EXPECT_TRUE(a.phasenwechsel);
    EXPECT_EQ(a.verfahren, "Probedivision: Teiler 1000 von 1000000000");
    EXPECT_EQ(a.daneben, "daneben ECM: Kurve 30, B1 = 11.000 (5 von 90 für 20 Ziffern)");
    // Meldet die Probedivision nicht mehr, arbeitet nur noch ECM.
    EXPECT_EQ(stand.Stand(80000).verfahren, "ECM: Kurve 30, B1 = 11.000 (5 von 90 für 20 Ziffern)");
}

TEST(LaufStand, KandidatensucheHeisstSo) {
    // Die Suche unter 2kp + 1 meldet wie die Probedivision Teiler und Schranke, auch ohne eigenen Hinweis
    // (die kurze Vorsuche vor dem Lucas-Lehmer-Test): sie heißt trotzdem nicht Probedivision.
    TLaufStand stand(0);
    stand.Fortschritt({TFortschritt::TPhase::Kandidaten, 5e8L, 1e9L}, 100);
    const TLaufStand::TAnzeige a = stand.Stand(150);
    EXPECT_EQ(a.verfahren.rfind("Suche unter 2kp + 1", 0), 0u) << a.verfahren;
    EXPECT_NEAR(static_cast<double>(a.anteil), 0.5, 1e-9);
}

TEST(LaufStand, BeweisMeldetSeineSchritte) {
    // Ein Beweis meldet seine Schritte; sie kommen aus mehreren Threads, auch einmal in
    // vertauschter Folge: der Anteil geht trotzdem nie zurück.
    TLaufStand stand(0);
    stand.Hinweis("wahrscheinlich prim (BPSW-Test), Beweis durch ECPP läuft …", 10);
    EXPECT_EQ(stand.Stand(20).erwartung, "meldet keinen Zwischenstand");
    const auto schritt = [](long double erledigt) {
        TFortschritt f;
        f.phase = TFortschritt::TPhase::Beweis;
        f.teiler = erledigt;
        f.wurzel = 40;
        f.anteil = erledigt / 40;
        return f;
    };
    stand.Fortschritt(schritt(5), 30);
    stand.Fortschritt(schritt(4), 31);
    const TLaufStand::TAnzeige a = stand.Stand(40);
    EXPECT_EQ(a.verfahren, "Beweis durch ECPP läuft …");
    EXPECT_EQ(a.erwartung, "Schritt 5 von 40");
    EXPECT_NEAR(static_cast<double>(a.anteil), 0.125, 1e-9);
    // Ein neuer Hinweis (ein anderer Beweis) beginnt ohne Schritte.
    stand.Hinweis("wahrscheinlich prim (BPSW-Test), Beweis eines Faktors mit 300 Ziffern durch ECPP läuft …", 50);
    EXPECT_EQ(stand.Stand(60).erwartung, "meldet keinen Zwischenstand");
}

TEST(LaufStand, UnserSiebMeldetSeineRelationen) {
    // Unser Sieb neben unseren Kurven: erst ohne Zahl, dann mit den gefundenen und den nötigen Relationen.
    TLaufStand stand(0);
    stand.Hinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: ECM (eigene Kurven) und "
                  "quadratisches Sieb",
                  10);
    TLaufStand::TAnzeige a = stand.Stand(20);
    EXPECT_EQ(a.daneben, "daneben das quadratische Sieb (ohne Zwischenstand)");
    stand.Hinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: ECM (eigene Kurven) und "
                  "quadratisches Sieb, 1234 von 5070 Relationen",
                  300);
    a = stand.Stand(310);
    EXPECT_FALSE(a.phasenwechsel);
    EXPECT_EQ(a.daneben, "daneben das quadratische Sieb: 1.234 von 5.070 Relationen");
}

TEST(LaufStand, KurzesEcmDannSiebAllein) {
    // Ab 60 Ziffern: erst die Kurven vor dem Sieb (das Sieb danach, nicht daneben), dann das Sieb allein
    // mit seinen Relationen als Anteil.
    TLaufStand stand(0);
    stand.Hinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: ECM vor dem Sieb, Kurve 30, "
                  "B1 = 11000",
                  10);
    TLaufStand::TAnzeige a = stand.Stand(20);
    EXPECT_EQ(a.verfahren, "ECM: Kurve 30, B1 = 11.000 (5 von 90 für 20 Ziffern)");
    EXPECT_EQ(a.erwartung, "danach das quadratische Sieb auf allen Threads");
    EXPECT_EQ(a.daneben, "");
    stand.Hinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: quadratisches Sieb", 100);
    a = stand.Stand(110);
    EXPECT_TRUE(a.phasenwechsel);
    EXPECT_EQ(a.verfahren, "Quadratisches Sieb");
    EXPECT_EQ(a.erwartung, "sammelt Relationen …");
    EXPECT_EQ(a.daneben, "");
    stand.Hinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: quadratisches Sieb, 1234 von "
                  "4936 Relationen",
                  300);
    a = stand.Stand(310);
    EXPECT_FALSE(a.phasenwechsel);
    EXPECT_EQ(a.erwartung, "1.234 von 4.936 Relationen");
    EXPECT_NEAR(static_cast<double>(a.anteil), 0.25, 1e-9);
}

TEST(LaufStand, AuflistungSobaldSieFeststeht) {
    // N, dann W, jeweils sobald aufgelistet: der Lauf ist dann noch nicht fertig.
    TReferenz referenz;
    TSteuerung steuerung;
    TLaufErgebnis ergebnis;
    std::vector<Zeilen> gemeldet;
    FuehreLaufAus(TEingaben{0, 13, "10403"}, referenz, steuerung, ergebnis,
                  [&](const Zeilen& zeilen) { gemeldet.push_back(zeilen); });
    ASSERT_EQ(gemeldet.size(), 2u);
    EXPECT_EQ(gemeldet[0], (Zeilen{"     10403"}));
    EXPECT_EQ(gemeldet[1], (Zeilen{"     10403", "", "Wurzel=", "       102"})); // die Wurzel der Einheit
    EXPECT_EQ(ergebnis.zeilen.size(), 9u); // danach Teiler 101 und Kofaktor 103
}

} // namespace
