// Die Schritte des eigenen Siebs einzeln: die Matrix über GF(2) an kleinen Hand-Matrizen und einer
// zufälligen, die mehr Zeilen als nötig hat; die Quadratwurzel an Relationen aus einer schlichten Suche
// (x² − kN durch Probedivision über die Faktorbasis, ohne Sieb und Polynome), an trivialen
// Abhängigkeiten (X ≡ ±Y) und an verfälschten Relationen.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Matrix.h"
#include "run/schnell/sieb/Quadratwurzel.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf::Schnell::Sieb;
using TAbhaengigkeiten = std::vector<std::vector<std::size_t>>;

std::vector<TRelation> RelationenAus(const std::vector<std::vector<u32>>& faktorListen) {
    std::vector<TRelation> relationen;
    for (std::vector<u32> f : faktorListen) {
        std::sort(f.begin(), f.end());
        relationen.push_back({1, f, 1});
    }
    return relationen;
}

// Jede Abhängigkeit: nicht leer, aufsteigende Indizes, in jeder Spalte gerade Exponentensumme; keine
// zweimal.
void PruefeAbhaengigkeiten(const std::vector<TRelation>& relationen, std::size_t spalten,
                           const TAbhaengigkeiten& abhaengigkeiten) {
    for (const std::vector<std::size_t>& menge : abhaengigkeiten) {
        ASSERT_FALSE(menge.empty());
        EXPECT_TRUE(std::is_sorted(menge.begin(), menge.end()));
        EXPECT_EQ(std::adjacent_find(menge.begin(), menge.end()), menge.end());
        std::vector<u32> summe(spalten, 0);
        for (std::size_t i : menge) {
            ASSERT_LT(i, relationen.size());
            for (u32 c : relationen[i].faktoren) ++summe[c];
        }
        for (std::size_t c = 0; c < spalten; ++c) EXPECT_EQ(summe[c] % 2, 0u) << "Spalte " << c;
    }
    const std::set<std::vector<std::size_t>> verschieden(abhaengigkeiten.begin(), abhaengigkeiten.end());
    EXPECT_EQ(verschieden.size(), abhaengigkeiten.size());
}

// Eine Hand-Matrix: die Faktoren je Relation (Spalte 0 das Vorzeichen) und die Dimension des Kerns.
struct TMatrixFall {
    const char* warum;
    std::size_t spalten;
    std::vector<std::vector<u32>> faktoren;
    std::size_t kern;
};

TEST(SiebMatrix, FindetDenKernKleinerMatrizen) {
    const std::vector<TMatrixFall> faelle = {
        // Zeile wegen eines Fehlers: ohne Kern fielen alle Zeilen weg, und die Verkleinerung lief endlos
        {"unabhängige Zeilen, alle fallen weg", 4, {{1}, {2}, {3}}, 0},
        {"ein Quadrat ist allein eine Abhängigkeit", 4, {{2, 2}, {1}}, 1},
        {"Dreieck über drei Spalten", 5, {{1, 2}, {2, 3}, {1, 3}, {4}}, 1},
        {"Vorzeichen und ungerade Potenzen", 3, {{0, 1, 1, 1}, {0}, {1}}, 1},
        {"zwei getrennte Paare", 4, {{1}, {1}, {2, 3}, {2, 3}}, 2},
        {"Spalte vom Gewicht drei neben einem Paar", 4, {{1, 2}, {1, 3}, {1, 2, 3}, {2}, {3, 3, 3}}, 2},
    };
    for (const TMatrixFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        const std::vector<TRelation> relationen = RelationenAus(fall.faktoren);
        const TAbhaengigkeiten abhaengigkeiten = FindeAbhaengigkeiten(relationen, fall.spalten);
        EXPECT_EQ(abhaengigkeiten.size(), fall.kern);
        PruefeAbhaengigkeiten(relationen, fall.spalten, abhaengigkeiten);
    }
    EXPECT_EQ(FindeAbhaengigkeiten(RelationenAus({{2, 2}, {1}}), 4), TAbhaengigkeiten({{0}}));
    EXPECT_EQ(FindeAbhaengigkeiten(RelationenAus({{1, 2}, {2, 3}, {1, 3}, {4}}), 5),
              TAbhaengigkeiten({{0, 1, 2}}));
}

