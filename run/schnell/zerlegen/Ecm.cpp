#include "run/schnell/zerlegen/Ecm.h"

#include "run/schnell/ablauf/Team.h"

#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/zerlegen/EcmStufen.h"

#include <primesieve.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Die zweite Stufe reicht bis B2 = 50 · B1.
constexpr u64 b2Faktor = 50;

// Die Primzahlen bis zu einer Grenze, einmal von primesieve erzeugt und von allen Kurven und Threads geteilt; wächst
// bei Bedarf (mindestens auf das Doppelte).
class TPrimzahlVorrat {
public:
    std::shared_ptr<const std::vector<std::uint32_t>> Bis(u64 grenze) {
        const std::lock_guard<std::mutex> sperre(mutex);
        if (!liste || bis < grenze) {
            bis = std::max(grenze, 2 * bis);
            liste = std::make_shared<const std::vector<std::uint32_t>>(Siebe(bis));
        }
        return liste;
    }

private:
    static std::vector<std::uint32_t> Siebe(u64 grenze) {
        std::vector<std::uint32_t> p;
        primesieve::generate_primes(static_cast<std::uint32_t>(grenze), &p);
        return p;
    }

    std::mutex mutex;
    u64 bis = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> liste;
};

TPrimzahlVorrat& Vorrat() {
    static TPrimzahlVorrat vorrat;
    return vorrat;
}

// Kleine Zahlen in Montgomery-Darstellung und Werte als Gruppen, je Ring.
inline u64 Klein(const TMont64& m, u64 x) { return m.Darstellung(x); }
inline u128 Klein(const TMont128& m, u64 x) { return m.Darstellung(x); }
template <std::size_t K>
typename TMont<K>::TWert Klein(const TMont<K>& m, u64 x) {
    return m.Darstellung(TLimbs{x}); // n ≥ 2^128 > x
}
inline TLimbs AlsLimbs(u64 x) { return LimbsAusU128(x); }
inline TLimbs AlsLimbs(u128 x) { return LimbsAusU128(x); }
template <class TFeldArt>
TLimbs AlsLimbs(const TFeldArt& x) {
    TLimbs l(x.begin(), x.end());
    Normalisiere(l);
    return l;
}

// Die Rechnung einer Kurve By² = x³ + Ax² + x in (X : Z) über dem Ring modulo n. a24 = (A + 2)/4
// steht als Bruch c1/c2, damit keine Inverse nötig ist (die Verdopplung rechnet mit c2 skaliert).
template <class TRing>
class TKurve {
public:
    using TWert = typename TRing::TWert;
    struct TPunkt {
        TWert x;
        TWert z;
    };

    explicit TKurve(const TRing& m) : m(m) {}

    // Suyama: u = σ² − 5, v = 4σ, Startpunkt (u³ : v³), a24 = (v − u)³ (3u + v) / (16 u³ v).
    TPunkt Setze(u64 sigma) {
        const TWert u = Klein(m, sigma * sigma - 5);
        const TWert v = Klein(m, 4 * sigma);
        const TWert u3 = m.Mul(m.Mul(u, u), u);
        const TWert v3 = m.Mul(m.Mul(v, v), v);
        const TWert vu = m.Sub(v, u);
        const TWert vu3 = m.Mul(m.Mul(vu, vu), vu);
        c1 = m.Mul(vu3, m.Add(m.Add(m.Add(u, u), u), v));
        const TWert sechzehn = Klein(m, 16);
        c2 = m.Mul(m.Mul(sechzehn, u3), v);
        return {u3, v3};
    }

    // [2]P: X = c2 (X+Z)² (X−Z)², Z = 4XZ · (c2 (X−Z)² + c1 · 4XZ).
    TPunkt Doppelt(const TPunkt& p) const {
        const TWert s = m.Add(p.x, p.z);
        const TWert d = m.Sub(p.x, p.z);
        const TWert t1 = m.Mul(s, s);
        const TWert t2 = m.Mul(d, d);
        const TWert t3 = m.Sub(t1, t2);
        const TWert u = m.Mul(c2, t2);
        return {m.Mul(u, t1), m.Mul(t3, m.Add(u, m.Mul(c1, t3)))};
    }

    // P + Q aus der Differenz P − Q.
    TPunkt Summe(const TPunkt& p, const TPunkt& q, const TPunkt& differenz) const {
        const TWert u = m.Mul(m.Sub(p.x, p.z), m.Add(q.x, q.z));
        const TWert v = m.Mul(m.Add(p.x, p.z), m.Sub(q.x, q.z));
        const TWert plus = m.Add(u, v);
        const TWert minus = m.Sub(u, v);
        return {m.Mul(differenz.z, m.Mul(plus, plus)), m.Mul(differenz.x, m.Mul(minus, minus))};
    }

