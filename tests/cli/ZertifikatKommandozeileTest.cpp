// Zertifikate auf der Kommandozeile: --zertifikat schreibt nach "Primzahl!" eine Datei, die gp mit
// primecertisvalid annimmt (gp als Orakel) und --pruefe-zertifikat gültig nennt; eine verfälschte ist
// ungültig (Rückgabewert 1), eine unlesbare 2; für eine zusammengesetzte Zahl entsteht keine Datei.

#include "tests/cli/Prozess.h"
#include "tests/run/GpOrakel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Prozess::TProzess;

TProzess Starte(const std::vector<std::string>& argumente) {
    return Prozess::Starte(PRIMZAHLTEST_PROGRAMM, {argumente, std::nullopt, std::nullopt});
}

std::string Lies(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

struct TDatei {
    std::filesystem::path pfad;
    explicit TDatei(const std::string& name) : pfad(std::filesystem::path(testing::TempDir()) / name) {
        std::filesystem::remove(pfad);
    }
    ~TDatei() { std::filesystem::remove(pfad); }
};

TEST(ZertifikatKommandozeile, GeschriebenGeprueftUndVonGpAngenommen) {
    // 2^127 − 1 (über 2^64, also Schritte des ECPP-Beweises) und die erste Primzahl über 10^59.
    const std::vector<std::vector<std::string>> faelle = {
        {"-e", "127"}, {"100000000000000000000000000000000000000000000000000000000019"}};
    for (const auto& zahl : faelle) {
        SCOPED_TRACE(zahl.back());
        const TDatei datei("primzahltest-zertifikat.gp");
        std::vector<std::string> argumente = {"--leise", "--zertifikat", datei.pfad.string()};
        argumente.insert(argumente.end(), zahl.begin(), zahl.end());
        const TProzess p = Starte(argumente);
        ASSERT_EQ(p.status, 0) << p.fehler;
        ASSERT_TRUE(std::filesystem::exists(datei.pfad)) << p.fehler;
        const std::string text = Lies(datei.pfad);
        EXPECT_EQ(text.rfind("\\\\", 0), 0u) << text; // Kommentarzeilen vorneweg

        const TProzess pruefung = Starte({"--pruefe-zertifikat", datei.pfad.string()});
        EXPECT_EQ(pruefung.status, 0) << pruefung.aus << pruefung.fehler;
        EXPECT_EQ(pruefung.aus.rfind("Das Zertifikat ist gültig: ", 0), 0u) << pruefung.aus;

        const std::vector<std::string> gp = GpOrakel::Frage("print(primecertisvalid(read(\"" +
                                                             datei.pfad.string() + "\")));");
        if (!gp.empty()) {
            EXPECT_EQ(gp.back(), "1") << text;
        }

        // Eine Ziffer des ersten Schritts verfälscht (das t): ungültig, mit dem Schritt.
        std::string falsch = text;
        const std::size_t komma = falsch.find(", ", falsch.find("[["));
        ASSERT_NE(komma, std::string::npos) << text;
        char& ziffer = falsch[komma + 2] == '-' ? falsch[komma + 3] : falsch[komma + 2];
        ziffer = ziffer == '9' ? '8' : static_cast<char>(ziffer + 1);
        {
            std::ofstream aus(datei.pfad, std::ios::trunc);
            aus << falsch;
        }
        const TProzess verfaelscht = Starte({"--pruefe-zertifikat", datei.pfad.string()});
        EXPECT_EQ(verfaelscht.status, 1) << verfaelscht.aus << verfaelscht.fehler;
        EXPECT_NE(verfaelscht.aus.find("Schritt 1"), std::string::npos) << verfaelscht.aus;
    }
}

TEST(ZertifikatKommandozeile, UnlesbarFehlendUndZusammengesetzt) {
    const TDatei datei("primzahltest-kein-zertifikat.gp");
    {
        std::ofstream aus(datei.pfad);
        aus << "kein Zertifikat\n";
    }
    const TProzess unlesbar = Starte({"--pruefe-zertifikat", datei.pfad.string()});
    EXPECT_EQ(unlesbar.status, 2) << unlesbar.aus;
    EXPECT_EQ(unlesbar.aus.rfind("Kein lesbares Zertifikat", 0), 0u) << unlesbar.aus;

    const TProzess fehlt = Starte({"--pruefe-zertifikat", datei.pfad.string() + ".fehlt"});
    EXPECT_EQ(fehlt.status, 2);
    EXPECT_NE(fehlt.fehler.find("lässt sich nicht lesen"), std::string::npos) << fehlt.fehler;

    const TDatei ziel("primzahltest-zertifikat-zusammengesetzt.gp");
    const TProzess zusammengesetzt = Starte({"--zertifikat", ziel.pfad.string(), "-e", "11"});
    EXPECT_EQ(zusammengesetzt.status, 1);
    EXPECT_FALSE(std::filesystem::exists(ziel.pfad));
    EXPECT_NE(zusammengesetzt.fehler.find("Kein Zertifikat: die Zahl ist keine Primzahl."), std::string::npos)
        << zusammengesetzt.fehler;

    const TProzess beides = Starte({"--pruefe-zertifikat", datei.pfad.string(), "7"});
    EXPECT_EQ(beides.status, 2);
}

} // namespace
