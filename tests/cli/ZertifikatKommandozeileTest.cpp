// Zertifikate auf der Kommandozeile: --zertifikat schreibt nach "Primzahl!" eine Datei (ECPP oder
// N − 1), die gp mit primecertisvalid annimmt (gp als Orakel) und --pruefe-zertifikat gültig nennt; eine verfälschte ist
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
    // 2^127 − 1: n − 1 zerfällt in Primzahlen unter 2^64, das Zertifikat hat die Form N − 1. 2^521 − 1
    // (bewiesen von Lucas–Lehmer) und die erste Primzahl über 10^59 bekommen die Schritte von ECPP.
    struct TFall {
        std::vector<std::string> zahl;
        bool nMinus1;
    };
    const TFall faelle[] = {{{"-e", "127"}, true},
                            {{"-e", "521"}, false},
                            {{"100000000000000000000000000000000000000000000000000000000019"}, false}};
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.zahl.back());
        const TDatei datei("primzahltest-zertifikat.gp");
        std::vector<std::string> argumente = {"--leise", "--zertifikat", datei.pfad.string()};
        argumente.insert(argumente.end(), fall.zahl.begin(), fall.zahl.end());
        const TProzess p = Starte(argumente);
        ASSERT_EQ(p.status, 0) << p.fehler;
        ASSERT_TRUE(std::filesystem::exists(datei.pfad)) << p.fehler;
        const std::string text = Lies(datei.pfad);
        EXPECT_EQ(text.rfind("\\\\", 0), 0u) << text; // Kommentarzeilen vorneweg
        const std::size_t anfang = text.find(fall.nMinus1 ? "\n[" : "\n[[");
        ASSERT_NE(anfang, std::string::npos) << text;
        EXPECT_EQ(text.find("[[") == std::string::npos, fall.nMinus1) << text;

        const TProzess pruefung = Starte({"--pruefe-zertifikat", datei.pfad.string()});
        EXPECT_EQ(pruefung.status, 0) << pruefung.aus << pruefung.fehler;
        EXPECT_EQ(pruefung.aus.rfind("Das Zertifikat ist gültig: ", 0), 0u) << pruefung.aus;

        const std::vector<std::string> gp = GpOrakel::Frage("print(primecertisvalid(read(\"" +
                                                             datei.pfad.string() + "\")));");
        if (!gp.empty()) {
            EXPECT_EQ(gp.back(), "1") << text;
        }

        // Eine Ziffer verfälscht: bei ECPP das t des ersten Schritts, bei N − 1 der erste Primteiler
        // (2 wird 3, das dann doppelt steht). Ungültig, mit dem Schritt bzw. dem Primteiler.
        std::string falsch = text;
        const std::size_t komma = falsch.find(", ", anfang);
        ASSERT_NE(komma, std::string::npos) << text;
        std::size_t stelle = komma + 2;
        if (fall.nMinus1) stelle += 1; // hinter "[" des Vektors der Primteiler
        char& ziffer = falsch[stelle] == '-' ? falsch[stelle + 1] : falsch[stelle];
        ziffer = ziffer == '9' ? '8' : static_cast<char>(ziffer + 1);
        {
            std::ofstream aus(datei.pfad, std::ios::trunc);
            aus << falsch;
        }
        const TProzess verfaelscht = Starte({"--pruefe-zertifikat", datei.pfad.string()});
        EXPECT_EQ(verfaelscht.status, 1) << verfaelscht.aus << verfaelscht.fehler;
        EXPECT_NE(verfaelscht.aus.find(fall.nMinus1 ? "Primteiler" : "Schritt 1"), std::string::npos)
            << verfaelscht.aus;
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
