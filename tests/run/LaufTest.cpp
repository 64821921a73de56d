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

} // namespace
