// Gezielte Prüfungen des Verfahrens Schnell über 128 Bit: jede Antwort muss die der wörtlichen
// Schleife sein, für W = ⌊√N⌋ und ⌊√N⌋ + 1 (beides liefert Wurzel) und für ein W unter dem kleinsten
// Primfaktor. Orakel ist GMP; die Zahlen sind aus bekannten Primfaktoren gebaut.

#include "tests/run/SchnellHilfen.h"

#include "run/Probedivision.h"
#include "run/Schnell.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace SchnellHilfen;

// Eine eigene Saat (verdeckt die gemeinsame): andere Zahlen als in den übrigen Tests des Verfahrens.
constexpr unsigned long saat = 20261231;

// Was die wörtliche Schleife bei N und W sagt, wenn p der kleinste Primfaktor ist (p = N: prim).
TAntwort Erwartet(const mpz_class& n, const mpz_class& p, const mpz_class& w) {
    TAntwort a;
    if (p != n && p <= w) {
        a.prim = false;
        a.teiler = p;
    }
    return a;
}

struct TFall {
    std::string art;
    std::vector<mpz_class> faktoren; // alle prim, mit Vielfachheit
};

// Prüft N = Produkt der Faktoren für W = ⌊√N⌋, ⌊√N⌋ + 1 und, wenn N zusammengesetzt ist, für
// W = p − 1 und W = p (p der kleinste Primfaktor), jeweils mit einem und mit vier Threads.
void PruefeFall(const TFall& fall) {
    mpz_class n = 1;
    for (const mpz_class& f : fall.faktoren) {
        ASSERT_TRUE(IstPrimGmp(f)) << f.get_str(); // die Vorrichtung
        n *= f;
    }
    const mpz_class p = *std::min_element(fall.faktoren.begin(), fall.faktoren.end());
    SCOPED_TRACE(fall.art + ": N = " + n.get_str() + ", p = " + p.get_str());
    const mpz_class s = sqrt(n);
    std::vector<mpz_class> schranken = {s, s + 1};
    if (p != n) {
        schranken.push_back(p - 1);
        schranken.push_back(p);
    }
    for (const mpz_class& w : schranken) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE("W = " + w.get_str() + ", " + std::to_string(threads) + " Threads");
            const TAntwort erwartet = Erwartet(n, p, w);
            TAntwort a;
            ASSERT_NO_THROW(a = FrageMitFrist(n, std::chrono::seconds(120), w, threads));
            EXPECT_EQ(a.prim, erwartet.prim);
            EXPECT_EQ(a.teiler, erwartet.teiler);
        }
    }
}

TEST(SchnellPruefung, ProdukteGemischterLaengeUeber128Bit) {
    // Zwei bis vier Primfaktoren: bis zu drei kleine (17 bis 44 Bits, auch gleiche) und ein großer,
    // beweisbarer (100 bis 400 Bits). Welcher Faktor zuerst fällt (auch als zusammengesetzter Teiler
    // mehrerer kleiner), hängt von den Kurven und Threads ab, D nicht.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    for (int i = 0; i < 12; ++i) {
        TFall fall{"gemischt", {}};
        const int kleine = 1 + i % 3;
        for (int j = 0; j < kleine; ++j) {
            const unsigned long bits = 17 + mpz_class(zufall.get_z_range(28)).get_ui();
            fall.faktoren.push_back(ZufallsPrimzahl(zufall, bits));
            if (i % 4 == 3 && j == 0) fall.faktoren.push_back(fall.faktoren.back()); // Quadrat eines kleinen
        }
        fall.faktoren.push_back(BeweisbarePrimzahl(zufall, 100 + static_cast<unsigned long>(i) * 25));
        PruefeFall(fall);
    }
}

TEST(SchnellPruefung, KleinsterFaktorUnterUndUeberDerGenugSchranke) {
    // Ein bewiesener Primfaktor ≤ 2^26 beendet das Zerlegen; ein noch kleinerer Faktor darf dann nur im
    // ungeprüften Rest stecken und muss von der Probedivision bis unter den gefundenen kommen. Die
    // Paare liegen knapp beieinander, beide unter bzw. einer über 2^26.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    for (int i = 0; i < 6; ++i) {
        const mpz_class a = ZufallsPrimzahl(zufall, 25 + static_cast<unsigned long>(i % 3));
        mpz_class b;
        mpz_nextprime(b.get_mpz_t(), mpz_class(a + 2 * (i + 1)).get_mpz_t());
        TFall fall{"zwei kleine nahe beieinander", {a, b, ZufallsPrimzahl(zufall, 30 + static_cast<unsigned long>(i)),
                                                     BeweisbarePrimzahl(zufall, 140)}};
        PruefeFall(fall);
    }
}

