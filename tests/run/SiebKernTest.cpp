// Der Kern des Siebs gegen ein schlichtes Sieb: je Polynom dieselben Kandidaten (Byte-Logarithmen über
// das ganze Intervall, die Wurzeln frisch aus A und B gerechnet) und für jeden Kandidaten die Zerlegung
// durch Probedivision über die ganze Faktorbasis. Der Kern mit Eimern, zweitem Sieben und Gray-Folge
// muss genau diese Relationen liefern, jede mit x² ≡ ± ∏ p · L (mod n). Dazu der Stoppwunsch bei 100
// Ziffern.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Parameter.h"
#include "run/schnell/sieb/Polynome.h"
#include "run/schnell/sieb/Relationen.h"
#include "run/schnell/sieb/Sieb.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf::Schnell::Sieb;
using namespace Zufallszahlen;

// Die Relationen eines Polynoms nach dem schlichten Weg, nach x = (Ax + B) mod n: ihre Faktoren
// (Spalten wie TRelation, sortiert) und die große Primzahl (1: keine). Die Sammlung der Tests hat die
// zweite große Primzahl aus.
std::map<std::string, std::pair<std::vector<u32>, u32>> SchlichteRelationen(const TFaktorBasis& basis,
                                                                            const TPolynom& polynom, u32 m,
                                                                            u8 startWert,
                                                                            std::uint64_t grossSchranke) {
    const std::size_t f = basis.prim.size();
    std::vector<u8> feld(2 * static_cast<std::size_t>(m), startWert);
    std::vector<u8> istA(f, 0);
    for (u32 j : polynom.aIndizes) istA[j] = 1;
    for (std::size_t j = basis.ersterGesiebt; j < f; ++j) {
        if (basis.direkt[j] || istA[j]) continue;
        const u32 p = basis.prim[j];
        // Q(x) ≡ 0 ⇔ Ax + B ≡ ±t (mod p), als Stelle i = x + M
        const mpz_class pz = p;
        mpz_class ai;
        mpz_invert(ai.get_mpz_t(), mpz_class(polynom.a % pz).get_mpz_t(), pz.get_mpz_t());
        for (const long t : {static_cast<long>(basis.wurzel[j]), -static_cast<long>(basis.wurzel[j])}) {
            mpz_class r = (ai * (t - polynom.b) + m) % pz;
            if (r < 0) r += pz;
            for (std::size_t i = r.get_ui(); i < feld.size(); i += p)
                feld[i] = static_cast<u8>(feld[i] + basis.logp[j]);
        }
    }
    std::map<std::string, std::pair<std::vector<u32>, u32>> relationen;
    for (std::size_t i = 0; i < feld.size(); ++i) {
        if (feld[i] < 128) continue;
        const mpz_class v = polynom.a * (static_cast<long>(i) - static_cast<long>(m)) + polynom.b;
        mpz_class q = v * v - basis.kN;
        std::vector<u32> faktoren;
        if (q < 0) faktoren.push_back(0), q = -q;
        for (std::size_t j = 0; j < f; ++j)
            while (q % basis.prim[j] == 0) q /= basis.prim[j], faktoren.push_back(static_cast<u32>(j + 1));
        if (q >= grossSchranke) continue;
        std::sort(faktoren.begin(), faktoren.end());
        relationen[mpz_class(v % basis.n).get_str()] = {faktoren, static_cast<u32>(q.get_ui())};
    }
    return relationen;
}

struct TFall {
    unsigned ziffern;
    TSiebParameter parameter;
    u32 polynom; // Nummer in der Gray-Folge
    const char* warum;
};

