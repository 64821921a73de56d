// primzahltest als ganzer Prozess: Ausgabe, Fehlertexte und Rückgabewerte.

#include "tests/cli/Prozess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Prozess::TProzess;

// 10^18 + 9 (prim) und seine Wurzel 10^9, wie primzahltest sie auflistet.
const std::string zahl18 = "         1\n 000000000\n 000000009\n";
const std::string wurzel18 = "\nWurzel=\n         1\n 000000000\n";

// Startet primzahltest mit den Argumenten; nach unterbrechenNach wird SIGINT geschickt.
TProzess Starte(const std::vector<std::string>& argumente,
                std::optional<std::chrono::milliseconds> unterbrechenNach = std::nullopt) {
    return Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {argumente, std::nullopt, unterbrechenNach});
}

// Dasselbe mit einem Text auf der Standardeingabe.
TProzess StarteMitEingabe(const std::vector<std::string>& argumente, const std::string& eingabe) {
    return Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {argumente, eingabe, std::nullopt});
}

TEST(Kommandozeile, PrimzahlUndZusammengesetzt) {
    const TProzess prim = Starte({"-e", "13"});
    EXPECT_EQ(prim.status, 0);
    EXPECT_EQ(prim.aus.substr(0, prim.aus.rfind("Rechenzeit=")),
              "      8191\n\nWurzel=\n        90\nPrimzahl!\n");
    EXPECT_EQ(prim.fehler, "") << "ohne Terminal keine Fortschrittszeile";

    const TProzess nicht = Starte({"25"});
    EXPECT_EQ(nicht.status, 1);
    EXPECT_EQ(nicht.aus.substr(0, nicht.aus.rfind("Rechenzeit=")),
              "        25\n\nWurzel=\n         5\n\nTeiler sind:\n         5\nund\n         5\nkeine Primzahl!\n");

    const TProzess lang = Starte({"--exponent", "29", "--verfahren", "referenz"});
    EXPECT_EQ(lang.status, 1);
    EXPECT_NE(lang.aus.find("Teiler sind:\n       233\nund\n   2304167\nkeine Primzahl!\nRechenzeit="),
              std::string::npos);
    // Die letzte Zeile ist die Rechenzeit.
    ASSERT_GE(lang.aus.size(), 6u);
    const std::string letzte = lang.aus.substr(lang.aus.rfind('\n', lang.aus.size() - 2) + 1);
    EXPECT_EQ(letzte.rfind("Rechenzeit=", 0), 0u);
    EXPECT_EQ(letzte.substr(letzte.size() - 6), " Sek.\n");
}

TEST(Kommandozeile, TeilerAlsBlosseZiffern) {
    // --teiler: nur "D K" als Ziffern, ohne Auffüllung und Zeilenumbrüche der Auflistung; der
    // Rückgabewert bleibt das Urteil.
    struct TFall {
        std::vector<std::string> argumente;
        std::string aus;
        int status;
    };
    const std::vector<TFall> faelle = {
        {{"--teiler", "25"}, "5 5\n", 1},
        {{"-e", "29", "--teiler"}, "233 2304167\n", 1},
        // Teiler und Kofaktor über zwei Gruppen: die Nullen innerhalb der unteren Gruppe bleiben.
        {{"--teiler", "1000000016000000063"}, "1000000007 1000000009\n", 1},
        {{"--teiler", "000000000000000000000000025"}, "5 5\n", 1},
        {{"--teiler", "0"}, "2 0\n", 1},
        {{"--teiler", "8191"}, "", 0},
        {{"--teiler", "1"}, "", 1}, // keine Primzahl, aber auch kein Teiler bis zur Wurzel
        {{"--teiler", "--verfahren", "referenz", "-e", "22"}, "3 1398101\n", 1},
    };
    for (const TFall& fall : faelle) {
        const TProzess p = Starte(fall.argumente);
        EXPECT_EQ(p.aus, fall.aus) << fall.argumente.back();
        EXPECT_EQ(p.status, fall.status) << fall.argumente.back();
        EXPECT_EQ(p.fehler, "") << fall.argumente.back();
    }
    // Fehler bleiben Fehler, auf der Standardfehlerausgabe.
    const TProzess falsch = Starte({"--teiler", "12a4"});
    EXPECT_EQ(falsch.status, 2);
    EXPECT_EQ(falsch.aus, "");
    EXPECT_EQ(falsch.fehler, "'a' ist kein gültiger Integerwert.\n");
    EXPECT_NE(Starte({"--help"}).aus.find("--teiler"), std::string::npos);
}