TEST(SchnellPruefung, QuadrateUndPotenzen) {
    // N = p² mit beweisbarem p (65 bis 250 Bits): der kleinste Teiler ist die Wurzel selbst, für
    // W = p und W = p + 1. Dazu p³ und p⁵ mit p von 32 und 40 Bits und p² · q.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    for (const unsigned long bits : {65ul, 90ul, 127ul, 128ul, 129ul, 180ul, 250ul}) {
        const mpz_class p = BeweisbarePrimzahl(zufall, bits);
        PruefeFall({"Quadrat", {p, p}});
    }
    // Bis 128 Bit ohne eigene Quadraterkennung: ECM muss p aus p² bzw. p · q mit q knapp über p lösen.
    for (const unsigned long bits : {48ul, 64ul}) {
        const mpz_class p = ZufallsPrimzahl(zufall, bits);
        mpz_class q;
        mpz_nextprime(q.get_mpz_t(), p.get_mpz_t());
        PruefeFall({"Quadrat bis 128 Bit", {p, p}});
        PruefeFall({"p · nächste Primzahl", {p, q}});
    }
    // Potenzen: ECM teilt p^k in p^i · p^(k−i), jeder Teil muss wieder fallen (im Budget sicher erst
    // bei kleinem p; bei 48 Bits und einem Thread reicht es für p⁵ nicht immer, dann liefe die
    // Probedivision bis p − 1).
    for (const unsigned long bits : {32ul, 40ul}) {
        const mpz_class p = ZufallsPrimzahl(zufall, bits);
        PruefeFall({"Kubus", {p, p, p}});
        PruefeFall({"fünfte Potenz", {p, p, p, p, p}});
        PruefeFall({"Quadrat mal größerer Faktor", {p, p, BeweisbarePrimzahl(zufall, 120)}});
    }
}

TEST(SchnellPruefung, BeweisbarePrimzahlenUeber128Bit) {
    // Prim für beide Wurzeln; die Kette reicht bis zu drei Stufen über 128 Bit.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    for (const unsigned long bits : {129ul, 200ul, 300ul, 500ul, 900ul}) {
        PruefeFall({"Primzahl", {BeweisbarePrimzahl(zufall, bits)}});
    }
}

TEST(SchnellPruefung, PocklingtonZerlegtDenRestVonNMinusEinsBis128Bit) {
    // n = 2k · q · r + 1 mit Primzahlen q zu 36 und r zu 88 Bit: der Rest q · r von n − 1 hat keinen
    // Faktor unter 2^16 und ist zusammengesetzt; erst seine Zerlegung (rho, ECM bis 128 Bit) gibt
    // F = n − 1 (vorher blieb das offen, und APR-CL musste ran).
    // Ein zusammengesetztes n derselben Form darf nie als prim gelten.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 5);
    int prim = 0, zusammengesetzt = 0;
    while (prim < 3 || zusammengesetzt < 3) {
        mpz_class q = zufall.get_z_bits(36) | (mpz_class(1) << 35), r = zufall.get_z_bits(88) | (mpz_class(1) << 87);
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        mpz_nextprime(r.get_mpz_t(), r.get_mpz_t());
        const mpz_class k = zufall.get_z_bits(8) + 256; // n hat dann mehr als 128 Bit
        const mpz_class n = 2 * k * q * r + 1;
        SCOPED_TRACE("n = " + n.get_str());
        ASSERT_GT(mpz_sizeinbase(n.get_mpz_t(), 2), 128u);
        TSteuerung steuerung;
        if (IstPrimGmp(n)) {
            if (prim == 3) continue;
            ++prim;
            // Zwei Sekunden für den Rest: auf einem belasteten Rechner reichen die 5 ms des Laufs nicht immer.
            EXPECT_EQ(BeweisePocklington(n, steuerung, std::chrono::seconds(2)), TBeweis::Prim);
        } else {
            if (zusammengesetzt == 3) continue;
            ++zusammengesetzt;
            EXPECT_NE(BeweisePocklington(n, steuerung, std::chrono::seconds(2)), TBeweis::Prim);
        }
    }
}

TEST(SchnellPruefung, CarmichaelZahlenUeber128Bit) {
    // (6k + 1)(12k + 1)(18k + 1): a^(N−1) ≡ 1 für jede Basis a teilerfremd zu N, und N − 1 = 36k(…)
    // zerfällt leicht. Ein Beweis nach Pocklington darf trotzdem nie gelingen; D ist 6k + 1.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 4);
    int gefunden = 0;
    while (gefunden < 4) {
        const mpz_class k = zufall.get_z_bits(44) | (mpz_class(1) << 43);
        const mpz_class a = 6 * k + 1, b = 12 * k + 1, c = 18 * k + 1;
        if (!IstPrimGmp(a) || !IstPrimGmp(b) || !IstPrimGmp(c)) continue;
        ++gefunden;
        const mpz_class n = a * b * c;
        SCOPED_TRACE("N = " + n.get_str());
        ASSERT_GT(mpz_sizeinbase(n.get_mpz_t(), 2), 128u);
        TSteuerung steuerung;
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(n, steuerung));
        EXPECT_NE(BeweisePocklington(n, steuerung), TBeweis::Prim);
        PruefeFall({"Carmichael", {a, b, c}});
    }
}

TEST(SchnellPruefung, ProbedivisionMitSchrankeUeberDerWurzel) {
    // Die Suche des offenen Rests läuft bis unter den kleinsten bewiesenen Faktor, nicht bis zur Wurzel
    // des Rests: dort muss sie wie die wörtliche Schleife auch einen Teiler über der Wurzel finden, bis
    // zum Rest selbst, wenn er prim ist.
    TProbedivision probe(2);
    TSteuerung steuerung;
    const mpz_class p("1000003"), q("1000033");
    for (const auto& [n, w, d] : std::vector<std::tuple<mpz_class, mpz_class, mpz_class>>{
             {p, p, p}, {p, p + 100, p}, {p, p - 1, 0}, {p * q, q + 7, p}, {p * p, p * p, p}}) {
        SCOPED_TRACE("N = " + n.get_str() + ", W = " + w.get_str());
        const TTeilerErgebnis e = probe.SucheTeiler(ZuFeld(n), ZuFeld(w), steuerung);
        EXPECT_EQ(e.prim, d == 0);
        if (!e.prim) { EXPECT_EQ(AusFeld(e.teiler), d); }
    }
}

} // namespace
