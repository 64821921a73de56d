#include "run/Probedivision.h"

#include "run/WurzelBinaer.h"
#include "run/detail/Teilbarkeit.h"
#include "run/detail/Woertlich.h"

#include <primesieve.hpp>

#include <malloc.h>

#include <algorithm>
#include <cassert>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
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

// Die Primzahlen eines Bereichs für lange N, je Thread eine Quelle: ein primesieve::iterator, der über
// die Blöcke hinweg lebt (generate_primes legte je Block einen neuen an, samt seinem Speicher), und ein
// Stück von etwa primzahlenJeStueck Primzahlen, das im Cache bleibt, statt der Primzahlen eines ganzen
// Blocks (über 100.000, die auf vielen Threads zugleich den gemeinsamen Cache verdrängten).
class TPrimzahlQuelle {
public:
    TPrimzahlQuelle() : stueck(primzahlenJeStueck + 2048) {}

    // Die kleinste Primzahl in [von, bis] (bis < 2^32), die N teilt; 0, wenn keine. Zwischen den
    // Stücken: liegt alles Weitere über bester, ohne Fund.
    std::uint64_t Suche(const TBinaerZahl& N, std::uint64_t von, std::uint64_t bis,
                        const std::atomic<std::uint64_t>* bester) {
        if (von > bis) return 0;
        iterator.jump_to(von, bis);
        for (;;) {
            std::size_t belegt = 0;
            bool ende = false;
            while (!ende && belegt < primzahlenJeStueck) {
                iterator.generate_next_primes(); // alle ab von, aufsteigend
                const std::uint64_t* p = iterator.primes_;
                std::size_t anzahl = iterator.size_;
                if (p[anzahl - 1] > bis) {
                    anzahl = static_cast<std::size_t>(std::upper_bound(p, p + anzahl, bis) - p);
                    ende = true;
                }
                if (belegt + anzahl > stueck.size()) stueck.resize(belegt + anzahl);
                std::uint32_t* ziel = stueck.data() + belegt;
                for (std::size_t i = 0; i < anzahl; ++i) ziel[i] = static_cast<std::uint32_t>(p[i]);
                belegt += anzahl;
            }
            if (const std::uint64_t d = SucheInListe(N, stueck.data(), belegt)) return d;
            if (ende || belegt == 0) return 0;
            if (bester && stueck[belegt - 1] > bester->load(std::memory_order_relaxed)) return 0;
        }
    }

private:
    primesieve::iterator iterator;
    std::vector<std::uint32_t> stueck; // die ersten belegt Einträge gelten; wächst nur
};

// Die Primzahlquelle des Threads: erst angelegt, wenn er die erste Primzahlliste braucht (der Radweg
// braucht keinen Speicher, und ein Thread, der keinen anfordert, legt beim Allokator keinen Bereich an);
// danach bleibt ihr Speicher über die Suchen hinweg eingeblendet.
TPrimzahlQuelle& QuelleDesThreads() {
    thread_local TPrimzahlQuelle quelle;
    return quelle;
}

// Die Helfer der verteilten Suche: einmal je Prozess angelegt und über die Suchen hinweg behalten. Ein
// Thread kostet beim Start einige zehn µs (Stapel, Speicherbereich des Allokators) und hält dabei die
// Sperre des Speicherverzeichnisses, an der die schon rechnenden Threads warten; bei einer Suche von
// wenigen Millisekunden auf 15 Threads ist das ein merklicher Teil. Wartende Helfer halten keine Sperre.
// Ein Satz Helfer dient einer Suche zur Zeit; laufen mehrere Suchen zugleich, bekommt jede einen eigenen.
// Sie werden nie zerstört (der Prozess beendet sie mit sich), damit kein Ende des Programms auf eine
// laufende Suche wartet.
class THelfer {
public:
    // Ein freier Satz Helfer, reserviert, solange die Sperre besteht; ist keiner frei, ein neuer.
    static std::pair<THelfer*, std::unique_lock<std::mutex>> Reserviere() {
        static std::mutex listenSperre;
        static std::vector<THelfer*>* const alle = new std::vector<THelfer*>;
        const std::lock_guard<std::mutex> sperre(listenSperre);
        for (THelfer* helfer : *alle) {
            std::unique_lock<std::mutex> nutzung(helfer->nutzung, std::try_to_lock);
            if (nutzung.owns_lock()) return {helfer, std::move(nutzung)};
        }
        alle->push_back(new THelfer);
        return {alle->back(), std::unique_lock<std::mutex>(alle->back()->nutzung)};
    }

