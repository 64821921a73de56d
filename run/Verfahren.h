#pragma once
// Die Schnittstelle der austauschbaren Verfahren der Probedivision. Welche es gibt, weiß allein
// run/Register.h.

#include "longnum/LangZahlRechnen.h"
#include "run/Steuerung.h"

#include <string>

namespace PrimzahlLauf {

/// Was die Probedivision findet.
struct TTeilerErgebnis {
    bool prim = true;
    LangZahlRechnen::TFeld teiler; ///< der gefundene Teiler D in Normalform, wenn nicht prim
};

/// Ein Verfahren der Probedivision. Vertrag für jedes Verfahren: N ist ungerade und größer als 1
/// (es darf führende Nullgruppen haben), W ist Wurzel(N). Ergebnis ist der kleinste ungerade Teiler
/// D von N mit 3 ≤ D ≤ W, also genau der, bei dem die wörtliche Schleife D = 3, 5, 7, … anhält,
/// oder prim, wenn es keinen gibt. Wirft EAbbruch, sobald die Steuerung es verlangt.
class TVerfahren {
public:
    virtual ~TVerfahren() = default;
    virtual std::string Name() const = 0;
    virtual TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                        const TSteuerung& steuerung) = 0;
    /// W := Wurzel(N), genau der Wert der Newton-Folge der Einheit. Voreingestellt die wörtliche Wurzel
    /// auf TFeld; ein schnelles Verfahren geht dieselbe Folge auf Binärzahlen (WurzelBinaer.h) in seiner
    /// eigenen Überschreibung. Wirft EAbbruch, sobald die Steuerung es verlangt.
    virtual void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                                const TSteuerung& steuerung) {
        LangZahlRechnen::Wurzel(W, N, [&steuerung] { steuerung.PruefeStop(); });
    }
};

} // namespace PrimzahlLauf
