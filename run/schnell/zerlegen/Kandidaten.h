#pragma once
// Die Suche nach dem kleinsten Teiler von 2^e − 1 unter den Zahlen, die allein Teiler sein können.

#include "run/Steuerung.h"
#include "run/schnell/kern/Zahlen.h"

namespace PrimzahlLauf::Schnell {

/// Teilt q die Zahl 2^e − 1, also 2^e ≡ 1 (mod q)? Für ungerades q > 1.
bool TeiltMersenne(u128 q, unsigned e);

/// Der kleinste Teiler q von 2^e − 1 mit von ≤ q ≤ bis (e ungerade, e ≥ 3, von ≥ 3), oder 0, wenn es
/// keinen gibt. Hat ein Primfaktor q die Ordnung d von 2 (d teilt e, d > 1), so teilt ein Primteiler r
/// von e die Zahl d und damit q − 1; also ist q ≡ 1 (mod 2r), und weil e ungerade ist, ist 2 ein
/// Quadrat modulo q, also q ≡ ±1 (mod 8). Nur solche q werden geprüft, aufsteigend, in Blöcken; ein
/// Sieb mit den Primzahlen unter 2^16 streicht die mit kleinem Teiler. Meldet den Fortschritt
/// (Anzeige: wurzel) einige Male je Sekunde und prüft den Stoppwunsch je Block (wirft EAbbruch).
u128 SucheMersenneTeiler(unsigned e, u128 von, u128 bis, const TSteuerung& steuerung, long double wurzel);

} // namespace PrimzahlLauf::Schnell