    // Lässt auftrag() zahl-mal von den Helfern ausführen (legt dafür fehlende an) und kehrt zurück; der
    // Auftrag meldet selbst, wenn er fertig ist, und der Aufrufer wartet darauf, bevor er einen neuen
    // gibt. Ein Helfer kann ihn auch mehrmals ausführen (lassen sich nicht alle starten). sofort: jeder
    // neue Helfer rechnet gleich mit, sonst erst, wenn alle angelegt sind. Das lohnt nur, wenn der Auftrag
    // keinen Speicher anlegt: wer Seiten einblendet, während weitere Threads ihren Stapel bekommen, wartet
    // mit ihnen an der Sperre des Speicherverzeichnisses (gemessen, 15 Threads: 2^61 − 1 sofort 0,4 bis
    // 0,9 ms schneller, die 200-stellige Zahl mit der Primzahlliste 0,6 ms langsamer).
    // Ergebnis: wie oft er ausgeführt wird, zahl oder 0.
    unsigned Gib(unsigned zahl, std::function<void()> neuerAuftrag, bool sofort) {
        if (sofort) Stelle(zahl, std::move(neuerAuftrag));
        while (threads.size() < zahl) {
            try {
                threads.emplace_back([this] { Lauf(); });
            } catch (...) { // etwa std::system_error: die vorhandenen rechnen ohne weitere
                break;
            }
        }
        if (threads.empty()) return Stelle(0, nullptr);
        if (!sofort) Stelle(zahl, std::move(neuerAuftrag));
        return zahl;
    }

private:
    // Der Auftrag für zahl Ausführungen; die wartenden Helfer beginnen.
    unsigned Stelle(unsigned zahl, std::function<void()> neuerAuftrag) {
        {
            const std::lock_guard<std::mutex> sperre(m);
            auftrag = std::move(neuerAuftrag);
            offen = zahl;
        }
        neu.notify_all();
        return zahl;
    }

    void Lauf() {
        std::unique_lock<std::mutex> sperre(m);
        for (;;) {
            neu.wait(sperre, [&] { return offen > 0; });
            --offen;
            const std::function<void()> meiner = auftrag;
            sperre.unlock();
            meiner();
            sperre.lock();
        }
    }

    std::mutex nutzung;
    std::vector<std::thread> threads; // nur unter nutzung verändert
    std::mutex m;
    std::condition_variable neu;
    std::function<void()> auftrag; // unter m
    unsigned offen = 0;            // so oft ist auftrag noch auszuführen; unter m
};

// Welche Perioden die Threads ohne Fund durchsucht haben: Bis() ist die erste, unter der alle
// erledigt sind. Die Blöcke enden in beliebiger Reihenfolge; die noch nicht anschließenden warten in
// einer Liste (höchstens etwa so viele wie Threads). Einmal je Block, also alle paar Millisekunden: der
// Riegel kostet nichts Messbares.
class TErledigt {
public:
    void Trage(std::uint64_t von, std::uint64_t bis) {
        const std::lock_guard<std::mutex> sperre(riegel);
        spaeter.emplace(von, bis);
        std::uint64_t ende = fertigBis.load(std::memory_order_relaxed);
        for (auto it = spaeter.begin(); it != spaeter.end() && it->first <= ende; it = spaeter.erase(it)) {
            ende = std::max(ende, it->second);
        }
        fertigBis.store(ende, std::memory_order_relaxed);
    }
    std::uint64_t Bis() const { return fertigBis.load(std::memory_order_relaxed); }

private:
    std::mutex riegel;
    std::map<std::uint64_t, std::uint64_t> spaeter; // von → bis, unter riegel
    std::atomic<std::uint64_t> fertigBis{0};
};

