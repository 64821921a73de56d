#include "run/schnell/zerlegen/Rho.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/zerlegen/Ecm.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Brent: y ← y² + c, Produkte der Differenzen über je bis zu 128 Schritte, ein ggT je Block.
// Die Montgomery-Darstellung ändert den ggT nicht (R ist zu n teilerfremd). Gibt 0 zurück, sobald
// weiter() nach einem Block false sagt; misslingt ein c (ggT = n), folgt c + cSchritt.
template <class TRing, class TWeiter>
u128 Brent(const TRing& m, u64 c, u64 cSchritt, const TWeiter& weiter) {
    using TWert = typename TRing::TWert;
    const u128 n = m.Modul();
    constexpr u64 block = 128;
    for (;; c += cSchritt) {
        const TWert cm = m.Darstellung(c);
        auto f = [&](TWert y) { return m.Add(m.Mul(y, y), cm); };
        TWert y = m.Darstellung(2);
        TWert x = y;
        TWert ys = y;
        TWert q = m.Eins();
        u128 g = 1;
        for (u64 r = 1; g == 1; r *= 2) {
            x = y;
            for (u64 i = 0; i < r; ++i) y = f(y);
            for (u64 k = 0; k < r && g == 1; k += block) {
                ys = y;
                const u64 schritte = std::min(block, r - k);
                for (u64 i = 0; i < schritte; ++i) {
                    y = f(y);
                    q = m.Mul(q, m.Sub(x, y));
                }
                g = Ggt(q, n);
                if (g == 1 && !weiter()) return 0;
            }
        }
        if (g == n) {
            // Der Block hat über den Teiler hinweggegriffen: Schritt für Schritt zurück.
            do {
                ys = f(ys);
                g = Ggt(m.Sub(x, ys), n);
            } while (g == 1);
        }
        if (g != n) return g;
    }
}

// Allein bis zu 2^14 Schritte (die meisten Teiler sind klein), dann unabhängige Folgen (verschiedene
// c) auf allen Threads: die erste, die trifft, gewinnt; T Folgen brauchen etwa 1/√T der Schritte.
template <class TRing>
u128 BrentParallel(const TRing& m, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    u64 bloecke = 0;
    const u128 schnell = Brent(m, 1, 1, [&] {
        steuerung.PruefeStop();
        return ++bloecke < 128 && TUhr::now() <= frist;
    });
    if (schnell != 0) return schnell;
    if (threads <= 1) {
        return Brent(m, 2, 1, [&] {
            steuerung.PruefeStop();
            return TUhr::now() <= frist;
        });
    }
    // Jeder Arbeiter folgt seinen eigenen c, bis einer trifft; fehlt ein Arbeiter, fehlen nur seine Folgen.
    std::atomic<bool> gefunden{false};
    std::vector<u128> ergebnis(threads, 0);
    Parallel(
        threads,
        [&](unsigned t) {
            ergebnis[t] = Brent(m, 2 + t, threads, [&] {
                return !gefunden.load(std::memory_order_relaxed) && !steuerung.StopGewuenscht() &&
                       TUhr::now() <= frist;
            });
            if (ergebnis[t] != 0) gefunden.store(true, std::memory_order_relaxed);
        },
        gefunden);
    steuerung.PruefeStop();
    for (u128 g : ergebnis) {
        if (g != 0) return g;
    }
    return 0;
}

// Nur die ersten Blöcke von Brent, allein. Gemessen (128-Bit-Ring, ein Thread, Mittel über 20 Zahlen):
// ECM findet Faktoren von 24 Bit in 0,17 ms, von 28 Bit in 0,5 ms, von 32 Bit in 1,1 ms; rho braucht
// für 28 Bit etwa 0,36 ms, für 32 Bit schon 2 ms und für 39 Bit 22 ms.
template <class TRing>
u128 BrentKurz(const TRing& m, u64 bloeckeGrenze) {
    u64 bloecke = 0;
    return Brent(m, 1, 1, [&] { return ++bloecke < bloeckeGrenze; });
}

} // namespace

u128 FindeTeilerRho(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    threads = ThreadZahl(threads);
    if ((n >> 64) == 0) return BrentParallel(TMont64(static_cast<u64>(n)), frist, steuerung, threads);
    return BrentParallel(TMont128(n), frist, steuerung, threads);
}

u128 FindeTeilerRhoKurz(u128 n, u64 bloecke) {
    if ((n >> 64) == 0) return BrentKurz(TMont64(static_cast<u64>(n)), bloecke);
    return BrentKurz(TMont128(n), bloecke);
}

} // namespace PrimzahlLauf::Schnell
