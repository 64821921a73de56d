#pragma once
// Der Primzahltest-Lauf: Zahl bilden, auflisten, Wurzel, Probedivision, Urteil und Rechenzeit.
// Ohne Fensterbibliothek; das Fenster und primzahltest rufen ihn auf.

#include "run/Verfahren.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PrimzahlLauf {

/// Die Eingaben eines Laufs.
struct TEingaben {
    int modus = 1;          ///< 1 "berechnen" (2^e − 1), 0 "eingeben" (Zahltext)
    int exponent = 13;      ///< e, 1 … 999
    std::string zahlText;   ///< der Text des Eingabefelds (UTF-8), unverändert
};

struct TFarbe {
    std::uint8_t rot = 0, gruen = 0, blau = 0;
    friend bool operator==(const TFarbe&, const TFarbe&) = default;
};
inline constexpr TFarbe Limette{0, 255, 0};
inline constexpr TFarbe Rot{255, 0, 0};

/// Die Ausgaben eines Laufs. Die Zeilen wachsen, während der Lauf arbeitet: bricht er ab, stehen dort
/// die bis dahin aufgelisteten.
struct TLaufErgebnis {
    std::vector<std::string> zeilen; ///< die Ausgabeliste
    bool fertig = false;             ///< true, wenn der Lauf bis zum Urteil kam
    bool prim = false;
    std::string urteil;              ///< "Primzahl!" oder "keine Primzahl!"
    TFarbe farbe;                    ///< Schriftfarbe des Urteils
    std::string rechenzeit;          ///< "Rechenzeit=0.05 Sek."
};

/// Führt einen Lauf aus. ergebnis wird zuerst geleert. Wirft Plattform::EConvertError für einen
/// Zahltext mit einem Zeichen, das keine Ziffer ist, oder einen leeren (die Zeilen bleiben leer), und
/// EAbbruch auf Wunsch der Steuerung (die Zeilen behalten, was schon aufgelistet war).
void FuehreLaufAus(const TEingaben& eingaben, TVerfahren& verfahren, const TSteuerung& steuerung,
                   TLaufErgebnis& ergebnis);

/// "Rechenzeit=" + Sekunden mit zwei Nachkommastellen + " Sek." aus ganzen Millisekunden.
std::string RechenzeitText(std::int64_t millisekunden);

} // namespace PrimzahlLauf
