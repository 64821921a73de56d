#pragma once
// FLINT zur Laufzeit geladen: der Primzahlbeweis APR-CL und das quadratische Sieb. libflint.so zieht
// beim Laden NTL und dessen Initialisierung nach (gemessen etwa 3 ms je Prozessstart); primzahltest
// lädt sie deshalb erst, wenn ein Lauf sie braucht. Die Rechnungen laufen in einem Kindprozess, der auf
// einen Stoppwunsch hin beendet wird: FLINT selbst lässt sich nicht unterbrechen. Die Zahlen gehen als
// Dezimaltext hin und zurück, so teilen unser GMP und das von libflint.so geladene keinen Zustand.
// Die Umgebungsvariable PRIMZAHLTEST_OHNE_FLINT=1 schaltet FLINT ab (für die Tests der Ausweichwege).

#include "run/Verfahren.h"

#include <gmpxx.h>

#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// FLINT (libflint.so.17) ist ladbar. Lädt die Bibliothek beim ersten Aufruf (threadsicher).
bool FlintVerfuegbar();

/// APR-CL (aprcl_is_prime): ist die ungerade Zahl n > 1 prim? Bewiesen, keine Wahrscheinlichkeit.
/// nullopt, wenn FLINT fehlt (oder der Kindprozess ohne Antwort endet). Wirft EAbbruch binnen einer
/// Sekunde nach dem Stoppwunsch. Kosten: ein fork je Aufruf (unter einer Millisekunde) und die Rechnung
/// auf einem Thread (gemessen etwa 0,6 s für 200, 18 s für 500 Ziffern).
std::optional<bool> AprclIstPrim(const mpz_class& n, const TSteuerung& steuerung);

/// Zerlegt n mit dem quadratischen Sieb (qsieve_factor) in Faktoren (Produkt n, nicht unbedingt prim);
/// nullopt, wenn FLINT fehlt (oder der Kindprozess ohne Antwort endet). threads: flint_set_num_threads
/// (0 heißt 1). Wirft EAbbruch wie oben. Das Sieb schreibt seine Relationen in eine Datei; sie liegt
/// in einem eigenen Verzeichnis unter $TMPDIR (sonst /tmp), das danach wieder entfernt wird.
std::optional<std::vector<mpz_class>> QuadratischesSieb(const mpz_class& n, unsigned threads,
                                                        const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell
