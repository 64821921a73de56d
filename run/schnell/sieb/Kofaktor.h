#pragma once
// Der Rest eines Kandidaten nach der Faktorbasis: eine große Primzahl, zwei oder keine Relation.

#include "run/schnell/sieb/Modular.h"

#include <array>
#include <optional>

namespace PrimzahlLauf::Schnell::Sieb {

/// Ein echter Teiler der ungeraden zusammengesetzten Zahl 1 < n < 2^64 nach Pollard–Brent-rho im
/// Montgomery-Ring zu 64 Bit (FindeTeilerRhoKurz), oder 0, wenn nach etwa schritte Schritten (auf
/// mehrere Folgen verteilt) keiner gefunden ist. Kosten: etwa 1,2 · √p Schritte zu zwei
/// Multiplikationen für den kleinsten Primfaktor p, ein ggT je 128 Schritte.
u64 FindeTeiler64(u64 n, u64 schritte);

/// Ist n (ungerade, > 1) ein starker Fermat-Wahrscheinlich-Prim zur Basis 2? Für den Rest eines
/// Kandidaten genügt das: eine Pseudoprimzahl geht nur als Relation verloren.
bool IstWahrscheinlichPrim64(u64 n);

/// Die großen Primzahlen eines Rests q > 0, der nach der Faktorbasis bleibt (alle Primfaktoren von q
/// liegen dann über der größten Primzahl pmax der Basis): {1, 1} für q = 1; {q, 1} für q < schranke
/// (dann prim, Voraussetzung schranke ≤ pmax²); {p1, p2} mit p1 ≤ p2 < schranke und p1 · p2 = q für
/// schranke ≤ q < doppelSchranke, wenn q zusammengesetzt ist und sich so teilen lässt; sonst nullopt.
/// Voraussetzung doppelSchranke ≤ pmax³: dann hat q höchstens zwei Primfaktoren, und die Teile sind
/// prim. doppelSchranke ≤ schranke schaltet die zweite große Primzahl ab.
std::optional<std::array<u32, 2>> TeileKofaktor(u64 q, u64 schranke, u64 doppelSchranke);

} // namespace PrimzahlLauf::Schnell::Sieb
