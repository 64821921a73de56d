#pragma once
// Die wörtliche Schleife ab einem beliebigen ungeraden Startteiler, für TReferenz (ab 3) und für die
// Fortsetzung der Probedivision jenseits von 2^64.

#include "run/Verfahren.h"

namespace PrimzahlLauf::detail {

/// Dividiere und Addiere über D, D + 2, … solange D ≤ W: der erste D mit Rest 0 oder prim.
/// D ist ungerade und in Normalform. Wirft EAbbruch auf Wunsch der Steuerung.
TTeilerErgebnis SucheWoertlich(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                               LangZahlRechnen::TFeld D, const TSteuerung& steuerung);

} // namespace PrimzahlLauf::detail