TEST(Kommandozeile, FehlerMitStatusZwei) {
    struct TFall {
        std::vector<std::string> argumente;
        std::string fehler;
    };
    const std::vector<TFall> faelle = {
        {{"12a4"}, "'a' ist kein gültiger Integerwert.\n"},
        {{"1ä"}, "'ä' ist kein gültiger Integerwert.\n"},
        {{""}, "'' ist kein gültiger Integerwert.\n"},
        {{" 7"}, "' ' ist kein gültiger Integerwert.\n"},
        {{"-5"}, "'-' ist kein gültiger Integerwert.\n"},
        {{"--", "--7"}, "'-' ist kein gültiger Integerwert.\n"},
        {{"-e", "0"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"-e", "1000"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"--exponent", "x"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"--exponent"}, "Die Option --exponent braucht einen Wert.\n"},
        {{"--verfahren", "raten", "7"}, "Unbekanntes Verfahren raten (primzahltest --help nennt die Verfahren).\n"},
        {{"--unsinn"}, "Unbekannte Option --unsinn (primzahltest --help zeigt die Optionen).\n"},
        // Kurze Optionen wie lange (früher ging "-x" als Zahl in die Umwandlung).
        {{"-x"}, "Unbekannte Option -x (primzahltest --help zeigt die Optionen).\n"},
        {{"-e5"}, "Unbekannte Option -e5 (primzahltest --help zeigt die Optionen).\n"},
        // Ein Steuerzeichen erscheint sichtbar, die Meldung bleibt eine Zeile.
        {{"12\n4"}, "'\\n' ist kein gültiger Integerwert.\n"},
        {{"--a\x1b[2J"}, "Unbekannte Option --a\\x1b[2J (primzahltest --help zeigt die Optionen).\n"},
        {{}, "Keine Zahl angegeben (primzahltest --help zeigt den Aufruf).\n"},
        {{"7", "11"}, "Bitte nur eine Zahl angeben.\n"},
        {{"7", "-e", "5"}, "Bitte entweder eine Zahl oder --exponent angeben, nicht beides.\n"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.argumente.empty() ? std::string("(keine)") : fall.argumente.front());
        const TProzess p = Starte(fall.argumente);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.fehler, fall.fehler);
        EXPECT_EQ(p.aus, "");
    }
}

