#pragma once
// Lenstras Faktorisierung mit elliptischen Kurven (ECM): Montgomery-Kurven in x-Koordinaten,
// Kurven nach Suyama, erste Stufe bis B1 und eine einfache zweite Stufe (Baby- und Riesenschritte) bis B2.

#include "run/Steuerung.h"
#include "run/schnell/kern/Uhr.h"
#include "run/schnell/kern/Zahlen.h"

namespace PrimzahlLauf::Schnell {

/// Die Kurven einer Suche: Kurve i (ab 0) hat den Parameter σ = 6 + i und die Schranken der Stufe
/// unserer Kurven in der Tafel ecmStufen (EcmStufen.h), in der sie liegt (von 10 bis 35 Ziffern;
/// danach bleibt es bei der letzten).
/// Die zweite Stufe geht in Riesenschritten der Weite d (210 oder 2310); sie trifft auch, wenn die
/// nach der ersten Stufe verbliebene Ordnung d teilt (dann ist [d]Q = O).
struct TEcmKurve {
    u64 sigma = 6;
    u64 b1 = 0;
    u64 b2 = 0;
    u64 d = 210;
};
TEcmKurve EcmKurve(u64 index);

/// Ein echter Teiler der ungeraden zusammengesetzten Zahl n < 2^128 (1 < Ergebnis < n), oder 0, wenn
/// bis zur Frist keine Kurve trifft. Die Kurven ab ersteKurve laufen nacheinander, ab der
/// Kurve parallelAb auf threads Threads (0: alle Kerne; die erste, die trifft, gewinnt). Prüft den
/// Stoppwunsch mehrmals je Kurve (wirft EAbbruch).
u128 FindeTeilerEcm(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1,
                    u64 parallelAb = 0);

/// Wie oben für ungerades zusammengesetztes n beliebiger Länge (Gruppen zu 64 Bit); leer, wenn bis
/// zur Frist keine Kurve trifft.
TLimbs FindeTeilerEcm(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1,
                      u64 parallelAb = 0);

/// Eine einzelne Kurve (für Tests und Messungen): der ggT nach der ersten Stufe und, wenn der 1 ist,
/// nach der zweiten; 1 heißt kein Treffer, n heißt alle Faktoren zugleich.
TLimbs EcmEineKurve(const TLimbs& n, const TEcmKurve& kurve);

} // namespace PrimzahlLauf::Schnell
