#pragma once
// Das eigene quadratische Sieb mit selbstinitialisierenden Polynomen für Zahlen von 20 bis 60 Ziffern:
// Multiplikator nach Knuth–Schroeppel, Faktorbasis von primesieve, je A die 2^(s−1) Polynome B in
// Gray-Folge, Byte-Logarithmen in Blöcken zu 32 KiB, eine große Primzahl je Relation (ab 65 Ziffern
// bis zu zwei, verbunden über die Zyklen ihres Graphs), Gauß über GF(2) auf 64-Bit-Wörtern. Jeder
// Thread siebt seine eigenen A und gibt seine Relationen in Stapeln ab.
// Ein Schritt eine Datei in diesem Ordner (Namensraum Sieb, nur für das Sieb und seine Tests): Parameter
// (Tafel je Länge, Multiplikator), Faktorbasis, Polynome (A, B, Wurzeln), Relationen (Sieben, Prüfen der
// Kandidaten, Sammlung), Relation, Kofaktor (der Rest nach der Faktorbasis), GrossePrimzahlen (Graph,
// Zyklen, Schranken der zweiten großen Primzahl), Matrix (Abhängigkeiten über GF(2)), Quadratwurzel
// (ggT), Modular (Rechnung modulo p); Sieb.cpp lenkt.

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace PrimzahlLauf::Schnell {

/// Ein echter Teiler f von n (1 < f < n) aus dem quadratischen Sieb auf threads Threads (0: alle Kerne;
/// startet ein Thread nicht, siebt einer weniger).
/// Voraussetzung: n ist ungerade, zusammengesetzt, keine echte Potenz und hat keinen Primfaktor unter
/// 2^16. Verletzt n sie, ist das Ergebnis ein echter Teiler oder nullopt, nie ein falscher Wert.
/// nullopt sofort für n außerhalb von 10^19 ≤ n < 10^60 (20 bis 60 Ziffern), sonst, wenn auch nach
/// einigen Runden mit mehr Relationen keine Abhängigkeit einen Teiler ergibt. Wirft EAbbruch binnen
/// etwa 100 ms nach dem Stoppwunsch (jeder Thread prüft ihn nach jedem Polynom). Kosten (ein Thread,
/// gemessen auf einem belasteten Rechner): etwa 4 ms bei 30, 20 ms bei 40, 240 ms bei 50, 0,7 s bei 55
/// Ziffern.
/// stand (optional) bekommt einige Male je Sekunde die Zahl der vollen Relationen (samt den Zyklen der
/// Teilrelationen) und wie viele die
/// Matrix braucht, aus einem der Threads des Siebs.
/// doppelteGrossePrimzahlen: true / false schaltet Relationen mit zwei großen Primzahlen ein oder aus,
/// nullopt nach der Länge (für Tests und Messungen).
std::optional<mpz_class> SiebeTeiler(const mpz_class& n, unsigned threads, const TSteuerung& steuerung,
                                     const std::function<void(std::size_t, std::size_t)>& stand = {},
                                     std::optional<bool> doppelteGrossePrimzahlen = std::nullopt);

} // namespace PrimzahlLauf::Schnell
