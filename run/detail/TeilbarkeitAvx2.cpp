// Der AVX2-Weg der Probedivision: je Vektor acht Kandidaten d < 2^32 in 32-Bit-Spuren, N in 32-Bit-Limbs.
// Übersetzt mit dem Zielattribut avx2 nur für diese Funktionen; der Rest des Programms läuft ohne AVX2,
// SucheInPerioden wählt zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

#include <algorithm>

namespace PrimzahlLauf::detail {

namespace {

// Acht Inverse modulo 2^32, je Spur: (3d) xor 2 stimmt in 5 Bits, drei Newton-Schritte x·(2 − d·x)
// geben 10, 20, 40 ≥ 32 Bits.
__attribute__((target("avx2"))) inline __m256i Inverse32(__m256i d) {
    const __m256i zwei = _mm256_set1_epi32(2);
    __m256i x = _mm256_xor_si256(_mm256_add_epi32(d, _mm256_add_epi32(d, d)), zwei);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) x = _mm256_mullo_epi32(x, _mm256_sub_epi32(zwei, _mm256_mullo_epi32(d, x)));
    return x;
}

// Die oberen 32 Bit von q·d je Spur: die geraden Spuren aus einem 32×32→64-Produkt, die ungeraden
// aus einem zweiten über die um 32 Bit verschobenen Werte (dUngerade = d >> 32 je 64-Bit-Paar).
__attribute__((target("avx2"))) inline __m256i Hoch(__m256i q, __m256i d, __m256i dUngerade) {
    const __m256i gerade = _mm256_srli_epi64(_mm256_mul_epu32(q, d), 32);
    const __m256i ungerade = _mm256_mul_epu32(_mm256_srli_epi64(q, 32), dUngerade);
    return _mm256_blend_epi32(gerade, ungerade, 0b10101010);
}

// Ein Hensel-Schritt (32-Bit-Limb x, in jeder Spur dasselbe; xv = x xor 2^31) für acht Teiler:
// s = x − c mod 2^32 mit Borger b = [x < c], q = s·inv mod 2^32, also q·d = s + (c' − b)·2^32 und
// c' = hoch(q·d) + b ≤ (d − 1) + 1 = d < 2^32. Nach allen Limbs: d | N genau dann, wenn c = 0
// (N = Q·d − c·2^(32k) mit 0 ≤ c ≤ d, und c = d verlangte Q ≥ 2^(32k), also N < 0).
__attribute__((target("avx2"))) inline __m256i Schritt(__m256i c, __m256i x, __m256i xv, __m256i d,
                                                       __m256i dUngerade, __m256i inv) {
    const __m256i vorzeichen = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i borger = _mm256_cmpgt_epi32(_mm256_xor_si256(c, vorzeichen), xv); // −1, wo c > x
    const __m256i q = _mm256_mullo_epi32(_mm256_sub_epi32(x, c), inv);
    return _mm256_sub_epi32(Hoch(q, d, dUngerade), borger);
}

// 8·V Kandidaten d[0 … V − 1] (je acht Spuren) auf einmal: Bit b der Maske ist gesetzt, wo Kandidat b
// nach allen k Limbs c = ziel hat, also N teilt. K wie bei Suche. Jedes Limb wird einmal gelesen und
// auf alle V Vektoren angewandt: V unabhängige Ketten verdecken die Latenz der Multiplikationen.
template <int K, int V>
__attribute__((target("avx2"), always_inline)) inline std::uint64_t
Treffer(const __m256i (&d)[V], const std::uint64_t* halbe, std::size_t k, __m256i x0, __m256i zielVektor) {
    if constexpr (K > 0) k = K;
    const __m256i vorzeichen = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    __m256i dUngerade[V];
    __m256i inv[V];
    __m256i c[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        dUngerade[v] = _mm256_srli_epi64(d[v], 32);
        inv[v] = Inverse32(d[v]);
        // das erste Limb mit c = 0: kein Borger
        c[v] = Hoch(_mm256_mullo_epi32(x0, inv[v]), d[v], dUngerade[v]);
    }
#pragma GCC unroll 8
    for (std::size_t i = 1; i < k; ++i) {
        const __m256i x = _mm256_set1_epi32(static_cast<int>(halbe[i]));
        const __m256i xv = _mm256_xor_si256(x, vorzeichen);
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) c[v] = Schritt(c[v], x, xv, d[v], dUngerade[v], inv[v]);
    }
    std::uint64_t maske = 0;
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const int treffer = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(c[v], zielVektor)));
        maske |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(treffer)) << (8 * v);
    }
    return maske;
}

// Vektoren je Runde: für kurze N (K > 0) zwei, für lange acht, damit die Ketten der Hensel-Schritte
// einander überlappen (5760 = 90·64; gemessen: acht vor vier und zwei, bei kurzen N zwei vor vier).
template <int K> inline constexpr int vektorenJeRunde = K > 0 ? 2 : 8;

