#include "run/schnell/ablauf/Rennen.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace PrimzahlLauf::Schnell {

std::size_t Rennen(const TSteuerung& lauf, const std::vector<TAufgabe>& aufgaben, const TStand& melde) {
    if (aufgaben.size() == 1) {
        aufgaben[0](lauf, melde);
        return 0;
    }
    std::mutex mx;
    std::condition_variable cv;
    std::optional<std::size_t> sieger;
    std::exception_ptr fehler;
    std::size_t beendet = 0;
    std::optional<std::string> stand;
    std::optional<TFortschritt> fortschritt;
    std::vector<std::unique_ptr<TSteuerung>> kinder;
    for (std::size_t i = 0; i < aufgaben.size(); ++i) {
        kinder.push_back(std::make_unique<TSteuerung>());
        kinder.back()->fortschritt = [&](const TFortschritt& f) {
            const std::lock_guard<std::mutex> l(mx);
            fortschritt = f;
        };
    }
    std::vector<std::thread> threads;
    auto halteAn = [&] {
        for (auto& k : kinder) k->Stoppe();
        for (std::thread& t : threads) {
            if (t.joinable()) t.join();
        }
    };
    for (std::size_t i = 0; i < aufgaben.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                aufgaben[i](*kinder[i], [&](const std::string& text) {
                    const std::lock_guard<std::mutex> l(mx);
                    stand = text;
                });
                const std::lock_guard<std::mutex> l(mx);
                if (!sieger) sieger = i;
            } catch (const EAbbruch&) {
            } catch (...) {
                const std::lock_guard<std::mutex> l(mx);
                if (!fehler) fehler = std::current_exception();
            }
            const std::lock_guard<std::mutex> l(mx);
            ++beendet;
            cv.notify_all();
        });
    }
    try {
        std::unique_lock<std::mutex> l(mx);
        while (beendet < aufgaben.size()) {
            if (sieger || fehler || lauf.StopGewuenscht()) {
                for (auto& k : kinder) k->Stoppe();
            }
            std::optional<std::string> s = std::exchange(stand, std::nullopt);
            std::optional<TFortschritt> f = std::exchange(fortschritt, std::nullopt);
            l.unlock();
            if (s) melde(*s);
            if (f) lauf.MeldeFortschritt(*f);
            l.lock();
            cv.wait_for(l, std::chrono::milliseconds(20));
        }
    } catch (...) {
        halteAn();
        throw;
    }
    halteAn();
    if (sieger) return *sieger;
    if (fehler) std::rethrow_exception(fehler);
    throw EAbbruch();
}

} // namespace PrimzahlLauf::Schnell
