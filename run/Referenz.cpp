#include "run/Referenz.h"
#include "run/detail/Woertlich.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace PrimzahlLauf {

using LangZahlRechnen::TFeld;

namespace {
// Näherungswert für die Anzeige (die obersten Gruppen genügen).
long double Naeherung(const TFeld& x) {
    long double wert = 0;
    for (std::size_t i = x.size(); i-- > 1;) wert = wert * 1e9L + x[i];
    return wert;
}
} // namespace

TTeilerErgebnis TReferenz::SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung& steuerung) {
    TFeld D;
    LangZahlRechnen::KardinalZuFeld(D, 3);
    return detail::SucheWoertlich(N, W, std::move(D), steuerung);
}

TTeilerErgebnis detail::SucheWoertlich(const TFeld& N, const TFeld& W, TFeld D, const TSteuerung& steuerung) {
    TFeld zwei;
    LangZahlRechnen::KardinalZuFeld(zwei, 2);
    TFeld Q;
    TFeld R;
    // Platz für die Ergebnisse vorab: in der Schleife fordert weder Dividiere noch Addiere Speicher an.
    Q.reserve(N.size() + 1);
    R.reserve(N.size() + 1);
    D.reserve(W.size() + 2);

    // Zwischen zwei Blicken auf die Uhr etwa gleich viel Arbeit, unabhängig von der Länge von N.
    const std::size_t takt = std::max<std::size_t>(1, (std::size_t{1} << 16) / std::max<std::size_t>(N.size(), 1));
    const long double wurzel = Naeherung(W);
    std::size_t zaehler = 0;

    bool prim = true;
    while (!LangZahlRechnen::Kleiner(W, D) && prim) {
        LangZahlRechnen::Dividiere(Q, R, N, D);
        if (R.size() == 2 && LangZahlRechnen::IstNull(R[1])) {
            prim = false;
        } else {
            LangZahlRechnen::Addiere(D, D, zwei);
        }
        steuerung.PruefeStop();
        if (++zaehler == takt) {
            zaehler = 0;
            steuerung.MeldeFortschritt({TFortschritt::TPhase::Probedivision, Naeherung(D), wurzel});
        }
    }
    TTeilerErgebnis ergebnis;
    ergebnis.prim = prim;
    if (!prim) ergebnis.teiler = D;
    return ergebnis;
}

} // namespace PrimzahlLauf
