#pragma once
// Die Wurzel der Einheit LangZahlRechnen auf Binärzahlen: dieselbe Newton-Folge (Start w = x div 2,
// dann y = (x div w + w) div 2 bis |y − w| < 2, Ergebnis das letzte y), jeder Wert gleich, nur mit GMP
// gerechnet. Die schnellen Verfahren listen so dieselbe Wurzel W wie die wörtliche, in einem Bruchteil
// der Zeit.

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace PrimzahlLauf {

/// Stand der Folge nach einer Iteration.
struct TWurzelStand {
    std::uint64_t schritt = 0;  ///< erledigte Iterationen
    std::uint64_t erwartet = 0; ///< vorhergesagte Iterationen insgesamt
    long double anteil = 0;     ///< erledigter Anteil der geschätzten Arbeit, 0 … 1
};

/// Vorhergesagte Zahl der Iterationen für eine Zahl mit bits Binärstellen: etwa bits / 2 Halbierungen,
/// dann einige quadratisch konvergente Schritte.
std::uint64_t ErwarteteWurzelSchritte(std::size_t bits);

/// Die Folge Schritt für Schritt, jede Division voll mit GMP: die schlichte Vergleichsbasis.
/// schritte (optional) erhält die Zahl der Iterationen.
mpz_class WurzelSchlicht(const mpz_class& x, std::uint64_t* schritte = nullptr);

/// Dieselbe Folge mit Abkürzungen, Wert für Wert und Iteration für Iteration gleich. x ≥ 0.
/// proSchritt (optional) wird nach jeder Iteration aufgerufen und darf werfen (Abbruch).
mpz_class WurzelBinaer(const mpz_class& x, std::uint64_t* schritte = nullptr,
                       const std::function<void(const TWurzelStand&)>& proSchritt = {});

/// W := Wurzel(N) über WurzelBinaer, als TFeld in Normalform. Meldet den Fortschritt der Phase Wurzel
/// mit Anteil und Restzeit einige Male je Sekunde; wirft EAbbruch auf Wunsch der Steuerung.
void BerechneWurzelBinaer(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                          const TSteuerung& steuerung);

} // namespace PrimzahlLauf
