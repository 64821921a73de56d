// Der AVX-512-Weg mit IFMA (52×52-Bit-Multiplikation mit Addition, vpmadd52luq/vpmadd52huq) für
// Kandidaten unter 2^52: Hensel zur Basis 2^52, acht Kandidaten je Vektor in 64-Bit-Spuren. Ein Schritt
// über 52 Bit von N kostet je Kandidat zwei Multiplikationen (q = s·inv unten, hoch(q·d)) und zwei
// einfache Befehle; der AVX2-Weg braucht für 32 Bit drei Multiplikationen und sieben weitere Befehle.
// Übersetzt mit den Zielattributen avx512f und avx512ifma nur für diese Funktionen; SucheInPerioden und
// SucheInListe wählen zur Laufzeit.

#include "run/detail/Teilbarkeit.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <vector>

namespace PrimzahlLauf::detail {

namespace {

#define IFMA_ZIEL __attribute__((target("avx512f,avx512ifma")))

constexpr std::uint64_t unten52 = (std::uint64_t{1} << 52) - 1;

// Die unteren 52 Bit von unten52(a)·unten52(b) je Spur.
IFMA_ZIEL inline __m512i Unten(__m512i a, __m512i b) {
    return _mm512_madd52lo_epu64(_mm512_setzero_si512(), a, b);
}

// Acht Inverse modulo 2^52 für ungerade d < 2^52: (3d) xor 2 stimmt in 5 Bits, vier Newton-Schritte
// x·(2 − d·x) geben 80 ≥ 52 Bits. IFMA liest nur die unteren 52 Bit jeder Spur: ein negatives 2 − d·x
// zählt dort als sein Rest modulo 2^52.
IFMA_ZIEL inline __m512i Inverse52(__m512i d) {
    const __m512i zwei = _mm512_set1_epi64(2);
    __m512i x = _mm512_xor_si512(_mm512_add_epi64(d, _mm512_add_epi64(d, d)), zwei);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) x = Unten(x, _mm512_sub_epi64(zwei, Unten(d, x)));
    return x;
}

// Ein Hensel-Schritt zur Basis 2^52 mit dem Limb x < 2^52 (in jeder Spur dasselbe): s = x − c als
// vorzeichenbehaftete 64-Bit-Zahl, Borger b = [s < 0], q = unten52(s·inv), also q·d ≡ s (mod 2^52),
// q·d = (s + b·2^52) + hoch52(q·d)·2^52 und c' = hoch52(q·d) + b ≤ (d − 1) + 1 = d. Nach allen Limbs gilt
// wie auf den anderen Wegen N = Q·d − c·2^(52k) mit 0 ≤ c ≤ d: d | N genau dann, wenn c = 0.
IFMA_ZIEL inline __m512i Schritt(__m512i c, __m512i x, __m512i d, __m512i inv) {
    const __m512i s = _mm512_sub_epi64(x, c);
    // maskz statt der ungemaskten Form: deren Vorlage aus _mm512_undefined_epi32 löst in GCC 12 eine
    // falsche Warnung über Uninitialisiertes aus
    const __m512i borger = _mm512_maskz_srli_epi64(0xFF, s, 63);
    return _mm512_madd52hi_epu64(borger, Unten(s, inv), d);
}

// 8·V Kandidaten: Bit b der Maske ist gesetzt, wo Kandidat b nach den k ≥ 1 Limbs c = ziel hat.
template <int K, int V>
IFMA_ZIEL __attribute__((always_inline)) inline std::uint64_t
Treffer(const __m512i (&d)[V], const std::uint64_t* limbs, std::size_t k, __m512i x0, __m512i zielVektor) {
    if constexpr (K > 0) k = K;
    __m512i inv[V];
    __m512i c[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        inv[v] = Inverse52(d[v]);
        // das erste Limb mit c = 0: kein Borger
        c[v] = _mm512_madd52hi_epu64(_mm512_setzero_si512(), Unten(x0, inv[v]), d[v]);
    }
#pragma GCC unroll 8
    for (std::size_t i = 1; i < k; ++i) {
        const __m512i x = _mm512_set1_epi64(static_cast<long long>(limbs[i]));
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) c[v] = Schritt(c[v], x, d[v], inv[v]);
    }
    std::uint64_t maske = 0;
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const __mmask8 treffer = _mm512_cmpeq_epi64_mask(c[v], zielVektor);
        maske |= static_cast<std::uint64_t>(treffer) << (8 * v);
    }
    return maske;
}

