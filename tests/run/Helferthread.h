#pragma once
// Ein Helferthread der Tests (Wächter, Stopper), der erst zurückkehrt, wenn der Thread läuft, und die
// Messung, wie schnell ein Stoppwunsch eine Rechnung beendet.

#include "run/Verfahren.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace Helferthread {

/// Startet f in einem eigenen Thread und wartet, bis er läuft (ein Stopper, der erst läuft, wenn die
/// Rechnung schon fertig ist, mäße nichts).
template <typename TFunktion> std::thread StarteHelfer(TFunktion&& f) {
    std::atomic<bool> laeuft{false};
    std::thread t([&laeuft, f = std::forward<TFunktion>(f)]() mutable {
        laeuft.store(true);
        f();
    });
    while (!laeuft.load()) std::this_thread::yield();
    return t;
}

/// Die Sekunden vom Stoppwunsch bis EAbbruch, wenn rechne(steuerung) nach vorlauf gestoppt wird;
/// negativ, wenn rechne ohne EAbbruch endete.
template <typename TRechnung> double SekundenBisAbbruch(TRechnung rechne, std::chrono::milliseconds vorlauf) {
    using TUhr = std::chrono::steady_clock;
    PrimzahlLauf::TSteuerung steuerung;
    TUhr::time_point gestoppt;
    std::thread stopper = StarteHelfer([&] {
        std::this_thread::sleep_for(vorlauf);
        gestoppt = TUhr::now();
        steuerung.Stoppe();
    });
    bool abgebrochen = false;
    try {
        rechne(steuerung);
    } catch (const PrimzahlLauf::EAbbruch&) {
        abgebrochen = true;
    }
    const auto ende = TUhr::now();
    stopper.join();
    return abgebrochen ? std::chrono::duration<double>(ende - gestoppt).count() : -1.0;
}

} // namespace Helferthread
