#pragma once
// Kleine Bausteine für die Kindprozesse der schnellen Engine (FLINT, GMP-ECM): Schreiben in die Röhre
// und das Schließen geerbter Dateien. Beide laufen im Kind nach fork: kein Wurf, keine Ausgabe.

#include <string_view>

namespace PrimzahlLauf::Schnell {

/// Schreibt den ganzen Text in fd (wiederholt nach EINTR und Teilschreiben); false, wenn das nicht
/// gelang (der Leser ist fort).
bool SchreibeAlles(int fd, std::string_view text);

/// Schließt im Kind jede Datei ab 3 außer fd: sonst hielte ein Kind die Röhre eines gleichzeitig
/// gestarteten Geschwisters offen, und dessen Leser sähe ihr Ende erst mit diesem Kind.
void BehalteNurDatei(int fd);

} // namespace PrimzahlLauf::Schnell