// Vektoren je Runde: für kurze N (K > 0) wenige, für lange mehr, damit die Ketten der Schritte einander
// überlappen und jedes Limb auf viele Kandidaten wirkt.
template <int K> inline constexpr int vektorenJeRunde = K > 0 ? 4 : 8;

// Die Radperioden periodeVon ≤ p < periodeBis ≤ periodeBis2Hoch52 über die k untersten 52-Bit-Limbs,
// Treffer bei c = ziel.
template <int K>
IFMA_ZIEL std::uint64_t Suche(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                              std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                              std::uint64_t letzter) {
    constexpr int V = vektorenJeRunde<K>;
    const std::uint64_t* reste = RadReste64();
    const __m512i zielVektor = _mm512_set1_epi64(static_cast<long long>(ziel));
    const __m512i x0 = _mm512_set1_epi64(static_cast<long long>(limbs[0]));
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        const __m512i basis = _mm512_set1_epi64(static_cast<long long>(p * radPeriode));
        for (std::size_t j = 0; j < radReste; j += 8 * V) {
            __m512i d[V];
#pragma GCC unroll 8
            for (int v = 0; v < V; ++v) d[v] = _mm512_add_epi64(basis, _mm512_loadu_si512(reste + j + 8 * v));
            const std::uint64_t maske = Treffer<K, V>(d, limbs, k, x0, zielVektor);
            if (maske == 0) continue;
            for (int bit = 0; bit < 8 * V; ++bit) {
                if ((maske >> bit & 1) == 0) continue;
                const std::uint64_t kandidat = p * radPeriode + reste[j + static_cast<std::size_t>(bit)];
                if (kandidat < erster) continue;
                return kandidat <= letzter ? kandidat : 0;
            }
        }
        if ((p + 1) * radPeriode > letzter) return 0;
    }
    return 0;
}

// Dasselbe für eine aufsteigende Liste ungerader Kandidaten: der Index des ersten, der N teilt, oder n.
// Ein Rest unter 8·V Kandidaten wird mit dem letzten aufgefüllt (er wiederholt nur dessen Ergebnis).
template <int K>
IFMA_ZIEL std::size_t SucheListe(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                                 const std::uint32_t* liste, std::size_t n) {
    constexpr int V = vektorenJeRunde<K>;
    constexpr std::size_t runde = 8 * V;
    const __m512i zielVektor = _mm512_set1_epi64(static_cast<long long>(ziel));
    const __m512i x0 = _mm512_set1_epi64(static_cast<long long>(limbs[0]));
    for (std::size_t j = 0; j < n; j += runde) {
        std::uint32_t rest[runde];
        const std::uint32_t* quelle = liste + j;
        if (n - j < runde) {
            for (std::size_t i = 0; i < runde; ++i) rest[i] = liste[std::min(j + i, n - 1)];
            quelle = rest;
        }
        __m512i d[V];
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v)
            d[v] = _mm512_maskz_cvtepu32_epi64(
                0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quelle + 8 * v)));
        const std::uint64_t maske = Treffer<K, V>(d, limbs, k, x0, zielVektor);
        if (maske != 0) return std::min(j + static_cast<std::size_t>(__builtin_ctzll(maske)), n);
    }
    return n;
}

