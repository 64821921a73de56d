#pragma once
// Testhilfen: Umrechnung zwischen TFeld und GMP-Zahlen, unabhängig von LangZahlRechnen.

#include "longnum/LangZahlRechnen.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace GmpFeld {

using LangZahlRechnen::TFeld;

/// Die Normalform von x ≥ 0: Element 0 ist 0, die Gruppen zur Basis 10^9, die niedrigste zuerst.
inline TFeld ZuFeld(const mpz_class& x) {
    TFeld feld{0.0L};
    mpz_class rest = x;
    do {
        const mpz_class gruppe = rest % 1000000000u;
        feld.push_back(static_cast<long double>(gruppe.get_ui()));
        rest /= 1000000000u;
    } while (rest != 0);
    return feld;
}

/// Normalform aus Dezimalziffern (über GMP, nicht über TextZuFeld).
inline TFeld Zahl(const char* dezimal) {
    return ZuFeld(mpz_class(dezimal, 10));
}

/// Ist jede Gruppe eine ganze Zahl 0 … 999.999.999?
inline bool GruppenGueltig(const TFeld& x) {
    for (std::size_t i = 1; i < x.size(); ++i)
        if (!(x[i] >= 0.0L && x[i] < 1e9L && x[i] == std::trunc(x[i]))) return false;
    return true;
}

/// Der Wert der Gruppen 1 … k (Element 0 zählt nicht); nur für gültige Gruppen.
inline mpz_class ZuMpz(const TFeld& x) {
    mpz_class wert = 0;
    for (std::size_t i = x.size(); i-- > 1;) {
        wert *= 1000000000u;
        wert += static_cast<unsigned long>(x[i]);
    }
    return wert;
}

/// Das ganze Feld als Text: Länge, jedes Element (auch Element 0) und, wenn möglich, der Dezimalwert.
inline std::string Beschreibe(const TFeld& x) {
    std::ostringstream s;
    s.precision(21);
    s << "Länge " << x.size() << " {";
    for (std::size_t i = 0; i < x.size(); ++i)
        s << (i ? ", " : "") << x[i];
    s << "}";
    if (GruppenGueltig(x) && x.size() > 1) s << " = " << ZuMpz(x).get_str();
    return s.str();
}

} // namespace GmpFeld
