#pragma once
// Wenn GMP der Speicher ausgeht: GMP bricht dann von sich aus mit "GNU MP: Cannot allocate memory" und
// SIGABRT ab, und aus seinen Haken darf nichts zurückkehren oder werfen (sein Zustand wäre danach
// undefiniert). Der Haken hier beendet den Prozess stattdessen mit einer eigenen Meldung.

#include <string_view>

namespace PrimzahlLauf {

/// Setzt die Speicherfunktionen des gebundenen GMP (mp_set_memory_functions): findet eine Anforderung
/// keinen Speicher, schreibt der Prozess meldung (höchstens 255 Bytes, leer: nichts) auf die
/// Standardfehlerausgabe und endet sofort mit status (_exit: keine Destruktoren, keine Puffer).
/// Einmal am Anfang von main aufrufen, bevor GMP Speicher anlegt.
void BeendeBeiGmpSpeichermangel(std::string_view meldung, int status);

/// Beendet den Prozess, weil der Speicher ausging, mit der Meldung und dem Status, die
/// BeendeBeiGmpSpeichermangel setzte (ohne sie: still mit 3). Für die Speicherhaken anderer
/// Bibliotheken; ruft nur write und _exit.
[[noreturn]] void EndeOhneSpeicher() noexcept;

} // namespace PrimzahlLauf
