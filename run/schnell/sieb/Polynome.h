#pragma once
// Die selbstinitialisierenden Polynome des Siebs: je A = q_0 ⋯ q_{s−1} aus Primzahlen der Faktorbasis
// die 2^(s−1) Polynome B in Gray-Folge, jedes mit seinen Wurzeln je Primzahl.

#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Modular.h"

#include <gmpxx.h>

#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Die schon vergebenen A aller Arbeiter, als sortierte Indizes ihrer Primfaktoren: jedes A siebt nur
/// einer. Sicher für gleichzeitige Aufrufe.
class TVergebeneA {
public:
    /// Vergibt das A mit diesen Indizes; false, wenn es schon vergeben ist.
    bool Reserviere(const std::vector<u32>& indizes);

private:
    std::mutex mutex;
    std::set<std::vector<u32>> benutzt;
};

/// Das laufende Polynom Q(x) = ((Ax + B)² − kN) / A auf dem Intervall x ∈ [−M, M).
struct TPolynom {
    mpz_class a, b;            // B² ≡ kN (mod A), also A · Q(x) = (Ax + B)² − kN mit ganzem Q(x)
    std::vector<u32> aIndizes; // die Primfaktoren von A als Indizes der Faktorbasis, aufsteigend
    std::vector<u32> w1, w2;   // je Primzahl p die Wurzeln von Q mod p als Stelle i = x + M, < p
    std::vector<u8> logp;      // je Primzahl der Logarithmus fürs Sieb, 0: nicht gesiebt (p | A, direkt)
};

/// Die Polynome eines Arbeiters. Nach NeuesA gilt Polynom 0 des neuen A; NaechstesB(g) für g = 1 …
/// Anzahl() − 1 der Reihe nach führt zu Polynom g. Die Wurzeln gelten für jedes p der Faktorbasis ab
/// Index 1, das weder direkt geteilt wird noch A teilt.
class TPolynome {
public:
    /// m: die halbe Länge M des Intervalls; saat: der Anfang der Zufallsfolge für die Wahl der A.
    TPolynome(const TFaktorBasis& basis, u32 m, u64 saat);

    /// Wählt ein neues A, das vergeben noch nicht kennt, und rechnet sein erstes Polynom. false, wenn
    /// auch nach vielen Versuchen keins zu finden war (kleine n: die möglichen A sind erschöpft).
    bool NeuesA(TVergebeneA& vergeben);

    /// Von Polynom g − 1 zu g (1 ≤ g < Anzahl()).
    void NaechstesB(u32 g);

    /// Die Zahl der Polynome je A: 2^(s−1).
    u32 Anzahl() const { return 1u << (s - 1); }

    const TPolynom& Aktuell() const { return polynom; }

private:
    void WaehleAParameter();
    void InitialisiereA();

    const TFaktorBasis& basis;
    u32 m;
    std::mt19937_64 zufall;
    u32 s = 0, aVon = 0, aBis = 0; // s Faktoren von A aus den Indizes [aVon, aBis) der Faktorbasis
    double log2Ziel = 0;           // log2 der idealen Größe √(2kN)/M von A
    TPolynom polynom;
    std::vector<mpz_class> bl; // B = Σ ±B_l
    std::vector<u32> bainv2;   // [l · f + j] = 2 B_l A⁻¹ mod p_j
    std::vector<u8> istA;
};

} // namespace PrimzahlLauf::Schnell::Sieb
