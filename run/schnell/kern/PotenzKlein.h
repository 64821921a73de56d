#pragma once
// Potenzen einer kleinen Basis modulo einer langen ungeraden Zahl: Fermat zur Basis 2 und die Wurzeln
// der Primdiskriminanten im ECPP-Abstieg. mpz_powm multipliziert je Fenster mit einer vorberechneten
// Potenz (eine volle Multiplikation und Reduktion); mit einer Basis unter 2^32 kostet dieser Schritt nur
// eine Zeile: nach Montgomery Quadrat und Reduktion je Bit, das Multiplizieren mit b (und bei b = 2
// das Verdoppeln) linear, mit einem Quotienten unter 2^32.

#include <gmpxx.h>

namespace PrimzahlLauf::Schnell {

/// r = b^e mod n für ungerades n > 1, 0 < b < 2^32 und e ≥ 0 (r in [0, n)), in jeder Länge; wo es
/// schneller ist als mpz_powm, wählt PotenzKleineBasis (beweis/Primtests.h).
void PotenzKleineBasisMontgomery(mpz_class& r, unsigned long b, const mpz_class& e, const mpz_class& n);

} // namespace PrimzahlLauf::Schnell
