#include "run/schnell/Rho.h"

#include "run/schnell/Montgomery.h"
#include "run/schnell/Primtests.h"

#include <algorithm>
#include <utility>

namespace PrimzahlLauf::Schnell {

namespace {

unsigned NullenAmEnde(u128 x) {
    const u64 unten = static_cast<u64>(x);
    if (unten != 0) return static_cast<unsigned>(__builtin_ctzll(unten));
    return 64u + static_cast<unsigned>(__builtin_ctzll(static_cast<u64>(x >> 64)));
}

// Binärer ggT.
u128 Ggt(u128 a, u128 b) {
    if (a == 0) return b;
    if (b == 0) return a;
    const unsigned k = std::min(NullenAmEnde(a), NullenAmEnde(b));
    a >>= NullenAmEnde(a);
    do {
        b >>= NullenAmEnde(b);
        if (a > b) std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << k;
}

// Brent: y ← y² + c, Produkte der Differenzen über je bis zu 128 Schritte, ein ggT je Block.
// Die Montgomery-Darstellung ändert den ggT nicht (R ist zu n teilerfremd).
template <class TRing>
u128 Brent(const TRing& m, TUhr::time_point frist, const TSteuerung& steuerung) {
    using TWert = typename TRing::TWert;
    const u128 n = m.Modul();
    constexpr u64 block = 128;
    for (u64 c = 1;; ++c) {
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
                steuerung.PruefeStop();
                if (TUhr::now() > frist) return 0;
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

void ZerlegeIn(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, std::vector<TFaktor>& faktoren) {
    if (n == 1) return;
    bool zusammengesetzt;
    TUhr::time_point bis = frist;
    if (n < MillerRabinSchranke) {
        zusammengesetzt = !IstPrimBewiesen(n);
        bis = TUhr::time_point::max();
    } else {
        const TLimbs limbs = LimbsAusU128(n);
        const unsigned e = MersenneExponent(limbs);
        if (e != 0 && IstPrimKlein(e)) {
            if (IstMersennePrim(e)) {
                faktoren.push_back({n, TFaktor::TStatus::Prim});
                return;
            }
            zusammengesetzt = true;
        } else {
            zusammengesetzt = !IstBpswWahrscheinlichPrim(limbs, GanzeWurzel(n) * GanzeWurzel(n) == n);
            if (!zusammengesetzt) {
                faktoren.push_back({n, TFaktor::TStatus::WahrscheinlichPrim});
                return;
            }
        }
    }
    if (!zusammengesetzt) {
        faktoren.push_back({n, TFaktor::TStatus::Prim});
        return;
    }
    const u128 teiler = FindeTeilerRho(n, bis, steuerung);
    if (teiler == 0) {
        faktoren.push_back({n, TFaktor::TStatus::Zusammengesetzt});
        return;
    }
    ZerlegeIn(teiler, frist, steuerung, faktoren);
    ZerlegeIn(n / teiler, frist, steuerung, faktoren);
}

} // namespace

u128 FindeTeilerRho(u128 n, TUhr::time_point frist, const TSteuerung& steuerung) {
    if ((n >> 64) == 0) return Brent(TMont64(static_cast<u64>(n)), frist, steuerung);
    return Brent(TMont128(n), frist, steuerung);
}

std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung) {
    std::vector<TFaktor> faktoren;
    ZerlegeIn(n, frist, steuerung, faktoren);
    return faktoren;
}

} // namespace PrimzahlLauf::Schnell
