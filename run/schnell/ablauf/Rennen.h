#pragma once
// Aufgaben nebeneinander, die erste fertige gewinnt (die Kette: Zerlegen neben dem Ausschluss; der
// Zerleger: unser Sieb neben unseren Kurven).

#include "run/Verfahren.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Ein Text über den Stand einer Aufgabe.
using TStand = std::function<void(const std::string&)>;
/// Eine Aufgabe mit ihrer eigenen Steuerung (angehalten, wenn eine andere gewinnt) und ihrem Stand.
using TAufgabe = std::function<void(const TSteuerung&, const TStand&)>;

/// Jede Aufgabe in ihrem Thread mit eigener Steuerung: die erste, die fertig ist, hält die anderen an;
/// der Stoppwunsch des Laufs hält alle an (EAbbruch). Stand und Fortschritt der Aufgaben gibt der Thread
/// des Laufs weiter (melde bzw. lauf.MeldeFortschritt), damit sie wie vereinbart aus ihm kommen. Wirft
/// eine Aufgabe etwas anderes als EAbbruch und gewinnt keine, fliegt das weiter. Ergebnis: der Index
/// der Aufgabe, die fertig wurde. Eine einzelne Aufgabe läuft ohne eigenen Thread.
std::size_t Rennen(const TSteuerung& lauf, const std::vector<TAufgabe>& aufgaben, const TStand& melde);

} // namespace PrimzahlLauf::Schnell
