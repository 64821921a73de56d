// Der Vektorweg für Kandidaten 2^32 < d < 2^52: Reste in Gleitkomma doppelter Genauigkeit mit
// exakter Korrektur durch FMA, vier Kandidaten je Vektor. AVX2 hat keine 64×64-Bit-
// Multiplikation; ein double trägt dagegen jede ganze Zahl unter 2^53 exakt, und FMA rundet
// q·d − x nur einmal, also gar nicht, wenn das Ergebnis klein ist. Übersetzt mit den Zielattributen
// avx2 und fma nur für diese Funktionen; SucheInPerioden wählt zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

namespace PrimzahlLauf::detail {

namespace {

#define FMA_ZIEL __attribute__((target("avx2,fma")))

// Vektoren je Runde: zwei (acht Kandidaten) maßen hier am schnellsten, vor einem, drei, vier und acht.
constexpr int V = 2;
// 1,5·2^52: x + magie rundet x (|x| < 2^51) zur nächsten ganzen Zahl, die Ganzzahl liegt im
// unteren Teil der Mantisse; magie wieder abgezogen gibt sie exakt zurück.
constexpr double magie = 6755399441055744.0;
constexpr double zweiHoch32 = 4294967296.0;
constexpr double zweiHochMinus32 = 1.0 / 4294967296.0;

// Ein Horner-Schritt r := r·2^32 + x modulo d für vier Kandidaten, mit dS = d·2^-32 und
// b ≈ 2^32/d (relativer Fehler unter 2^-50, siehe Kehrwert). Invariante (gilt für r = oberstes Limb < 2^32 <
// d): r ist ganz mit −d < r < 2d. Dann |r·2^32/d| < 2^33, y = fl(r·b + magie) − magie weicht um höchstens
// 2^33·2^-50 + 1/2 < 0,51 von r·2^32/d ab, also t = r·2^32 − q·d mit |t| < 0,51·d < 2^52.
// ts = fma(−q, dS, r) ist exakt t·2^-32 (ganz unter 2^52, um 32 Bit verschoben: darstellbar, und FMA
// rundet das exakte Ergebnis), r' = fma(ts, 2^32, x) = t + x exakt mit −0,51·d < r' < 0,51·d + 2^32
// < 1,51·d, da d > 2^32: die Invariante hält.
FMA_ZIEL inline __m256d Schritt(__m256d r, __m256d x, __m256d dS, __m256d b) {
    const __m256d magieV = _mm256_set1_pd(magie);
    const __m256d q = _mm256_sub_pd(_mm256_fmadd_pd(r, b, magieV), magieV);
    const __m256d ts = _mm256_fnmadd_pd(q, dS, r);
    return _mm256_fmadd_pd(ts, _mm256_set1_pd(zweiHoch32), x);
}

// Der letzte Schritt mit dem untersten Limb x, ohne Rest: Z = r·2^32 + x mit −d < r < 2d. Mit xs =
// x·2^-32 ist y = fl(r·b + fl(xs·b)) auf 2^-18 genau Z/d; teilt d Z, ist q = rund(y) der exakte
// Quotient und Z − q·d = 0, also ts = fl(r − q·dS) = −xs. Sonst ist Z − q·d ≠ 0 mit |Z − q·d| < d,
// ts = (Z − q·d − x)·2^-32 exakt (|…| < d + 2^32 < 2^53) und ≠ −xs. Alle Spuren wahr, wo d | N.
FMA_ZIEL inline __m256d Letzter(__m256d r, __m256d xs, __m256d minusXs, __m256d dS, __m256d b) {
    const __m256d y = _mm256_fmadd_pd(r, b, _mm256_mul_pd(xs, b));
    const __m256d q = _mm256_round_pd(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm256_cmp_pd(_mm256_fnmadd_pd(q, dS, r), minusXs, _CMP_EQ_OQ);
}

// Der Kehrwert b ≈ 2^32/d für d = P + r (P = p·30030 ≥ 2^32, r < 30030) ohne Division (vdivpd kostet
// hier mehr als die übrige Rechnung eines Kandidaten): mit u = r/P < 2^-17 ist 1/d = (1/P)·(1 − u + u²
// − u³ + …); ohne die Glieder ab u^4 (< 2^-68) und mit den Rundungen von 1/P, u, den drei Horner-
// Schritten und dem Produkt bleibt der relative Fehler unter 2^-50. Die Schranken oben bleiben: y weicht
// um höchstens 2^33·2^-50 + 1/2 < 0,51 von r·2^32/d ab, und im letzten Schritt ist y auf 2^34·2^-49 =
// 2^-15 genau. rS = r·2^-32, basisKehr = 2^32/P.
FMA_ZIEL inline __m256d Kehrwert(__m256d rS, __m256d basisKehr, __m256d eins) {
    const __m256d u = _mm256_mul_pd(rS, basisKehr);
    __m256d s = _mm256_sub_pd(eins, u);
    s = _mm256_fnmadd_pd(u, s, eins);
    s = _mm256_fnmadd_pd(u, s, eins);
    return _mm256_mul_pd(basisKehr, s);
}

// 4·V Kandidaten, als dS = d·2^-32 (dS[0 … V − 1], je vier Spuren), mit b ≈ 2^32/d: Bit i der Maske
// ist gesetzt, wo Kandidat i N teilt. limbs: N in 32-Bit-Limbs als double, höchstes zuerst, k ≥ 2.
template <int K>
FMA_ZIEL __attribute__((always_inline)) inline unsigned Treffer(const __m256d (&dS)[V], const __m256d (&b)[V],
                                                                const double* limbs, std::size_t k) {
    if constexpr (K > 0) k = K;
    __m256d r[V];
    const __m256d oben = _mm256_set1_pd(limbs[0]);
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) r[v] = oben;
#pragma GCC unroll 4
    for (std::size_t i = 1; i + 1 < k; ++i) {
        const __m256d x = _mm256_set1_pd(limbs[i]);
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) r[v] = Schritt(r[v], x, dS[v], b[v]);
    }
    const __m256d xs = _mm256_set1_pd(limbs[k - 1] * zweiHochMinus32);
    const __m256d minusXs = _mm256_set1_pd(-limbs[k - 1] * zweiHochMinus32);
    unsigned maske = 0;
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
        const int teilt = _mm256_movemask_pd(Letzter(r[v], xs, minusXs, dS[v], b[v]));
        maske |= static_cast<unsigned>(teilt) << (4 * v);
    }
    return maske;
}

