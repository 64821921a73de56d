#pragma once
// Die schnelle Probedivision: dieselben Antworten wie die wörtliche Schleife, nur schneller.

#include "run/Verfahren.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace PrimzahlLauf {

namespace detail {
struct TBinaerZahl;
}

/// Probedivision auf Binärzahlen: N wird einmal in 64-Bit-Limbs umgewandelt; geprüft werden die
/// Radprimzahlen 3, 5, 7, 11, 13 und ab 17 jede zu 30030 teilerfremde Zahl bis W (der kleinste
/// ungerade Teiler ist eine Primzahl, also nie einer der übersprungenen); für lange N (ab fünf
/// 32-Bit-Limbs) unter 2^32 nur die Primzahlen, die primesieve aufzählt. Der Test „d teilt N“ ist
/// Hensels exakte Division mit der Inversen von d modulo 2^64 bzw. 2^32, ohne Hardware-Division,
/// mit AVX2 über acht Kandidaten zugleich, wo der Prozessor es kann (zur Laufzeit gewählt).
/// Blöcke von Radperioden gehen an die Threads (der aufrufende rechnet mit, die übrigen sind Helfer,
/// die je Prozess einmal starten und bleiben); der niedrigste Block mit einem Teiler gewinnt.
/// Stoppwunsch und Fortschritt an den Blockgrenzen (ein Block dauert wenige Millisekunden).
///
/// Jenseits von 2^64: Kandidaten bis `grenze` (voreingestellt 2^64 − 1) prüft der schnelle Weg; liegt
/// W darüber und ist bis dahin kein Teiler gefunden, setzt die wörtliche Schleife (Dividiere,
/// Addiere) beim nächsten ungeraden Teiler fort. Nichts läuft still über; erreicht wird das
/// praktisch nie (2^63 Kandidaten dauern Jahrhunderte).
class TProbedivision final : public TVerfahren {
public:
    /// threads: Zahl der Threads, 0 heißt alle Kerne, die der Prozess nutzen darf (VerfuegbareKerne).
    /// grenze: der größte Kandidat des schnellen Wegs (Tests setzen eine kleine, um die Fortsetzung zu
    /// prüfen).
    explicit TProbedivision(unsigned threads = 0,
                            std::uint64_t grenze = std::numeric_limits<std::uint64_t>::max());
    std::string Name() const override { return "probedivision"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;
    /// Die Wurzel auf Binärzahlen, Wert für Wert wie die wörtliche (WurzelBinaer).
    void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                        const TSteuerung& steuerung) override;
    /// Die Zahl der Threads, die SucheTeiler höchstens nutzt (mindestens 1).
    unsigned Threads() const noexcept { return threadZahl; }

    /// Der Eingang für Binärzahlen (für Verfahren, die ohnehin binär rechnen): der kleinste Teiler d
    /// von n mit 3 ≤ d ≤ min(bis, grenze), oder 0, wenn es keinen gibt. n in 64-Bit-Gruppen, die
    /// niedrigste zuerst, ungerade, ohne führende Nullgruppen. Fortschritt und Stoppwunsch wie
    /// SucheTeiler (die Schranke der Anzeige ist bis).
    std::uint64_t SucheTeilerBinaer(const std::vector<std::uint64_t>& limbs, std::uint64_t bis,
                                    const TSteuerung& steuerung) const;

private:
    std::uint64_t SucheBinaer(const detail::TBinaerZahl& n, std::uint64_t schranke, long double wurzel,
                              const TSteuerung& steuerung) const;

    unsigned threadZahl;
    std::uint64_t grenze;
};

} // namespace PrimzahlLauf