// 150 zufällige dünne Zeilen über 40 Spalten: die schweren überzähligen fallen weg, die Grenze der
// Verkleinerung steigt, und es bleiben genug für die höchstens 32 Abhängigkeiten.
TEST(SiebMatrix, ZufaelligeMatrixMitUeberschuss) {
    constexpr std::size_t spalten = 40;
    std::printf("Saat %lu\n", Zufallszahlen::saat);
    std::mt19937 zufall(Zufallszahlen::saat);
    std::vector<std::vector<u32>> faktoren(150);
    for (std::vector<u32>& f : faktoren) {
        const u32 laenge = 1 + zufall() % 6;
        for (u32 t = 0; t < laenge; ++t) f.push_back(zufall() % spalten);
    }
    const std::vector<TRelation> relationen = RelationenAus(faktoren);
    const TAbhaengigkeiten abhaengigkeiten = FindeAbhaengigkeiten(relationen, spalten);
    EXPECT_EQ(abhaengigkeiten.size(), 32u);
    PruefeAbhaengigkeiten(relationen, spalten, abhaengigkeiten);
}

// Relationen x² ≡ x² − kN (mod n) mit glattem x² − kN um √(kN), durch schlichte Probedivision.
std::vector<TRelation> SucheRelationen(const TFaktorBasis& basis, std::size_t anzahl) {
    mpz_class wurzel;
    mpz_sqrt(wurzel.get_mpz_t(), basis.kN.get_mpz_t());
    std::vector<TRelation> relationen;
    for (long t = 1; relationen.size() < anzahl && t < 2000000; ++t) {
        for (const long vorzeichen : {1L, -1L}) {
            const mpz_class x = wurzel + vorzeichen * t;
            mpz_class q = x * x - basis.kN;
            TRelation r;
            if (q < 0) r.faktoren.push_back(0);
            q = abs(q);
            for (std::size_t j = 0; j < basis.prim.size() && q != 1; ++j)
                while (mpz_divisible_ui_p(q.get_mpz_t(), basis.prim[j]) != 0) {
                    mpz_divexact_ui(q.get_mpz_t(), q.get_mpz_t(), basis.prim[j]);
                    r.faktoren.push_back(static_cast<u32>(j + 1));
                }
            if (q != 1) continue;
            r.x = x % basis.n;
            relationen.push_back(std::move(r));
        }
    }
    return relationen;
}

TEST(SiebQuadratwurzel, TeiltMitEchtenRelationenUndNieMitFalschen) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat + 1);
    const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 8),
                    q = Zufallszahlen::ZufallsPrimzahl(zufall, 8);
    const mpz_class n = p * q;
    SCOPED_TRACE("n = " + n.get_str() + " = " + p.get_str() + " · " + q.get_str());
    TFaktorBasis basis;
    ASSERT_FALSE(BaueFaktorBasis(basis, n, 60).has_value());
    const std::size_t spalten = basis.prim.size() + 1;

    // triviale Abhängigkeiten: x = p mit x² = p² (p die kleinste ungerade Primzahl der Basis) gibt
    // X = Y, x = n − p gibt X = −Y: ggT n und 1
    const u32 p1 = basis.prim[1];
    std::vector<TRelation> trivial = {{p1, {2, 2}, 1}, {n - p1, {2, 2}, 1}};
    EXPECT_FALSE(TeilerAusAbhaengigkeiten(basis, trivial, {{0}, {1}}).has_value());

    std::vector<TRelation> relationen = SucheRelationen(basis, spalten + 20);
    ASSERT_EQ(relationen.size(), spalten + 20);
    const TAbhaengigkeiten abhaengigkeiten = FindeAbhaengigkeiten(relationen, spalten);
    ASSERT_FALSE(abhaengigkeiten.empty());
    PruefeAbhaengigkeiten(relationen, spalten, abhaengigkeiten);
    const auto teiler = TeilerAusAbhaengigkeiten(basis, relationen, abhaengigkeiten);
    ASSERT_TRUE(teiler.has_value());
    EXPECT_TRUE(*teiler == p || *teiler == q) << teiler->get_str();

    // ein falsches x je Relation: X² ≢ Y², kein ggT trennt (zufällig nur mit Wahrscheinlichkeit 10^−8)
    for (TRelation& r : relationen) r.x = (r.x + 1) % n;
    const auto ausFalschen = TeilerAusAbhaengigkeiten(basis, relationen, abhaengigkeiten);
    EXPECT_FALSE(ausFalschen.has_value()) << ausFalschen->get_str();
}

} // namespace
