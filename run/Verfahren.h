#pragma once
// Die austauschbaren Verfahren der Probedivision und ihre Steuerung durch den Lauf.

#include "longnum/LangZahlRechnen.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace PrimzahlLauf {

/// Die Zahl der Threads zu einer Angabe threads: 0 heißt alle Kerne (mindestens einer).
inline unsigned ThreadZahl(unsigned threads) {
    return threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
}

/// Geworfen, wenn ein Lauf auf Wunsch anhält (Abbrechen-Knopf, Strg-C, Schließen des Fensters).
class EAbbruch : public std::exception {
public:
    const char* what() const noexcept override { return "Lauf abgebrochen"; }
};

/// Wie weit der Lauf ist. Teiler und Wurzel sind Näherungen für die Anzeige.
struct TFortschritt {
    enum class TPhase { Wurzel, Probedivision };
    TPhase phase = TPhase::Probedivision;
    long double teiler = 0; ///< zuletzt erreichter Probeteiler
    long double wurzel = 0; ///< die Schranke W
    long double anteil = -1;       ///< erledigter Anteil der Phase, 0 … 1; negativ: unbekannt
    long double restSekunden = -1; ///< geschätzte Restzeit der Phase in Sekunden; negativ: unbekannt
};

/// Stoppwunsch und Rückmeldungen eines Laufs. Der Stoppwunsch darf aus jedem Thread gesetzt werden;
/// die Rückmeldungen kommen aus dem Thread, der den Lauf ausführt.
class TSteuerung {
public:
    std::atomic<bool> stopGewuenscht{false};
    /// Optional. Höchstens einige Male je Sekunde aufgerufen.
    std::function<void(const TFortschritt&)> fortschritt;
    /// Optional: Wissen, das vor der Antwort feststeht, als deutscher Satz.
    std::function<void(const std::string&)> hinweis;

    void Stoppe() noexcept { stopGewuenscht.store(true, std::memory_order_relaxed); }
    bool StopGewuenscht() const noexcept { return stopGewuenscht.load(std::memory_order_relaxed); }
    /// Wirft EAbbruch, wenn angehalten werden soll.
    void PruefeStop() const {
        if (StopGewuenscht()) throw EAbbruch();
    }
    void MeldeFortschritt(const TFortschritt& f) const {
        if (fortschritt) fortschritt(f);
    }
    void MeldeHinweis(const std::string& text) const {
        if (hinweis) hinweis(text);
    }
};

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
    /// auf TFeld; die schnellen Verfahren gehen dieselbe Folge auf Binärzahlen (WurzelBinaer.h).
    /// Wirft EAbbruch, sobald die Steuerung es verlangt.
    virtual void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                                const TSteuerung& steuerung) {
        LangZahlRechnen::Wurzel(W, N, [&steuerung] { steuerung.PruefeStop(); });
    }
};

/// Die wörtliche Schleife: Dividiere und Addiere über die ungeraden Teiler bis W.
class TReferenz final : public TVerfahren {
public:
    std::string Name() const override { return "referenz"; }
    TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                const TSteuerung& steuerung) override;
};

/// Die Namen der Verfahren, das voreingestellte zuerst.
std::vector<std::string> VerfahrenNamen();

/// Das Verfahren dieses Namens (klein geschrieben, wie VerfahrenNamen sie nennt) oder nullptr.
/// threads: Zahl der Threads für Verfahren, die mehrere nutzen; 0 heißt alle Kerne. mitTabelle: das
/// Verfahren schnell prüft 2^e − 1 zuerst gegen die Tabelle bekannter Zerlegungen (die anderen nie).
std::unique_ptr<TVerfahren> ErzeugeVerfahren(std::string_view name, unsigned threads = 0, bool mitTabelle = true);

/// Das voreingestellte Verfahren (das schnellste, das dieselben Antworten gibt).
std::unique_ptr<TVerfahren> ErzeugeStandardVerfahren(unsigned threads = 0, bool mitTabelle = true);

} // namespace PrimzahlLauf
