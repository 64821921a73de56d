#include "run/detail/Teilbarkeit.h"

#include <utility>

#include <algorithm>
#include <cassert>
#include <numeric>

namespace PrimzahlLauf::detail {

using LangZahlRechnen::TFeld;

const std::array<std::uint32_t, radReste>& RadReste() {
    static const std::array<std::uint32_t, radReste> reste = [] {
        std::array<std::uint32_t, radReste> r{};
        std::size_t k = 0;
        for (std::uint32_t x = 1; x < radPeriode; ++x) {
            if (std::gcd(x, radPeriode) == 1) r[k++] = x;
        }
        assert(k == radReste);
        return r;
    }();
    return reste;
}

const std::uint64_t* RadReste64() {
    static const std::array<std::uint64_t, radReste> reste = [] {
        std::array<std::uint64_t, radReste> r{};
        for (std::size_t i = 0; i < radReste; ++i) r[i] = RadReste()[i];
        return r;
    }();
    return reste.data();
}

TBinaerZahl ZuBinaer(std::vector<std::uint64_t> limbs) {
    TBinaerZahl z;
    z.limbs = std::move(limbs);
    for (std::uint64_t limb : z.limbs) {
        z.halbe.push_back(limb & 0xFFFFFFFFu);
        z.halbe.push_back(limb >> 32);
    }
    while (!z.halbe.empty() && z.halbe.back() == 0) z.halbe.pop_back();
    return z;
}

TBinaerZahl ZuBinaer(const TFeld& N) {
    TBinaerZahl z;
    for (std::size_t i = N.size(); i-- > 1;) {
        // limbs := limbs·10^9 + Gruppe; jedes Teilprodukt + Übertrag < 2^64·10^9 < 2^128
        TU128 uebertrag = static_cast<std::uint64_t>(N[i]);
        for (std::uint64_t& limb : z.limbs) {
            const TU128 t = static_cast<TU128>(limb) * 1000000000u + uebertrag;
            limb = static_cast<std::uint64_t>(t);
            uebertrag = t >> 64;
        }
        if (uebertrag != 0) z.limbs.push_back(static_cast<std::uint64_t>(uebertrag));
    }
    return ZuBinaer(std::move(z.limbs));
}

std::optional<std::uint64_t> ZuUint64(const TFeld& x) {
    TU128 wert = 0;
    for (std::size_t i = x.size(); i-- > 1;) {
        wert = wert * 1000000000u + static_cast<std::uint64_t>(x[i]);
        // wert < 2^64 vor dem Schritt, also danach < 2^64·10^9 + 10^9 < 2^128: kein Überlauf
        if (wert >> 64 != 0) return std::nullopt;
    }
    return static_cast<std::uint64_t>(wert);
}

TFeld ZuFeld(TU128 x) {
    TFeld feld(1, 0.0L);
    do {
        feld.push_back(static_cast<long double>(static_cast<std::uint64_t>(x % 1000000000u)));
        x /= 1000000000u;
    } while (x != 0);
    return feld;
}

namespace {

// Hensel (exakte Division von unten): nach Limb i gilt N_i = Q·d − c·2^(64(i+1)) mit 0 ≤ c ≤ d.
// d | N genau dann, wenn d | c am Ende; c = d ginge nur mit Q ≥ 2^(64k), also N < 0: c = 0.
bool TeiltMitInverse(const std::uint64_t* limbs, std::size_t k, std::uint64_t d, std::uint64_t inv) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const std::uint64_t x = limbs[i];
        const std::uint64_t borger = x < c;
        const std::uint64_t s = x - c;   // modulo 2^64
        const std::uint64_t q = s * inv; // q·d ≡ s (mod 2^64)
        // q·d = s + (c' − borger)·2^64, hoch(q·d) ≤ d − 1: c' ≤ d
        c = static_cast<std::uint64_t>((static_cast<TU128>(q) * d) >> 64) + borger;
    }
    return c == 0;
}

} // namespace

