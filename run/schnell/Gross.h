#pragma once
// Zerlegung über 128 Bit mit Zeitbudget: ECM auf Ringen mehrerer Gruppen, Primzahlbeweis nach
// Pocklington für wahrscheinlich prime Faktoren, und die Langzahl-Hilfen dafür (Division, Wurzel).

#include "run/Verfahren.h"
#include "run/schnell/Rho.h"
#include "run/schnell/Zahlen.h"

#include <vector>

namespace PrimzahlLauf::Schnell {

/// Ein Faktor beliebiger Länge und was über ihn bewiesen ist.
struct TFaktorGross {
    TLimbs wert;
    TFaktor::TStatus status = TFaktor::TStatus::Prim;
};

/// Zerlegt die ungerade Zahl n > 1 (beliebig lang) bis zur Frist in Faktoren, deren Produkt n ist.
/// Bis 128 Bit wie Zerlege; größere zusammengesetzte Faktoren zerlegt ECM (threads Threads), größere
/// wahrscheinlich prime beweist Pocklington, wenn sich n − 1 bis zur Frist weit genug zerlegen lässt.
/// Ist ein bewiesener Primfaktor ≤ genug gefunden (genug nicht leer), bleiben die übrigen Faktoren
/// ungeprüft (die Suche unter ihm ist dann billiger als mehr ECM). Stoppwunsch wie in FindeTeilerEcm
/// (wirft EAbbruch).
std::vector<TFaktorGross> ZerlegeGross(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung,
                                       unsigned threads, const TLimbs& genug = {});

/// Ist die BPSW-wahrscheinliche Primzahl n (ungerade, über 128 Bit) prim? true heißt bewiesen nach
/// Pocklington: n − 1 = F · G mit F² > n und vollständig in bewiesene Primzahlen zerlegtem F, und zu
/// jedem Primteiler q von F ein a mit a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1. false heißt: bis
/// zur Frist kein Beweis (oder n zusammengesetzt).
bool BeweisePrimGross(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads);

/// a = q · b + r mit 0 ≤ r < b (b > 0), binär Bit für Bit.
void TeileMitRest(const TLimbs& a, const TLimbs& b, TLimbs& q, TLimbs& r);

/// ⌊√x⌋ exakt (binär, Bit für Bit).
TLimbs GanzeWurzel(const TLimbs& x);

/// Die Zahl als TFeld in Normalform (Element 0 ist 0).
LangZahlRechnen::TFeld FeldAusLimbs(const TLimbs& x);

} // namespace PrimzahlLauf::Schnell
