#include "run/schnell/ablauf/Team.h"

#include "run/Steuerung.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {
std::atomic<unsigned> fehlendeThreads{0};
std::atomic<unsigned> threadsBeiEngpass{0};
} // namespace

unsigned FehlendeThreads() noexcept { return fehlendeThreads.load(std::memory_order_relaxed); }
unsigned ThreadsBeiLetztemEngpass() noexcept { return threadsBeiEngpass.load(std::memory_order_relaxed); }

void ZaehleFehlendeThreads(unsigned fehlend, unsigned verfuegbar) noexcept {
    if (fehlend == 0) return;
    threadsBeiEngpass.store(verfuegbar);
    fehlendeThreads.fetch_add(fehlend, std::memory_order_relaxed);
}

unsigned Parallel(unsigned zahl, const std::function<void(unsigned)>& arbeit, std::atomic<bool>& halt,
                  const std::function<void()>& warte) {
    if (zahl == 0) zahl = 1;
    std::mutex mx;
    std::condition_variable cv;
    unsigned fertig = 0;
    std::exception_ptr fehler, abbruch;
    auto arbeiter = [&](unsigned i) {
        try {
            arbeit(i);
        } catch (const EAbbruch&) {
            halt.store(true);
            const std::lock_guard<std::mutex> l(mx);
            if (!abbruch) abbruch = std::current_exception();
        } catch (...) {
            halt.store(true);
            const std::lock_guard<std::mutex> l(mx);
            if (!fehler) fehler = std::current_exception();
        }
        const std::lock_guard<std::mutex> l(mx);
        ++fertig;
        cv.notify_all();
    };

    const unsigned erster = warte ? 0 : 1; // ohne warte rechnet der aufrufende Thread Arbeiter 0
    std::vector<std::thread> threads;
    threads.reserve(zahl);
    for (unsigned i = erster; i < zahl; ++i) {
        try {
            threads.emplace_back(arbeiter, i);
        } catch (const std::system_error&) {
            fehlendeThreads.fetch_add(zahl - i, std::memory_order_relaxed);
            break;
        } catch (const std::bad_alloc&) {
            fehlendeThreads.fetch_add(zahl - i, std::memory_order_relaxed);
            break;
        }
    }
    const unsigned gestartet = static_cast<unsigned>(threads.size());
    if (gestartet + erster < zahl) threadsBeiEngpass.store(gestartet + erster + (warte && gestartet == 0 ? 1 : 0));
    std::exception_ptr warteFehler;
    if (!warte || gestartet == 0) {
        arbeiter(0);
    } else {
        std::unique_lock<std::mutex> l(mx);
        while (fertig < gestartet) {
            if (!warteFehler) {
                l.unlock();
                try {
                    warte();
                } catch (...) {
                    warteFehler = std::current_exception();
                    halt.store(true);
                }
                l.lock();
            }
            cv.wait_for(l, std::chrono::milliseconds(20));
        }
    }
    for (std::thread& t : threads) t.join();
    if (warteFehler) std::rethrow_exception(warteFehler);
    if (fehler) std::rethrow_exception(fehler);
    if (abbruch) std::rethrow_exception(abbruch);
    return warte && gestartet > 0 ? gestartet : gestartet + 1;
}

} // namespace PrimzahlLauf::Schnell
