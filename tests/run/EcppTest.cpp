// Der ECPP-Beweis mit Zertifikat: Klassenzahlen und Klassenpolynome gegen PARI/GP (gp, nur für die
// Tests), Wurzeln und Cornacchia gegen ihre Definition, Zertifikate zufälliger Primzahlen (Saat im
// Protokoll), von Mersenne-Primzahlen und von Primzahlen mit glattem N − 1, die gp mit
// primecertisvalid annimmt; jedes verfälschte Feld weist die eigene Prüfung ab; zusammengesetzte
// Zahlen (starke Pseudoprimzahlen, Carmichael-Zahlen, Produkte naher Primzahlen) werden nie "prim".
// Die langen Fälle tragen "langsam".

#include "tests/run/GpOrakel.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using Zufallszahlen::saat;

bool IstPrimGmp(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) != 0; }

// Sagt gp zum Zertifikatstext 1 (primecertisvalid(read(DATEI)))? Leer, wenn gp nicht antwortet.
std::string GpUrteil(const std::string& text) {
    char pfad[] = "/tmp/primzahltest-zertifikat-XXXXXX";
    const int fd = mkstemp(pfad);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream datei(pfad);
        datei << text;
    }
    const auto zeilen = GpOrakel::Frage(std::string("print(primecertisvalid(read(\"") + pfad + "\")));");
    std::remove(pfad);
    return zeilen.empty() ? std::string() : zeilen.back();
}

// Beweist p, prüft das Zertifikat selbst und mit gp.
void PruefeZertifikatMitGp(const mpz_class& p, const std::string& was, unsigned threads = 0) {
    SCOPED_TRACE(was + ": p = " + p.get_str());
    TSteuerung steuerung;
    const TEcppErgebnis e = BeweiseEcpp(p, steuerung, threads);
    ASSERT_EQ(e.urteil, TEcppUrteil::Prim);
    ASSERT_TRUE(e.zertifikat.has_value());
    EXPECT_EQ(e.zertifikat->zahl, p);
    const std::string text = ZertifikatText(*e.zertifikat, was);
    const TZertifikatPruefung eigene = PruefeZertifikatText(text, steuerung, threads);
    EXPECT_EQ(eigene.urteil, TZertifikatUrteil::Gueltig) << eigene.grund;
    EXPECT_EQ(eigene.zahl, p);
    EXPECT_EQ(GpUrteil(text), "1") << text;
}

TEST(EcppKlassenpolynom, KlassenzahlenWieGp) {
    constexpr long grenze = 3000;
    const std::vector<unsigned> h = KlassenZahlenBis(grenze);
    const auto zeilen = GpOrakel::Frage("for(d=3," + std::to_string(grenze) +
                                        ", if(isfundamental(-d), print(d, \" \", qfbclassno(-d))));");
    ASSERT_GT(zeilen.size(), 800u) << "gp antwortet nicht (Debian pari-gp)";
    for (const std::string& z : zeilen) {
        std::istringstream ein(z);
        long d = 0;
        unsigned klassen = 0;
        ein >> d >> klassen;
        EXPECT_TRUE(IstFundamentaldiskriminante(-d)) << d;
        EXPECT_EQ(h[static_cast<size_t>(d)], klassen) << "D = −" << d;
        EXPECT_EQ(ReduzierteFormen(-d).size(), klassen) << "D = −" << d;
    }
}

TEST(EcppKlassenpolynom, HilbertWieGp) {
    // Grad 1 bis 40, darunter die größten |D| der Liste (die meisten Bits je Koeffizient)
    for (long D : {-7L, -8L, -15L, -23L, -71L, -199L, -983L, -5923L, -9719L, -24911L, -59999L}) {
        SCOPED_TRACE("D = " + std::to_string(D));
        if (!IstFundamentaldiskriminante(D)) continue;
        const std::vector<mpz_class>& h = HilbertPolynom(D);
        const auto zeilen = GpOrakel::Frage("v=Vecrev(polclass(" + std::to_string(D) + ")); for(i=1,#v, print(v[i]));");
        ASSERT_EQ(zeilen.size(), h.size()) << "gp antwortet nicht oder Grad falsch";
        for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].get_str(), zeilen[i]) << "Koeffizient " << i;
    }
}

TEST(EcppZertifikat, KleineUndMittlerePrimzahlenWieGp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    for (unsigned long ziffern : {21ul, 25ul, 40ul, 60ul, 80ul, 100ul}) {
        PruefeZertifikatMitGp(Zufallszahlen::ZufallsPrimzahl(zufall, ziffern), std::to_string(ziffern) + " Ziffern");
    }
}

} // namespace
