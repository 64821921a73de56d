// primzahltest mit riesigen Zahlen aus der Standardeingabe: eine Million Ziffern, Strg-C während der
// Wurzel und während der Probedivision; der Prozess endet binnen einer Sekunde mit 130.

#include "tests/cli/Prozess.h"
#include "tests/dauer/Ziffern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

namespace {

using namespace std::chrono_literals;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(RiesigeEingabeKommandozeile, MillionZiffernStrgCWaehrendDerWurzel) {
    // Die Wurzel einer Zahl mit einer Million Ziffern endete erst nach Jahren.
    const Prozess::TProzess p =
        Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {{"-"}, Ziffern(1000000) + "\n", 1500ms});
    std::printf("vom SIGINT bis zum Ende %.1f ms\n", Ms(p.nachSignal));
    EXPECT_EQ(p.status, 130);
    EXPECT_EQ(p.fehler, "Abgebrochen.\n");
    // Die Zahl stand schon da (111.112 Zeilen), die Wurzel noch nicht.
    EXPECT_EQ(std::count(p.aus.begin(), p.aus.end(), '\n'), 111112);
    EXPECT_EQ(p.aus.find("Wurzel="), std::string::npos);
    EXPECT_LT(p.nachSignal, 1s);
}

TEST(RiesigeEingabeKommandozeile, MillionZiffernMitFehler) {
    // Die Umwandlung sieht jedes Zeichen: ein Buchstabe ganz vorn nach einer Million Ziffern.
    std::string text = Ziffern(1000000);
    text.front() = 'z';
    const Prozess::TProzess p = Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {{"-"}, text, std::nullopt});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.fehler, "'z' ist kein gültiger Integerwert.\n");
    EXPECT_EQ(p.aus, "");
}

TEST(RiesigeEingabeKommandozeile, StrgCWaehrendDerProbedivision) {
    // 10^999 + 7 ist prim; die Wurzel braucht einen Bruchteil einer Sekunde, danach teilt jedes Verfahren
    // bis zum Abbruch.
    const std::string zahl = "1" + std::string(996, '0') + "007\n";
    for (const char* verfahren : {"schnell", "probedivision", "referenz"}) {
        SCOPED_TRACE(verfahren);
        const Prozess::TProzess p =
            Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {{"--verfahren", verfahren, "-"}, zahl, 1500ms});
        std::printf("%s: vom SIGINT bis zum Ende %.1f ms\n", verfahren, Ms(p.nachSignal));
        EXPECT_EQ(p.status, 130);
        // Schnell nennt vorher, was es schon weiß (wahrscheinlich prim).
        EXPECT_TRUE(p.fehler.ends_with("Abgebrochen.\n")) << p.fehler;
        // Zahl und Wurzel standen schon da, sobald sie feststanden; Urteil und Zeit fehlen.
        EXPECT_EQ(p.aus.rfind("         1\n 000000000\n", 0), 0u);
        // W = ⌊√(10^999 + 7)⌋ hat 500 Ziffern: eine Gruppe "31622" und 55 volle, zuletzt 526120677.
        const std::size_t wurzel = p.aus.find(" 000000007\n\nWurzel=\n     31622\n");
        ASSERT_NE(wurzel, std::string::npos) << p.aus.substr(0, 200);
        EXPECT_EQ(p.aus.size() - wurzel, 11u + 1 + 8 + 56 * 11);
        EXPECT_TRUE(p.aus.ends_with(" 526120677\n"));
        EXPECT_EQ(p.aus.find("Primzahl"), std::string::npos);
        EXPECT_LT(p.nachSignal, 1s);
    }
}

} // namespace