// Die Suche ab 17 über die Radperioden 0 … letzter / 30030, in Blöcken. Die Threads holen sich die
// Blöcke der Reihe nach über einen gemeinsamen Zähler (wer frei ist, nimmt den nächsten); ein Block
// hat höchstens PeriodenJeBlock Perioden und zum Ende hin ein Viertel des Rests je Thread, mindestens
// eine Periode: so laufen alle Threads bis zum Schluss, ohne dass einer lange allein rechnet.
// Hält die Helfer einer verteilten Suche an und wartet, bis keiner mehr an ihr rechnet (auch wenn die
// Suche durch eine Ausnahme endet).
struct THalteAn {
    std::atomic<bool>& abbruch;
    std::mutex& m;
    std::condition_variable& fertig;
    unsigned& laufend;
    ~THalteAn() {
        abbruch.store(true);
        std::unique_lock<std::mutex> sperre(m);
        fertig.wait(sperre, [&] { return laufend == 0; });
    }
};

class TRadSuche {
public:
    TRadSuche(const TBinaerZahl& n, std::uint64_t letzter, long double wurzel, const TSteuerung& steuerung)
        : n(n), letzter(letzter), wurzel(wurzel), steuerung(steuerung) {
        periodenJeBlock = PeriodenJeBlock(n.halbe.size());
        periodeEnde = letzter / radPeriode + 1;
    }

    // Höchstens so viele Threads haben Arbeit.
    std::uint64_t Bloecke() const { return (periodeEnde - 1) / periodenJeBlock + 1; }

    // Die Perioden [von, bis) eines Blocks: die Radkandidaten, oder für lange N die Primzahlen des Blocks,
    // Stück für Stück aus der Quelle des Threads. bester (wenn nicht null): der kleinste bisher gefundene
    // Teiler; liegt der Rest des Blocks ganz darüber, endet die Suche im Block ohne Fund.
    std::uint64_t SucheImBlock(std::uint64_t von, std::uint64_t bis,
                               const std::atomic<std::uint64_t>* bester) const {
        if (n.halbe.size() >= primzahlListeAbLimbs && bis <= periodeBis2Hoch32) {
            // Alle Kandidaten des Blocks unter 2^32; ab 17, bis letzter.
            return QuelleDesThreads().Suche(n, std::max<std::uint64_t>(17, von * radPeriode),
                                            std::min(letzter, bis * radPeriode - 1), bester);
        }
        return SucheInPerioden(n, von, bis, 17, letzter);
    }

    // Meldet die Perioden unter naechstePeriode als durchsucht, höchstens bis letzter und obergrenze.
    void Melde(std::uint64_t naechstePeriode,
               long double obergrenze = std::numeric_limits<long double>::infinity()) const {
        const long double erreicht = static_cast<long double>(naechstePeriode) * radPeriode;
        steuerung.MeldeFortschritt({TFortschritt::TPhase::Probedivision,
                                    std::min({erreicht, static_cast<long double>(letzter), obergrenze}),
                                    wurzel});
    }

    // Alles im aufrufenden Thread, in vollen Blöcken.
    std::uint64_t SucheAllein() const {
        auto gemeldet = TUhr::now();
        for (std::uint64_t von = 0; von < periodeEnde; von += periodenJeBlock) {
            steuerung.PruefeStop();
            if (TUhr::now() - gemeldet >= meldeAbstand) {
                Melde(von);
                gemeldet = TUhr::now();
            }
            if (const std::uint64_t d =
                    SucheImBlock(von, std::min(von + periodenJeBlock, periodeEnde), nullptr)) {
                return d;
            }
        }
        return 0;
    }

