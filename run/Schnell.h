#pragma once
// Das Verfahren Schnell: dieselbe Antwort wie die wörtliche Schleife, bewiesen mit Zahlentheorie,
// wo die Probedivision bis zur Wurzel nicht in vertretbarer Zeit fertig würde.

#include "run/Verfahren.h"

#include <chrono>

namespace PrimzahlLauf {

/// Wie lange das Zerlegen dauern darf, bevor die Suche bis zur Schranke beginnt, die das Gefundene gibt.
struct TZerlegeBudget {
    /// N über der Miller-Rabin-Schranke, bis 128 Bit: rho und ECM.
    std::chrono::milliseconds bis128Bit{2000};
    /// N über 128 Bit: ECM und Primzahlbeweise. Faktoren bis etwa 20 Ziffern sind darin meist gefunden.
    std::chrono::milliseconds gross{400};
};

/// Findet den kleinsten ungeraden Teiler D ≤ W wie TReferenz, aber:
/// - kleine Primzahlen werden direkt geprüft (bis 128 Bit unter 2^8, sonst unter 2^16 bzw. 2^10);
/// - N unter 3.317.044.064.679.887.385.961.981 entscheidet der deterministische Miller-Rabin-Test
///   (Primbasen 2 bis 41), ein zusammengesetztes N zerlegen rho und ECM vollständig;
/// - N = 2^e − 1 (auch getippt): für primes e entscheidet der Lucas-Lehmer-Test, Teiler werden nur
///   unter den Kandidaten 2kp + 1 mit q ≡ ±1 (mod 8) gesucht, für zusammengesetztes e in den Klassen
///   q ≡ 1 (mod 2r) der Primteiler r von e;
/// - sonst BPSW; zusammengesetzte N zerlegen rho und ECM mit Zeitbudget (bis 128 Bit 2 s, darüber
///   bis 1024 Bit 0,4 s, unabhängige Kurven auf allen Threads), wahrscheinlich prime Faktoren (und
///   N selbst) bewiesen nach Pocklington, wo n − 1 sich so weit zerlegen lässt. D ist der kleinste
///   bewiesene Primfaktor, wenn die offenen Faktoren keinen kleineren haben: die prüft die
///   Probedivision (TProbedivision, sonst TReferenz) bzw. die Kandidatensuche bis unter ihn.
/// Ein wahrscheinlich primes N gilt erst nach dem Beweis als prim. Wissen vor der Antwort (Urteil
/// bewiesen, D noch unbekannt; N wahrscheinlich prim) meldet MeldeHinweis, bevor die lange Suche
/// beginnt. Der Stoppwunsch wirkt in jeder Schleife binnen Bruchteilen einer Sekunde; für N über
/// 100 Gruppen zu 64 Bit wird BPSW übersprungen (zu teuer für die Schulmethode).
class TSchnell final : public TVerfahren {
public:
    /// threads: für die Probedivision, 0 heißt alle Kerne.
    explicit TSchnell(unsigned threads = 0, TZerlegeBudget budget = {}) : threads(threads), budget(budget) {}
    std::string Name() const override { return "schnell"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;
    /// Die Wurzel auf Binärzahlen, Wert für Wert wie die wörtliche (in WurzelBinaer.cpp).
    void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                        const TSteuerung& steuerung) override;

private:
    unsigned threads;
    TZerlegeBudget budget;
};

} // namespace PrimzahlLauf
