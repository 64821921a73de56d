#pragma once
// FLINT zur Laufzeit geladen: der Primzahlbeweis APR-CL. libflint.so zieht
// beim Laden NTL und dessen Initialisierung nach (gemessen etwa 3 ms je Prozessstart); primzahltest
// lädt sie deshalb erst, wenn ein Lauf sie braucht. Die Rechnungen laufen im Hilfsprogramm
// primzahltest-kind (ablauf/Kindprozess.h), das auf einen Stoppwunsch hin beendet wird: FLINT selbst
// lässt sich nicht unterbrechen. Die Zahlen gehen als Dezimaltext hin und zurück.
// Die Umgebungsvariable PRIMZAHLTEST_OHNE_FLINT=1 schaltet FLINT ab (für die Tests der Ausweichwege).

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// FLINT (libflint.so.17) ist ladbar. Lädt die Bibliothek beim ersten Aufruf (threadsicher; gerechnet
/// wird mit ihr nur im Hilfsprogramm). Wirft std::bad_alloc, wenn das Laden am Speicher scheitert (dann
/// fehlt FLINT nicht, der Lauf kann nur nicht weiter).
bool FlintVerfuegbar();

/// APR-CL mit Jacobi-Summen: ist die ungerade Zahl n > 1 prim? Bewiesen, keine Wahrscheinlichkeit.
/// Über 64 Bit mit FLINTs Bausteinen, die Prüfungen der Paare (p, q) auf threads Threads nebeneinander
/// (0: alle Kerne), sonst aprcl_is_prime. nullopt, wenn FLINT fehlt oder unentschieden bleibt.
/// Wirft EAbbruch binnen einer Sekunde nach dem Stoppwunsch, std::bad_alloc, wenn dem Kind der Speicher
/// ausging, Plattform::ESystemGrenze, wenn es nicht startet oder ohne Antwort endet. Kosten: ein Start des Hilfsprogramms je
/// Aufruf (etwa eine Millisekunde) und die Rechnung.
std::optional<bool> AprclIstPrim(const mpz_class& n, const TSteuerung& steuerung, unsigned threads = 0);

/// Die abschließende Probedivision von APR-CL, auf threads Threads (0: alle Kerne): hat n einen echten
/// Teiler unter den n^i mod s, i = 1 … R? Nach den Prüfungen mit Jacobi-Summen ist jeder Primteiler von
/// n eine dieser Zahlen. FLINT geht die i nacheinander durch und hört bei n^i ≡ 1 auf, weil sich die
/// Reste danach wiederholen; hier prüft jeder Thread einen Abschnitt der i von seiner eigenen Potenz an,
/// Wiederholungen eingeschlossen (sie ändern das Urteil nicht, der Rest 1 zählt nicht als Teiler).
bool HatTeilerUnterPotenzen(const mpz_class& n, const mpz_class& s, unsigned long R, unsigned threads);

// Die Rechnungen im Prozess selbst, für das Hilfsprogramm (dort ohne Stoppwunsch: es wird beendet).

/// APR-CL im aufrufenden Prozess: 'P' prim, 'Z' zusammengesetzt, 'U' unentschieden oder ohne FLINT.
/// stand (optional) bekommt nach jedem geprüften Paar (p, q) erledigt und gesamt, aus den Threads der
/// Prüfung.
char AprclImProzess(const mpz_class& n, unsigned threads,
                    const std::function<void(std::size_t, std::size_t)>& stand = {});

/// Lässt FLINT und das GMP, das es geladen hat, ohne Speicher mit kindStatusSpeicher enden statt mit
/// einer englischen Meldung und SIGABRT (im Hilfsprogramm, nach dem Laden von FLINT).
void BeendeFlintBeiSpeichermangel();

} // namespace PrimzahlLauf::Schnell
