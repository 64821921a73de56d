#pragma once
// Pollard-Brent-rho für Zahlen bis 128 Bit und die vollständige Zerlegung in bewiesene Primfaktoren.

#include "run/Verfahren.h"
#include "run/schnell/kern/Uhr.h"
#include "run/schnell/kern/Zahlen.h"

#include <vector>

namespace PrimzahlLauf::Schnell {

/// Ein echter Teiler der ungeraden zusammengesetzten Zahl n (1 < Ergebnis < n), oder 0, wenn bis zur
/// Frist keiner gefunden ist. Prüft den Stoppwunsch alle 128 Schritte (wirft EAbbruch). Erwartete
/// Kosten etwa √p Montgomery-Multiplikationen für den kleinsten Primfaktor p; nach den ersten 2^14
/// Schritten laufen unabhängige Folgen auf threads Threads (0: alle Kerne).
u128 FindeTeilerRho(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1);

/// Ein Faktor einer Zerlegung und was über ihn bewiesen ist.
struct TFaktor {
    enum class TStatus {
        Prim,               ///< bewiesen prim (Miller-Rabin unter der Schranke, Lucas-Lehmer, Pocklington)
        WahrscheinlichPrim, ///< BPSW bestanden, nicht bewiesen
        Zusammengesetzt,    ///< bewiesen zusammengesetzt, bis zur Frist nicht zerlegt
    };
    u128 wert = 0;
    TStatus status = TStatus::Prim;
};

/// Zerlegt die ungerade Zahl n > 1 in Faktoren, deren Produkt n ist. Ein Quadrat wird an der Wurzel
/// geteilt (beide Hälften weiter zerlegt). Ein zusammengesetzter Faktor
/// geht erst an 2048 Schritte rho (Teiler bis etwa 2^22), dann an ECM (FindeTeilerEcm, die ersten
/// Kurven allein, dann auf threads Threads). Faktoren unter der Miller-Rabin-Schranke werden ohne
/// Frist vollständig zerlegt (ECM bis zu einer Sekunde, dann rho bis zum Ende: jeder Primfaktor ist
/// dort < 2^41); größere nur bis zur Frist. Ein größerer Faktor, der BPSW besteht, gilt als prim, wenn
/// ihn Pocklington beweist (n − 1 bis zur Frist so weit zerlegt, dass der bewiesene Teil über √n
/// liegt), sonst als wahrscheinlich prim.
std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1);

} // namespace PrimzahlLauf::Schnell
