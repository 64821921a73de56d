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

#include <array>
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
/// Die Primzahlen der Faktorbasis in drei Teilen: die kleinsten (unter kleinsteSiebPrimzahl) nicht
/// gesiebt, die mittleren (unter der Blocklänge) je Block gesiebt, die großen je Polynom einmal in
/// Eimer je Block einsortiert, die der Block dann liest (höchstens 2^32 / Blocklänge große Primzahlen).
/// Bei Kandidaten finden ein zweites Sieben des Blocks (ab resiebAb, nur bei mehreren Kandidaten im
/// Block) und die Einträge der Eimer die Teiler; die übrigen werden je Kandidat geprüft.
// Je Arbeiter eigene Cache-Zeilen: die Arbeiter liegen nebeneinander in einem Vektor, v und q am Ende
// ändern sich bei jedem Kandidaten, und der Nachbar liest seinen Anfang je Primzahl des Blocks.
class alignas(64) TSiebArbeiter {
public:
    TSiebArbeiter(const TFaktorBasis& basis, const TSiebParameter& parameter, TSammlung& sammlung,
                  TVergebeneA& vergebeneA, u64 saat);

    /// Siebt, bis die Sammlung genug hat, ein Stopp gewünscht ist oder keine neuen A mehr zu finden
    /// sind; gibt seine Relationen in Stapeln ab, zuletzt alle. Wirft nicht beim Stoppwunsch.
    void Laufe(const TSteuerung& steuerung);

    /// Für Tests und Messungen: wählt ein neues A (false: keins mehr), geht in der Gray-Folge zu
    /// dessen Polynom g (g < 2^(s−1), sonst zum letzten) und siebt es; die Relationen kommen nach neue,
    /// nicht in die Sammlung.
    bool SiebeTestPolynom(u32 g, std::vector<TRelation>& neue);

    /// Das zuletzt gesiebte Polynom, die halbe Länge M des Intervalls, der Anfangswert jeder Stelle
    /// (Kandidat ab 128 nach Addition der log p aller gesiebten Teiler, modulo 256) und die Schranke der
    /// großen Primzahl: für die Prüfung gegen ein schlichtes Sieb.
    const TPolynom& Polynom() const { return polynome.Aktuell(); }
    u32 M() const { return m; }
    u8 StartWert() const { return startWert; }
    u64 GrossSchranke() const { return grossSchranke; }

private:
    // Ein Treffer einer großen Primzahl im Block in 32 Bit: (Index − mittelEnde) · Blocklänge + Stelle.
    // Ein Eimer hält seine Treffer nach dem Index aufsteigend, log p liest der Block aus der Faktorbasis.
    using TTreffer = u32;

    void SiebePolynom(std::vector<TRelation>& neue);
    void FuelleEimer();
    void SiebeBlock(u32 blk);
    void PruefeBlock(u32 blk, std::vector<TRelation>& neue);
    void TeileAus(std::size_t j, std::vector<u32>& faktoren);
    void PruefeKandidat(u32 i, const std::vector<u32>& teiler, std::vector<TRelation>& neue);

    const TFaktorBasis& basis;
    TSammlung& sammlung;
    TVergebeneA& vergebeneA;
    u32 laenge = 0, laengeBits = 0; // die Blocklänge, eine Zweierpotenz
    u32 bloecke = 0, m = 0;         // Blöcke im ganzen Intervall [−M, M), M
    u32 mittelEnde = 0;             // Index der ersten Primzahl ab der Blocklänge: ab hier Eimer
    u32 riesigAb = 0;               // Index der ersten Primzahl ab 2M: höchstens ein Treffer je Wurzel
    u32 resiebAb = 0;               // Index der ersten mittleren Primzahl, die nachgesiebt wird
    double resiebTreffer = 0;       // Treffer des zweiten Siebens je Block, erwartet
    u64 grossSchranke = 0;          // eine große Primzahl muss darunter liegen
    u64 doppelSchranke = 0;         // ein Rest aus zwei großen Primzahlen darunter
    u8 startWert = 0;               // 128 − Schwelle: ein Kandidat hat das Bit 0x80
    TPolynome polynome;
    std::vector<u32> n1, n2; // die Wurzeln je mittlerer Primzahl als Stelle im nächsten Block
    std::vector<u8> sieb;
    std::vector<std::vector<TTreffer>> eimer; // je Block die Treffer der großen Primzahlen
    std::vector<u32> fuellung;                // je Block die Zahl der Treffer in eimer
    std::vector<TTreffer*> kopf;              // je Block die nächste freie Stelle beim Füllen
    std::array<TTreffer, 8> abfallTreffer{};  // die Abfall-Eimer: Treffer außerhalb des Intervalls
    std::vector<u32> direktIndizes;           // die Indizes ab 1 mit direkt (Teiler von k)
    std::vector<u32> kandidaten;              // Stellen der Kandidaten im laufenden Block
    std::vector<std::vector<u32>> teiler;     // je Kandidat die gefundenen Indizes der Faktorbasis
    mpz_class v, q;
};

} // namespace PrimzahlLauf::Schnell::Sieb
