#pragma once
// Der ECPP-Beweis nach Atkin–Morain: der Abstieg N → q → … unter 2^64, in jedem Schritt eine
// Diskriminante D mit 4N = u² + |D|·v² und eine Kurvenordnung m = N + 1 − t = s·q mit kleinen
// Primfaktoren in s und einer wahrscheinlichen Primzahl q über (N^(1/4) + 1)²; für jeden Schritt die
// Kurve und der Punkt, sobald er feststeht. Beides nebeneinander auf den Threads des Laufs.

#include "run/Steuerung.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>

#include <optional>

namespace PrimzahlLauf::Schnell {

enum class TEcppUrteil {
    Prim,            ///< bewiesen, das Zertifikat liegt bei
    Zusammengesetzt, ///< bewiesen zusammengesetzt (BPSW fiel durch oder ein Schritt fand einen Teiler)
    Offen,           ///< kein Beweis gefunden (für eine Primzahl nur, wenn der Abstieg keine Ordnung fand)
};

struct TEcppErgebnis {
    TEcppUrteil urteil = TEcppUrteil::Offen;
    std::optional<TZertifikat> zertifikat; ///< bei Prim
};

/// Ein Schritt des Abstiegs, bevor Kurve und Punkt gebaut sind.
struct TEcppAbstieg {
    mpz_class N;
    long D = 0;
    mpz_class t, s, q; ///< N + 1 − t = s·q
    unsigned grad = 1; ///< Grad des Geschlechterfaktors von D (h/2^(t−1)): was die Nullstelle kostet
    double aussicht = 0; ///< was der Anfang der Stufe zu q verspricht (nur bei langen N auf kleinen Teams berechnet)
};

/// Die nächste Stufe unter N ≥ 2^64 (ungerade, zu 6 teilerfremd): die Diskriminanten in der Reihenfolge
/// von EcppReihenfolge (nur −3 zuletzt) über einen gemeinsamen Zähler auf threads Threads (0: alle Kerne), die Wurzeln
/// aus denen der Primdiskriminanten; das erste q, das Fermat zur Basis 2 und BPSW besteht (finden zwei
/// Threads zugleich eines, das kleinere). Urteil Zusammengesetzt, wenn N dabei als zusammengesetzt
/// erkannt wurde (eine Wurzel, die es für eine Primzahl gäbe, fehlt; ein gemeinsamer Teiler mit D);
/// Offen, wenn keine Diskriminante passte. q aus verboten werden übergangen (die Sackgassen eines
/// früheren Versuchs). Wirft EAbbruch nach dem Stoppwunsch.
std::optional<TEcppAbstieg> SteigeAb(const mpz_class& N, const TSteuerung& steuerung, unsigned threads,
                                     TEcppUrteil& urteil, const std::vector<mpz_class>& verboten = {});

/// Beweist n prim mit ECPP und liefert das Zertifikat (PruefeZertifikat nimmt es an; jeder Schritt ist
/// beim Bau mit PruefeEcppSchritt geprüft). Abstieg und Kurven auf einem Team: jede Stufe wie SteigeAb,
/// aber nach dem ersten Fund noch ihr Bündel zu Ende (16 Diskriminanten, 4 je Thread) und dann das
/// billigste q (log2 q und die Kosten der Nullstelle), ohne auf BPSW zu warten (das prüft ein Arbeiter daneben; fällt es durch, geht die Kette
/// bis dorthin zurück); Kurve und Punkt jedes entschiedenen Schritts beginnen sofort auf einem Arbeiter,
/// neben dem weiteren Abstieg. Findet eine Stufe keine Ordnung (die Diskriminanten der Liste reichen
/// nicht), geht der Abstieg eine Stufe zurück und setzt die vorige hinter ihrem q fort; für n selbst
/// sucht er dann im Nachschlag (EcppNachschlag) weiter. n < 2^64 direkt (Zertifikat
/// ohne Schritte). Mit vorpruefen zuerst BPSW (fällt es durch: Zusammengesetzt); ohne (nur für Tests)
/// laufen Abstieg und Kurven auch auf zusammengesetztem n, und deren Prüfungen verhindern jedes falsche
/// "Prim". threads: 0 alle Kerne. Der Stoppwunsch beendet den Beweis binnen einer Sekunde (wirft EAbbruch).
TEcppErgebnis BeweiseEcpp(const mpz_class& n, const TSteuerung& steuerung, unsigned threads = 0, bool vorpruefen = true);

} // namespace PrimzahlLauf::Schnell
