#pragma once
// Das Verfahren Schnell: dieselbe Antwort wie die wörtliche Schleife, bewiesen mit Zahlentheorie,
// wo die Probedivision bis zur Wurzel nicht in vertretbarer Zeit fertig würde.

#include "run/Verfahren.h"

#include <filesystem>
#include <utility>

namespace PrimzahlLauf {

/// Findet den kleinsten ungeraden Teiler D ≤ W wie TReferenz, aber:
/// - kleine Primzahlen werden direkt geprüft (bis 128 Bit unter 2^8, sonst unter 2^16 bzw. 2^10);
/// - dann entscheidet die eine Kette KleinsterPrimfaktor (run/schnell/Teilersuche.h) für jede Länge:
///   unter 3.317.044.064.679.887.385.961.981 der deterministische Miller-Rabin-Test (Primbasen 2 bis 41)
///   und rho und ECM auf 128 Bit; darüber auf GMP Potenzen zuerst, 2^e − 1 in seine algebraischen Teile
///   (Lucas-Lehmer für primes e, Kandidaten 2kp + 1), BPSW und ein Beweis für jede wahrscheinliche
///   Primzahl, Zerlegen ohne Zeitbudget, Ausschluss kleinerer Primfaktoren nur, wo die Schranke in
///   Reichweite ist, neben dem Zerlegen.
/// Vor allem anderen, für N = 2^e − 1 mit 82 ≤ e ≤ 999 und mitTabelle: die Tabelle bekannter Zerlegungen
/// (run/schnell/Tabelle.h), übernommen nur, wenn jeder Faktor im Lauf bewiesen ist; sonst ein Hinweis
/// und die Rechnung wie ohne Tabelle.
/// "prim" heißt bewiesen. Was bewiesen ist und was gesucht wird, meldet MeldeHinweis, sobald es sich
/// ändert. Der Stoppwunsch wirkt in jeder Phase binnen einer Sekunde (EAbbruch).
class TSchnell final : public TVerfahren {
public:
    /// threads: für Zerlegen, Beweise und Probedivision, 0 heißt alle Kerne. mitTabelle: die Tabelle
    /// bekannter Zerlegungen nutzen; tabelle: ihre Datei, leer heißt Schnell::StandardTabellenPfad().
    explicit TSchnell(unsigned threads = 0, bool mitTabelle = true, std::filesystem::path tabelle = {})
        : threads(ThreadZahl(threads)), mitTabelle(mitTabelle), tabelle(std::move(tabelle)) {}
    std::string Name() const override { return "schnell"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;
    /// Die Wurzel auf Binärzahlen, Wert für Wert wie die wörtliche (WurzelBinaer).
    void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                        const TSteuerung& steuerung) override;

private:
    unsigned threads;
    bool mitTabelle;
    std::filesystem::path tabelle;
};

} // namespace PrimzahlLauf
