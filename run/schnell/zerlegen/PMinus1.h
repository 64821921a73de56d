#pragma once
// Pollards p − 1, erste Stufe, für Zahlen bis 128 Bit auf den Montgomery-Kernen zu 64 und 128 Bit.

#include "run/Verfahren.h"
#include "run/schnell/kern/Zahlen.h"

namespace PrimzahlLauf::Schnell {

/// Ein echter Teiler der ungeraden zusammengesetzten Zahl n, oder 0: a = 3^(faktor · E) mit E dem
/// Produkt der größten Primzahlpotenzen bis b1 (faktor ≥ 1); ein Primfaktor q mit q − 1 | faktor · E
/// teilt dann a − 1. 0 auch, wenn alle Primfaktoren zugleich treffen (dann muss rho trennen). Prüft den
/// Stoppwunsch alle 1024 Primzahlen (wirft EAbbruch). Kosten etwa 1,44 · b1 Montgomery-Quadrate.
u128 FindeTeilerPMinus1(u128 n, u64 b1, u64 faktor, const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell
