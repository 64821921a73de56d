#include "run/schnell/zerlegen/Rho.h"

#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/beweis/Primtests.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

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
    std::atomic<bool> gefunden{false};
    std::vector<u128> ergebnis(threads, 0);
    {
        std::vector<std::jthread> arbeiter;
        for (unsigned t = 0; t < threads; ++t) {
            arbeiter.emplace_back([&, t] {
                ergebnis[t] = Brent(m, 2 + t, threads, [&] {
                    return !gefunden.load(std::memory_order_relaxed) && !steuerung.StopGewuenscht() &&
                           TUhr::now() <= frist;
                });
                if (ergebnis[t] != 0) gefunden.store(true, std::memory_order_relaxed);
            });
        }
    }
    steuerung.PruefeStop();
    for (u128 g : ergebnis) {
        if (g != 0) return g;
    }
    return 0;
}

// Pollards p − 1, erste Stufe: a = 3^(faktor · E) mit E dem Produkt der größten Primzahlpotenzen
// bis b1; ein Primfaktor q mit q − 1 | faktor · E teilt dann a − 1. Der ggT alle 1024 Primzahlen.
template <class TRing>
u128 PMinus1(const TRing& m, u64 b1, u64 faktor, const TSteuerung& steuerung) {
    using TWert = typename TRing::TWert;
    const u128 n = m.Modul();
    const auto potenz = [&](TWert a, u64 k) {
        TWert x = m.Eins();
        for (int i = 63 - __builtin_clzll(k); i >= 0; --i) {
            x = m.Mul(x, x);
            if ((k >> i) & 1u) x = m.Mul(x, a);
        }
        return x;
    };
    TWert a = potenz(m.Darstellung(3), faktor);
    std::vector<bool> zusammengesetzt(b1 / 2 + 1, false); // ungerade Zahlen 2i + 1
    u64 zaehler = 0;
    for (u64 p = 2; p <= b1; p = p == 2 ? 3 : p + 2) {
        if (p > 2) {
            if (zusammengesetzt[p / 2]) continue;
            for (u64 j = p * p; j <= b1; j += 2 * p) zusammengesetzt[j / 2] = true;
        }
        u64 pk = p;
        while (pk <= b1 / p) pk *= p;
        a = potenz(a, pk);
        if (++zaehler % 1024 == 0 || p + 2 > b1) {
            const u128 g = Ggt(m.Sub(a, m.Eins()), n);
            if (g == n) return 0; // alle Faktoren zugleich: rho muss trennen
            if (g != 1) return g;
            steuerung.PruefeStop();
        }
    }
    return 0;
}

// Nur die ersten Blöcke von Brent, allein (2^11 Schritte, Faktoren bis etwa 2^22). Gemessen
// (128-Bit-Ring, ein Thread, Mittel über 20 Zahlen): ECM findet Faktoren von 24 Bit in 0,17 ms, von
// 28 Bit in 0,5 ms, von 32 Bit in 1,1 ms; rho braucht für 28 Bit etwa 0,36 ms, für 32 Bit schon 2 ms
// und für 39 Bit 22 ms. Mehr rho lohnt also nicht.
template <class TRing>
u128 BrentKurz(const TRing& m, u64 bloeckeGrenze) {
    u64 bloecke = 0;
    return Brent(m, 1, 1, [&] { return ++bloecke < bloeckeGrenze; });
}

u128 FindeTeilerRhoKurz(u128 n) {
    constexpr u64 bloecke = 16; // Blöcke zu 128 Schritten
    if ((n >> 64) == 0) return BrentKurz(TMont64(static_cast<u64>(n)), bloecke);
    return BrentKurz(TMont128(n), bloecke);
}

// Die ersten Kurven (B1 bis 1000, Faktoren bis etwa 12 Ziffern) laufen allein: ein Thread zu starten
// kostet dort mehr, als er spart.
constexpr u64 ecmParallelAb = 48;
// Unter der Miller-Rabin-Schranke wird ohne Frist zerlegt: ECM so lange, dann rho bis zum Ende
// (jeder Primfaktor ist dann < 2^41).
constexpr auto ecmUnterSchranke = std::chrono::seconds(1);

void ZerlegeIn(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads,
               std::vector<TFaktor>& faktoren, int tiefe);

u128 PotenzModulo(const TMont128& m, u128 basis, u128 exponent) {
    u128 x = m.Eins();
    const u128 b = m.Darstellung(basis);
    for (int i = 127; i >= 0; --i) {
        x = m.Mul(x, x);
        if ((exponent >> i) & 1u) x = m.Mul(x, b);
    }
    return x;
}