// Hensel über die k ≥ 1 untersten Limbs; d teilt N, wo danach c = ziel ist (ziel siehe unten).
// K > 0: k = K, zur Übersetzungszeit bekannt; K = 0: k aus dem Aufruf.
template <int K>
__attribute__((target("avx2"))) std::uint64_t
Suche(const std::uint64_t* halbe, std::size_t k, std::uint32_t ziel, std::uint64_t periodeVon,
      std::uint64_t periodeBis, std::uint64_t erster, std::uint64_t letzter) {
    if constexpr (K > 0) k = K;
    const auto& reste = RadReste();
    const __m256i zielVektor = _mm256_set1_epi32(static_cast<int>(ziel));
    const __m256i x0 = _mm256_set1_epi32(static_cast<int>(halbe[0]));
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        // p·30030 + 30029 < 2^32 (Aufrufer): jeder Kandidat passt in eine 32-Bit-Spur
        const __m256i basis = _mm256_set1_epi32(static_cast<int>(p * radPeriode));
        constexpr int V = vektorenJeRunde<K>;
        for (std::size_t j = 0; j < radReste; j += 8 * V) {
            __m256i d[V];
#pragma GCC unroll 8
            for (int v = 0; v < V; ++v) {
                const __m256i r =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reste.data() + j + 8 * v));
                d[v] = _mm256_add_epi32(basis, r);
            }
            const std::uint64_t maske = Treffer<K, V>(d, halbe, k, x0, zielVektor);
            if (maske == 0) continue;
            // Der erste Treffer in aufsteigender Reihenfolge, der im Bereich liegt (d = 1 teilt immer).
            if (const auto d = ErsterTreffer(maske, p * radPeriode, reste.data() + j, erster, letzter)) return *d;
        }
        // Kandidaten über letzter: ab hier nichts mehr zu finden.
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

} // namespace

// Dasselbe für eine aufsteigende Liste von Kandidaten (Primzahlen von primesieve) statt des Rades:
// der Index des ersten, der N teilt, oder n. Ein Rest unter 8·V Kandidaten wird mit dem letzten
// aufgefüllt (er wiederholt nur dessen Ergebnis).
template <int K>
__attribute__((target("avx2"))) std::size_t SucheListe(const std::uint64_t* halbe, std::size_t k,
                                                       std::uint32_t ziel, const std::uint32_t* liste,
                                                       std::size_t n) {
    if constexpr (K > 0) k = K;
    constexpr int V = vektorenJeRunde<K>;
    constexpr std::size_t runde = 8 * V;
    const __m256i zielVektor = _mm256_set1_epi32(static_cast<int>(ziel));
    const __m256i x0 = _mm256_set1_epi32(static_cast<int>(halbe[0]));
    for (std::size_t j = 0; j < n; j += runde) {
        alignas(32) std::uint32_t rest[runde];
        const std::uint32_t* quelle = ListenRunde(liste, j, n, rest);
        __m256i d[V];
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v)
            d[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quelle + 8 * v));
        const std::uint64_t maske = Treffer<K, V>(d, halbe, k, x0, zielVektor);
        if (maske != 0) return std::min(j + static_cast<std::size_t>(__builtin_ctzll(maske)), n);
    }
    return n;
}

namespace {

std::uint64_t SucheMit(const std::uint64_t* h, std::size_t k, std::uint32_t ziel, std::uint64_t periodeVon,
                       std::uint64_t periodeBis, std::uint64_t erster, std::uint64_t letzter) {
    return MitFesterLimbzahl<1, 4>(
        k, [&](auto K) { return Suche<K.value>(h, k, ziel, periodeVon, periodeBis, erster, letzter); });
}

std::size_t SucheListeMit(const std::uint64_t* h, std::size_t k, std::uint32_t ziel,
                          const std::uint32_t* liste, std::size_t n) {
    return MitFesterLimbzahl<1, 4>(k, [&](auto K) { return SucheListe<K.value>(h, k, ziel, liste, n); });
}

} // namespace

std::uint64_t SucheInListeAvx2(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n) {
    const std::uint64_t* h = N.halbe.data();
    const std::size_t k = N.halbe.size();
    return SucheListeUeberOberstesLimb(
        k, N.halbe.back(), liste, n,
        [&](std::size_t m, std::uint64_t ziel, const std::uint32_t* teil, std::size_t anzahl) {
            return SucheListeMit(h, m, static_cast<std::uint32_t>(ziel), teil, anzahl);
        });
}

std::uint64_t SucheInPeriodenAvx2(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                  std::uint64_t erster, std::uint64_t letzter) {
    const std::uint64_t* h = N.halbe.data();
    const std::size_t k = N.halbe.size();
    if (k < 2) return SucheMit(h, k, 0, periodeVon, periodeBis, erster, letzter);
    return SucheUeberOberstesLimb(k, N.halbe.back(), periodeVon, periodeBis, letzter,
                                  [&](std::size_t m, std::uint64_t ziel, std::uint64_t von, std::uint64_t bis) {
                                      return SucheMit(h, m, static_cast<std::uint32_t>(ziel), von, bis, erster,
                                                      letzter);
                                  });
}

} // namespace PrimzahlLauf::detail