    // Die Blöcke der Reihe nach an threads Threads, der aufrufende mitgezählt: er rechnet mit und wacht
    // zwischen seinen Blöcken, danach wartend, über Stop und Fortschritt. Ein Block (für lange N: der Rest
    // eines Blocks) wird nur ausgelassen, wenn er über dem kleinsten bisher gefundenen Teiler beginnt:
    // der Block des kleinsten Teilers überhaupt wird also immer bis zu ihm durchsucht, gleich, welcher
    // Thread zuerst findet, und das Ergebnis ist das Minimum der Funde.
    std::uint64_t SucheVerteilt(unsigned threads) const {
        std::atomic<std::uint64_t> naechste{0}; // die erste noch nicht vergebene Periode
        std::atomic<std::uint64_t> bester{~std::uint64_t{0}};
        std::atomic<bool> abbruch{false};
        std::mutex m;
        std::condition_variable fertig;
        unsigned laufend = threads - 1; // die übrigen Threads, auch die noch nicht gestarteten
        const std::uint64_t teile = 4 * static_cast<std::uint64_t>(threads);

        // Holt und durchsucht Blöcke, bis keiner mehr da ist, einer einen Teiler hat oder weiter() vor
        // einem Block falsch gibt.
        TErledigt erledigt;
        auto arbeite = [&](auto&& weiter) {
            std::uint64_t von = naechste.load(std::memory_order_relaxed);
            while (!abbruch.load(std::memory_order_relaxed) && weiter()) {
                if (von >= periodeEnde) break;
                const std::uint64_t laenge =
                    std::clamp<std::uint64_t>((periodeEnde - von) / teile, 1, periodenJeBlock);
                if (!naechste.compare_exchange_weak(von, von + laenge, std::memory_order_relaxed)) continue;
                // von·30030 ist der kleinste Kandidat des Blocks (17 liegt in Block 0)
                if (von * radPeriode > bester.load(std::memory_order_relaxed)) break;
                if (const std::uint64_t d = SucheImBlock(von, von + laenge, &bester)) {
                    std::uint64_t alt = bester.load(std::memory_order_relaxed);
                    while (d < alt && !bester.compare_exchange_weak(alt, d)) {
                    }
                    break;
                }
                erledigt.Trage(von, von + laenge);
                von = naechste.load(std::memory_order_relaxed);
            }
        };
        auto fertigMit = [&](unsigned zahl) {
            const std::lock_guard<std::mutex> sperre(m);
            laufend -= zahl;
            fertig.notify_all();
        };

        auto [helfer, reserviert] = THelfer::Reserviere();
        {
            // Wirft die Rückmeldung, halten die Helfer an der nächsten Blockgrenze an; die Suche endet
            // erst, wenn keiner mehr an ihr rechnet.
            const THalteAn halteAn{abbruch, m, fertig, laufend};
            const unsigned gegeben = helfer->Gib(
                threads - 1,
                [&] {
                    arbeite([] { return true; });
                    fertigMit(1);
                },
                n.halbe.size() < primzahlListeAbLimbs);
            if (gegeben < threads - 1) fertigMit(threads - 1 - gegeben);
            // Stop und Fortschritt im aufrufenden Thread, zwischen seinen Blöcken und danach beim Warten;
            // false nach einem Stoppwunsch (die Helfer halten dann an der nächsten Blockgrenze an).
            auto gemeldet = TUhr::now();
            const auto wache = [&] {
                if (steuerung.StopGewuenscht()) {
                    abbruch.store(true);
                    return false;
                }
                if (TUhr::now() - gemeldet >= meldeAbstand) {
                    // Erreicht ist, was lückenlos erledigt ist, nicht der zuletzt vergebene Block: der
                    // Teiler wächst so nur, und unter ihm ist jeder Kandidat geprüft. Über einem Fund
                    // bricht ein Block früh ab; dort zählt der Fund als Grenze.
                    const long double bisher =
                        static_cast<long double>(bester.load(std::memory_order_relaxed));
                    Melde(std::min(erledigt.Bis(), periodeEnde), bisher);
                    gemeldet = TUhr::now();
                }
                return true;
            };
            arbeite(wache);
            std::unique_lock<std::mutex> sperre(m);
            while (laufend > 0) {
                fertig.wait_for(sperre, std::chrono::milliseconds(20));
                if (laufend == 0) break;
                sperre.unlock();
                const bool weiter = wache();
                sperre.lock();
                if (!weiter) break;
            }
        } // kein Helfer rechnet mehr
        steuerung.PruefeStop();
        const std::uint64_t d = bester.load();
        return d == ~std::uint64_t{0} ? 0 : d;
    }

private:
    const TBinaerZahl& n;
    std::uint64_t letzter;
    long double wurzel;
    const TSteuerung& steuerung;
    std::uint64_t periodenJeBlock;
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
    : threadZahl(ThreadZahl(threads)), grenze(grenze) {
}

namespace {

// primesieve legt je Block seinen Siebpuffer und seine Eimer neu an (einige hundert KiB bis MiB) und
// gibt sie danach frei. Mit den Vorgaben der glibc geht dieser Speicher jedes Mal per munmap oder
// madvise an das System zurück und wird beim nächsten Block neu eingeblendet; auf vielen Threads
// warten die Threads dann am Speicherverzeichnis des Prozesses aufeinander (gemessen: 200 Ziffern, 15
// Threads, mehr als ein Drittel der Zeit im Kern). Einmal je Prozess: Blöcke bis 32 MiB aus dem Heap
// und erst ab 256 MiB freiem Heap zurückgeben.
void BehalteSiebspeicher() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    });
}

} // namespace

