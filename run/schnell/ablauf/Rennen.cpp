#include "run/schnell/ablauf/Rennen.h"

#include "run/schnell/ablauf/Team.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace PrimzahlLauf::Schnell {

std::size_t Rennen(const TSteuerung& lauf, const std::vector<TAufgabe>& aufgaben, const TStand& melde) {
    if (aufgaben.size() == 1) {
        aufgaben[0](lauf, melde);
        return 0;
    }
    std::mutex mx;
    std::optional<std::size_t> sieger;
    std::exception_ptr fehler;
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
    auto halteAlleAn = [&] {
        for (auto& k : kinder) k->Stoppe();
    };
    std::atomic<bool> halt{false};
    Parallel(
        static_cast<unsigned>(aufgaben.size()),
        [&](unsigned i) {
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
            halteAlleAn(); // fertig oder gescheitert: die anderen hören auf
        },
        halt,
        [&] {
            if (lauf.StopGewuenscht()) halteAlleAn();
            std::optional<std::string> s;
            std::optional<TFortschritt> f;
            {
                const std::lock_guard<std::mutex> l(mx);
                s = std::exchange(stand, std::nullopt);
                f = std::exchange(fortschritt, std::nullopt);
            }
            try {
                if (s) melde(*s);
                if (f) lauf.MeldeFortschritt(*f);
            } catch (...) {
                halteAlleAn();
                throw;
            }
        });
    if (sieger) return *sieger;
    if (fehler) std::rethrow_exception(fehler);
    throw EAbbruch();
}

} // namespace PrimzahlLauf::Schnell
