#pragma once
// Kleine Bausteine für die Kindprozesse der schnellen Engine (FLINT, GMP-ECM): Schreiben in die Röhre
// und das Schließen geerbter Dateien. Beide laufen im Kind nach fork: kein Wurf, keine Ausgabe.

#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define PRIMZAHLTEST_MIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRIMZAHLTEST_MIT_ASAN 1
#endif
#endif

namespace PrimzahlLauf::Schnell {

/// Gebaut mit AddressSanitizer? Dessen Speicher- und Thread-Verwaltung (GCC 12) ist über fork nicht
/// sicher: forkt ein Thread, während ein anderer eine ihrer Sperren hält, bleibt das Kind bei der
/// ersten Anforderung stehen. Die glibc räumt ihre Sperren im Kind auf. In diesem Bau forken die
/// Engines deshalb so wenig nebeneinander wie möglich.
#ifdef PRIMZAHLTEST_MIT_ASAN
inline constexpr bool mitAddressSanitizer = true;
#else
inline constexpr bool mitAddressSanitizer = false;
#endif

/// Schreibt den ganzen Text in fd (wiederholt nach EINTR und Teilschreiben); false, wenn das nicht
/// gelang (der Leser ist fort).
bool SchreibeAlles(int fd, std::string_view text);

/// Schließt im Kind jede Datei ab 3 außer fd: sonst hielte ein Kind die Röhre eines gleichzeitig
/// gestarteten Geschwisters offen, und dessen Leser sähe ihr Ende erst mit diesem Kind.
void BehalteNurDatei(int fd);

} // namespace PrimzahlLauf::Schnell
