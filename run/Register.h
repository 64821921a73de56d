#pragma once
// Die Verfahren beim Namen: die einzige Stelle, die jedes Verfahren kennt.

#include "run/Verfahren.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace PrimzahlLauf {

/// Die Namen der Verfahren, das voreingestellte zuerst.
std::vector<std::string> VerfahrenNamen();

/// Das Verfahren dieses Namens (klein geschrieben, wie VerfahrenNamen sie nennt) oder nullptr.
/// threads: Zahl der Threads für Verfahren, die mehrere nutzen; 0 heißt alle Kerne. mitTabelle: das
/// Verfahren schnell prüft 2^e − 1 zuerst gegen die Tabelle bekannter Zerlegungen (die anderen nie).
std::unique_ptr<TVerfahren> ErzeugeVerfahren(std::string_view name, unsigned threads = 0, bool mitTabelle = true);

/// Das voreingestellte Verfahren (das schnellste, das dieselben Antworten gibt).
std::unique_ptr<TVerfahren> ErzeugeStandardVerfahren(unsigned threads = 0, bool mitTabelle = true);

} // namespace PrimzahlLauf
