#pragma once
// Was jeder Teil eines Laufs braucht, ohne ein Verfahren zu kennen: der Stoppwunsch mit EAbbruch, die
// Rückmeldungen (Fortschritt, Hinweise) und die Threads eines Laufs.

#include "run/Kerne.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <string>

namespace PrimzahlLauf {

/// Die Zahl der Threads zu einer Angabe threads: 0 heißt alle Kerne, die der Prozess nutzen darf
/// (VerfuegbareKerne, mindestens einer). Die einzige Stelle, an der "0" gedeutet wird; jedes Verfahren
/// rechnet danach mit der bestimmten Zahl.
inline unsigned ThreadZahl(unsigned threads) {
    return threads != 0 ? threads : VerfuegbareKerne();
}

/// Geworfen, wenn ein Lauf auf Wunsch anhält (Abbrechen-Knopf, Strg-C, Schließen des Fensters).
class EAbbruch : public std::exception {
public:
    const char* what() const noexcept override { return "Lauf abgebrochen"; }
};

/// Wie weit der Lauf ist. Teiler und Wurzel sind Näherungen für die Anzeige.
struct TFortschritt {
    /// Kandidaten: die Suche unter 2kp + 1 (Teiler von 2^e − 1), die wie die Probedivision einen
    /// erreichten Teiler und eine Schranke meldet. Beweis: ein Primzahlbeweis in Schritten, teiler die
    /// erledigten, wurzel alle.
    enum class TPhase { Wurzel, Probedivision, Kandidaten, Beweis };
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

/// Die Threads eines Laufs als Budget: ein Verfahren fordert an, was es nebeneinander rechnen will, und
/// gibt es zurück, wenn es fertig ist; was zwei Verfahren zugleich bekommen, ist nie mehr als das
/// Ganze. Jede Anforderung bekommt mindestens einen Thread (den, der fragt), auch wenn das Budget
/// erschöpft ist. Threadsicher.
class TThreadBudget {
public:
    /// threads: wie ThreadZahl (0 heißt alle Kerne).
    explicit TThreadBudget(unsigned threads = 0) : gesamt(ThreadZahl(threads)), frei(gesamt) {}
    unsigned Gesamt() const noexcept { return gesamt; }
    /// Bis zu gewuenscht Threads (mindestens einer); höchstens die freien, mindestens einer.
    unsigned Fordere(unsigned gewuenscht) noexcept {
        gewuenscht = std::max(1u, gewuenscht);
        int alt = frei.load(std::memory_order_relaxed);
        for (;;) {
            const int bewilligt = std::max(1, std::min(alt, static_cast<int>(gewuenscht)));
            if (frei.compare_exchange_weak(alt, alt - bewilligt, std::memory_order_relaxed)) {
                return static_cast<unsigned>(bewilligt);
            }
        }
    }
    void GibZurueck(unsigned zahl) noexcept { frei.fetch_add(static_cast<int>(zahl), std::memory_order_relaxed); }

private:
    unsigned gesamt;
    std::atomic<int> frei; ///< darf negativ werden: die Mindestzuteilung von einem Thread
};

/// Ein angeforderter Anteil am Budget, zurückgegeben am Ende des Gültigkeitsbereichs.
class TThreadAnteil {
public:
    TThreadAnteil(TThreadBudget& budget, unsigned gewuenscht) : budget(budget), zahl(budget.Fordere(gewuenscht)) {}
    ~TThreadAnteil() { budget.GibZurueck(zahl); }
    TThreadAnteil(const TThreadAnteil&) = delete;
    TThreadAnteil& operator=(const TThreadAnteil&) = delete;
    unsigned Zahl() const noexcept { return zahl; }

private:
    TThreadBudget& budget;
    unsigned zahl;
};

} // namespace PrimzahlLauf
