#pragma once
// Ein Helferthread der Tests (Wächter, Stopper), der erst zurückkehrt, wenn der Thread läuft.

#include <atomic>
#include <thread>
#include <utility>

namespace Helferthread {

/// Startet f in einem eigenen Thread und wartet, bis er läuft. Im Bau mit AddressSanitizer (GCC 12)
/// richtet ein neuer Thread beim Start seinen Speicher ein und hält dabei Sperren des Allokators;
/// forkt die Engine in diesem Augenblick (APR-CL, GMP-ECM, Sieb), erbt das Kind die gehaltene Sperre
/// und bleibt bei seiner ersten Anforderung stehen (gesehen: 2 von 6 parallelen Läufen). Danach darf f
/// nur schlafen und Atomare setzen, solange die Engine forken kann.
template <typename TFunktion> std::thread StarteHelfer(TFunktion&& f) {
    std::atomic<bool> laeuft{false};
    std::thread t([&laeuft, f = std::forward<TFunktion>(f)]() mutable {
        laeuft.store(true);
        f();
    });
    while (!laeuft.load()) std::this_thread::yield();
    return t;
}

} // namespace Helferthread
