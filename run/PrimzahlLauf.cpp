#include "run/PrimzahlLauf.h"

#include "platform/Plattform.h"

#include <cstddef>

namespace PrimzahlLauf {

using namespace LangZahlRechnen;

namespace {

// Der Wert von x ist v (führende Nullgruppen zählen nicht).
bool HatWert(const TFeld& x, long double v) {
    if (x.size() < 2 || x[1] != v) return false;
    for (std::size_t i = 2; i < x.size(); ++i) {
        if (x[i] != 0.0L) return false;
    }
    return true;
}

// Gerade, wenn Gruppe 1 gerade ist: 10^9 ist gerade.
bool IstGerade(const TFeld& x) {
    const long double g = x.size() > 1 ? x[1] : 0.0L;
    return static_cast<unsigned long long>(g) % 2 == 0;
}

} // namespace

std::string RechenzeitText(std::int64_t millisekunden) {
    return "Rechenzeit=" + Plattform::SekundenText(millisekunden) + " Sek.";
}

void FuehreLaufAus(const TEingaben& eingaben, TVerfahren& verfahren, const TSteuerung& steuerung,
                   TLaufErgebnis& ergebnis) {
    ergebnis = TLaufErgebnis{};

    TFeld N;
    if (eingaben.modus == 1) {
        TFeld P;
        TFeld T;
        KardinalZuFeld(P, 1);
        KardinalZuFeld(T, 2);
        for (int i = 0; i < eingaben.exponent; ++i) Multipliziere(P, P, T);
        KardinalZuFeld(T, 1);
        Subtrahiere(N, P, T);
    } else {
        // Ein leerer Text ist keine Zahl: derselbe Fehler wie die Umwandlung des leeren Textes.
        if (eingaben.zahlText.empty()) Plattform::ZeichenZuZahl("");
        TextZuFeld(eingaben.zahlText, N);
    }

    TFeld D;
    KardinalZuFeld(D, 3);
    FeldAusgeben(ergebnis.zeilen, N);
    steuerung.PruefeStop();

    const std::int64_t start = Plattform::MonotoneMillisekunden();
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    TFeld W;
    steuerung.MeldeFortschritt({TFortschritt::TPhase::Wurzel, 0, 0});
    verfahren.BerechneWurzel(W, N, steuerung);
    ergebnis.zeilen.emplace_back();
    ergebnis.zeilen.emplace_back("Wurzel=");
    FeldAusgeben(ergebnis.zeilen, W);
    steuerung.PruefeStop();

    // Die Probeteiler beginnen bei 3: Gerade Zahlen über 2 haben den Teiler 2, die 1 ist keine Primzahl.
    bool prim;
    bool teilerpaar = true;
    if (HatWert(N, 1)) {
        prim = false;
        teilerpaar = false;
    } else if (IstGerade(N) && !HatWert(N, 2)) {
        prim = false;
        KardinalZuFeld(D, 2);
    } else if (HatWert(N, 2)) {
        prim = true;
    } else {
        TTeilerErgebnis gefunden = verfahren.SucheTeiler(N, W, steuerung);
        prim = gefunden.prim;
        if (!prim) D = std::move(gefunden.teiler);
    }

    const std::int64_t dauer = Plattform::MonotoneMillisekunden() - start;
    ergebnis.rechenzeit = RechenzeitText(dauer);
    ergebnis.prim = prim;
    if (prim) {
        ergebnis.farbe = Limette;
        ergebnis.urteil = "Primzahl!";
    } else {
        ergebnis.farbe = Rot;
        ergebnis.urteil = "keine Primzahl!";
        if (teilerpaar) {
            ergebnis.zeilen.emplace_back();
            ergebnis.zeilen.emplace_back("Teiler sind:");
            FeldAusgeben(ergebnis.zeilen, D);
            TFeld Q;
            TFeld R;
            Dividiere(Q, R, N, D);
            ergebnis.zeilen.emplace_back("und");
            FeldAusgeben(ergebnis.zeilen, Q);
        }
    }
    ergebnis.fertig = true;
}

} // namespace PrimzahlLauf
