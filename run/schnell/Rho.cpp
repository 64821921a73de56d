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

template <std::size_t K>
u128 AlsZahl(const typename TMont<K>::TWert& w) {
    u128 x = w[0];
    if constexpr (K > 1) x |= static_cast<u128>(w[1]) << 64;
    return x;
}

// Brent: y ← y² + c, Produkte der Differenzen über je bis zu 128 Schritte, ein ggT je Block.
// Die Montgomery-Darstellung ändert den ggT nicht (R ist zu n teilerfremd).
template <std::size_t K>
u128 Brent(u128 n, TUhr::time_point frist, const TSteuerung& steuerung) {
    const TMont<K> m(LimbsAusU128(n));
    constexpr u64 block = 128;
    for (u64 c = 1;; ++c) {
        const auto cm = m.Darstellung(TLimbs{c});
        auto f = [&](typename TMont<K>::TWert& y) {
            m.MulIn(y, y, y);
            y = m.Add(y, cm);
        };
        auto y = m.Darstellung(TLimbs{2});
        auto x = y;
        auto ys = y;
        auto q = m.Eins();
        u128 g = 1;
        for (u64 r = 1; g == 1; r *= 2) {
            x = y;
            for (u64 i = 0; i < r; ++i) f(y);
            for (u64 k = 0; k < r && g == 1; k += block) {
                ys = y;
                const u64 schritte = std::min(block, r - k);
                for (u64 i = 0; i < schritte; ++i) {
                    f(y);
                    m.MulIn(q, q, m.Sub(x, y));
                }
                g = Ggt(AlsZahl<K>(q), n);
                steuerung.PruefeStop();
                if (TUhr::now() > frist) return 0;
            }
        }
        if (g == n) {
            // Der Block hat über den Teiler hinweggegriffen: Schritt für Schritt zurück.
            do {
                f(ys);
                g = Ggt(AlsZahl<K>(m.Sub(x, ys)), n);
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
    return (n >> 64) == 0 ? Brent<1>(n, frist, steuerung) : Brent<2>(n, frist, steuerung);
}

std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung) {
    std::vector<TFaktor> faktoren;
    ZerlegeIn(n, frist, steuerung, faktoren);
    return faktoren;
}

} // namespace PrimzahlLauf::Schnell
