#pragma once
// Pollard-Brent-rho für Zahlen bis 128 Bit auf den Montgomery-Kernen zu 64 und 128 Bit.

#include "run/Verfahren.h"
#include "run/schnell/kern/Uhr.h"
#include "run/schnell/kern/Zahlen.h"

namespace PrimzahlLauf::Schnell {

/// Ein echter Teiler der ungeraden zusammengesetzten Zahl n (1 < Ergebnis < n), oder 0, wenn bis zur
/// Frist keiner gefunden ist. Prüft den Stoppwunsch alle 128 Schritte (wirft EAbbruch). Erwartete
/// Kosten etwa √p Montgomery-Multiplikationen für den kleinsten Primfaktor p; nach den ersten 2^14
/// Schritten laufen unabhängige Folgen auf threads Threads (0: alle Kerne).
u128 FindeTeilerRho(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1);

/// Nur die ersten bloecke Blöcke zu 128 Schritten von FindeTeilerRho, allein und ohne Stoppwunsch
/// (16 Blöcke: Teiler bis etwa 2^22 in Mikrosekunden); 0, wenn sie nicht treffen.
u128 FindeTeilerRhoKurz(u128 n, u64 bloecke);

} // namespace PrimzahlLauf::Schnell
