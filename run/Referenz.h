#pragma once
// Das wörtliche Verfahren: die Schleife über Dividiere und Addiere, wie sie beschrieben ist.

#include "run/Verfahren.h"

namespace PrimzahlLauf {

/// Die wörtliche Schleife: Dividiere und Addiere über die ungeraden Teiler bis W; die Wurzel ist die
/// wörtliche der Einheit (die Voreinstellung von TVerfahren).
class TReferenz final : public TVerfahren {
public:
    std::string Name() const override { return "referenz"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;
};

} // namespace PrimzahlLauf