bool Teilt(const TBinaerZahl& N, std::uint64_t d) {
    assert(d % 2 == 1);
    return TeiltMitInverse(N.limbs.data(), N.limbs.size(), d, InversesModulo2Hoch64(d));
}

std::uint64_t SucheInPeriodenSkalar(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                    std::uint64_t erster, std::uint64_t letzter) {
    const auto& reste = RadReste();
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        const std::uint64_t basis = p * radPeriode; // p ≤ letzter / 30030, also basis ≤ letzter
        for (std::uint32_t r : reste) {
            if (r > letzter - basis) return 0; // d > letzter, ohne basis + r über 2^64 zu rechnen
            const std::uint64_t d = basis + r;
            if (d < erster) continue;
            if (TeiltMitInverse(N.limbs.data(), N.limbs.size(), d, InversesModulo2Hoch64(d))) return d;
        }
    }
    return 0;
}

std::uint64_t PeriodenJeBlock(std::size_t halbLimbs) {
    const std::uint64_t limbs = std::max<std::size_t>(halbLimbs, 1);
    // Mit der Primzahlliste prüft ein Block etwa ein Viertel der Radkandidaten: viermal so viele Perioden,
    // auch damit primesieve seltener neu ansetzt.
    // Jeder Block setzt primesieve neu an; unter etwa 64 Perioden (1,9 Mio. Zahlen) kostet das merklich
    // (gemessen je Primzahl bis 10^8: 7,3 ns bei 8 Perioden je Block, 3,3 bei 33, 3,0 bei 128). Bis zu
    // 64 Perioden also, solange ein Block höchstens 2^26 Schritte hat (einige Millisekunden).
    if (halbLimbs >= primzahlListeAbLimbs) {
        const std::uint64_t viele =
            std::min<std::uint64_t>(64, (std::uint64_t{1} << 26) / (radReste * limbs));
        return std::max<std::uint64_t>({1, viele, (std::uint64_t{1} << 22) / (radReste * limbs)});
    }
    return std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / (radReste * limbs));
}

std::uint64_t SucheInListe(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n) {
    if (HatIfma()) return SucheInListeIfma(N, liste, n);
    if (HatAvx2()) return SucheInListeAvx2(N, liste, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (Teilt(N, liste[i])) return liste[i];
    }
    return 0;
}

bool HatAvx2() {
    static const bool hat = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return hat;
}

std::uint64_t SucheInPerioden(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                              std::uint64_t erster, std::uint64_t letzter) {
    // Die Teile aufsteigend: ein Teiler im unteren Teil ist kleiner als jeder im oberen.
    using TWeg =
        std::uint64_t (*)(const TBinaerZahl&, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);
    std::uint64_t d = 0;
    const auto Teil = [&](std::uint64_t grenze, TWeg weg) {
        if (periodeVon >= std::min(grenze, periodeBis)) return false;
        const std::uint64_t bis = std::min(grenze, periodeBis);
        d = weg(N, periodeVon, bis, erster, letzter);
        periodeVon = bis;
        return d != 0;
    };
    if (HatIfma() && Teil(periodeBis2Hoch52, SucheInPeriodenIfma)) return d;
    if (HatAvx2()) {
        if (Teil(periodeBis2Hoch32, SucheInPeriodenAvx2)) return d;
        if (HatFma()) {
            // die Periode über 2^32 hinweg breit, dann bis 2^52 mit FMA
            if (Teil(periodeAb2Hoch32, SucheInPeriodenAvx2Breit)) return d;
            if (Teil(periodeBis2Hoch52, SucheInPeriodenFma)) return d;
        }
        if (Teil(periodeBis2Hoch64, SucheInPeriodenAvx2Breit)) return d;
    }
    if (periodeVon >= periodeBis) return 0;
    return SucheInPeriodenSkalar(N, periodeVon, periodeBis, erster, letzter);
}

} // namespace PrimzahlLauf::detail