// Die Radperioden periodeVon ≤ p < periodeBis, alle Kandidaten über 2^32 und unter 2^52 (Aufrufer).
// resteS: die Radreste mal 2^-32 (exakt).
template <int K>
FMA_ZIEL std::uint64_t Suche(const double* limbs, std::size_t k, const double* resteS,
                             std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                             std::uint64_t letzter) {
    const auto& reste = RadReste();
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        // p·30030 < 2^52: exakt als double, ebenso jede Summe mit einem Rest, auch um 32 Bit verschoben
        const double basis = static_cast<double>(p * radPeriode) * zweiHochMinus32;
        const __m256d basisS = _mm256_set1_pd(basis);
        const __m256d basisKehr = _mm256_set1_pd(1.0 / basis);
        const __m256d eins = _mm256_set1_pd(1.0);
        for (std::size_t j = 0; j < radReste; j += 4 * V) {
            __m256d dS[V];
            __m256d b[V];
#pragma GCC unroll 4
            for (int v = 0; v < V; ++v) {
                const __m256d rS = _mm256_loadu_pd(resteS + j + 4 * v);
                dS[v] = _mm256_add_pd(basisS, rS);
                b[v] = Kehrwert(rS, basisKehr, eins);
            }
            const unsigned maske = Treffer<K>(dS, b, limbs, k);
            if (maske == 0) continue;
            if (const auto d = ErsterTreffer(maske, p * radPeriode, reste.data() + j, erster, letzter)) return *d;
        }
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

const double* ResteMalZweiHochMinus32() {
    static const std::array<double, radReste> reste = [] {
        std::array<double, radReste> r{};
        for (std::size_t i = 0; i < radReste; ++i) r[i] = RadReste()[i] * zweiHochMinus32;
        return r;
    }();
    return reste.data();
}

} // namespace

std::uint64_t SucheInPeriodenFma(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                 std::uint64_t erster, std::uint64_t letzter) {
    const std::size_t k = N.halbe.size();
    if (k == 0) return SucheInPeriodenSkalar(N, periodeVon, periodeBis, erster, letzter);
    if (k == 1) return 0; // 0 < N < 2^32 < d
    // Horner von oben: die Limbs höchstes zuerst, jedes < 2^32 exakt als double.
    std::vector<double> limbs(k);
    for (std::size_t i = 0; i < k; ++i) limbs[i] = static_cast<double>(N.halbe[k - 1 - i]);
    const double* reste = ResteMalZweiHochMinus32();
    return MitFesterLimbzahl<2, 4>(k, [&](auto K) {
        return Suche<K.value>(limbs.data(), k, reste, periodeVon, periodeBis, erster, letzter);
    });
}

bool HatFma() {
    static const bool hat = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    }();
    return hat;
}

} // namespace PrimzahlLauf::detail
