#pragma once
// Die eine Art, im Verfahren Schnell Arbeit nebeneinander zu rechnen: ein Team von Arbeitern, jeder in
// seinem Thread, ein gemeinsames Halt-Zeichen, Ausnahmen gesammelt und nach dem Ende aller weitergeworfen.

#include <atomic>
#include <functional>

namespace PrimzahlLauf::Schnell {

/// Führt arbeit(i) für die Arbeiter i = 0 … zahl − 1 nebeneinander aus und kehrt zurück, wenn alle
/// fertig sind. Ohne warte rechnet der aufrufende Thread als Arbeiter 0 mit; mit warte rechnen alle in
/// eigenen Threads, und der aufrufende ruft warte() etwa alle 20 ms, bis alle fertig sind (für
/// Meldungen aus dem Thread des Laufs; wirft warte, endet das Team und die Ausnahme fliegt weiter).
///
/// Lässt sich ein Thread nicht starten (Speicher, Grenze der Prozesse), rechnen weniger Arbeiter: die
/// Arbeit verteilt sich deshalb über einen gemeinsamen Zähler oder läuft je Arbeiter bis zum Halt, nie
/// nach einem festen Anteil je Index. Startet gar keiner, rechnet der aufrufende Thread Arbeiter 0.
///
/// halt wird gesetzt, sobald ein Arbeiter wirft (die anderen sollen es prüfen und enden). Danach wird
/// die erste Ausnahme weitergeworfen, die nicht EAbbruch ist, sonst ein geworfenes EAbbruch.
/// Ergebnis: die Zahl der Arbeiter, die liefen (1 … zahl; zahl 0 zählt als 1).
unsigned Parallel(unsigned zahl, const std::function<void(unsigned)>& arbeit, std::atomic<bool>& halt,
                  const std::function<void()>& warte = {});

/// Wie viele Threads seit dem Start des Prozesses nicht starten konnten (für den Hinweis, dass ein Lauf
/// mit weniger Threads rechnet, als er bekommen sollte).
unsigned FehlendeThreads() noexcept;

/// Wie viele Arbeiter das letzte Team hatte, dem Threads fehlten (für "nur 1 Thread verfügbar").
unsigned ThreadsBeiLetztemEngpass() noexcept;

/// Zählt fehlende Threads, die ein anderer Prozess sah (ein Kind, das mit weniger Threads rechnete):
/// fehlend kamen nicht, verfuegbar liefen.
void ZaehleFehlendeThreads(unsigned fehlend, unsigned verfuegbar) noexcept;

} // namespace PrimzahlLauf::Schnell