TEST(Kommandozeile, HilfeUndVersionAufDeutsch) {
    const TProzess hilfe = Starte({"--help"});
    EXPECT_EQ(hilfe.status, 0);
    EXPECT_EQ(hilfe.aus.rfind("Aufruf: primzahltest", 0), 0u);
    EXPECT_NE(hilfe.aus.find("--verfahren"), std::string::npos);
    EXPECT_NE(hilfe.aus.find("referenz"), std::string::npos);
    const TProzess version = Starte({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.aus.find("Primzahltest für lange Zahlen"), std::string::npos);
}

TEST(Kommandozeile, ZahlAusDerStandardeingabe) {
    // Genau ein Zeilenumbruch am Ende fällt weg, "\n" oder "\r\n"; alles andere ist die Zahl.
    struct TFall {
        const char* warum;
        std::vector<std::string> argumente;
        std::string eingabe;
        int status;
        std::string aus; ///< bis vor "Rechenzeit="
        std::string fehler;
    };
    const std::string prim8191 = "      8191\n\nWurzel=\n        90\nPrimzahl!\n";
    const std::vector<TFall> faelle = {
        {"mit Zeilenumbruch", {"-"}, "8191\n", 0, prim8191, ""},
        {"ohne Zeilenumbruch", {"-"}, "8191", 0, prim8191, ""},
        {"Zeilenumbruch \\r\\n", {"-"}, "8191\r\n", 0, prim8191, ""},
        {"nach den Optionen, zusammengesetzt", {"--verfahren", "referenz", "-"}, "25\n", 1,
         "        25\n\nWurzel=\n         5\n\nTeiler sind:\n         5\nund\n         5\nkeine Primzahl!\n", ""},
        {"führende Nullen bleiben", {"-"}, "0000000000007\n", 0,
         "         0\n 000000007\n\nWurzel=\n         2\nPrimzahl!\n", ""},
        // Steuerzeichen in der Meldung sichtbar (\n statt eines Zeilenumbruchs): sie bleibt eine Zeile.
        {"zweiter Zeilenumbruch", {"-"}, "8191\n\n", 2, "", "'\\n' ist kein gültiger Integerwert.\n"},
        {"einzelnes \\r", {"-"}, "8191\r", 2, "", "'\\r' ist kein gültiger Integerwert.\n"},
        {"\\r vor \\r\\n", {"-"}, "8191\r\r\n", 2, "", "'\\r' ist kein gültiger Integerwert.\n"},
        {"Zeilenumbruch am Anfang", {"-"}, "\n8191", 2, "", "'\\n' ist kein gültiger Integerwert.\n"},
        {"Leerzeichen am Ende", {"-"}, "8191 \n", 2, "", "' ' ist kein gültiger Integerwert.\n"},
        {"Buchstabe", {"-"}, "12a4\n", 2, "", "'a' ist kein gültiger Integerwert.\n"},
        {"ungültiges UTF-8", {"-"}, "12\xff" "4\n", 2, "", "'\xef\xbf\xbd' ist kein gültiger Integerwert.\n"},
        {"nur ein Zeilenumbruch", {"-"}, "\n", 2, "", "'' ist kein gültiger Integerwert.\n"},
        {"leere Eingabe", {"-"}, "", 2, "", "'' ist kein gültiger Integerwert.\n"},
        {"- nach -- ist der Text \"-\"", {"--", "-"}, "8191\n", 2, "", "'-' ist kein gültiger Integerwert.\n"},
        {"zweimal -", {"-", "-"}, "8191\n", 2, "", "Bitte nur eine Zahl angeben.\n"},
        {"- und eine Zahl", {"-", "7"}, "8191\n", 2, "", "Bitte nur eine Zahl angeben.\n"},
        {"- und --exponent", {"-", "-e", "5"}, "8191\n", 2, "",
         "Bitte entweder eine Zahl oder --exponent angeben, nicht beides.\n"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        const TProzess p = StarteMitEingabe(fall.argumente, fall.eingabe);
        EXPECT_EQ(p.status, fall.status);
        EXPECT_EQ(p.aus.substr(0, p.aus.rfind("Rechenzeit=")), fall.aus);
        EXPECT_EQ(p.fehler, fall.fehler);
    }
}

TEST(Kommandozeile, StandardeingabeUeberDerGrenzeEinesArguments) {
    // 200.000 Zeichen, mehr als die 128 KiB eines Arguments: 199.999 Nullen und eine 7. Führende
    // Nullgruppen bleiben in der Liste, die Wurzel ist 2, die Zahl prim.
    std::string text(200000, '0');
    text.back() = '7';
    const TProzess p = StarteMitEingabe({"-"}, text + "\n");
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.fehler, "");
    std::string erwartet = "         0\n"; // 200.000 = 2 + 22.222 · 9: oberste Gruppe "00"
    for (int i = 0; i < 22221; ++i) erwartet += " 000000000\n";
    erwartet += " 000000007\n\nWurzel=\n         2\nPrimzahl!\n";
    EXPECT_EQ(p.aus.substr(0, p.aus.rfind("Rechenzeit=")), erwartet);

    // Dieselbe Zahl mit einem Buchstaben ganz vorn: die Umwandlung sieht jedes Zeichen.
    text.front() = 'x';
    const TProzess f = StarteMitEingabe({"-"}, text);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.fehler, "'x' ist kein gültiger Integerwert.\n");
    EXPECT_EQ(f.aus, "");
}

TEST(Kommandozeile, StrgCHaeltDenLaufAn) {
    // 10^18 + 9 ist prim: die wörtliche Schleife bräuchte eine halbe Milliarde Divisionen. Hielte Strg-C
    // sie nicht an, endete sie mit 0 und dem Urteil (oder der Test an seiner Zeitgrenze).
    const TProzess p = Starte({"--verfahren", "referenz", "1000000000000000009"}, std::chrono::milliseconds(300));
    EXPECT_EQ(p.status, 130);
    // Zahl und Wurzel standen schon da (die Wurzel dauert nur Mikrosekunden); Urteil und Zeit fehlen.
    EXPECT_EQ(p.aus, zahl18 + wurzel18);
    EXPECT_EQ(p.fehler, "Abgebrochen.\n");
}

TEST(Kommandozeile, AuflistungVorDemEnde) {
    // Ein Skript liest N und W, während der Lauf noch rechnet: sie stehen auf der Standardausgabe
    // (auch in eine Pipe weitergegeben), sobald sie feststehen, in derselben Form wie am Ende.
    Prozess::TAufruf aufruf{{"--verfahren", "referenz", "1000000000000000009"}, std::nullopt,
                            std::chrono::milliseconds(60000)};
    aufruf.unterbrechenBeiAusgabe = zahl18 + wurzel18;
    const TProzess p = Prozess::Starte(PRIMZAHLTEST_PROGRAMM, aufruf);
    EXPECT_TRUE(p.ausgabeWaehrendDesLaufs) << p.aus;
    EXPECT_EQ(p.status, 130);
    EXPECT_EQ(p.aus, zahl18 + wurzel18);
}

