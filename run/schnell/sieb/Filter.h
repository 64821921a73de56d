#pragma once
// Die Filterung der Relationen vor der Matrix: doppelte weg, einzelne Spalten samt ihrer Zeilen weg
// (wiederholt), dann Cliquen, bis nur ein kleiner Überschuss an Zeilen über den Spalten bleibt.

#include "run/Steuerung.h"
#include "run/schnell/sieb/Relationen.h"

#include <cstddef>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Eine dünne Matrix über GF(2): Zeile k hat die Spalten spalte[anfang[k]] … spalte[anfang[k + 1] − 1]
/// (aufsteigend, je einmal), Spalten 0 … spalten − 1, jede besetzt; herkunft[k] ist der Index der
/// Relation, aus der Zeile k stammt.
struct TDuenneMatrix {
    std::size_t spalten = 0;
    std::vector<std::size_t> anfang{0};
    std::vector<u32> spalte;
    std::vector<std::size_t> herkunft;
    std::size_t Zeilen() const noexcept { return herkunft.size(); }
};

/// Je Relation die Spalten mit ungeradem Exponenten, aufsteigend.
std::vector<std::vector<u32>> UngeradeSpalten(const std::vector<TRelation>& relationen);

/// Die gefilterte Matrix der Relationen (Spalten 0 … spalten − 1 wie in TRelation): von Relationen mit
/// demselben x oder derselben Faktorliste bleibt die erste; Zeilen mit einer Spalte, die sonst keine
/// Zeile hat, fallen weg, bis es keine mehr gibt; übersteigen dann die Zeilen die besetzten Spalten um
/// mehr als ueberschuss, fallen die größten Cliquen (über Spalten vom Gewicht zwei verbundene Zeilen)
/// weg, die schwersten zuerst, und wieder die einzelnen Spalten, bis der Überschuss höchstens
/// ueberschuss ist. Die Spalten des Ergebnisses sind die übrigen besetzten, neu gezählt in ihrer
/// Ordnung. Jede Abhängigkeit des Ergebnisses ist eine der Relationen. Wirft EAbbruch nach dem
/// Stoppwunsch (geprüft zwischen den Durchgängen). Kosten: einige Durchgänge über alle Einträge.
TDuenneMatrix Filtere(const std::vector<TRelation>& relationen, std::size_t spalten, std::size_t ueberschuss,
                      const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell::Sieb
