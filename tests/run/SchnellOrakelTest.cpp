// Das ganze Verfahren Schnell gegen PARI/GP (gp, Debian pari-gp, nur für die Tests): Primzahlen von 25
// bis 300 Ziffern, zufällige und solche mit schwerem n − 1; Halbprimzahlen mit Faktoren von 13 bis 35
// Ziffern; Potenzen großer Primzahlen; 2^e − 1 mit dem kleinsten Primfaktor, den gp kennt. Die Zahlen
// erzeugt gp aus einer Saat (im Protokoll); die Antwort jedes Laufs prüft gp (isprime beweist,
// factor mit factor_proven). Die langen Fälle tragen "langsam".

#include "tests/run/GpOrakel.h"
#include "tests/run/Helferthread.h"
#include "tests/run/SchnellHilfen.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SchnellHilfen;
using namespace std::chrono_literals;

// Eine Zeile von gp: Zahl, erwarteter kleinster Primfaktor (0 heißt prim) und eine Beschreibung.
struct TOrakelFall {
    mpz_class n;
    mpz_class d;
    std::string was;
};

// Das Skript gibt je Fall eine Zeile "n d was" aus; es wird mit der Saat eingeleitet.
std::vector<TOrakelFall> FrageGp(const std::string& skript, unsigned long s = saat) {
    const std::vector<std::string> zeilen =
        GpOrakel::Frage("setrand(" + std::to_string(s) + "); default(factor_proven, 1);\n" + skript);
    std::vector<TOrakelFall> faelle;
    for (const std::string& zeile : zeilen) {
        std::istringstream ein(zeile);
        std::string n, d, was;
        ein >> n >> d;
        std::getline(ein, was);
        TOrakelFall f;
        if (f.n.set_str(n, 10) != 0 || f.d.set_str(d, 10) != 0) continue;
        f.was = was;
        faelle.push_back(f);
    }
    return faelle;
}

// Jeder Fall mit Frist gegen die Antwort von gp.
void PruefeGegenGp(const std::vector<TOrakelFall>& faelle, std::size_t erwartet, std::chrono::seconds frist) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    ASSERT_EQ(faelle.size(), erwartet) << "gp antwortet nicht (Debian pari-gp)";
    for (const TOrakelFall& f : faelle) {
        SCOPED_TRACE(f.was + ": n = " + f.n.get_str());
        TAntwort a;
        try {
            a = FrageMitFrist(f.n, frist);
        } catch (const EAbbruch&) {
            ADD_FAILURE() << "keine Antwort binnen " << frist.count() << " s";
            continue;
        }
        EXPECT_EQ(a.prim, f.d == 0);
        EXPECT_EQ(a.teiler, f.d);
    }
}

// Primzahlen mit zufälligem und mit schwerem n − 1 = 2 · k · q · r (q, r je etwa halb so lang wie n):
// dort kommt Pocklington nicht weiter, der Beweis muss allgemein sein.
std::string PrimzahlSkript(const std::string& ziffern) {
    return "{foreach(" + ziffern + R"(, z,
  print(randomprime([10^(z-1), 10^z]), " 0 zufällige Primzahl mit ", z, " Ziffern");
  my(q = randomprime([10^(z\2-1), 10^(z\2)]), r = randomprime([10^(z\2-1), 10^(z\2)]), k = 1);
  while(!isprime(2*k*q*r + 1), k++);
  print(2*k*q*r + 1, " 0 Primzahl mit schwerem n-1, ", #digits(2*k*q*r+1), " Ziffern"));}
)";
}

TEST(SchnellOrakel, PrimzahlenBis150Ziffern) {
    PruefeGegenGp(FrageGp(PrimzahlSkript("[25, 26, 30, 40, 49, 60, 80, 100, 150]")), 18, 120s);
}

TEST(SchnellOrakelLangsam, PrimzahlenBis300Ziffern) {
    PruefeGegenGp(FrageGp(PrimzahlSkript("[200, 250, 300]")), 6, 600s);
}

// Halbprimzahlen p · q mit p < q, der kleinste Faktor von 13 Ziffern an, ausgewogen und unausgewogen.
std::string HalbprimSkript(const std::string& paare) {
    return "{foreach(" + paare + R"(, z,
  my(p = randomprime([10^(z[1]-1), 10^z[1]]), q = randomprime([10^(z[2]-1), 10^z[2]]));
  print(p*q, " ", min(p, q), " Halbprimzahl ", z[1], " mal ", z[2], " Ziffern"));}
)";
}

