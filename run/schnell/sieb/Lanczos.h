#pragma once
// Block-Lanczos nach Montgomery über GF(2) mit Blöcken zu 64 Bit: Abhängigkeiten großer dünner
// Matrizen, die Produkte mit der Matrix auf mehreren Threads.

#include "run/Steuerung.h"
#include "run/schnell/sieb/Filter.h"

#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Bis zu 64 linear unabhängige Abhängigkeiten der Zeilen von m: bits[k] hat Bit j, wenn Zeile k zur
/// Abhängigkeit j gehört (j < anzahl); die Zeilen jeder Abhängigkeit summieren sich in jeder Spalte zu
/// null (vor der Rückgabe nachgerechnet). anzahl 0 heißt: dieser Lauf scheiterte (es kommt vor; ein
/// neuer Lauf mit anderer saat gelingt meist).
struct TKernBlock {
    std::vector<u64> bits;
    unsigned anzahl = 0;
};

/// Montgomerys Block-Lanczos auf A = BᵀB, B die Matrix m mit den Relationen als Spalten, aus einem
/// zufälligen Start nach saat; dann aus X − Y und dem letzten Block die Kombinationen mit B · x = 0.
/// Braucht mehr Zeilen als Spalten (Abhängigkeiten gibt es erst ab einem Überschuss). Die Produkte mit
/// B und Bᵀ und die Blockprodukte rechnen threads Threads (über Parallel, Arbeit über einen
/// gemeinsamen Zähler); startet einer nicht, rechnen die übrigen seinen Teil. Wirft EAbbruch binnen
/// eines Schritts nach dem Stoppwunsch (ein Schritt kostet zwei Produkte mit der Matrix, bei 200.000
/// Spalten einige 10 ms). Kosten: etwa Zeilen / 63 Schritte zu je zwei Durchgängen über alle Einträge
/// und einigen über die Zeilen.
TKernBlock BlockLanczos(const TDuenneMatrix& m, unsigned threads, u64 saat, const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell::Sieb