// Beweis nach Pocklington für ein wahrscheinlich primes n (über der Miller-Rabin-Schranke): ist
// n − 1 = F · G mit bewiesen zerlegtem F, F² > n, und gibt es zu jedem Primteiler q von F ein a mit
// a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1, so ist n prim. Die Faktoren von n − 1 zerlegt
// ZerlegeIn (rekursiv mit diesem Beweis, höchstens drei Stufen tief). true heißt bewiesen prim.
bool BeweisePocklington(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads, int tiefe) {
    if (tiefe > 3) return false;
    std::vector<TFaktor> teile;
    u128 rest = n - 1;
    while (rest % 2 == 0) {
        rest /= 2;
        teile.push_back({2, TFaktor::TStatus::Prim});
    }
    for (std::uint32_t p : KleinePrimzahlen()) {
        if (p > 1000) break;
        while (rest % p == 0) {
            rest /= p;
            teile.push_back({p, TFaktor::TStatus::Prim});
        }
    }
    if (rest > 1) ZerlegeIn(rest, frist, steuerung, threads, teile, tiefe + 1);
    u128 f = 1;
    std::vector<u128> q;
    for (const TFaktor& t : teile) {
        if (t.status != TFaktor::TStatus::Prim) continue;
        f *= t.wert; // f teilt n − 1 < 2^128: kein Überlauf
        if (std::find(q.begin(), q.end(), t.wert) == q.end()) q.push_back(t.wert);
    }
    // F² > n, ohne Überlauf: F > ⌊√n⌋
    if (f <= GanzeWurzel(n)) return false;
    const TMont128 m(n);
    for (u128 primteiler : q) {
        bool gezeigt = false;
        for (u64 a = 2; a < 200 && !gezeigt; ++a) {
            if (PotenzModulo(m, a, n - 1) != m.Eins()) return false; // Fermat verletzt: zusammengesetzt
            const u128 g = Ggt(m.Sub(PotenzModulo(m, a, (n - 1) / primteiler), m.Eins()), n);
            if (g == 1) gezeigt = true;
            else if (g != n) return false; // echter Teiler: zusammengesetzt
        }
        if (!gezeigt) return false;
    }
    return true;
}

void ZerlegeIn(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads,
               std::vector<TFaktor>& faktoren, int tiefe) {
    if (n == 1) return;
    // Quadrat: beide Hälften weiter zerlegen. ECM fände p in p² für p nahe 2^64 nicht sicher im
    // Budget, und danach liefe die Probedivision bis p.
    const u128 wurzel = GanzeWurzel(n);
    if (wurzel * wurzel == n) {
        ZerlegeIn(wurzel, frist, steuerung, threads, faktoren, tiefe);
        ZerlegeIn(wurzel, frist, steuerung, threads, faktoren, tiefe);
        return;
    }
    bool zusammengesetzt;
    TUhr::time_point bis = frist;
    if (n < MillerRabinSchranke) {
        zusammengesetzt = !IstPrimBewiesen(n);
        bis = TUhr::time_point::max();
    } else {
        const unsigned e = MersenneExponent(LimbsAusU128(n));
        if (e != 0 && IstPrimKlein(e)) {
            if (IstMersennePrim(e, steuerung)) {
                faktoren.push_back({n, TFaktor::TStatus::Prim});
                return;
            }
            zusammengesetzt = true;
        } else {
            zusammengesetzt = !IstBpswWahrscheinlichPrim(n, steuerung);
            if (!zusammengesetzt) {
                const bool bewiesen = BeweisePocklington(n, frist, steuerung, threads, tiefe);
                faktoren.push_back({n, bewiesen ? TFaktor::TStatus::Prim : TFaktor::TStatus::WahrscheinlichPrim});
                return;
            }
        }
    }
    if (!zusammengesetzt) {
        faktoren.push_back({n, TFaktor::TStatus::Prim});
        return;
    }
    u128 teiler = FindeTeilerRhoKurz(n);
    const unsigned e = MersenneExponent(LimbsAusU128(n));
    if (teiler == 0 && e != 0) {
        // Jeder Primfaktor q von 2^e − 1 ist ≡ 1 (mod 2e): p − 1 mit dem Faktor 2e findet q, wenn
        // (q − 1)/2e aus Primzahlpotenzen bis 10^4 besteht (2^67 − 1: 193707721 in 0,05 ms).
        teiler = n < (static_cast<u128>(1) << 64) ? PMinus1(TMont64(static_cast<u64>(n)), 10000, 2 * u64{e}, steuerung)
                                                  : PMinus1(TMont128(n), 10000, 2 * u64{e}, steuerung);
    }
    if (teiler == 0) {
        const auto ecmBis = n < MillerRabinSchranke ? TUhr::now() + ecmUnterSchranke : frist;
        teiler = FindeTeilerEcm(n, ecmBis, steuerung, threads, ecmParallelAb);
    }
    if (teiler == 0 && n < MillerRabinSchranke) teiler = FindeTeilerRho(n, bis, steuerung, threads);
    if (teiler == 0) {
        faktoren.push_back({n, TFaktor::TStatus::Zusammengesetzt});
        return;
    }
    ZerlegeIn(teiler, frist, steuerung, threads, faktoren, tiefe);
    ZerlegeIn(n / teiler, frist, steuerung, threads, faktoren, tiefe);
}

} // namespace

u128 FindeTeilerRho(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    threads = ThreadZahl(threads);
    if ((n >> 64) == 0) return BrentParallel(TMont64(static_cast<u64>(n)), frist, steuerung, threads);
    return BrentParallel(TMont128(n), frist, steuerung, threads);
}

std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    std::vector<TFaktor> faktoren;
    ZerlegeIn(n, frist, steuerung, threads, faktoren, 0);
    return faktoren;
}

} // namespace PrimzahlLauf::Schnell
