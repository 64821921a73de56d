#pragma once
// Die lineare Algebra des Siebs über GF(2): welche Relationen zusammen in jeder Spalte einen geraden
// Exponenten haben. Kleine Matrizen dicht (Verkleinerung und Gauß), große gefiltert (Filter.h) mit
// Block-Lanczos (Lanczos.h).

#include "run/Steuerung.h"
#include "run/schnell/sieb/Relationen.h"

#include <cstddef>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

// Die Schwellen der Matrix, je mit ihrem Grund (gemessen: bench/SIEB.md, Abschnitt Matrix).
/// Bis zu so vielen Relationen rechnet der dichte Weg ungefiltert, darüber wird gefiltert und bis zu
/// so vielen gefilterten Zeilen wieder dicht: darunter kosten beide Wege wenige Millisekunden, und Gauß
/// findet den ganzen Kern ohne Zufall; darüber wachsen seine Zeit (z² · c / 64) und sein Speicher
/// (die Herkunft, z² / 8 Byte), Block-Lanczos ist schon auf einem Thread schneller.
inline constexpr std::size_t dichtGrenze = 1000;
/// Scheitert Block-Lanczos dreimal, rechnet bis zu so vielen gefilterten Zeilen der dichte Weg
/// (darüber braucht er Gigabyte); sonst kommt nichts zurück, und das Sieb sammelt weiter.
inline constexpr std::size_t dichtNotGrenze = 20000;
/// So viele Zeilen mehr als Spalten lässt die Filterung vor Block-Lanczos: der Kern von B hat dann
/// mindestens diese Dimension, Block-Lanczos findet davon bis zu 64.
inline constexpr std::size_t lanczosUeberschuss = 128;
/// So oft startet Block-Lanczos neu, bevor er aufgibt (ein Lauf scheitert selten).
inline constexpr unsigned lanczosVersuche = 3;
/// Höchstens so viele Abhängigkeiten: jede trennt mindestens mit Wahrscheinlichkeit 1/2.
inline constexpr std::size_t hoechstensAbhaengigkeiten = 32;

/// Der Weg der Matrix: Wahl nach der Größe (wie oben); Dicht und Lanczos erzwingen einen Weg (für
/// Tests und Messungen): Dicht ungefiltert wie bis dichtGrenze Relationen, Lanczos gefiltert ohne den
/// dichten Rückfall.
enum class TMatrixWeg { Wahl, Dicht, Lanczos };

/// Die Abhängigkeiten der Relationen über GF(2): Mengen von Relationen, in deren Produkt jede Spalte
/// (Spalten 0 … spalten − 1, siehe TRelation) einen geraden Exponenten hat. Ergebnis: bis zu 32 nicht
/// leere, verschiedene Abhängigkeiten, je die aufsteigenden Indizes ihrer Relationen; leer, wenn keine
/// gefunden wurde (das Sieb sammelt dann weiter).
///
/// Der dichte Weg: Spalten mit einem einzigen Eintrag samt ihrer Zeile streichen, Spalten mit wenigen
/// Einträgen durch Addition der leichtesten Zeile auf die anderen tilgen (jede Zeile merkt sich ihre
/// ursprünglichen Relationen), überzählige schwere Zeilen weglassen, wiederholt; dann Gauß auf 64-Bit-
/// Wörtern. Kosten: etwa z² · c / 64 Wörter für z Zeilen und c Spalten, die übrig bleiben.
/// Der gefilterte Weg: doppelte Relationen, einzelne Spalten und Cliquen weg (Filtere), dann
/// Block-Lanczos auf threads Threads (0: alle Kerne), nach einem Fehlschlag mit neuem Start. Kosten:
/// etwa z / 63 Schritte zu je zwei Durchgängen über die Einträge.
/// Wirft EAbbruch binnen einer Sekunde nach dem Stoppwunsch (geprüft je Durchgang der Filterung, je
/// Schritt von Block-Lanczos, je 64 Spalten von Gauß).
std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten, unsigned threads,
                                                           const TSteuerung& steuerung,
                                                           TMatrixWeg weg = TMatrixWeg::Wahl);

/// Wie oben auf einem Thread, ohne Stoppwunsch.
std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten);

} // namespace PrimzahlLauf::Schnell::Sieb
