#include "run/Probedivision.h"

#include "run/detail/Teilbarkeit.h"
#include "run/detail/Woertlich.h"

#include <primesieve.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace PrimzahlLauf {

using LangZahlRechnen::TFeld;
using namespace detail;

namespace {

using TUhr = std::chrono::steady_clock;
constexpr auto meldeAbstand = std::chrono::milliseconds(200);

long double Naeherung(const TFeld& x) {
    long double wert = 0;
    for (std::size_t i = x.size(); i-- > 1;) wert = wert * 1e9L + x[i];
    return wert;
}

// Die Suche ab 17 über die Radperioden 0 … letzter / 30030, in Blöcken zu gleich viel Arbeit.
class TRadSuche {
public:
    TRadSuche(const TBinaerZahl& n, std::uint64_t letzter, long double wurzel, const TSteuerung& steuerung)
        : n(n), letzter(letzter), wurzel(wurzel), steuerung(steuerung) {
        periodenJeBlock = PeriodenJeBlock(n.halbe.size());
        const std::uint64_t perioden = letzter / radPeriode + 1;
        bloecke = (perioden - 1) / periodenJeBlock + 1;
        periodeEnde = perioden;
    }

    std::uint64_t Bloecke() const { return bloecke; }

    // Ein Block: die Radkandidaten, oder für lange N die Primzahlen des Blocks (puffer: Platz für sie,
    // je Thread einer).
    std::uint64_t SucheImBlock(std::uint64_t b, std::vector<std::uint32_t>& puffer) const {
        const std::uint64_t von = b * periodenJeBlock;
        const std::uint64_t bis = std::min(von + periodenJeBlock, periodeEnde);
        if (n.halbe.size() >= primzahlListeAbLimbs && bis <= (std::uint64_t{1} << 32) / radPeriode) {
            // Alle Kandidaten des Blocks unter 2^32; ab 17, bis letzter.
            puffer.clear();
            primesieve::generate_primes(std::max<std::uint64_t>(17, von * radPeriode),
                                        std::min(letzter, bis * radPeriode - 1), &puffer);
            return SucheInListe(n, puffer.data(), puffer.size());
        }
        return SucheInPerioden(n, von, bis, 17, letzter);
    }

    void Melde(std::uint64_t naechsterBlock) const {
        const long double erreicht = static_cast<long double>(naechsterBlock) * periodenJeBlock * radPeriode;
        steuerung.MeldeFortschritt(
            {TFortschritt::TPhase::Probedivision, std::min(erreicht, static_cast<long double>(letzter)), wurzel});
    }

    // Alles im aufrufenden Thread.
    std::uint64_t SucheAllein() const {
        auto gemeldet = TUhr::now();
        std::vector<std::uint32_t> puffer;
        for (std::uint64_t b = 0; b < bloecke; ++b) {
            steuerung.PruefeStop();
            if (TUhr::now() - gemeldet >= meldeAbstand) {
                Melde(b);
                gemeldet = TUhr::now();
            }
            if (const std::uint64_t d = SucheImBlock(b, puffer)) return d;
        }
        return 0;
    }

