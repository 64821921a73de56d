#include "run/schnell/zerlegen/PMinus1.h"

#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/zerlegen/Ecm.h"

#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Der ggT alle 1024 Primzahlen und nach der letzten.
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

} // namespace

u128 FindeTeilerPMinus1(u128 n, u64 b1, u64 faktor, const TSteuerung& steuerung) {
    if ((n >> 64) == 0) return PMinus1(TMont64(static_cast<u64>(n)), b1, faktor, steuerung);
    return PMinus1(TMont128(n), b1, faktor, steuerung);
}

} // namespace PrimzahlLauf::Schnell
