#include "run/Schnell.h"

#include "run/GrossZahl.h"
#include "run/WurzelBinaer.h"
#include "run/schnell/Politik.h"
#include "run/schnell/Tabelle.h"
#include "run/schnell/Teilersuche.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

#include <cstddef>

namespace PrimzahlLauf {

using LangZahlRechnen::TFeld;
using namespace Schnell;

namespace {

TTeilerErgebnis Teiler(const mpz_class& d, const mpz_class& w) {
    // D ≤ W gilt für jeden kleinsten Teiler einer zusammengesetzten Zahl; die Probe hält den Vertrag
    // auch für ein W, das kleiner wäre.
    if (d > w) return {};
    TTeilerErgebnis e;
    e.prim = false;
    e.teiler = GrossZuFeld(d);
    return e;
}

} // namespace

TTeilerErgebnis TSchnell::SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung& steuerung) {
    const mpz_class n = FeldZuGross(N);
    const mpz_class w = FeldZuGross(W);
    steuerung.PruefeStop();
    const TEngpassHinweis engpass(steuerung); // fehlten dem Lauf Threads oder Kinder, sagt er es am Ende

    // 0. 2^e − 1 mit 82 ≤ e ≤ 999: die Tabelle bekannter Zerlegungen, jeder Faktor in diesem Lauf bewiesen.
    if (const unsigned e = mitTabelle ? TabellenExponent(n) : 0; e != 0) {
        const TTabellenAntwort t =
            TeilerAusTabelle(tabelle.empty() ? StandardTabellenPfad() : tabelle, n, e, steuerung, threads);
        steuerung.MeldeHinweis(t.hinweis);
        if (t.gilt) return t.kleinster == n ? TTeilerErgebnis{} : Teiler(t.kleinster, w);
    }

    // 1. Kleine Primzahlen: der kleinste ungerade Teiler ist der kleinste Primfaktor. Bis 128 Bit
    //    zerlegen rho und ECM (Primfaktoren bis 2^16 in einigen hundert Schritten): dort lohnen nur die
    //    ersten Primzahlen; bei sehr langen N kostet jede Probe eine Division über alle Gruppen.
    const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
    const unsigned long kleinGrenze = bits <= Politik::kurzBits    ? Politik::kleinePrimzahlenKurz
                                      : bits <= Politik::mittelBits ? Politik::kleinePrimzahlenMittel
                                                                    : Politik::kleinePrimzahlenLang;
    const bool wKlein = w <= kleinGrenze;
    const unsigned long schranke = wKlein ? w.get_ui() : kleinGrenze;
    const auto primzahlen = KleinePrimzahlen();
    for (std::size_t i = 0; i < primzahlen.size() && primzahlen[i] <= schranke; ++i) {
        if (mpz_divisible_ui_p(n.get_mpz_t(), primzahlen[i])) return Teiler(primzahlen[i], w);
        if (i % 64 == 63) steuerung.PruefeStop();
    }
    if (wKlein) return {}; // jeder ungerade Teiler bis W geprüft

    // 2. Die eine Kette für jede Länge: unter der Miller-Rabin-Schranke mit den Kernen zu 128 Bit.
    TAuftrag auftrag;
    auftrag.n = n;
    auftrag.wurzel = w;
    auftrag.untere = schranke;
    const mpz_class n1 = n + 1;
    if (mpz_popcount(n1.get_mpz_t()) == 1) auftrag.exponent = static_cast<unsigned>(mpz_scan1(n1.get_mpz_t(), 0));
    const mpz_class d = KleinsterPrimfaktor(auftrag, steuerung, threads);
    return d == 0 ? TTeilerErgebnis{} : Teiler(d, w);
}

void TSchnell::BerechneWurzel(TFeld& W, const TFeld& N, const TSteuerung& steuerung) {
    BerechneWurzelBinaer(W, N, steuerung);
}

} // namespace PrimzahlLauf
