#include "run/schnell/sieb/Parameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <unistd.h>

namespace PrimzahlLauf::Schnell::Sieb {

namespace {

// Bis 50 Ziffern die ersten Werte; darüber gemessen (bench/SIEB.md, Abschnitt Parameter): die Zeit des
// Siebs bis zum Bedarf auf einem Thread, je Länge die schnellste Einstellung (85 bis 100 Ziffern: der
// größte Anteil des Bedarfs nach einer Minute); 95 Ziffern zwischen den Nachbarn, nicht eigens gemessen.
constexpr std::array<TSiebParameter, 17> parameterTafel = {{
    {20, 120, 1, 20, 15},
    {25, 150, 1, 25, 17},
    {30, 200, 1, 30, 19},
    {35, 300, 1, 30, 21},
    {40, 480, 1, 40, 23},
    {45, 720, 1, 40, 25},
    {50, 1200, 1, 50, 27},
    {55, 2500, 1, 60, 29},
    {60, 4000, 2, 70, 31},
    {65, 7000, 2, 80, 33},
    {70, 13000, 2, 90, 35},
    {75, 22000, 4, 100, 36},
    {80, 42000, 4, 100, 38},
    {85, 50000, 4, 110, 38},
    {90, 85000, 4, 120, 39},
    {95, 100000, 6, 120, 40},
    {100, 125000, 8, 128, 41},
}};

} // namespace

u32 SiebBlockLaenge() {
    static const u32 laenge = [] {
        const long l1 = sysconf(_SC_LEVEL1_DCACHE_SIZE);
        if (l1 <= 0) return u32{32768};
        u32 l = 16384;
        while (l < 65536 && 2 * static_cast<long>(l) <= l1) l *= 2;
        return l;
    }();
    return laenge;
}

TSiebParameter WaehleParameter(double ziffern) {
    if (ziffern <= parameterTafel.front().ziffern) return parameterTafel.front();
    for (std::size_t i = 1; i < parameterTafel.size(); ++i) {
        const TSiebParameter& a = parameterTafel[i - 1];
        const TSiebParameter& b = parameterTafel[i];
        if (ziffern <= b.ziffern) {
            const double t = (ziffern - a.ziffern) / (b.ziffern - a.ziffern);
            return {ziffern, a.fb + t * (b.fb - a.fb), t < 0.5 ? a.bloecke : b.bloecke,
                    a.grossFaktor + t * (b.grossFaktor - a.grossFaktor),
                    a.toleranz + t * (b.toleranz - a.toleranz)};
        }
    }
    return parameterTafel.back();
}

u32 WaehleMultiplikator(const mpz_class& n, const std::vector<u32>& primzahlen,
                        const std::vector<u32>& nModP) {
    static constexpr std::array<u32, 31> kandidaten = {1,  3,  5,  7,  11, 13, 15, 17, 19, 21, 23,
                                                       29, 31, 33, 35, 37, 39, 41, 43, 47, 51, 53,
                                                       55, 57, 59, 61, 65, 67, 69, 71, 73};
    const u32 n8 = static_cast<u32>(mpz_fdiv_ui(n.get_mpz_t(), 8));
    // je p einmal: (n/p) und log p / p, (kN/p) = (k/p)(n/p)
    const std::size_t anzahl = std::min<std::size_t>(primzahlen.size(), 300);
    std::vector<int> nSymbol(anzahl);
    std::vector<double> lp(anzahl);
    for (std::size_t i = 1; i < anzahl; ++i) {
        nSymbol[i] = Legendre(nModP[i], primzahlen[i]);
        lp[i] = std::log(static_cast<double>(primzahlen[i]));
    }
    u32 besterK = 1;
    double besterWert = -1e30;
    for (u32 k : kandidaten) {
        const u32 kn8 = k * n8 % 8;
        double wert = -0.5 * std::log(static_cast<double>(k));
        // p = 2: kN ≡ 1 (mod 8) lässt jedes ungerade Ax + B ein Q(x) mit dem Faktor 8 (bzw. 2) geben
        wert += (kn8 == 1 ? 2.0 : kn8 == 5 ? 1.0 : 0.5) * std::log(2.0);
        for (std::size_t i = 1; i < anzahl; ++i) {
            const u32 p = primzahlen[i];
            if (k % p == 0)
                wert += lp[i] / p;
            else if (nSymbol[i] * Legendre(k, p) == 1)
                wert += 2.0 * lp[i] / (p - 1);
        }
        if (wert > besterWert) besterWert = wert, besterK = k;
    }
    return besterK;
}

} // namespace PrimzahlLauf::Schnell::Sieb
