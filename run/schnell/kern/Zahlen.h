#pragma once
// Binäre Zahlen für die Kerne bis 128 Bit und die Montgomery-Ringe des Verfahrens Schnell: 64-Bit-
// Gruppen, kleine Primzahlen und die Erkennung der Form 2^e − 1. Die Umwandlung von und zu TFeld ist
// die eine in run/GrossZahl.h.

#include "run/detail/Ganzzahl.h"

#include <cstdint>
#include <span>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Eine nicht negative Zahl in Binärgruppen zu 64 Bit, die niedrigste zuerst, ohne führende
/// Nullgruppen; die Null ist leer.
using TLimbs = std::vector<u64>;

/// Schneidet führende Nullgruppen ab.
void Normalisiere(TLimbs& x);

TLimbs LimbsAusU128(u128 x);
/// Voraussetzung: x.size() ≤ 2.
u128 U128AusLimbs(const TLimbs& x);

/// x · 2^s (s beliebig).
TLimbs SchiebeLinks(const TLimbs& x, unsigned s);
/// ⌊x / 2^s⌋ an Ort und Stelle (s beliebig), normalisiert.
void SchiebeRechts(TLimbs& x, unsigned s);
/// Die Zahl der Nullbits unten in x > 0.
unsigned NullbitsUnten(const TLimbs& x);

/// ggT(a, b) binär (ggT(0, b) = b); die u128-Fassung rechnet auf Gruppen.
TLimbs Ggt(TLimbs a, TLimbs b);
u128 Ggt(u128 a, u128 b);

/// −1, 0, 1 für a < b, a = b, a > b.
int Vergleiche(const TLimbs& a, const TLimbs& b);

/// a · b nach der Schulmethode.
TLimbs Multipliziere(const TLimbs& a, const TLimbs& b);

/// a − 1 für a ≥ 1.
TLimbs MinusEins(TLimbs a);

/// x mod m für 0 < m < 2^64 (eine Hardware-Division je Gruppe).
u64 RestKlein(const TLimbs& x, u64 m);

/// Anzahl der Bits (0 für die Null).
unsigned BitLaenge(const TLimbs& x);

/// Bit i von x (0 jenseits der Länge).
inline bool Bit(const TLimbs& x, unsigned i) {
    return i / 64 < x.size() && ((x[i / 64] >> (i % 64)) & 1u) != 0;
}

/// e, wenn x = 2^e − 1 mit e ≥ 1, sonst 0.
unsigned MersenneExponent(const TLimbs& x);

/// Die ungeraden Primzahlen unter 2^16, aufsteigend (eine Tabelle, beim Übersetzen gesiebt).
std::span<const std::uint32_t> KleinePrimzahlen();

/// Zu KleinePrimzahlen()[i] das Inverse modulo 2^64 (p · inv ≡ 1), für TeiltKlein.
std::span<const u64> KleinePrimzahlenInverse();

/// Teilt die ungerade Zahl p die Zahl x? inv ist p⁻¹ mod 2^64. Ohne Division: zwei Produkte je
/// Gruppe (exakte Division nach Hensel von unten; der Übertrag am Ende ist genau dann 0, wenn p | x).
inline bool TeiltKlein(const TLimbs& x, u64 p, u64 inv) {
    u64 c = 0;
    for (u64 limb : x) {
        const u64 borgen = limb < c ? 1u : 0u;
        const u64 q = (limb - c) * inv; // (limb − c) ≡ q · p (mod 2^64)
        c = static_cast<u64>((static_cast<u128>(q) * p) >> 64) + borgen;
    }
    return c == 0;
}

/// Ist n prim? Probedivision, für n < 2^32 gedacht (Exponenten, Siebprimzahlen).
bool IstPrimKlein(u64 n);

/// Die verschiedenen Primteiler von n > 0, aufsteigend (Probedivision).
std::vector<u64> Primteiler(u64 n);

/// ⌊√x⌋ exakt.
u128 GanzeWurzel(u128 x);

} // namespace PrimzahlLauf::Schnell
