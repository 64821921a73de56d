#pragma once
// Das Verfahren Schnell: dieselbe Antwort wie die wörtliche Schleife, bewiesen mit Zahlentheorie,
// wo die Probedivision bis zur Wurzel nicht in vertretbarer Zeit fertig würde.

#include "run/Verfahren.h"

namespace PrimzahlLauf {

/// Findet den kleinsten ungeraden Teiler D ≤ W wie TReferenz, aber:
/// - kleine Primzahlen unter 2^16 werden direkt geprüft;
/// - N unter 3.317.044.064.679.887.385.961.981 entscheidet der deterministische Miller-Rabin-Test
///   (Primbasen 2 bis 41), ein zusammengesetztes N zerlegt Pollard-Brent-rho vollständig;
/// - N = 2^e − 1 (auch getippt): für primes e entscheidet der Lucas-Lehmer-Test, Teiler werden nur
///   unter den Kandidaten 2kp + 1 mit q ≡ ±1 (mod 8) gesucht, für zusammengesetztes e in den Klassen
///   q ≡ 1 (mod 2r) der Primteiler r von e;
/// - sonst BPSW und (bis 128 Bit) Pollards p − 1 (erste Stufe bis 10^6) und rho mit Zeitbudget
///   (2 s, unabhängige Folgen auf allen Threads), wahrscheinlich prime Faktoren bewiesen nach
///   Pocklington, wo n − 1 sich so weit zerlegen lässt; was offen bleibt, prüft die Probedivision
///   (TProbedivision, sonst TReferenz) bis zur kleinsten bekannten Schranke. Über 128 Bit kein
///   Zerlegen: ein dort gefundener Faktor ließe sich ohne Primzahlbeweis für große Faktoren selten
///   nutzen.
/// Ein wahrscheinlich primes N gilt erst nach dem Beweis als prim. Wissen vor der Antwort (Urteil
/// bewiesen, D noch unbekannt; N wahrscheinlich prim) meldet MeldeHinweis, bevor die lange Suche
/// beginnt. Der Stoppwunsch wirkt in jeder Schleife binnen Bruchteilen einer Sekunde; für N über
/// 100 Gruppen zu 64 Bit wird BPSW übersprungen (zu teuer für die Schulmethode).
class TSchnell final : public TVerfahren {
public:
    /// threads: für die Probedivision, 0 heißt alle Kerne.
    explicit TSchnell(unsigned threads = 0) : threads(threads) {}
    std::string Name() const override { return "schnell"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;

private:
    unsigned threads;
};

} // namespace PrimzahlLauf