TEST(Kommandozeile, StatusOhneTerminalEineZeileJeVerfahren) {
    // Die Standardfehlerausgabe ist eine Datei. 2^523 − 1 ist zusammengesetzt, ECM sucht Minuten nach dem
    // Teiler, und der Hinweis ändert sich mit jeder Kurve (früher je eine Zeile, 27 in 7 s): jetzt eine
    // Zeile je Wechsel des Verfahrens, keine Fortschrittszeilen, keine Steuerzeichen.
    const std::string datei = testing::TempDir() + "primzahltest-fehler-" + std::to_string(getpid());
    Prozess::TAufruf aufruf{{"--ohne-tabelle", "-e", "523"}, std::nullopt, std::chrono::milliseconds(4000)};
    aufruf.fehlerDatei = datei;
    const TProzess p = Prozess::Starte(PRIMZAHLTEST_PROGRAMM, aufruf);
    std::remove(datei.c_str());
    EXPECT_EQ(p.status, 130);
    EXPECT_EQ(p.fehler.find('\r'), std::string::npos) << p.fehler;
    EXPECT_EQ(p.fehler.find('\033'), std::string::npos) << p.fehler;
    ASSERT_TRUE(p.fehler.ends_with("\nAbgebrochen.\n")) << p.fehler;
    std::vector<std::string> zeilen;
    for (std::size_t von = 0, bis; (bis = p.fehler.find('\n', von)) != std::string::npos; von = bis + 1) {
        zeilen.push_back(p.fehler.substr(von, bis - von));
    }
    zeilen.pop_back(); // "Abgebrochen."
    ASSERT_GE(zeilen.size(), 1u) << p.fehler;
    EXPECT_LE(zeilen.size(), 3u) << p.fehler;
    // Was feststeht, dann das Verfahren; zuletzt arbeitet ECM.
    for (const std::string& z : zeilen) EXPECT_NE(z.find(" | "), std::string::npos) << z;
    EXPECT_EQ(zeilen.back().rfind("zusammengesetzt (Lucas-Lehmer-Test)", 0), 0u) << zeilen.back();
    EXPECT_NE(zeilen.back().find(" | ECM"), std::string::npos) << zeilen.back();
    // Die Auflistung von N und W stand schon auf der Standardausgabe, ohne Urteil.
    EXPECT_EQ(p.aus.rfind("     27459\n 190640522\n", 0), 0u) << p.aus;
    EXPECT_NE(p.aus.find("\nWurzel=\n"), std::string::npos) << p.aus;
    EXPECT_EQ(p.aus.find("Primzahl"), std::string::npos) << p.aus;

    // In eine Pipe ebenso; mit --leise steht dort nur der Abbruch.
    const TProzess pipe = Starte({"--ohne-tabelle", "-e", "523"}, std::chrono::milliseconds(2500));
    EXPECT_EQ(pipe.status, 130);
    EXPECT_EQ(pipe.fehler.find('\r'), std::string::npos) << pipe.fehler;
    EXPECT_LE(std::count(pipe.fehler.begin(), pipe.fehler.end(), '\n'), 4) << pipe.fehler;
    const TProzess leise = Starte({"--leise", "--ohne-tabelle", "-e", "523"}, std::chrono::milliseconds(2500));
    EXPECT_EQ(leise.status, 130);
    EXPECT_EQ(leise.fehler, "Abgebrochen.\n");
}

TEST(Kommandozeile, ZuWenigSpeicherGibtMeldungUndStatusDrei) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Address- und ThreadSanitizer brauchen einen Adressraum weit über der Grenze";
#else
    // 64 MiB Adressraum (prlimit aus util-linux) und 50 Millionen Ziffern auf der Standardeingabe: schon
    // das Lesen der Zahl bekommt keinen Speicher mehr. Statt eines Abbruchs des Prozesses eine Meldung.
    const TProzess p = Prozess::Starte("/usr/bin/prlimit", {{"--as=67108864", PRIMZAHLTEST_PROGRAMM, "-"},
                                                            std::string(50000000, '7'), std::nullopt});
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.aus, "");
    EXPECT_EQ(p.fehler, "Nicht genug Speicher für diese Rechnung.\n");
#endif
}

} // namespace
