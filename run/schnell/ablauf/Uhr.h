#pragma once
// Die Uhr der Fristen in run/schnell/: monoton, damit eine verstellte Systemzeit keine Frist verschiebt.

#include <chrono>

namespace PrimzahlLauf::Schnell {

using TUhr = std::chrono::steady_clock;

} // namespace PrimzahlLauf::Schnell