std::uint64_t SucheMit(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                       std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                       std::uint64_t letzter) {
    switch (k) {
    case 1:
        return Suche<1>(limbs, 1, ziel, periodeVon, periodeBis, erster, letzter);
    case 2:
        return Suche<2>(limbs, 2, ziel, periodeVon, periodeBis, erster, letzter);
    case 3:
        return Suche<3>(limbs, 3, ziel, periodeVon, periodeBis, erster, letzter);
    default:
        return Suche<0>(limbs, k, ziel, periodeVon, periodeBis, erster, letzter);
    }
}

std::size_t SucheListeMit(const std::uint64_t* limbs, std::size_t k, std::uint64_t ziel,
                          const std::uint32_t* liste, std::size_t n) {
    switch (k) {
    case 1:
        return SucheListe<1>(limbs, 1, ziel, liste, n);
    case 2:
        return SucheListe<2>(limbs, 2, ziel, liste, n);
    case 3:
        return SucheListe<3>(limbs, 3, ziel, liste, n);
    default:
        return SucheListe<0>(limbs, k, ziel, liste, n);
    }
}

// N in 52-Bit-Limbs, niedrigstes zuerst, ohne führende Null-Limbs.
std::vector<std::uint64_t> Limbs52(const TBinaerZahl& N) {
    std::vector<std::uint64_t> limbs;
    const std::size_t bits = 64 * N.limbs.size();
    for (std::size_t b = 0; b < bits; b += 52) {
        const std::size_t i = b / 64;
        const unsigned r = static_cast<unsigned>(b % 64);
        std::uint64_t wert = N.limbs[i] >> r;
        if (r > 12 && i + 1 < N.limbs.size()) wert |= N.limbs[i + 1] << (64 - r);
        limbs.push_back(wert & unten52);
    }
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    return limbs;
}

} // namespace

std::uint64_t SucheInPeriodenIfma(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                  std::uint64_t erster, std::uint64_t letzter) {
    const std::vector<std::uint64_t> limbs = Limbs52(N);
    const std::size_t k = limbs.size();
    if (k == 0) return SucheInPeriodenSkalar(N, periodeVon, periodeBis, erster, letzter);
    if (k == 1) return SucheMit(limbs.data(), 1, 0, periodeVon, periodeBis, erster, letzter);
    // Das oberste Limb t ohne Schritt, wie auf den anderen Wegen: für Kandidaten über t genügt nach den
    // k − 1 unteren Limbs der Vergleich c = t.
    const std::uint64_t t = limbs.back();
    const std::uint64_t ab = std::max(periodeVon, std::min(periodeBis, t / radPeriode + 1));
    if (periodeVon < ab) {
        if (const std::uint64_t d = SucheMit(limbs.data(), k, 0, periodeVon, ab, erster, letzter)) return d;
        if (ab * radPeriode > letzter) return 0;
    }
    if (ab >= periodeBis) return 0;
    return SucheMit(limbs.data(), k - 1, t, ab, periodeBis, erster, letzter);
}

std::uint64_t SucheInListeIfma(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n) {
    const std::vector<std::uint64_t> limbs = Limbs52(N);
    const std::size_t k = limbs.size();
    if (n == 0) return 0;
    if (k == 0) return liste[0]; // N = 0: jeder Kandidat teilt
    const std::uint64_t t = limbs.back();
    const std::size_t ab =
        k < 2 ? n : static_cast<std::size_t>(std::upper_bound(liste, liste + n, t) - liste);
    if (ab > 0) {
        const std::size_t i = SucheListeMit(limbs.data(), k, 0, liste, ab);
        if (i < ab) return liste[i];
    }
    if (ab == n) return 0;
    const std::size_t i = SucheListeMit(limbs.data(), k - 1, t, liste + ab, n - ab);
    return i < n - ab ? liste[ab + i] : 0;
}

bool HatIfma() {
    static const bool hat = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512ifma") != 0;
    }();
    return hat;
}

} // namespace PrimzahlLauf::detail