std::uint64_t TProbedivision::SucheBinaer(const TBinaerZahl& n, std::uint64_t schranke, long double wurzel,
                                          const TSteuerung& steuerung) const {
    BehalteSiebspeicher();
    steuerung.PruefeStop();
    for (std::uint32_t p : radPrimzahlen) {
        if (p > schranke) return 0;
        if (Teilt(n, p)) return p;
    }
    if (schranke < 17) return 0;
    const TRadSuche suche(n, schranke, wurzel, steuerung);
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(threadZahl, suche.Bloecke()));
    return threads <= 1 ? suche.SucheAllein() : suche.SucheVerteilt(threads);
}

std::uint64_t TProbedivision::SucheTeilerBinaer(const std::vector<std::uint64_t>& limbs, std::uint64_t bis,
                                                const TSteuerung& steuerung) const {
    assert(!limbs.empty() && limbs.back() != 0 && (limbs[0] & 1u) == 1);
    return SucheBinaer(ZuBinaer(limbs), std::min(bis, grenze), static_cast<long double>(bis), steuerung);
}

TTeilerErgebnis TProbedivision::SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung& steuerung) {
    const std::optional<std::uint64_t> w = ZuUint64(W);
    const std::uint64_t schranke = w ? std::min(*w, grenze) : grenze; // größter Kandidat hier
    const std::uint64_t d = SucheBinaer(ZuBinaer(N), schranke, Naeherung(W), steuerung);
    if (d != 0) return Teiler(d);
    if (!w || *w > grenze) {
        // W liegt über dem schnellen Weg: die wörtliche Schleife ab dem nächsten ungeraden Teiler.
        const TU128 weiter = static_cast<TU128>(grenze) + (grenze % 2 == 1 ? 2 : 1);
        return SucheWoertlich(N, W, ZuFeld(weiter), steuerung);
    }
    return TTeilerErgebnis{};
}

void TProbedivision::BerechneWurzel(TFeld& W, const TFeld& N, const TSteuerung& steuerung) {
    BerechneWurzelBinaer(W, N, steuerung);
}

} // namespace PrimzahlLauf
