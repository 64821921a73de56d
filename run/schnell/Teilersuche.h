#pragma once
// Die eine Kette, die für jede Länge den kleinsten Primfaktor D entscheidet: einordnen, beweisen, teilen,
// bis jeder Teil bewiesen ist. Unter der Miller-Rabin-Schranke mit den Kernen zu 128 Bit (Kerne.h),
// darüber Potenzen zuerst, 2^e − 1 in seine algebraischen Teile, BPSW und Beweis für jeden Faktor,
// Zerlegen der zusammengesetzten Faktoren ohne Zeitbudget, und der Ausschluss kleinerer Primfaktoren
// durch Probedivision bzw. die Suche unter 2kp + 1 nur dort, wo die Schranke in Reichweite ist, neben
// dem Zerlegen. D gilt erst, wenn es bewiesen der kleinste ist.

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <functional>
#include <string>

namespace PrimzahlLauf::Schnell {

/// Was zu entscheiden ist.
struct TAuftrag {
    mpz_class n;         ///< ungerade, größer als 1
    mpz_class wurzel;    ///< W = ⌊√n⌋; ein Primfaktor über W heißt: n ist prim
    mpz_class untere;    ///< n hat keinen Primfaktor ≤ untere (kleine Primzahlen schon geprüft)
    unsigned exponent{}; ///< e, wenn n = 2^e − 1, sonst 0
};

/// Der kleinste Primfaktor D von n, bewiesen, oder 0, wenn n bewiesen prim ist. threads: 0 heißt alle
/// Kerne. Meldet, was bewiesen ist und was gesucht wird, über steuerung.MeldeHinweis, sobald es sich
/// ändert. Läuft, bis D feststeht, oder wirft EAbbruch binnen einer Sekunde nach dem Stoppwunsch.
mpz_class KleinsterPrimfaktor(const TAuftrag& auftrag, const TSteuerung& steuerung, unsigned threads);

/// Geschätzte Sekunden der Probedivision von n bis zur Schranke bis auf allen threads Threads (für die
/// Entscheidung, ob sie in Reichweite ist, und für den Hinweis, wenn nichts anderes bleibt).
double SchaetzeProbedivision(const mpz_class& n, const mpz_class& bis, unsigned threads);

} // namespace PrimzahlLauf::Schnell
