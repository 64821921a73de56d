#pragma once
// Eine Relation des Siebs, wie Sammlung, Graph der großen Primzahlen, Matrix und Quadratwurzel sie
// weiterreichen.

#include "run/schnell/sieb/Modular.h"

#include <gmpxx.h>

#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Eine geprüfte Relation: x² ≡ ∏ Faktoren · grossWurzel² · gross1 · gross2 (mod n). faktoren sind
/// Spalten (0: das Vorzeichen −1, j + 1: die Primzahl prim[j]) mit Wiederholung, aufsteigend sortiert.
/// grossWurzel ist das Produkt (mod n) der großen Primzahlen, die quadratisch vorkommen: 1 bei einer
/// vollen Relation aus dem Sieb, sonst aus einem Zyklus von Teilrelationen oder einem Rest p². gross1,
/// gross2 sind die offenen großen Primzahlen einer Teilrelation (1 für keine, gross1 ≤ gross2 für zwei,
/// eine einzelne steht in gross1); eine volle Relation hat beide 1.
struct TRelation {
    mpz_class x;
    std::vector<u32> faktoren;
    mpz_class grossWurzel = 1;
    u32 gross1 = 1, gross2 = 1;

    bool IstVoll() const { return gross1 == 1 && gross2 == 1; }
};

} // namespace PrimzahlLauf::Schnell::Sieb
