// Der AVX2-Weg für Kandidaten bis 2^64: Hensel auf den 64-Bit-Limbs von N, vier Kandidaten je Vektor
// in 64-Bit-Spuren. AVX2 hat keine 64×64-Bit-Multiplikation; jedes Produkt entsteht aus 32×32→64-
// Teilprodukten (vpmuludq): die unteren 64 Bit aus drei, die oberen 64 Bit aus vier. Übersetzt mit dem
// Zielattribut avx2 nur für diese Funktionen; SucheInPerioden wählt zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

namespace PrimzahlLauf::detail {

namespace {

#define BREIT_ZIEL __attribute__((target("avx2")))

// a·b modulo 2^64 je Spur; bHoch = b >> 32.
BREIT_ZIEL inline __m256i MalUnten(__m256i a, __m256i b, __m256i bHoch) {
    const __m256i ll = _mm256_mul_epu32(a, b);
    const __m256i hl = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), b);
    const __m256i lh = _mm256_mul_epu32(a, bHoch);
    return _mm256_add_epi64(ll, _mm256_slli_epi64(_mm256_add_epi64(hl, lh), 32));
}

// Die oberen 64 Bit von q·d je Spur; dHoch = d >> 32. Mit q = qh·2^32 + ql, d = dh·2^32 + dl:
// m = ql·dh + hoch32(ql·dl) < 2^64 und u = qh·dl + unten32(m) < 2^64 laufen nicht über, und
// hoch(q·d) = qh·dh + hoch32(m) + hoch32(u).
BREIT_ZIEL inline __m256i MalOben(__m256i q, __m256i d, __m256i dHoch) {
    const __m256i unten32 = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i qHoch = _mm256_srli_epi64(q, 32);
    const __m256i ll = _mm256_mul_epu32(q, d);
    const __m256i lh = _mm256_mul_epu32(q, dHoch);
    const __m256i hl = _mm256_mul_epu32(qHoch, d);
    const __m256i hh = _mm256_mul_epu32(qHoch, dHoch);
    const __m256i m = _mm256_add_epi64(lh, _mm256_srli_epi64(ll, 32));
    const __m256i u = _mm256_add_epi64(hl, _mm256_and_si256(m, unten32));
    return _mm256_add_epi64(_mm256_add_epi64(hh, _mm256_srli_epi64(m, 32)), _mm256_srli_epi64(u, 32));
}

// Vier Inverse modulo 2^64 für ungerade d: (3d) xor 2 stimmt in 5 Bits, drei Newton-Schritte
// x·(2 − d·x) modulo 2^32 (je ein vpmuludq, nur die unteren 32 Bit zählen) geben 40 ≥ 32 Bits. Dann
// x = unten32(x) und d·x = 1 + e·2^32 (mod 2^64): x·(2 − d·x) = x − unten32(x·e)·2^32 stimmt in 64 Bits,
// mit unten32(e) = unten32(hoch32(dl·x) + dh·x).
BREIT_ZIEL inline __m256i Inverse64(__m256i d, __m256i dHoch) {
    const __m256i zwei = _mm256_set1_epi64x(2);
    const __m256i unten32 = _mm256_set1_epi64x(0xFFFFFFFF);
    __m256i x = _mm256_xor_si256(_mm256_add_epi64(d, _mm256_add_epi64(d, d)), zwei);
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i) x = _mm256_mul_epu32(x, _mm256_sub_epi64(zwei, _mm256_mul_epu32(d, x)));
    x = _mm256_and_si256(x, unten32);
    const __m256i e =
        _mm256_add_epi64(_mm256_srli_epi64(_mm256_mul_epu32(d, x), 32), _mm256_mul_epu32(dHoch, x));
    return _mm256_sub_epi64(x, _mm256_slli_epi64(_mm256_mul_epu32(x, e), 32));
}

// Ein Hensel-Schritt mit dem Limb x (in jeder Spur dasselbe; xv = x xor 2^63): s = x − c modulo 2^64
// mit Borger b = [x < c], q = s·inv, also q·d = s + (c' − b)·2^64 und c' = hoch(q·d) + b ≤ d.
BREIT_ZIEL inline __m256i Schritt(__m256i c, __m256i x, __m256i xv, __m256i d, __m256i dHoch, __m256i inv,
                                  __m256i invHoch) {
    const __m256i vorzeichen = _mm256_set1_epi64x(static_cast<long long>(0x8000000000000000ull));
    const __m256i borger = _mm256_cmpgt_epi64(_mm256_xor_si256(c, vorzeichen), xv); // −1, wo c > x
    const __m256i q = MalUnten(_mm256_sub_epi64(x, c), inv, invHoch);
    return _mm256_sub_epi64(MalOben(q, d, dHoch), borger);
}

