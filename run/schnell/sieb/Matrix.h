#pragma once
// Die lineare Algebra des Siebs über GF(2): welche Relationen zusammen in jeder Spalte einen geraden
// Exponenten haben.

#include "run/schnell/sieb/Relationen.h"

#include <cstddef>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Die Abhängigkeiten der Relationen über GF(2): Mengen von Relationen, in deren Produkt jede Spalte
/// (Spalten 0 … spalten − 1, siehe TRelation) einen geraden Exponenten hat. Erst die dünne
/// Verkleinerung: Spalten mit einem einzigen Eintrag samt ihrer Zeile streichen, Spalten mit wenigen
/// Einträgen (erst zwei, dann mehr, solange die Zeilen dünn bleiben) durch Addition der leichtesten
/// Zeile auf die anderen tilgen (jede Zeile merkt sich ihre ursprünglichen Relationen), überzählige
/// schwere Zeilen weglassen; wiederholt, bis sich kaum noch etwas ändert. Dann Gauß auf den
/// verbleibenden Zeilen zu 64-Bit-Wörtern, die dünnen Spalten zuerst, jede Zeile mit ihrer
/// Einheitsmatrix. Ergebnis: bis zu 32 nicht leere Abhängigkeiten, je die aufsteigenden Indizes ihrer
/// Relationen. Kosten: etwa die Einträge mal die Durchgänge der Verkleinerung, dann z² · c / 64 Wörter
/// für z Zeilen und c Spalten, die übrig bleiben.
std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten);

} // namespace PrimzahlLauf::Schnell::Sieb
