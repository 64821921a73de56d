// Der Vektorweg für Kandidaten 2^32 < d < 2^52: Reste in Gleitkomma doppelter Genauigkeit mit
// exakter Korrektur durch FMA, vier Kandidaten je Vektor, 16 je Runde. AVX2 hat keine 64×64-Bit-
// Multiplikation; ein double trägt dagegen jede ganze Zahl unter 2^53 exakt, und FMA rundet
// q·d − x nur einmal, also gar nicht, wenn das Ergebnis klein ist. Übersetzt mit den Zielattributen
// avx2 und fma nur für diese Funktionen; SucheInPerioden wählt zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

namespace PrimzahlLauf::detail {

namespace {

#define FMA_ZIEL __attribute__((target("avx2,fma")))

// 1,5·2^52: x + magie rundet x (|x| < 2^51) zur nächsten ganzen Zahl, die Ganzzahl liegt im
// unteren Teil der Mantisse; magie wieder abgezogen gibt sie exakt zurück.
constexpr double magie = 6755399441055744.0;
constexpr double zweiHoch32 = 4294967296.0;
constexpr double zweiHochMinus32 = 1.0 / 4294967296.0;

// Ein Horner-Schritt r := r·2^32 + x modulo d für vier Kandidaten, mit dS = d·2^-32 und
// b = fl(2^32/d) (relativer Fehler ≤ 2^-53). Invariante (gilt für r = oberstes Limb < 2^32 < d):
// r ist ganz mit −d < r < 2d. Dann |r·2^32/d| < 2^33, y = fl(r·b + magie) − magie weicht um höchstens
// 2^33·2^-52 + 1/2 < 0,51 von r·2^32/d ab, also t = r·2^32 − q·d mit |t| < 0,51·d < 2^52.
// ts = fma(−q, dS, r) ist exakt t·2^-32 (ganz unter 2^52, um 32 Bit verschoben: darstellbar, und FMA
// rundet das exakte Ergebnis), r' = fma(ts, 2^32, x) = t + x exakt mit −0,51·d < r' < 0,51·d + 2^32
// < 1,51·d, da d > 2^32: die Invariante hält.
FMA_ZIEL inline __m256d Schritt(__m256d r, __m256d x, __m256d dS, __m256d b) {
    const __m256d magieV = _mm256_set1_pd(magie);
    const __m256d q = _mm256_sub_pd(_mm256_fmadd_pd(r, b, magieV), magieV);
    const __m256d ts = _mm256_fnmadd_pd(q, dS, r);
    return _mm256_fmadd_pd(ts, _mm256_set1_pd(zweiHoch32), x);
}

// 16 Kandidaten (d[0 … 3], je vier Spuren): Bit b der Maske ist gesetzt, wo Kandidat b N teilt.
// Nach allen Limbs ist r ≡ N (mod d) mit −0,51·d < r < 1,51·d, also d | N genau dann, wenn r = 0
// oder r = d. limbs: N in 32-Bit-Limbs als double, höchstes zuerst, k ≥ 1.
template <int K>
FMA_ZIEL __attribute__((always_inline)) inline int Treffer16(const __m256d (&d)[4], const double* limbs,
                                                             std::size_t k) {
    if constexpr (K > 0) k = K;
    const __m256d zweiHoch32V = _mm256_set1_pd(zweiHoch32);
    const __m256d skala = _mm256_set1_pd(zweiHochMinus32);
    __m256d dS[4];
    __m256d b[4];
    __m256d r[4];
    const __m256d oben = _mm256_set1_pd(limbs[0]);
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
        dS[v] = _mm256_mul_pd(d[v], skala);
        b[v] = _mm256_div_pd(zweiHoch32V, d[v]);
        r[v] = oben;
    }
#pragma GCC unroll 4
    for (std::size_t i = 1; i < k; ++i) {
        const __m256d x = _mm256_set1_pd(limbs[i]);
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) r[v] = Schritt(r[v], x, dS[v], b[v]);
    }
    const __m256d null = _mm256_setzero_pd();
    int maske = 0;
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
        const __m256d teilt = _mm256_or_pd(_mm256_cmp_pd(r[v], null, _CMP_EQ_OQ), _mm256_cmp_pd(r[v], d[v], _CMP_EQ_OQ));
        maske |= _mm256_movemask_pd(teilt) << (4 * v);
    }
    return maske;
}

// Die Radperioden periodeVon ≤ p < periodeBis, alle Kandidaten über 2^32 und unter 2^52 (Aufrufer).
template <int K>
FMA_ZIEL std::uint64_t Suche(const double* limbs, std::size_t k, const double* reste, std::uint64_t periodeVon,
                             std::uint64_t periodeBis, std::uint64_t erster, std::uint64_t letzter) {
    const auto& resteGanz = RadReste();
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        // p·30030 < 2^52: exakt als double, ebenso jede Summe mit einem Rest
        const __m256d basis = _mm256_set1_pd(static_cast<double>(p * radPeriode));
        for (std::size_t j = 0; j < radReste; j += 16) {
            __m256d d[4];
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v) d[v] = _mm256_add_pd(basis, _mm256_loadu_pd(reste + j + 4 * v));
            const int maske = Treffer16<K>(d, limbs, k);
            if (maske == 0) continue;
            for (int bit = 0; bit < 16; ++bit) {
                if ((maske >> bit & 1) == 0) continue;
                const std::uint64_t kandidat = p * radPeriode + resteGanz[j + static_cast<std::size_t>(bit)];
                if (kandidat < erster) continue;
                return kandidat <= letzter ? kandidat : 0;
            }
        }
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

const double* ResteAlsDouble() {
    static const std::array<double, radReste> reste = [] {
        std::array<double, radReste> r{};
        for (std::size_t i = 0; i < radReste; ++i) r[i] = RadReste()[i];
        return r;
    }();
    return reste.data();
}

} // namespace

std::uint64_t SucheInPeriodenFma(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                 std::uint64_t erster, std::uint64_t letzter) {
    const std::size_t k = N.halbe.size();
    if (k == 0) return SucheInPeriodenSkalar(N, periodeVon, periodeBis, erster, letzter);
    // Horner von oben: die Limbs höchstes zuerst, jedes < 2^32 exakt als double.
    std::vector<double> limbs(k);
    for (std::size_t i = 0; i < k; ++i) limbs[i] = static_cast<double>(N.halbe[k - 1 - i]);
    const double* reste = ResteAlsDouble();
    switch (k) {
    case 1: return Suche<1>(limbs.data(), 1, reste, periodeVon, periodeBis, erster, letzter);
    case 2: return Suche<2>(limbs.data(), 2, reste, periodeVon, periodeBis, erster, letzter);
    case 3: return Suche<3>(limbs.data(), 3, reste, periodeVon, periodeBis, erster, letzter);
    case 4: return Suche<4>(limbs.data(), 4, reste, periodeVon, periodeBis, erster, letzter);
    default: return Suche<0>(limbs.data(), k, reste, periodeVon, periodeBis, erster, letzter);
    }
}

bool HatFma() {
    static const bool hat = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    }();
    return hat;
}

} // namespace PrimzahlLauf::detail
