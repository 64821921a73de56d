// primzahltest mit der Tabelle bekannter Zerlegungen als ganzer Prozess: gefunden neben dem Programm im
// Bauordner, für -e und die getippte Zahl, --ohne-tabelle, eine beschädigte Kopie und die Verfahren, die
// sie nie lesen.

#include "tests/cli/Prozess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Prozess::TProzess;

TProzess Starte(const std::vector<std::string>& argumente) {
    return Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {argumente, std::nullopt, std::nullopt});
}

const std::string ausTabelle = "kleinster Teiler aus der Tabelle bekannter Zerlegungen, jeder Faktor im Lauf bewiesen\n";
const std::string paar101 = "7432339208719 341117531003194129\n";

TEST(TabelleKommandozeile, ExponentUndGetippteZahlAusDerTabelle) {
    // 2^523 − 1 = 69 Ziffern · 90 Ziffern: ohne Tabelle in Minuten nicht zu finden.
    const TProzess e523 = Starte({"--teiler", "-e", "523"});
    EXPECT_EQ(e523.status, 1);
    EXPECT_EQ(e523.aus.substr(0, e523.aus.find(' ')),
              "160188778313202118610543685368878688932828701136501444932217468039063");
    EXPECT_NE(e523.fehler.find(ausTabelle), std::string::npos) << e523.fehler;

    const TProzess getippt = Starte({"--teiler", "2535301200456458802993406410751"}); // 2^101 − 1
    EXPECT_EQ(getippt.status, 1);
    EXPECT_EQ(getippt.aus, paar101);
    EXPECT_NE(getippt.fehler.find(ausTabelle), std::string::npos) << getippt.fehler;

    const TProzess prim = Starte({"--teiler", "-e", "607"});
    EXPECT_EQ(prim.status, 0);
    EXPECT_EQ(prim.aus, "");
    EXPECT_NE(prim.fehler.find("Primzahl laut Tabelle bekannter Zerlegungen, im Lauf bewiesen\n"), std::string::npos);
}

TEST(TabelleKommandozeile, OhneTabelleRechnet) {
    const TProzess p = Starte({"--ohne-tabelle", "--teiler", "-e", "101"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.aus, paar101);
    EXPECT_EQ(p.fehler.find("Tabelle"), std::string::npos) << p.fehler;
    for (const char* verfahren : {"probedivision", "referenz"}) {
        const TProzess v = Starte({"--verfahren", verfahren, "--teiler", "-e", "83"});
        EXPECT_EQ(v.aus, "167 57912614113275649087721\n") << verfahren;
        EXPECT_EQ(v.fehler, "") << verfahren;
    }
    EXPECT_NE(Starte({"--help"}).aus.find("--ohne-tabelle"), std::string::npos);
}

TEST(TabelleKommandozeile, BeschaedigteKopieGibtHinweisUndGerechneteAntwort) {
    // Die Zeile zu 101 fehlt; PRIMZAHLTEST_TABELLE zeigt auf die Kopie.
    const std::filesystem::path kopie = std::filesystem::path(testing::TempDir()) / "tabelle-ohne-101.txt";
    {
        std::ifstream quelle(PRIMZAHLTEST_TABELLE_DATEI);
        std::ofstream ziel(kopie);
        for (std::string zeile; std::getline(quelle, zeile);) {
            if (zeile.rfind("101:", 0) != 0) ziel << zeile << '\n';
        }
    }
    ASSERT_EQ(setenv("PRIMZAHLTEST_TABELLE", kopie.c_str(), 1), 0);
    const TProzess p = Starte({"--teiler", "-e", "101"});
    unsetenv("PRIMZAHLTEST_TABELLE");
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.aus, paar101);
    EXPECT_NE(p.fehler.find("Tabelle bekannter Zerlegungen nicht benutzt (" + kopie.string() +
                            ", Zeile 104: die Zeile für d = 101 fehlt); der kleinste Teiler wird berechnet\n"),
              std::string::npos)
        << p.fehler;
    EXPECT_EQ(p.fehler.find(ausTabelle), std::string::npos);
}

} // namespace