TEST(SchnellOrakel, HalbprimzahlenMitFaktorenBis25Ziffern) {
    PruefeGegenGp(FrageGp(HalbprimSkript("[[13,13], [13,60], [15,16], [18,18], [20,21], [22,22], [25,25]]")),
                  7, 180s);
}

TEST(SchnellOrakelLangsam, HalbprimzahlenMitFaktorenBis35Ziffern) {
    PruefeGegenGp(FrageGp(HalbprimSkript("[[28,28], [30,30], [32,33], [35,35], [20,120]]")), 5, 1800s);
}

// p^k mit großem p, auch über 128 Bit, und eine Potenz mal einem größeren Faktor.
TEST(SchnellOrakel, PotenzenGrosserPrimzahlen) {
    PruefeGegenGp(FrageGp(R"(
{foreach([[20,2], [20,5], [30,2], [30,3], [45,2], [60,2]], z,
  my(p = randomprime([10^(z[1]-1), 10^z[1]])); print(p^z[2], " ", p, " ", z[1], "-ziffrige Primzahl hoch ", z[2]));}
{my(p = randomprime([10^15, 10^16]), q = randomprime([10^39, 10^40])); print(p^2*q, " ", p, " Quadrat mal Primzahl");}
)"),
                  7, 120s);
}

// 2^e − 1 gegen factor von gp: die Exponenten aus dem Bericht über Läufe ohne Antwort und ihre
// Nachbarn (kleinster Primfaktor über 2^64, Kofaktor über 100 Ziffern).
TEST(SchnellOrakel, MersenneZahlenMitGrossemKleinstemFaktor) {
    PruefeGegenGp(FrageGp(R"(
foreach([137, 139, 149, 167, 173, 199, 227], e, print(2^e-1, " ", vecmin(factor(2^e-1)[,1]), " 2^", e, " - 1"));
)"),
                  7, 180s);
}

TEST(SchnellOrakelLangsam, MersenneZahlenSchwer) {
    PruefeGegenGp(FrageGp(R"(
foreach([257, 263, 503], e, print(2^e-1, " ", vecmin(factor(2^e-1)[,1]), " 2^", e, " - 1"));
)"),
                  3, 1800s);
}

// Ohne FLINT (PRIMZAHLTEST_OHNE_FLINT=1, eigenes CTest-Programm): bis 128 Bit beweist Pocklington mit
// zerlegtem n − 1 auch Primzahlen mit schwerem n − 1, und eine Halbprimzahl zweier solcher Faktoren
// bekommt ihren bewiesenen kleinsten Teiler.
TEST(SchnellOhneFlint, BeweisBis128BitUndHalbprimzahl) {
    ASSERT_NE(std::getenv("PRIMZAHLTEST_OHNE_FLINT"), nullptr);
    PruefeGegenGp(FrageGp(PrimzahlSkript("[26, 30, 36]") + HalbprimSkript("[[25,25]]")), 7, 180s);
}

// Ohne FLINT über 128 Bit: der Beweis braucht FLINT nicht mehr, ECPP beweist die Primzahl (und sagt es im
// Hinweis); vorher hieß das "ohne FLINT kein anderer Beweis in Reichweite" und lief bis zum Stoppwunsch.
TEST(SchnellOhneFlint, GrossePrimzahlBeweistEcpp) {
    ASSERT_NE(std::getenv("PRIMZAHLTEST_OHNE_FLINT"), nullptr);
    const std::vector<TOrakelFall> faelle = FrageGp(PrimzahlSkript("[60, 120]"));
    ASSERT_EQ(faelle.size(), 4u) << "gp antwortet nicht (Debian pari-gp)";
    for (const TOrakelFall& fall : faelle) {
        SCOPED_TRACE(fall.was + ": n = " + fall.n.get_str());
        TSteuerung steuerung;
        std::vector<std::string> hinweise;
        steuerung.hinweis = [&](const std::string& text) { hinweise.push_back(text); };
        EXPECT_TRUE(FrageSchnell(fall.n, steuerung).prim);
        // Mit schwerem n − 1 greift Pocklington nicht: dort muss ECPP bewiesen haben.
        if (fall.was.find("schwerem") != std::string::npos) {
            EXPECT_TRUE(std::any_of(hinweise.begin(), hinweise.end(),
                                    [](const std::string& h) { return h.find("durch ECPP") != std::string::npos; }));
        }
    }
}

} // namespace