    // [k]P nach der Montgomery-Leiter, k ≥ 1.
    TPunkt Vielfaches(const TPunkt& p, u64 k) const {
        TPunkt r0 = p;
        TPunkt r1 = Doppelt(p);
        for (int i = 62 - __builtin_clzll(k); i >= 0; --i) {
            if ((k >> i) & 1u) {
                r0 = Summe(r1, r0, p);
                r1 = Doppelt(r1);
            } else {
                r1 = Summe(r1, r0, p);
                r0 = Doppelt(r0);
            }
        }
        return r0;
    }

    const TRing& m;
    TWert c1{};
    TWert c2{};
};

// Eine Kurve; der ggT des Ergebnisses mit n als Gruppen (1: kein Treffer), leer, wenn weiter() false
// sagt (alle 64 Primzahlen gefragt).
template <class TRing, class TWeiter>
TLimbs EineKurve(const TRing& m, const TLimbs& n, const TEcmKurve& kurve, const TWeiter& weiter) {
    using TWert = typename TRing::TWert;
    using TPunkt = typename TKurve<TRing>::TPunkt;
    TKurve<TRing> k(m);
    auto punkt = k.Setze(kurve.sigma);
    const auto primzahlen = Vorrat().Bis(kurve.b2);
    const std::vector<std::uint32_t>& p = *primzahlen;

    // Erste Stufe: P ← [q^e]P für jede Primzahl q ≤ B1 mit der größten Potenz q^e ≤ B1.
    std::size_t i = 0;
    for (; i < p.size() && p[i] <= kurve.b1; ++i) {
        u64 qe = p[i];
        while (qe <= kurve.b1 / p[i]) qe *= p[i];
        punkt = k.Vielfaches(punkt, qe);
        if (i % 64 == 63 && !weiter()) return {};
    }
    TLimbs g = Ggt(AlsLimbs(punkt.z), n);
    if (!(g.size() == 1 && g[0] == 1)) return g;

    // Zweite Stufe: eine Primzahl q = kD ± j in (B1, B2] trifft, wenn x([kD]P) = x([j]P) modulo
    // dem Primfaktor ist; das Produkt der Differenzen X_k Z_j − X_j Z_k sammelt alle.
    const u64 d = kurve.d;
    std::vector<TPunkt> baby(d / 4 + 1);
    std::vector<TWert> babyXz(d / 4 + 1);
    std::vector<bool> gueltig(d / 4 + 1, false);
    {
        const TPunkt zwei = k.Doppelt(punkt);
        TPunkt vor = punkt;                       // [j − 2]P
        TPunkt jetzt = punkt;                     // [j]P
        for (u64 j = 1; j < d / 2; j += 2) {
            if (j == 3) {
                vor = punkt;
                jetzt = k.Summe(zwei, punkt, punkt);
            } else if (j > 3) {
                const TPunkt neu = k.Summe(jetzt, zwei, vor);
                vor = jetzt;
                jetzt = neu;
            }
            if (std::gcd(j, d) == 1) {
                baby[j / 2] = jetzt;
                babyXz[j / 2] = m.Mul(jetzt.x, jetzt.z);
                gueltig[j / 2] = true;
            }
        }
    }
    const u64 k0 = std::max<u64>(1, (kurve.b1 + d / 2) / d); // (k0 − ½)·d ≤ B1: keine Primzahl fehlt
    const TPunkt schritt = k.Vielfaches(punkt, d);
    TPunkt ries = k.Vielfaches(punkt, k0 * d);
    TPunkt riesVor = k0 > 1 ? k.Vielfaches(punkt, (k0 - 1) * d) : ries; // bei k0 = 1 nicht gebraucht
    TWert riesXz = m.Mul(ries.x, ries.z);
    u64 kJetzt = k0;
    TWert produkt = m.Eins();
    std::size_t gezaehlt = 0;
    for (; i < p.size() && p[i] <= kurve.b2; ++i) {
        const u64 q = p[i];
        const u64 kq = (q + d / 2) / d;
        if (kq < k0) continue;
        while (kJetzt < kq) {
            const TPunkt neu = kJetzt == 1 ? k.Doppelt(ries) : k.Summe(ries, schritt, riesVor);
            riesVor = ries;
            ries = neu;
            riesXz = m.Mul(ries.x, ries.z);
            ++kJetzt;
        }
        const u64 j = q > kq * d ? q - kq * d : kq * d - q;
        if (!gueltig[j / 2]) continue; // nur für q, das d teilt (nicht erreicht: q > B1 > 7 … 11)
        const TPunkt& b = baby[j / 2];
        // (X_k − X_j)(Z_k + Z_j) − X_k Z_k + X_j Z_j = X_k Z_j − X_j Z_k
        const TWert t = m.Add(m.Sub(m.Mul(m.Sub(ries.x, b.x), m.Add(ries.z, b.z)), riesXz), babyXz[j / 2]);
        produkt = m.Mul(produkt, t);
        if (++gezaehlt % 4096 == 0 && !weiter()) return {};
    }
    return Ggt(AlsLimbs(produkt), n);
}

bool IstEins(const TLimbs& x) { return x.size() == 1 && x[0] == 1; }

// Die Kurven ab ersteKurve; ab parallelAb auf threads Threads. Ergebnis leer, wenn keine traf.
template <class TRing>
TLimbs Suche(const TRing& m, const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung,
             unsigned threads, u64 parallelAb) {
    const auto echt = [&](const TLimbs& g) { return !g.empty() && !IstEins(g) && Vergleiche(g, n) != 0; };
    u64 index = 0;
    if (threads <= 1) parallelAb = ~u64{0};
    for (; index < parallelAb; ++index) {
        steuerung.PruefeStop();
        if (TUhr::now() > frist) return {};
        bool abgebrochen = false;
        const TLimbs g = EineKurve(m, n, EcmKurve(index), [&] {
            steuerung.PruefeStop();
            abgebrochen = TUhr::now() > frist;
            return !abgebrochen;
        });
        if (echt(g)) return g;
        if (abgebrochen) return {};
    }
    std::atomic<u64> naechste{index};
    std::atomic<bool> gefunden{false};
    std::mutex mutex;
    TLimbs ergebnis;
    // Die Kurven holen sich die Arbeiter über einen gemeinsamen Zähler; startet ein Thread nicht,
    // rechnen die übrigen seine Kurven mit.
    Parallel(
        threads,
        [&](unsigned) {
            const TRing eigen = m; // jeder Thread mit eigenem Arbeitsplatz
            const auto weiter = [&] {
                return !gefunden.load(std::memory_order_relaxed) && !steuerung.StopGewuenscht() &&
                       TUhr::now() <= frist;
            };
            while (weiter()) {
                const TLimbs g = EineKurve(eigen, n, EcmKurve(naechste.fetch_add(1)), weiter);
                if (echt(g)) {
                    const std::lock_guard<std::mutex> sperre(mutex);
                    if (ergebnis.empty() || Vergleiche(g, ergebnis) < 0) ergebnis = g;
                    gefunden.store(true, std::memory_order_relaxed);
                }
            }
        },
        gefunden);
    steuerung.PruefeStop();
    return ergebnis;
}

template <class TWeiter>
TLimbs EineKurveBeliebig(const TLimbs& n, const TEcmKurve& kurve, const TWeiter& weiter) {
    switch (n.size()) {
    case 1: return EineKurve(TMont64(n[0]), n, kurve, weiter);
    case 2: return EineKurve(TMont128(U128AusLimbs(n)), n, kurve, weiter);
    default: break;
    }
    return EineKurve(TMont<0>(n), n, kurve, weiter);
}

} // namespace

TEcmKurve EcmKurve(u64 index) {
    TEcmKurve k;
    k.sigma = 6 + index;
    k.b1 = EcmB1DerKurve(&TEcmStufe::kurvenEigene, index);
    k.b2 = b2Faktor * k.b1;
    k.d = k.b2 <= 200000 ? 210 : 2310;
    return k;
}

u128 FindeTeilerEcm(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads, u64 parallelAb) {
    const TLimbs g = FindeTeilerEcm(LimbsAusU128(n), frist, steuerung, threads, parallelAb);
    return g.empty() ? 0 : U128AusLimbs(g);
}

TLimbs FindeTeilerEcm(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads,
                      u64 parallelAb) {
    threads = ThreadZahl(threads);
    switch (n.size()) {
    case 1: return Suche(TMont64(n[0]), n, frist, steuerung, threads, parallelAb);
    case 2: return Suche(TMont128(U128AusLimbs(n)), n, frist, steuerung, threads, parallelAb);
    case 3: return Suche(TMont<3>(n), n, frist, steuerung, threads, parallelAb);
    case 4: return Suche(TMont<4>(n), n, frist, steuerung, threads, parallelAb);
    case 5: return Suche(TMont<5>(n), n, frist, steuerung, threads, parallelAb);
    case 6: return Suche(TMont<6>(n), n, frist, steuerung, threads, parallelAb);
    case 7:
    case 8: return Suche(TMont<8>(n), n, frist, steuerung, threads, parallelAb);
    case 9:
    case 10:
    case 11:
    case 12: return Suche(TMont<12>(n), n, frist, steuerung, threads, parallelAb);
    case 13:
    case 14:
    case 15:
    case 16: return Suche(TMont<16>(n), n, frist, steuerung, threads, parallelAb);
    default: return Suche(TMont<0>(n), n, frist, steuerung, threads, parallelAb);
    }
}

TLimbs EcmEineKurve(const TLimbs& n, const TEcmKurve& kurve) {
    return EineKurveBeliebig(n, kurve, [] { return true; });
}

} // namespace PrimzahlLauf::Schnell
