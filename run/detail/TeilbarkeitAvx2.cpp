// Der AVX2-Weg der Probedivision: je Vektor vier Kandidaten d < 2^32 in 64-Bit-Spuren, N in 32-Bit-Limbs.
// Übersetzt mit dem Zielattribut avx2 nur für diese Funktionen; der Rest des Programms läuft ohne AVX2,
// SucheInPerioden wählt zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

namespace PrimzahlLauf::detail {

namespace {

// Vier Inverse modulo 2^32 (in den unteren 32 Bit jeder Spur): (3d) xor 2 stimmt in 5 Bits, drei
// Newton-Schritte x·(2 − d·x) geben 10, 20, 40 ≥ 32. _mm256_mul_epu32 liest nur die unteren 32 Bit;
// was darüber steht, stört nicht.
__attribute__((target("avx2"))) inline __m256i Inverse32(__m256i d) {
    const __m256i zwei = _mm256_set1_epi64x(2);
    __m256i x = _mm256_xor_si256(_mm256_add_epi64(d, _mm256_add_epi64(d, d)), zwei);
    for (int i = 0; i < 3; ++i) x = _mm256_mul_epu32(x, _mm256_sub_epi64(zwei, _mm256_mul_epu32(d, x)));
    return x;
}

// Ein Hensel-Schritt mit dem 32-Bit-Limb x (in jeder Spur dasselbe) für vier Teiler:
// s = x − c als 64-Bit-Zahl mit Vorzeichen, q = s·inv mod 2^32, dann ist q·d ≡ s (mod 2^32) und
// x − c = q·d − c'·2^32 mit 0 ≤ c' ≤ d < 2^32; q·d < 2^64, also ist (q·d − s) mod 2^64 genau c'·2^32.
__attribute__((target("avx2"))) inline __m256i Schritt(__m256i c, __m256i x, __m256i d, __m256i inv) {
    const __m256i s = _mm256_sub_epi64(x, c);
    const __m256i q = _mm256_mul_epu32(s, inv);
    const __m256i qd = _mm256_mul_epu32(q, d);
    return _mm256_srli_epi64(_mm256_sub_epi64(qd, s), 32);
}

// K > 0: so viele 32-Bit-Limbs, zur Übersetzungszeit bekannt; K = 0: k aus dem Aufruf.
template <int K>
__attribute__((target("avx2"))) std::uint64_t Suche(const std::uint64_t* halbe, std::size_t k,
                                                    std::uint64_t periodeVon, std::uint64_t periodeBis,
                                                    std::uint64_t erster, std::uint64_t letzter) {
    if constexpr (K > 0) k = K;
    const auto& reste = RadReste();
    const __m256i null = _mm256_setzero_si256();
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        const __m256i basis = _mm256_set1_epi64x(static_cast<long long>(p * radPeriode));
        // 16 Kandidaten je Runde, 5760 = 360·16
        for (std::size_t j = 0; j < radReste; j += 16) {
            __m256i d[4];
            __m256i inv[4];
            __m256i c[4];
            for (int v = 0; v < 4; ++v) {
                const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reste.data() + j + 4 * v));
                d[v] = _mm256_add_epi64(basis, _mm256_cvtepu32_epi64(r));
                inv[v] = Inverse32(d[v]);
                c[v] = null;
            }
            for (std::size_t i = 0; i < k; ++i) {
                const __m256i x = _mm256_set1_epi64x(static_cast<long long>(halbe[i]));
                for (int v = 0; v < 4; ++v) c[v] = Schritt(c[v], x, d[v], inv[v]);
            }
            int maske = 0;
            for (int v = 0; v < 4; ++v) {
                maske |= _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(c[v], null))) << (4 * v);
            }
            if (maske == 0) continue;
            // Der erste Treffer in aufsteigender Reihenfolge, der im Bereich liegt (d = 1 teilt immer).
            for (int b = 0; b < 16; ++b) {
                if ((maske >> b & 1) == 0) continue;
                const std::uint64_t kandidat = p * radPeriode + reste[j + static_cast<std::size_t>(b)];
                if (kandidat < erster) continue;
                return kandidat <= letzter ? kandidat : 0;
            }
        }
        // Kandidaten über letzter: ab hier nichts mehr zu finden.
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

} // namespace

std::uint64_t SucheInPeriodenAvx2(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                  std::uint64_t erster, std::uint64_t letzter) {
    const std::uint64_t* h = N.halbe.data();
    switch (N.halbe.size()) {
    case 1: return Suche<1>(h, 1, periodeVon, periodeBis, erster, letzter);
    case 2: return Suche<2>(h, 2, periodeVon, periodeBis, erster, letzter);
    case 3: return Suche<3>(h, 3, periodeVon, periodeBis, erster, letzter);
    case 4: return Suche<4>(h, 4, periodeVon, periodeBis, erster, letzter);
    default: return Suche<0>(h, N.halbe.size(), periodeVon, periodeBis, erster, letzter);
    }
}

} // namespace PrimzahlLauf::detail
