#pragma once
// Primzahltests des Verfahrens Schnell: deterministischer Miller-Rabin-Test unter seiner bewiesenen
// Schranke, BPSW-Test (starker Fermat-Test zur Basis 2 und starker Lucas-Test) und Lucas-Lehmer-Test.
// Jeder Test ist einmal geschrieben; er rechnet in dem Ring, der für die Länge von n am schnellsten
// ist (Montgomery mit 64, 128 Bit oder fester Länge, darüber GMP).

#include "run/Steuerung.h"
#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

namespace PrimzahlLauf::Schnell {

/// 3.317.044.064.679.887.385.961.981: unter dieser Schranke entscheidet der Miller-Rabin-Test mit den
/// Primbasen 2 bis 41 bewiesen.
inline constexpr u128 MillerRabinSchranke =
    static_cast<u128>(3317044064679ull) * 1000000000000ull + 887385961981ull;
/// Die Bits der Schranke: eine längere Zahl liegt sicher darüber.
inline constexpr unsigned millerRabinSchrankeBits = 82;
static_assert(MillerRabinSchranke >> (millerRabinSchrankeBits - 1) == 1, "die Schranke hat 82 Bit");

/// r = b^e mod n für ungerades n > 1, 0 < b < 2^32, e ≥ 0: PotenzKleineBasisMontgomery in den Längen
/// von Politik::potenzKleinAbBits bis potenzKleinBisBits, sonst mpz_powm.
void PotenzKleineBasis(mpz_class& r, unsigned long b, const mpz_class& e, const mpz_class& n);

/// Ist n prim? Bewiesen für n < MillerRabinSchranke (Voraussetzung): starke Tests zu den Basen 2 … 41.
bool IstPrimBewiesen(u128 n);

/// BPSW für ungerades n > 1: starker Fermat-Test zur Basis 2 und starker Lucas-Test mit den Parametern
/// nach Selfridge. false heißt bewiesen zusammengesetzt, true wahrscheinlich prim (kein Gegenbeispiel
/// bekannt, aber kein Beweis). Quadrate erkennt der Test selbst. Bis 128 Bit rechnet er im Montgomery-
/// Ring zu 64 bzw. 128 Bit, bis 640 Bit in dem fester Länge, darüber mit GMP. Prüft den Stoppwunsch
/// alle 64 Bits der Potenzschleifen (wirft EAbbruch). Kosten etwa drei Potenzen modulo n.
bool IstBpswWahrscheinlichPrim(const mpz_class& n, const TSteuerung& steuerung);

/// Derselbe Test für ungerades 1 < n < 2^128, ohne den Weg über GMP (die Zerlegung bis 128 Bit).
bool IstBpswWahrscheinlichPrim(u128 n, const TSteuerung& steuerung);

/// Ist 2^p − 1 prim (p ungerade Primzahl oder 2)? Lucas-Lehmer: p − 2 Quadrate modulo 2^p − 1, bis
/// 127 Bit im Montgomery-Ring zu 128 Bit, darüber mit GMP und der Reduktion durch Falten der oberen
/// Bits. Prüft den Stoppwunsch alle 16 Quadrate (wirft EAbbruch).
bool IstMersennePrim(unsigned p, const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell
