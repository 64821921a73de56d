#include "run/schnell/sieb/Polynome.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace PrimzahlLauf::Schnell::Sieb {

bool TVergebeneA::Reserviere(const std::vector<u32>& indizes) {
    const std::lock_guard<std::mutex> sperre(mutex);
    return benutzt.insert(indizes).second;
}

TPolynome::TPolynome(const TFaktorBasis& basis, u32 m, u64 saat) : basis(basis), m(m), zufall(saat) {
    const std::size_t f = basis.prim.size();
    polynom.w1.resize(f);
    polynom.w2.resize(f);
    polynom.logp = basis.logp;
    WaehleAParameter();
}

// s und der Bereich der Faktorbasis, aus dem die Primfaktoren von A ≈ √(2kN)/M kommen.
void TPolynome::WaehleAParameter() {
    mpz_class ziel = basis.kN * 2;
    mpz_sqrt(ziel.get_mpz_t(), ziel.get_mpz_t());
    ziel /= m;
    log2Ziel = std::log2(ziel.get_d());
    const std::size_t f = basis.prim.size();
    // Faktoren um 2^11: klein genug für viele A, groß genug, dass ihr Fehlen im Sieb kaum zählt
    s = std::max<u32>(2, static_cast<u32>(std::lround(log2Ziel / 11.0)));
    // kleine n: das Fenster um die ideale Größe wird breiter, bevor s wächst
    for (bool passt = false; !passt && s < 20;) {
        const double zielP = std::exp2(log2Ziel / s);
        for (double breite : {1.6, 2.5, 4.0}) {
            auto unten =
                std::lower_bound(basis.prim.begin(), basis.prim.end(), static_cast<u32>(zielP / breite));
            auto oben =
                std::upper_bound(basis.prim.begin(), basis.prim.end(), static_cast<u32>(zielP * breite));
            aVon = static_cast<u32>(std::max<std::ptrdiff_t>(unten - basis.prim.begin(), std::ptrdiff_t{4}));
            aBis = std::min<u32>(static_cast<u32>(oben - basis.prim.begin()), static_cast<u32>(f));
            // auch der letzte Faktor, passend zum Rest gewählt, muss in der Faktorbasis liegen
            if (aBis > aVon + s + 4 && zielP * 1.2 < basis.prim.back()) {
                passt = true;
                break;
            }
        }
        if (!passt) ++s;
    }
    bl.resize(s);
    bainv2.assign(static_cast<std::size_t>(s) * f, 0);
}

// s − 1 Faktoren zufällig, den letzten passend zum Ziel.
bool TPolynome::NeuesA(TVergebeneA& vergeben) {
    if (aBis <= aVon + s) return false;
    std::vector<u32>& aIndizes = polynom.aIndizes;
    for (u32 versuch = 0; versuch < 2000; ++versuch) {
        aIndizes.clear();
        double log2A = 0;
        std::uniform_int_distribution<u32> wahl(aVon, aBis - 1);
        while (aIndizes.size() + 1 < s) {
            const u32 j = wahl(zufall);
            if (basis.direkt[j] || std::find(aIndizes.begin(), aIndizes.end(), j) != aIndizes.end()) continue;
            aIndizes.push_back(j);
            log2A += std::log2(static_cast<double>(basis.prim[j]));
        }
        const double rest = std::exp2(log2Ziel - log2A);
        if (rest < basis.prim[aVon] || rest > basis.prim.back()) continue;
        auto stelle = std::lower_bound(basis.prim.begin(), basis.prim.end(), static_cast<u32>(rest));
        u32 j = static_cast<u32>(stelle - basis.prim.begin());
        if (j > 0 && (j == basis.prim.size() || rest - basis.prim[j - 1] < basis.prim[j] - rest)) --j;
        // nach vergeblichen Versuchen auch Nachbarn des nächsten: mehr verschiedene A bei kleinem s
        if (versuch > 20) {
            const u32 streuung = std::min<u32>(versuch / 20, 8);
            j = std::min<u32>(j + static_cast<u32>(zufall() % (2 * streuung + 1)),
                              static_cast<u32>(basis.prim.size() - 1));
            j = j >= aVon + streuung ? j - streuung : aVon;
        }
        // ein Nachbar, wenn der nächste schon dabei ist oder nicht taugt
        while (j < basis.prim.size() &&
               (basis.direkt[j] || std::find(aIndizes.begin(), aIndizes.end(), j) != aIndizes.end()))
            ++j;
        if (j >= basis.prim.size()) continue;
        aIndizes.push_back(j);
        log2A += std::log2(static_cast<double>(basis.prim[j]));
        const double abweichung = std::abs(log2A - log2Ziel);
        if (abweichung > 0.6 + 0.001 * versuch) continue;
        std::sort(aIndizes.begin(), aIndizes.end());
        if (!vergeben.Reserviere(aIndizes)) continue;
        InitialisiereA();
        return true;
    }
    return false;
}

// B_l = (A/q_l) · γ_l mit γ_l ≡ √(kN) · (A/q_l)⁻¹ (mod q_l): B = Σ B_l erfüllt B² ≡ kN (mod A).
void TPolynome::InitialisiereA() {
    mpz_class& a = polynom.a;
    mpz_class& b = polynom.b;
    const std::vector<u32>& aIndizes = polynom.aIndizes;
    a = 1;
    for (u32 j : aIndizes) a *= basis.prim[j];
    b = 0;
    for (u32 l = 0; l < s; ++l) {
        const u32 q = basis.prim[aIndizes[l]];
        mpz_class aq = a / q;
        u32 gamma = static_cast<u32>(static_cast<u64>(basis.wurzel[aIndizes[l]]) *
                                     InversMod(static_cast<u32>(mpz_fdiv_ui(aq.get_mpz_t(), q)), q) % q);
        if (gamma > q / 2) gamma = q - gamma;
        bl[l] = aq * gamma;
        b += bl[l];
    }
    assert((b * b - basis.kN) % a == 0);
    istA.assign(basis.prim.size(), 0);
    for (u32 j : aIndizes) istA[j] = 1;
    const std::size_t f = basis.prim.size();
    for (std::size_t j = 1; j < f; ++j) {
        if (basis.direkt[j] || istA[j]) {
            polynom.logp[j] = 0;
            continue;
        }
        polynom.logp[j] = basis.logp[j];
        const u32 p = basis.prim[j];
        const u64 ai = InversMod(static_cast<u32>(mpz_fdiv_ui(a.get_mpz_t(), p)), p);
        for (u32 l = 0; l < s; ++l)
            bainv2[l * f + j] = static_cast<u32>(2 * (mpz_fdiv_ui(bl[l].get_mpz_t(), p) * ai % p) % p);
        // Wurzeln von Q(x) als Stelle i = x + M im Intervall: x ≡ A⁻¹(±t − B) (mod p)
        const u64 bp = mpz_fdiv_ui(b.get_mpz_t(), p), t = basis.wurzel[j], mp = m % p;
        polynom.w1[j] = static_cast<u32>((ai * ((t + p - bp) % p) + mp) % p);
        polynom.w2[j] = static_cast<u32>((ai * ((2 * static_cast<u64>(p) - t - bp) % p) + mp) % p);
    }
}

// In der Gray-Folge wechselt von g − 1 zu g genau das Vorzeichen von B_ν, ν = ctz(g); das letzte B_{s−1}
// bleibt positiv (−B gäbe dieselben Relationen).
void TPolynome::NaechstesB(u32 g) {
    const u32 nu = static_cast<u32>(std::countr_zero(g));
    const bool wirdNegativ = (((g ^ (g >> 1)) >> nu) & 1u) != 0;
    const std::size_t f = basis.prim.size();
    const u32* d = &bainv2[nu * f];
    std::vector<u32>& w1 = polynom.w1;
    std::vector<u32>& w2 = polynom.w2;
    if (wirdNegativ) {
        polynom.b -= 2 * bl[nu]; // Wurzel A⁻¹(t − B) wächst um 2 B_ν A⁻¹
        for (std::size_t j = 1; j < f; ++j) {
            const u32 p = basis.prim[j];
            u32 x = w1[j] + d[j];
            w1[j] = x >= p ? x - p : x;
            x = w2[j] + d[j];
            w2[j] = x >= p ? x - p : x;
        }
    } else {
        polynom.b += 2 * bl[nu];
        for (std::size_t j = 1; j < f; ++j) {
            const u32 p = basis.prim[j];
            u32 x = w1[j] + (p - d[j]);
            w1[j] = x >= p ? x - p : x;
            x = w2[j] + (p - d[j]);
            w2[j] = x >= p ? x - p : x;
        }
    }
}

} // namespace PrimzahlLauf::Schnell::Sieb
