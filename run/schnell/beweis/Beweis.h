#pragma once
// Primzahlbeweise für GMP-Zahlen: nach BPSW als Vorprüfung (Primtests.h) der billigste Beweis, der
// greift (Miller-Rabin unter seiner Schranke, Lucas-Lehmer für 2^p − 1, Pocklington, wo n − 1 sich
// billig zerlegen lässt, sonst APR-CL über FLINT). "Primzahl!" heißt bewiesen.

#include "run/Steuerung.h"
#include "run/schnell/Politik.h"

#include <gmpxx.h>

#include <chrono>
#include <functional>
#include <string>

namespace PrimzahlLauf::Schnell {

/// Was ein Beweis ergab.
enum class TBeweis {
    Prim,            ///< bewiesen prim
    Zusammengesetzt, ///< bewiesen zusammengesetzt (ein Test unterwegs fiel durch)
    Offen,           ///< kein Beweis in Reichweite (FLINT fehlt und n − 1 lässt sich nicht zerlegen)
};

/// Ergebnis von BeweisePrim mit dem Verfahren, das entschied (für die Hinweise), z. B. "APR-CL".
struct TBeweisErgebnis {
    TBeweis urteil = TBeweis::Offen;
    std::string verfahren;
};

/// Beweist die BPSW-wahrscheinliche Primzahl n > 2 (ungerade): Miller-Rabin zu den Primbasen bis 41
/// unter 3,3 · 10^24, Lucas-Lehmer für n = 2^p − 1, Pocklington, wenn n − 1 aus Primzahlen unter 2^16
/// und einem Rest besteht, der rekursiv beweisbar ist oder bis 128 Bit von rho und ECM zerlegt wird
/// (Millisekunden), sonst APR-CL (FLINT, die Paare auf allen Threads nebeneinander). Wirft EAbbruch
/// binnen einer Sekunde nach dem Stoppwunsch. beginne(verfahren) wird vor jedem Beweisversuch mit
/// seinem Namen aufgerufen. threads: die Threads für APR-CL (0: alle Kerne).
TBeweisErgebnis BeweisePrim(const mpz_class& n, const TSteuerung& steuerung,
                            const std::function<void(const std::string&)>& beginne = {}, unsigned threads = 0);

/// Nur Pocklington (für Tests und als Weg ohne FLINT): Prim, wenn bewiesen; Offen, wenn n − 1 sich
/// nicht weit genug zerlegen ließ.
/// restFrist: wie lange der Rest von n − 1 bis 128 Bit zerlegt werden darf (die Schwelle der Politik;
/// Tests geben mehr, damit ein belasteter Rechner das Urteil nicht ändert).
TBeweis BeweisePocklington(const mpz_class& n, const TSteuerung& steuerung,
                           std::chrono::milliseconds restFrist = Politik::pocklingtonRestFrist);

} // namespace PrimzahlLauf::Schnell