TEST(SiebKern, GleichDemSchlichtenSieb) {
    // fb 6000: die größten Primzahlen liegen über 2 · 64 KiB, jede Blocklänge hat Eimer; Toleranz 45
    // gibt mehr als 127 Kandidaten je Block (Nummer 0xFF, gesucht statt gelesen)
    const std::vector<TFall> faelle = {
        {40, {40, 6000, 1, 40, 28}, 0, "erstes Polynom eines A, die meisten Primzahlen über 2M"},
        {40, {40, 6000, 2, 40, 28}, 6, "Gray-Folge: B_0, B_1 und B_2 gewechselt"},
        {45, {45, 3000, 1, 30, 45}, 3, "viele Kandidaten je Block"},
        {50, {50, 9000, 3, 60, 30}, 1, "drei Einheiten je Seite, große Faktorbasis"},
        {45,
         {45, 2600, 8, 40, 15},
         2,
         "wenige große Primzahlen und Kandidaten: jeder Kandidat selbst geprüft"},
    };
    std::printf("Saat %lu\n", saat + 10);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 10);
    for (const TFall& fall : faelle) {
        const mpz_class n =
            ZufallsPrimzahl(zufall, fall.ziffern / 2) * ZufallsPrimzahl(zufall, fall.ziffern / 2);
        SCOPED_TRACE(std::string(fall.warum) + ", n = " + n.get_str());
        TFaktorBasis basis;
        ASSERT_FALSE(BaueFaktorBasis(basis, n, static_cast<std::size_t>(fall.parameter.fb)).has_value());
        TSammlung sammlung(n, 1);
        TVergebeneA vergebeneA;
        TSiebArbeiter arbeiter(basis, fall.parameter, sammlung, vergebeneA, 99);
        std::vector<TRelation> neue;
        ASSERT_TRUE(arbeiter.SiebeTestPolynom(fall.polynom, neue));
        const auto erwartet = SchlichteRelationen(basis, arbeiter.Polynom(), arbeiter.M(),
                                                  arbeiter.StartWert(), arbeiter.GrossSchranke());
        ASSERT_GT(erwartet.size(), 10u) << "zu wenige Relationen, um etwas zu prüfen";
        std::map<std::string, std::pair<std::vector<u32>, u32>> gefunden;
        for (const TRelation& r : neue) {
            EXPECT_EQ(r.gross2, 1u) << "ohne zweite große Primzahl";
            mpz_class produkt = r.grossWurzel * r.grossWurzel * r.gross1 * r.gross2;
            for (u32 c : r.faktoren) produkt *= c == 0 ? mpz_class(-1) : mpz_class(basis.prim[c - 1]);
            EXPECT_EQ(mpz_class(r.x * r.x - produkt) % n, 0) << "x = " << r.x.get_str();
            gefunden[r.x.get_str()] = {r.faktoren, r.gross1};
        }
        EXPECT_EQ(gefunden.size(), neue.size()) << "eine Relation doppelt";
        EXPECT_EQ(gefunden.size(), erwartet.size());
        for (const auto& [x, relation] : erwartet) {
            const auto stelle = gefunden.find(x);
            if (stelle == gefunden.end()) {
                ADD_FAILURE() << "fehlt: x = " << x << ", L = " << relation.second;
                continue;
            }
            EXPECT_EQ(stelle->second, relation) << "x = " << x;
        }
    }
}

// 100 Ziffern: lange Polynome (viele Blöcke, volle Eimer) und ein teures erstes A; ein Stoppwunsch nach
// dem Anlaufen endet trotzdem binnen einer Sekunde mit EAbbruch, auf einem wie auf drei Threads.
TEST(SiebKern, StopBeiHundertZiffern) {
    std::printf("Saat %lu\n", saat + 11);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    const mpz_class n = ZufallsPrimzahl(zufall, 50) * ZufallsPrimzahl(zufall, 50);
    SCOPED_TRACE("n = " + n.get_str());
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        PrimzahlLauf::TSteuerung steuerung;
        std::chrono::steady_clock::time_point gestoppt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            gestoppt = std::chrono::steady_clock::now();
            steuerung.Stoppe();
        });
        bool abgebrochen = false;
        try {
            PrimzahlLauf::Schnell::SiebeTeiler(n, threads, steuerung);
        } catch (const PrimzahlLauf::EAbbruch&) {
            abgebrochen = true;
        }
        const auto ende = std::chrono::steady_clock::now();
        stopper.join();
        const double nachStopp = std::chrono::duration<double>(ende - gestoppt).count();
        std::printf("%u Threads: Ende %.3f s nach dem Stoppwunsch\n", threads, nachStopp);
        EXPECT_TRUE(abgebrochen);
        // versprochen ist eine Sekunde; der Spielraum gilt zwei belasteten Kernen (CI, Sanitizer)
        EXPECT_LT(nachStopp, 3.0);
    }
}

} // namespace