    // Die Blöcke der Reihe nach an threads Threads; der aufrufende Thread wacht über Stop und
    // Fortschritt. Ein Block wird nur übersprungen, wenn er über einem Block mit Teiler liegt: der
    // Block des kleinsten Teilers wird also immer durchsucht, gleich, welcher Thread zuerst findet.
    std::uint64_t SucheVerteilt(unsigned threads) const {
        std::atomic<std::uint64_t> naechster{0};
        std::atomic<std::uint64_t> besterBlock{bloecke};
        std::atomic<bool> abbruch{false};
        std::mutex m;
        std::condition_variable fertig;
        unsigned laufend = threads;
        std::vector<std::uint64_t> gefunden(threads, 0);
        {
            std::vector<std::jthread> arbeiter;
            arbeiter.reserve(threads);
            for (unsigned t = 0; t < threads; ++t) {
                arbeiter.emplace_back([&, t] {
                    std::vector<std::uint32_t> puffer;
                    while (!abbruch.load(std::memory_order_relaxed)) {
                        const std::uint64_t b = naechster.fetch_add(1, std::memory_order_relaxed);
                        if (b >= bloecke || b > besterBlock.load(std::memory_order_relaxed)) break;
                        if (const std::uint64_t d = SucheImBlock(b, puffer)) {
                            gefunden[t] = d;
                            std::uint64_t alt = besterBlock.load(std::memory_order_relaxed);
                            while (b < alt && !besterBlock.compare_exchange_weak(alt, b)) {
                            }
                            break;
                        }
                    }
                    const std::lock_guard<std::mutex> sperre(m);
                    --laufend;
                    fertig.notify_all();
                });
            }
            // Wirft die Rückmeldung, halten die Arbeiter an der nächsten Blockgrenze an, bevor die
            // jthreads (danach zerstört) auf sie warten.
            struct THalteAn {
                std::atomic<bool>& abbruch;
                ~THalteAn() { abbruch.store(true); }
            } halteAn{abbruch};
            auto gemeldet = TUhr::now();
            std::unique_lock<std::mutex> sperre(m);
            while (laufend > 0) {
                fertig.wait_for(sperre, std::chrono::milliseconds(20));
                if (laufend == 0) break;
                if (steuerung.StopGewuenscht()) {
                    abbruch.store(true);
                    break;
                }
                if (TUhr::now() - gemeldet >= meldeAbstand) {
                    sperre.unlock();
                    Melde(std::min(naechster.load(std::memory_order_relaxed), bloecke));
                    gemeldet = TUhr::now();
                    sperre.lock();
                }
            }
        } // die jthreads werden hier zusammengeführt
        steuerung.PruefeStop();
        std::uint64_t kleinster = 0;
        for (std::uint64_t d : gefunden) {
            if (d != 0 && (kleinster == 0 || d < kleinster)) kleinster = d;
        }
        return kleinster;
    }

private:
    const TBinaerZahl& n;
    std::uint64_t letzter;
    long double wurzel;
    const TSteuerung& steuerung;
    std::uint64_t periodenJeBlock;
    std::uint64_t bloecke;
    std::uint64_t periodeEnde;
};

TTeilerErgebnis Teiler(std::uint64_t d) {
    TTeilerErgebnis e;
    e.prim = false;
    e.teiler = ZuFeld(d);
    return e;
}

} // namespace

TProbedivision::TProbedivision(unsigned threads, std::uint64_t grenze)
    : threadZahl(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())), grenze(grenze) {}

TTeilerErgebnis TProbedivision::SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung& steuerung) {
    steuerung.PruefeStop();
    const std::optional<std::uint64_t> w = ZuUint64(W);
    const std::uint64_t schranke = w ? std::min(*w, grenze) : grenze; // größter Kandidat hier
    const TBinaerZahl n = ZuBinaer(N);

    for (std::uint32_t p : radPrimzahlen) {
        if (p > schranke) break;
        if (Teilt(n, p)) return Teiler(p);
    }
    if (schranke >= 17) {
        const TRadSuche suche(n, schranke, Naeherung(W), steuerung);
        const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(threadZahl, suche.Bloecke()));
        const std::uint64_t d = threads <= 1 ? suche.SucheAllein() : suche.SucheVerteilt(threads);
        if (d != 0) return Teiler(d);
    }
    if (!w || *w > grenze) {
        // W liegt über dem schnellen Weg: die wörtliche Schleife ab dem nächsten ungeraden Teiler.
        const TU128 weiter = static_cast<TU128>(grenze) + (grenze % 2 == 1 ? 2 : 1);
        return SucheWoertlich(N, W, ZuFeld(weiter), steuerung);
    }
    return TTeilerErgebnis{};
}

} // namespace PrimzahlLauf
