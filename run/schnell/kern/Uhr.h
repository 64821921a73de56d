#pragma once
// Die Uhr, an der die Fristen der Zerleger gemessen werden.

#include <chrono>

namespace PrimzahlLauf::Schnell {

/// Monoton: eine Frist verschiebt sich nicht, wenn jemand die Systemzeit stellt.
using TUhr = std::chrono::steady_clock;

} // namespace PrimzahlLauf::Schnell
