#pragma once
// Die eine Brücke zwischen den langen Zahlen der Einheit LangZahlRechnen (Gruppen zur Basis 10^9 im
// Extended-Format) und den Binärzahlen von GMP, auf denen die schnellen Verfahren rechnen.

#include "longnum/LangZahlRechnen.h"

#include <gmpxx.h>

namespace PrimzahlLauf {

/// Der Wert von x (führende Nullgruppen erlaubt; ein Feld ohne Gruppen ist 0). Über den Dezimaltext:
/// GMP wandelt ihn mit Teile-und-herrsche um, 10^6 Ziffern in Bruchteilen einer Sekunde.
mpz_class FeldZuGross(const LangZahlRechnen::TFeld& x);

/// Die nicht negative Zahl x als TFeld in Normalform (Element 0 ist 0, die Null eine Gruppe 0).
LangZahlRechnen::TFeld GrossZuFeld(const mpz_class& x);

} // namespace PrimzahlLauf
