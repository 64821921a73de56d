#pragma once
// FLINT zur Laufzeit geladen: das quadratische Sieb (Primzahlen beweist unser ECPP). libflint.so zieht
// beim Laden NTL und dessen Initialisierung nach (gemessen etwa 3 ms je Prozessstart); primzahltest
// lädt sie deshalb erst, wenn ein Lauf sie braucht. Die Rechnungen laufen im Hilfsprogramm
// primzahltest-kind (ablauf/Kindprozess.h), das auf einen Stoppwunsch hin beendet wird: FLINT selbst
// lässt sich nicht unterbrechen. Die Zahlen gehen als Dezimaltext hin und zurück.
// Die Umgebungsvariable PRIMZAHLTEST_OHNE_FLINT=1 schaltet FLINT ab (für die Tests der Ausweichwege).

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// FLINT (libflint.so.17) ist ladbar. Lädt die Bibliothek beim ersten Aufruf (threadsicher; gerechnet
/// wird mit ihr nur im Hilfsprogramm). Wirft std::bad_alloc, wenn das Laden am Speicher scheitert (dann
/// fehlt FLINT nicht, der Lauf kann nur nicht weiter).
bool FlintVerfuegbar();

/// Zerlegt n mit dem quadratischen Sieb (qsieve_factor) in Faktoren (Produkt n, nicht unbedingt prim);
/// nullopt, wenn FLINT fehlt (oder das Kind ohne Antwort endet). threads: flint_set_num_threads
/// (0: alle Kerne, wie überall). Wirft EAbbruch binnen einer Sekunde nach dem Stoppwunsch, std::bad_alloc,
/// wenn dem Kind der Speicher ausging, Plattform::ESystemGrenze, wenn es nicht startet. Das Sieb schreibt
/// seine Relationen in eine Datei; sie liegt in einem eigenen Verzeichnis unter $TMPDIR (sonst /tmp), das
/// danach wieder entfernt wird.
std::optional<std::vector<mpz_class>> QuadratischesSieb(const mpz_class& n, unsigned threads,
                                                        const TSteuerung& steuerung);

/// Der Auftrag des Siebs an das Hilfsprogramm (threads wie bei QuadratischesSieb; verzeichnis: das
/// Arbeitsverzeichnis des Kinds für die Relationendatei).
std::string SiebAuftrag(const mpz_class& n, unsigned threads, const std::string& verzeichnis);

/// Die Faktoren aus der Antwort des Siebs (je Primzahlpotenz eine Zeile "p e"); nullopt, wenn die
/// Antwort verstümmelt ist oder ihr Produkt nicht n ist.
std::optional<std::vector<mpz_class>> LeseSiebAntwort(const std::string& antwort, const mpz_class& n);

// Die Rechnungen im Prozess selbst, für das Hilfsprogramm (dort ohne Stoppwunsch: es wird beendet).

/// qsieve_factor im aufrufenden Prozess, mit der Relationendatei im Arbeitsverzeichnis des Prozesses:
/// je Primzahlpotenz eine Zeile "p e"; nullopt ohne FLINT.
std::optional<std::string> SiebImProzess(const mpz_class& n, unsigned threads);

/// Lässt FLINT und das GMP, das es geladen hat, ohne Speicher mit kindStatusSpeicher enden statt mit
/// einer englischen Meldung und SIGABRT (im Hilfsprogramm, nach dem Laden von FLINT).
void BeendeFlintBeiSpeichermangel();

} // namespace PrimzahlLauf::Schnell