// Vektoren je Runde (je vier Kandidaten): acht unabhängige Ketten; gemessen je Kandidat etwa 2,1 ns mit
// acht, 2,4 mit vier, 2,6 mit zwei (N unter 2^128, Kandidaten an 2^37 … 2^60). Die Zahl der
// vpmuludq begrenzt: 16 je vier Kandidaten, davon 9 für die Inversen.
constexpr int V = 8;

// 4·V Kandidaten: Bit b der Maske ist gesetzt, wo Kandidat b nach den k ≥ 1 Limbs c = ziel hat.
template <int K>
BREIT_ZIEL __attribute__((always_inline)) inline unsigned
Treffer(const __m256i (&d)[V], const std::uint64_t* limbs, std::size_t k, __m256i x0, __m256i zielVektor) {
    if constexpr (K > 0) k = K;
    const __m256i vorzeichen = _mm256_set1_epi64x(static_cast<long long>(0x8000000000000000ull));
    __m256i dHoch[V];
    __m256i inv[V];
    __m256i invHoch[V];
    __m256i c[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        dHoch[v] = _mm256_srli_epi64(d[v], 32);
        inv[v] = Inverse64(d[v], dHoch[v]);
        invHoch[v] = _mm256_srli_epi64(inv[v], 32);
        // das erste Limb mit c = 0: kein Borger
        c[v] = MalOben(MalUnten(x0, inv[v], invHoch[v]), d[v], dHoch[v]);
    }
#pragma GCC unroll 8
    for (std::size_t i = 1; i < k; ++i) {
        const __m256i x = _mm256_set1_epi64x(static_cast<long long>(limbs[i]));
        const __m256i xv = _mm256_xor_si256(x, vorzeichen);
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) c[v] = Schritt(c[v], x, xv, d[v], dHoch[v], inv[v], invHoch[v]);
    }
    unsigned maske = 0;
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const int treffer = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(c[v], zielVektor)));
        maske |= static_cast<unsigned>(treffer) << (4 * v);
    }
    return maske;
}

// Die Radperioden periodeVon ≤ p < periodeBis < periodeBis2Hoch64 über die k untersten Limbs, Treffer bei
// c = ziel.
template <int K>
BREIT_ZIEL std::uint64_t Suche(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                               std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                               std::uint64_t letzter) {
    const std::uint64_t* reste = RadReste64();
    const __m256i zielVektor = _mm256_set1_epi64x(static_cast<long long>(ziel));
    const __m256i x0 = _mm256_set1_epi64x(static_cast<long long>(limbs[0]));
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        const __m256i basis = _mm256_set1_epi64x(static_cast<long long>(p * radPeriode));
        for (std::size_t j = 0; j < radReste; j += 4 * V) {
            __m256i d[V];
#pragma GCC unroll 8
            for (int v = 0; v < V; ++v)
                d[v] = _mm256_add_epi64(
                    basis, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reste + j + 4 * v)));
            const unsigned maske = Treffer<K>(d, limbs, k, x0, zielVektor);
            if (maske == 0) continue;
            if (const auto d = ErsterTreffer(maske, p * radPeriode, reste + j, erster, letzter)) return *d;
        }
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

std::uint64_t SucheMit(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                       std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                       std::uint64_t letzter) {
    return MitFesterLimbzahl<1, 3>(k, [&](auto K) {
        return Suche<K.value>(limbs, k, ziel, periodeVon, periodeBis, erster, letzter);
    });
}

} // namespace

std::uint64_t SucheInPeriodenAvx2Breit(const TBinaerZahl& N, std::uint64_t periodeVon,
                                       std::uint64_t periodeBis, std::uint64_t erster,
                                       std::uint64_t letzter) {
    const std::uint64_t* limbs = N.limbs.data();
    const std::size_t k = N.limbs.size();
    if (k < 2) return SucheInPeriodenSkalar(N, periodeVon, periodeBis, erster, letzter);
    return SucheUeberOberstesLimb(k, N.limbs.back(), periodeVon, periodeBis, letzter,
                                  [&](std::size_t m, std::uint64_t ziel, std::uint64_t von, std::uint64_t bis) {
                                      return SucheMit(limbs, m, ziel, von, bis, erster, letzter);
                                  });
}

} // namespace PrimzahlLauf::detail
