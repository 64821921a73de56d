#pragma once
// Der Primzahltest-Lauf: Zahl bilden, auflisten, Wurzel, Probedivision, Urteil und Rechenzeit.
// Ohne Fensterbibliothek; das Fenster und primzahltest rufen ihn auf.

#include "run/Verfahren.h"

#include <cstdint>
#include <functional>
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

/// Gerufen, sobald ein Teil der Auflistung feststeht (N, dann W), aus dem Thread des Laufs, mit den
/// Zeilen bis dahin; der Lauf schreibt erst nach der Rückkehr weiter.
using TZeilenFertig = std::function<void(const std::vector<std::string>& zeilen)>;

/// Führt einen Lauf aus. ergebnis wird zuerst geleert. Wirft Plattform::EConvertError für einen
/// Zahltext mit einem Zeichen, das keine Ziffer ist, oder einen leeren (die Zeilen bleiben leer), und
/// EAbbruch auf Wunsch der Steuerung (die Zeilen behalten, was schon aufgelistet war). zeilenFertig
/// (optional) hört die Auflistung von N und die von W, sobald sie dastehen.
void FuehreLaufAus(const TEingaben& eingaben, TVerfahren& verfahren, const TSteuerung& steuerung,
                   TLaufErgebnis& ergebnis, const TZeilenFertig& zeilenFertig = {});

/// Was eine Anzeige über einen laufenden Lauf sagt, gebildet aus seinen Rückmeldungen: welches
/// Verfahren arbeitet, was es getan hat und was es erwartet, der Anteil und wie lange der Lauf schon
/// läuft. Das Fenster und primzahltest zeigen dasselbe. Nicht threadsicher: der Aufrufer reicht die
/// Rückmeldungen an einer Stelle herein.
class TLaufStand {
public:
    /// beginn: Zeitpunkt des Starts (Plattform::MonotoneMillisekunden).
    explicit TLaufStand(std::int64_t beginn) : beginn(beginn) {}

    void Fortschritt(const TFortschritt& f, std::int64_t jetzt);
    void Hinweis(const std::string& text, std::int64_t jetzt);

    struct TAnzeige {
        /// Was arbeitet und was es getan hat: "Wurzel wird berechnet …", "Probedivision: Teiler 15811 von
        /// 31622", "ECM: Kurve 444, B1 = 250.000 (29 von 700 für 30 Ziffern)".
        std::string verfahren;
        /// Was es erwartet: "Restzeit etwa 3 min", "Restzeit wird geschätzt …" oder Worte; leer: nichts.
        std::string erwartung;
        /// Was gleichzeitig läuft (ECM neben der Probedivision); oft leer.
        std::string daneben;
        /// "läuft seit 1 min 12 s".
        std::string seit;
        /// 0 … 1, innerhalb einer Suche nie kleiner als zuvor; negativ: keiner.
        long double anteil = -1;
        /// true beim ersten Stand eines anderen Verfahrens als zuvor.
        bool phasenwechsel = false;
    };
    /// Der Stand zum Zeitpunkt jetzt. Merkt sich das gezeigte Verfahren (für phasenwechsel).
    TAnzeige Stand(std::int64_t jetzt);

private:
    enum class TArt { Keine, Wurzel, Probedivision, Ecm, Sieb, Beweis, Sonst };
    TArt Art(std::int64_t jetzt) const;

    std::int64_t beginn;
    TFortschritt letzter;
    bool hatFortschritt = false;
    std::int64_t letzterFortschrittZeit = -1;
    std::int64_t letzteProbeZeit = -1;
    // Eine Suche ist eine Schranke: für sie wachsen Teiler und Anteil nur; die Rate kommt aus ihrem
    // ersten und ihrem letzten Stand.
    long double wurzelAnteil = -1;
    long double schranke = -1;
    long double teiler = 0;
    long double anteil = -1;
    long double rateBeginnTeiler = 0;
    std::int64_t rateBeginnZeit = -1;
    std::int64_t rateLetzteZeit = -1;
    std::string hinweis;
    std::int64_t hinweisZeit = -1;
    TArt gezeigt = TArt::Keine;
    // Der Beweis in Schritten (TPhase::Beweis): erledigt von gesamt, gemeldet zu beweisZeit.
    long double beweisErledigt = 0;
    long double beweisGesamt = 0;
    std::int64_t beweisZeit = -1;
};

/// "Rechenzeit=" + Sekunden mit zwei Nachkommastellen + " Sek." aus ganzen Millisekunden.
std::string RechenzeitText(std::int64_t millisekunden);

} // namespace PrimzahlLauf
