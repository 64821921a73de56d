// Die Wahl des Beweises und die Zertifikate der Form N − 1: BeweisePrim gegen PARI/GP (gp, nur für die
// Tests) mit dem Verfahren, das entschied, und dem gemerkten Zertifikat von ECPP; Zertifikate nach
// Pocklington, die gp mit primecertisvalid annimmt und die eigene Prüfung gültig nennt; jedes
// verfälschte Feld weist sie ab; die Zertifikate, die gp selbst schreibt (auch mit F unter √N), nimmt
// sie an.

#include "tests/run/GpOrakel.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using Zufallszahlen::saat;

bool IstPrimGmp(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) != 0; }

// Sagt gp zum Zertifikatstext 1? Leer, wenn gp nicht antwortet.
std::string GpUrteil(const std::string& text) { return GpOrakel::ZertifikatUrteil(text); }

// Die kleinste Primzahl k · m + 1 mit k ≥ 1.
mpz_class PrimzahlUeber(const mpz_class& m) {
    for (mpz_class p = m + 1;; p += m)
        if (IstPrimGmp(p)) return p;
}

// Eine Carmichael-Zahl (6k + 1)(12k + 1)(18k + 1) mit drei Primfaktoren nahe k.
mpz_class Carmichael(gmp_randclass& zufall, unsigned long bitsK) {
    for (mpz_class k = zufall.get_z_bits(bitsK) | (mpz_class(1) << (bitsK - 1));; ++k) {
        const mpz_class a = 6 * k + 1, b = 12 * k + 1, c = 18 * k + 1;
        if (IstPrimGmp(a) && IstPrimGmp(b) && IstPrimGmp(c)) return a * b * c;
    }
}

// Primzahlen, Produkte zweier Primzahlen und Carmichael-Zahlen von 20 bis 200 Ziffern, knapp über 2^64,
// eine Primzahlpotenz und p · (2p − 1): dasselbe Urteil wie gp's isprime (ebenfalls ein Beweis). Wo
// ECPP entschied, liegt sein Zertifikat gemerkt vor und ist gültig.
TEST(Beweis, WieGpMitVerfahrenUndGemerktemZertifikat) {
    std::printf("Saat %lu\n", saat);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    std::vector<mpz_class> zahlen;
    for (const unsigned long ziffern : {30UL, 60UL, 100UL, 200UL}) {
        const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
        zahlen.push_back(p);
        zahlen.push_back(p * Zufallszahlen::ZufallsPrimzahl(zufall, ziffern / 2));
    }
    zahlen.push_back(Carmichael(zufall, 40));
    zahlen.push_back(Carmichael(zufall, 110));
    mpz_class ueber64 = mpz_class(1) << 64;
    mpz_nextprime(ueber64.get_mpz_t(), ueber64.get_mpz_t());
    zahlen.push_back(ueber64);
    zahlen.push_back((mpz_class(1) << 64) + 1); // 274177 · 67280421310721
    const mpz_class p25 = Zufallszahlen::ZufallsPrimzahl(zufall, 25);
    zahlen.push_back(p25 * p25);
    for (mpz_class q = Zufallszahlen::ZufallsPrimzahl(zufall, 40);; mpz_nextprime(q.get_mpz_t(), q.get_mpz_t())) {
        if (IstPrimGmp(2 * q - 1)) {
            zahlen.push_back(q * (2 * q - 1));
            break;
        }
    }
    std::string skript;
    for (const auto& n : zahlen) skript += "print(isprime(" + n.get_str() + "));\n";
    const auto orakel = GpOrakel::Frage(skript);
    ASSERT_EQ(orakel.size(), zahlen.size()) << "gp antwortet nicht (Debian pari-gp)";
    TSteuerung steuerung;
    int durchEcpp = 0;
    for (std::size_t i = 0; i < zahlen.size(); ++i) {
        SCOPED_TRACE("n = " + zahlen[i].get_str());
        for (const unsigned threads : {0U, 1U}) {
            const TBeweisErgebnis b = BeweisePrim(zahlen[i], steuerung, {}, threads);
            EXPECT_EQ(b.urteil, orakel[i] == "1" ? TBeweis::Prim : TBeweis::Zusammengesetzt)
                << threads << " Threads, " << b.verfahren;
            if (b.urteil == TBeweis::Prim && b.verfahren == "ECPP") {
                ++durchEcpp;
                const auto z = GemerktesZertifikat(zahlen[i]);
                ASSERT_TRUE(z.has_value());
                EXPECT_EQ(PruefeZertifikat(*z, steuerung).urteil, TZertifikatUrteil::Gueltig);
            }
        }
    }
    EXPECT_GE(durchEcpp, 2) << "keine Primzahl ging an ECPP: die Fälle prüfen den allgemeinen Beweis nicht";
}

