#pragma once
// Die Kerne, die die eine Kette (run/schnell/Teilersuche.h) für Teile unter 2^128 wählt: unter der
// Miller-Rabin-Schranke entscheidet Miller-Rabin auf 128 Bit, ein zusammengesetzter Teil zerfällt durch
// rho, p − 1 und unsere Kurven auf den Montgomery-Kernen (darüber FindeEchtenTeiler). Dazu Zerlege, der
// Eingang für die vollständige Zerlegung einer Zahl unter 2^128 mit Frist über dieselben Schritte
// (Einordnen, Beweisen, Teilen), für den Beweis nach Pocklington, dessen n − 1 zerlegt werden muss.

#include "run/Verfahren.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/schnell/zerlegen/Rho.h"

#include <gmpxx.h>

#include <vector>

namespace PrimzahlLauf::Schnell {

/// Liegt x ≥ 0 unter der Miller-Rabin-Schranke (dort entscheidet IstPrimBewiesen auf 128 Bit)?
bool IstUnterMillerRabinSchranke(const mpz_class& x);

/// Der Schritt Teilen unter 2^128: ein echter Teiler der ungeraden zusammengesetzten Zahl n, die keine
/// Quadratzahl ist, oder 0, wenn bis zur Frist keiner gefunden ist. Erst 2048 Schritte rho (Teiler bis
/// etwa 2^22), für n = 2^e − 1 dann p − 1 mit dem Faktor 2e, dann unsere Kurven (FindeTeilerEcm, die
/// ersten allein, dann auf threads Threads). Unter der Miller-Rabin-Schranke ohne Frist: Kurven bis zu
/// einer Sekunde, dann rho bis zum Ende (jeder Primfaktor ist dort < 2^41), also nie 0. Wirft EAbbruch
/// nach dem Stoppwunsch.
u128 TeileKlein(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads);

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
/// geteilt (beide Hälften weiter zerlegt), ein zusammengesetzter Faktor mit TeileKlein (unter der
/// Miller-Rabin-Schranke ohne Frist vollständig, größere nur bis zur Frist). Ein größerer Faktor, der
/// BPSW besteht, gilt als prim, wenn ihn Pocklington beweist (n − 1 bis zur Frist so weit zerlegt, dass
/// der bewiesene Teil über √n liegt), sonst als wahrscheinlich prim. Wirft EAbbruch nach dem Stoppwunsch.
std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads = 1);

} // namespace PrimzahlLauf::Schnell
