#pragma once
// Die Relationen des Siebs: der Arbeiter, der je Polynom die Blöcke siebt und die Kandidaten prüft,
// und die Sammlung, in der die Relationen aller Arbeiter zusammenkommen.

#include "run/Steuerung.h"
#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/GrossePrimzahlen.h"
#include "run/schnell/sieb/Modular.h"
#include "run/schnell/sieb/Parameter.h"
#include "run/schnell/sieb/Polynome.h"
#include "run/schnell/sieb/Relation.h"

#include <gmpxx.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Die Relationen aller Arbeiter. Jeder Arbeiter sammelt bei sich und gibt in Stapeln ab, je Stapel
/// einmal kurz unter dem Mutex: volle Relationen nach voll, Teilrelationen (eine oder zwei große
/// Primzahlen, doppelte fallen weg) nach teil und als Kante in den Graph der großen Primzahlen. genug
/// zeigt, dass die vollen und die Zyklen des Graphs zusammen das Ziel erreicht haben.
class TSammlung {
public:
    TSammlung(const mpz_class& n, std::size_t ziel) : n(n), ziel(ziel) {}

    /// Übernimmt die Relationen aus neue (danach leer).
    void FuegeHinzu(std::vector<TRelation>& neue);

    /// Ein neues Ziel für die vollen Relationen samt Zyklen (genug danach nach ihm).
    void SetzeZiel(std::size_t neuesZiel);

    /// Volle Relationen samt Zyklen: so viele gibt Relationen() (unter mutex zu lesen).
    std::size_t Anzahl() const { return voll.size() + graph.Zyklen(); }

    /// Die vollen Relationen und je Zyklus der Teilrelationen eine verbundene (VerbindeZyklen); nicht
    /// neben laufenden Arbeitern.
    std::vector<TRelation> Relationen(const TFaktorBasis& basis) const;

    const mpz_class& n;
    std::mutex mutex;
    std::vector<TRelation> voll, teil;
    TGrossPrimGraph graph;
    std::unordered_set<u64> teilGesehen; // die unteren 64 Bit von |x| je Teilrelation
    std::size_t ziel;
    /// Die zweite große Primzahl (doppelExponent 0: aus); von den Arbeitern beim Anlegen gelesen.
    TDoppelParameter doppel{0, 0, 0};
    std::atomic<bool> genug{false};
    /// Optional: der Stand (volle Relationen samt Zyklen, Ziel), höchstens viermal je Sekunde, aus dem
    /// Thread des Arbeiters, der gerade abgibt (unter mutex).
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
    u64 grossSchranke = 0;  // eine große Primzahl muss darunter liegen
    u64 doppelSchranke = 0; // ein Rest aus zwei großen Primzahlen darunter
    u8 startWert = 0;      // 128 − Schwelle: ein Kandidat hat das Bit 0x80
    TPolynome polynome;
    std::vector<u32> n1, n2; // die Wurzeln je Primzahl als Stelle im nächsten Block
    std::vector<u8> sieb;
    mpz_class v, q;
};

} // namespace PrimzahlLauf::Schnell::Sieb