// Primzahlen, deren n − 1 sich zerlegen lässt, auf jedem Weg, den PocklingtonIn nimmt: nur kleine
// Primteiler, ein Rest bis 128 Bit (Primteiler über 2^64, von Zerlege bewiesen, mit eigenem
// Zertifikat), ein großer Rest über zwei Stufen.
struct TNMinus1Fall {
    mpz_class p;
    std::string was;
};

std::vector<TNMinus1Fall> NMinus1Faelle() {
    std::vector<TNMinus1Fall> faelle;
    faelle.push_back({(mpz_class(1) << 127) - 1, "2^127 − 1"});
    mpz_class glatt = 2;
    for (unsigned long r = 3; r <= 97; r += 2)
        if (IstPrimGmp(r)) glatt *= r;
    // Jede Primzahl bis 97 ist quadratischer Rest modulo p: der Zeuge für 2 liegt über 100.
    faelle.push_back({PrimzahlUeber(4 * glatt), "k · 8 · 3 · … · 97 + 1"});
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    mpz_class q = zufall.get_z_bits(90) | (mpz_class(1) << 89);
    mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
    faelle.push_back({PrimzahlUeber(2 * q), "2kq + 1, q mit 90 Bit"});
    const mpz_class r = Zufallszahlen::ZufallsPrimzahl(zufall, 25);
    const mpz_class q2 = PrimzahlUeber(2 * r);
    const mpz_class q1 = PrimzahlUeber(2 * PrimzahlUeber(2 * q2));
    faelle.push_back({PrimzahlUeber(2 * q1), "Kette 2kq + 1 über vier Stufen"});
    return faelle;
}

TEST(ZertifikatNMinus1, VonGpUndSelbstAngenommen) {
    SCOPED_TRACE("Saat " + std::to_string(saat + 11));
    TSteuerung steuerung;
    for (const TNMinus1Fall& f : NMinus1Faelle()) {
        SCOPED_TRACE(f.was + ": p = " + f.p.get_str());
        const auto z = PocklingtonZertifikat(f.p, steuerung, std::chrono::seconds(2));
        ASSERT_TRUE(z.has_value());
        ASSERT_FALSE(z->faktoren.empty());
        const std::string text = ZertifikatText(*z, f.was);
        EXPECT_NE(text.find("N - 1"), std::string::npos) << text;
        const TZertifikatPruefung eigene = PruefeZertifikatText(text, steuerung);
        EXPECT_EQ(eigene.urteil, TZertifikatUrteil::Gueltig) << eigene.grund << "\n" << text;
        EXPECT_EQ(eigene.zahl, f.p);
        EXPECT_EQ(GpUrteil(text), "1") << text;
    }
    // Mit schwerem n − 1 und für eine zusammengesetzte Zahl gibt es keines (dort beweist ECPP bzw. nichts).
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 12);
    const mpz_class schwer =
        PrimzahlUeber(2 * Zufallszahlen::ZufallsPrimzahl(zufall, 30) * Zufallszahlen::ZufallsPrimzahl(zufall, 30));
    EXPECT_FALSE(PocklingtonZertifikat(schwer, steuerung).has_value()) << schwer.get_str();
    EXPECT_FALSE(PocklingtonZertifikat(Carmichael(zufall, 40), steuerung).has_value());
}

// Das Zertifikat mit allen Arten von Einträgen: bloße kleine Primteiler, große mit Zeugen und Zertifikat,
// darin wieder große.
const TZertifikat& Beispiel() {
    static const TZertifikat z = [] {
        TSteuerung steuerung;
        const auto faelle = NMinus1Faelle();
        return PocklingtonZertifikat(faelle.back().p, steuerung, std::chrono::seconds(2)).value_or(TZertifikat{});
    }();
    return z;
}

// Der erste große Primteiler (mit eigenem Zertifikat) eines Zertifikats.
TNMinus1Faktor& ErsterGrosser(TZertifikat& z) {
    for (TNMinus1Faktor& f : z.faktoren)
        if (!f.unter.empty()) return f;
    return z.faktoren.front();
}

