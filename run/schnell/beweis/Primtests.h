#pragma once
// Primzahltests des Verfahrens Schnell: deterministischer Miller-Rabin-Test unter seiner bewiesenen
// Schranke, BPSW-Test (starker Fermat-Test zur Basis 2 und starker Lucas-Test) und Lucas-Lehmer-Test.

#include "run/schnell/kern/Zahlen.h"

#include <cstdint>
#include <functional>

namespace PrimzahlLauf::Schnell {

/// 3.317.044.064.679.887.385.961.981: unter dieser Schranke entscheidet der Miller-Rabin-Test mit den
/// Primbasen 2 bis 41 bewiesen.
inline constexpr u128 MillerRabinSchranke =
    static_cast<u128>(3317044064679ull) * 1000000000000ull + 887385961981ull;

/// Ist n prim? Bewiesen für n < MillerRabinSchranke (Voraussetzung): starke Tests zu den Basen 2 … 41.
bool IstPrimBewiesen(u128 n);

/// Jacobi-Symbol (d / n) für ungerades n > 0.
int Jacobi(std::int64_t d, const TLimbs& n);

/// BPSW für ungerades n > 1: false heißt bewiesen zusammengesetzt, true wahrscheinlich prim (kein
/// Gegenbeispiel bekannt, aber kein Beweis). istQuadrat: n ist eine Quadratzahl (dann zusammengesetzt;
/// der Lucas-Test bräuchte sonst ein D mit (D/n) = −1, das es nicht gibt). proSchritt() wird in den
/// Potenzschleifen alle 16 Bits aufgerufen und darf werfen. Kosten etwa 4 · Bits(n) Montgomery-
/// Multiplikationen, je (Gruppen von n)² · 2 Produkte.
bool IstBpswWahrscheinlichPrim(const TLimbs& n, bool istQuadrat, const std::function<void()>& proSchritt = {});

/// Ist 2^p − 1 prim? Lucas-Lehmer-Test für eine Primzahl p. Kosten p Quadrate von p Bits;
/// proSchritt() wird nach jedem Quadrat aufgerufen und darf werfen.
bool IstMersennePrim(unsigned p, const std::function<void()>& proSchritt = {});

} // namespace PrimzahlLauf::Schnell
