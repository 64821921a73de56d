// FLINT zur Laufzeit: das quadratische Sieb (Produkt, echte Faktoren), der Stoppwunsch während einer
// laufenden FLINT-Rechnung und der Ausweichweg ohne FLINT.

#include "tests/run/Helferthread.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/Flint.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace Zufallszahlen;

// Kinder dieses Prozesses: keins darf nach einer Rechnung übrig sein (beendet und abgeholt).
bool KeinKindUebrig() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(Flint, IstVerfuegbar) { EXPECT_TRUE(FlintVerfuegbar()); }

TEST(Flint, QuadratischesSiebZerlegtInEchteFaktoren) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    const mpz_class p = ZufallsPrimzahl(zufall, 14), q = ZufallsPrimzahl(zufall, 15),
                    r = ZufallsPrimzahl(zufall, 10);
    const TSteuerung steuerung;
    for (const mpz_class& n : {mpz_class(p * q), mpz_class(p * q * r), mpz_class(p * p * q)}) {
        SCOPED_TRACE("n = " + n.get_str());
        for (const unsigned threads : {1U, 2U}) {
            const auto faktoren = QuadratischesSieb(n, threads, steuerung);
            ASSERT_TRUE(faktoren.has_value());
            ASSERT_GE(faktoren->size(), 2U);
            mpz_class produkt = 1;
            for (const auto& f : *faktoren) {
                EXPECT_GT(f, 1);
                EXPECT_LT(f, n);
                produkt *= f;
            }
            EXPECT_EQ(produkt, n);
        }
    }
    EXPECT_TRUE(KeinKindUebrig());
}

TEST(Flint, StopBeendetSiebUndRaeumtAuf) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    const mpz_class n = ZufallsPrimzahl(zufall, 40) * ZufallsPrimzahl(zufall, 40); // Sieb etwa 30 s
    const auto tmp =
        std::filesystem::temp_directory_path() / ("primzahltest-flinttest-" + std::to_string(getpid()));
    std::filesystem::create_directories(tmp);
    const char* alt = std::getenv("TMPDIR");
    const std::string altText = alt != nullptr ? alt : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const double sekunden = Helferthread::SekundenBisAbbruch(
        [&](const TSteuerung& s) { QuadratischesSieb(n, 2, s); }, std::chrono::milliseconds(800));
    if (alt != nullptr)
        setenv("TMPDIR", altText.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_GE(sekunden, 0.0) << "kein EAbbruch";
    EXPECT_LT(sekunden, 1.0);
    EXPECT_TRUE(KeinKindUebrig());
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "das Arbeitsverzeichnis des Siebs blieb liegen";
    std::filesystem::remove_all(tmp);
}

// Das Arbeitsverzeichnis geht als Rest der Auftragszeile an das Kind: ein $TMPDIR mit Leerzeichen trägt.
TEST(Flint, SiebMitLeerzeichenImTmpdir) {
    const auto tmp = std::filesystem::temp_directory_path() / ("primzahltest flinttest " + std::to_string(getpid()));
    std::filesystem::create_directories(tmp);
    const char* alt = std::getenv("TMPDIR");
    const std::string altText = alt != nullptr ? alt : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const mpz_class p("1000000000000037"), q("3000000000000037");
    const TSteuerung steuerung;
    const auto faktoren = QuadratischesSieb(p * q, 1, steuerung);
    if (alt != nullptr)
        setenv("TMPDIR", altText.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_TRUE(faktoren);
    EXPECT_EQ(*faktoren, (std::vector<mpz_class>{p, q}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    std::filesystem::remove_all(tmp);
}

// Läuft nur mit PRIMZAHLTEST_OHNE_FLINT=1 (eigener CTest-Eintrag): die Funktionen geben nullopt, damit
// der Aufrufer ausweicht.
TEST(FlintAbgeschaltet, GibtNulloptZurueck) {
    const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT");
    ASSERT_TRUE(aus != nullptr && std::string(aus) == "1") << "nur mit PRIMZAHLTEST_OHNE_FLINT=1";
    EXPECT_FALSE(FlintVerfuegbar());
    const TSteuerung steuerung;
    EXPECT_FALSE(
        QuadratischesSieb(mpz_class("1000000000000000000000000000057") * 3, 1, steuerung).has_value());
}

} // namespace