TEST(ZertifikatNMinus1, JedesVerfaelschteFeldWirdAbgewiesen) {
    const TZertifikat& echt = Beispiel();
    ASSERT_GE(echt.faktoren.size(), 2u);
    TSteuerung steuerung;
    ASSERT_EQ(PruefeZertifikat(echt, steuerung).urteil, TZertifikatUrteil::Gueltig);
    TZertifikat probe = echt;
    ASSERT_FALSE(ErsterGrosser(probe).unter.empty());
    ASSERT_FALSE(ErsterGrosser(ErsterGrosser(probe).unter.front()).unter.empty()) << "keine zweite Stufe";
    const mpz_class grossesP = ErsterGrosser(probe).p;
    const TEcppErgebnis ecpp = BeweiseEcpp(grossesP, steuerung, 1);
    ASSERT_TRUE(ecpp.zertifikat.has_value());

    struct TFall {
        const char* was;
        std::function<void(TZertifikat&)> verfaelsche;
    };
    const TFall faelle[] = {
        {"N + 2", [](TZertifikat& z) { z.zahl += 2; }},
        {"bloßer Primteiler + 2", [](TZertifikat& z) { z.faktoren.front().p += 2; }},
        {"bloßer Primteiler zusammengesetzt (2 → 4)", [](TZertifikat& z) { z.faktoren.front().p = 4; }},
        {"Primteiler doppelt", [](TZertifikat& z) { z.faktoren.push_back(z.faktoren.front()); }},
        {"großer Primteiler fehlt (F zu klein)",
         [](TZertifikat& z) { std::erase_if(z.faktoren, [](const TNMinus1Faktor& f) { return !f.unter.empty(); }); }},
        {"großer Primteiler + 2", [](TZertifikat& z) { ErsterGrosser(z).p += 2; }},
        {"Zeuge 1", [](TZertifikat& z) { ErsterGrosser(z).zeuge = 1; }},
        {"Zeuge 0", [](TZertifikat& z) { ErsterGrosser(z).zeuge = 0; }},
        {"Zeuge N − 1", [](TZertifikat& z) { ErsterGrosser(z).zeuge = z.zahl - 1; }},
        {"großer Primteiler bloß", [](TZertifikat& z) { ErsterGrosser(z).unter.clear(); }},
        {"Zertifikat des Primteilers für eine andere Zahl", [](TZertifikat& z) { ErsterGrosser(z).unter.front().zahl += 2; }},
        {"zweite Stufe: Zeuge 1", [](TZertifikat& z) { ErsterGrosser(ErsterGrosser(z).unter.front()).zeuge = 1; }},
        {"zweite Stufe: bloßer Primteiler durch einen fremden ersetzt",
         [](TZertifikat& z) { ErsterGrosser(z).unter.front().faktoren.front().p = 1000003; }},
        {"Zertifikat des Primteilers als ECPP (gp nimmt es dort nicht)",
         [&](TZertifikat& z) { ErsterGrosser(z).unter.front() = *ecpp.zertifikat; }},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.was);
        TZertifikat falsch = echt;
        f.verfaelsche(falsch);
        const TZertifikatPruefung direkt = PruefeZertifikat(falsch, steuerung);
        EXPECT_EQ(direkt.urteil, TZertifikatUrteil::Ungueltig);
        EXPECT_FALSE(direkt.grund.empty());
        const std::string text = ZertifikatText(falsch);
        EXPECT_EQ(PruefeZertifikatText(text, steuerung).urteil, TZertifikatUrteil::Ungueltig);
        EXPECT_EQ(GpUrteil(text), "0") << text;
    }
    // Verstümmelte Einträge sind unlesbar, nicht ungültig.
    const std::string n = echt.zahl.get_str();
    for (const std::string& text : {"[" + n + ", []]", "[" + n + ", [2, [3, 2]]]", "[" + n + "]", "[" + n + ", 2]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PruefeZertifikatText(text, steuerung).urteil, TZertifikatUrteil::Unlesbar);
    }
}

// Was gp selbst schreibt, nimmt die eigene Prüfung an, auch mit einem zerlegten Teil F von N − 1
// unter √N (gp nimmt dort N^(1/3) ≤ F und den Satz von Brillhart, Lehmer und Selfridge); ohne einen
// Primteiler ist F zu klein.
TEST(ZertifikatNMinus1, GpsEigeneZertifikateGelten) {
    const auto zeilen = GpOrakel::Frage(R"(
setrand(20270101);
foreach([10^30, 10^40, 2^127], a, my(p = nextprime(a + 1)); print(primecert(p, 1)));
q = randomprime([10^49, 10^50]); k = 1; while(!isprime(2*k*q + 1), k++); print(primecert(2*k*q + 1, 1));
)");
    ASSERT_EQ(zeilen.size(), 4u) << "gp antwortet nicht (Debian pari-gp)";
    TSteuerung steuerung;
    for (const std::string& text : zeilen) {
        SCOPED_TRACE(text);
        const TZertifikatPruefung p = PruefeZertifikatText(text, steuerung);
        EXPECT_EQ(p.urteil, TZertifikatUrteil::Gueltig) << p.grund;
    }
    // 10^30 + 57: gp nimmt F = 2^3 · 3 · 79043 · 3998741 < √N; ohne 3998741 liegt F unter N^(1/3).
    const std::string knapp = zeilen.front();
    ASSERT_NE(knapp.find(", 3998741]"), std::string::npos) << knapp;
    std::string ohne = knapp;
    ohne.replace(ohne.find(", 3998741]"), 10, "]");
    const TZertifikatPruefung p = PruefeZertifikatText(ohne, steuerung);
    EXPECT_EQ(p.urteil, TZertifikatUrteil::Ungueltig);
    EXPECT_NE(p.grund.find("N^(1/3)"), std::string::npos) << p.grund;
    EXPECT_EQ(GpUrteil(ohne), "0");
}

} // namespace
