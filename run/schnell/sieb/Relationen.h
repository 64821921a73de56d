#pragma once
// Die Relationen des Siebs: der Arbeiter, der je Polynom die Blöcke siebt und die Kandidaten prüft,
// und die Sammlung, in der die Relationen aller Arbeiter zusammenkommen.

#include "run/Steuerung.h"
#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Modular.h"
#include "run/schnell/sieb/Parameter.h"
#include "run/schnell/sieb/Polynome.h"

#include <gmpxx.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Eine geprüfte Relation: x² ≡ ∏ Faktoren · grossPrim² (mod n). faktoren sind Spalten (0: das
/// Vorzeichen −1, j + 1: die Primzahl prim[j]) mit Wiederholung, aufsteigend sortiert; grossPrim ist 1
/// oder die große Primzahl zweier verbundener Teilrelationen.
struct TRelation {
    mpz_class x;
    std::vector<u32> faktoren;
    u32 grossPrim = 1;
};

/// Die Relationen aller Arbeiter, unter einem Mutex gesammelt; Teilrelationen warten nach ihrer großen
/// Primzahl auf eine zweite. genug zeigt, dass voll das Ziel erreicht hat.
class TSammlung {
public:
    TSammlung(const mpz_class& n, std::size_t ziel) : n(n), ziel(ziel) {}

    /// Übernimmt die Relationen aus neue (danach leer): volle nach voll, zwei Teilrelationen mit
    /// derselben großen Primzahl verbunden als eine volle.
    void FuegeHinzu(std::vector<TRelation>& neue);

    /// Ein neues Ziel für voll (genug danach nach ihm).
    void SetzeZiel(std::size_t neuesZiel);

    const mpz_class& n;
    std::mutex mutex;
    std::vector<TRelation> voll;
    std::unordered_map<u32, TRelation> teil;
    std::size_t ziel;
    std::atomic<bool> genug{false};
    /// Optional: der Stand (volle Relationen, Ziel), höchstens viermal je Sekunde, aus dem Thread des
    /// Arbeiters, der gerade abgibt (unter mutex).
    std::function<void(std::size_t, std::size_t)> melde;
    std::chrono::steady_clock::time_point gemeldet{};
};

/// Ein Arbeiter des Siebs: wählt seine A, geht je A die Polynome in Gray-Folge durch, siebt die Blöcke
/// und prüft die Kandidaten. Die Arbeiter eines Siebs teilen Sammlung und vergebene A.
// Je Arbeiter eigene Cache-Zeilen: die Arbeiter liegen nebeneinander in einem Vektor, v und q am Ende
// ändern sich bei jedem Kandidaten, und der Nachbar liest seinen Anfang je Primzahl des Blocks.
class alignas(64) TSiebArbeiter {
public:
    TSiebArbeiter(const TFaktorBasis& basis, const TSiebParameter& parameter, TSammlung& sammlung,
                  TVergebeneA& vergebeneA, u64 saat);

    /// Siebt, bis die Sammlung genug hat, ein Stopp gewünscht ist oder keine neuen A mehr zu finden
    /// sind; gibt seine Relationen in Stapeln ab, zuletzt alle. Wirft nicht beim Stoppwunsch.
    void Laufe(const TSteuerung& steuerung);

private:
    void SiebePolynom(std::vector<TRelation>& neue);
    void TeileAus(std::size_t j, std::vector<u32>& faktoren);
    void PruefeKandidat(u32 i, std::vector<TRelation>& neue);

    const TFaktorBasis& basis;
    TSammlung& sammlung;
    TVergebeneA& vergebeneA;
    u32 bloecke, m;        // 2 · Blöcke je Seite, M
    u64 grossSchranke = 0; // eine große Primzahl muss darunter liegen
    u8 startWert = 0;      // 128 − Schwelle: ein Kandidat hat das Bit 0x80
    TPolynome polynome;
    std::vector<u32> n1, n2; // die Wurzeln je Primzahl als Stelle im nächsten Block
    std::vector<u8> sieb;
    mpz_class v, q;
};

} // namespace PrimzahlLauf::Schnell::Sieb
