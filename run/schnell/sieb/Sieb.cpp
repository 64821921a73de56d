#include "run/schnell/sieb/Sieb.h"

#include <primesieve.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
__extension__ typedef unsigned __int128 u128;

constexpr u32 blockLaenge = 32768; // ein Block des Siebs passt in den L1-Cache

// Die Parameter je Länge von n (Dezimalziffern); dazwischen linear gemittelt, die Blöcke vom unteren
// Eintrag. fb: Primzahlen der Faktorbasis; bloecke: Blöcke je Seite, das Intervall ist [−M, M) mit
// M = bloecke · 32768; grossFaktor: die große Primzahl einer Teilrelation liegt unter grossFaktor · pmax;
// toleranz: so viele Bits unter log2 max|Q(x)| beginnt ein Kandidat (ohne die Korrektur der kleinen
// Primzahlen, die nicht gesiebt werden).
struct TSiebParameter {
    double ziffern;
    double fb;
    u32 bloecke;
    double grossFaktor;
    double toleranz;
};
constexpr std::array<TSiebParameter, 9> parameterTafel = {{
    {20, 120, 1, 20, 15},
    {25, 150, 1, 25, 17},
    {30, 200, 1, 30, 19},
    {35, 300, 1, 30, 21},
    {40, 480, 1, 40, 23},
    {45, 720, 1, 40, 25},
    {50, 1200, 1, 50, 27},
    {55, 1800, 2, 60, 29},
    {60, 2600, 3, 70, 31},
}};

TSiebParameter WaehleParameter(double ziffern) {
    if (ziffern <= parameterTafel.front().ziffern) return parameterTafel.front();
    for (std::size_t i = 1; i < parameterTafel.size(); ++i) {
        const TSiebParameter& a = parameterTafel[i - 1];
        const TSiebParameter& b = parameterTafel[i];
        if (ziffern <= b.ziffern) {
            const double t = (ziffern - a.ziffern) / (b.ziffern - a.ziffern);
            return {ziffern, a.fb + t * (b.fb - a.fb), a.bloecke,
                    a.grossFaktor + t * (b.grossFaktor - a.grossFaktor),
                    a.toleranz + t * (b.toleranz - a.toleranz)};
        }
    }
    return parameterTafel.back();
}

// Primzahlen unter dieser Schranke werden nicht gesiebt (viele Zugriffe für wenig Logarithmus); die
// Schwelle sinkt dafür um ihren mittleren Beitrag.
constexpr u32 kleinsteSiebPrimzahl = 100;

u32 PotenzMod(u32 basis, u32 exponent, u32 p) {
    u64 r = 1, b = basis % p; // r, b < p < 2^32: Produkte < 2^64
    while (exponent != 0) {
        if ((exponent & 1u) != 0) r = r * b % p;
        b = b * b % p;
        exponent >>= 1;
    }
    return static_cast<u32>(r);
}

// a⁻¹ mod p für ggT(a, p) = 1 (erweiterter Euklid).
u32 InversMod(u32 a, u32 p) {
    i64 r0 = p, r1 = a % p, s0 = 0, s1 = 1;
    while (r1 != 0) {
        const i64 q = r0 / r1;
        std::tie(r0, r1) = std::pair(r1, r0 - q * r1);
        std::tie(s0, s1) = std::pair(s1, s0 - q * s1);
    }
    return static_cast<u32>(s0 < 0 ? s0 + p : s0);
}

// Das Legendre-Symbol (a/p) ∈ {−1, 0, 1} für die ungerade Primzahl p, über das Jacobi-Symbol ohne
// Potenzieren.
int Legendre(u32 a, u32 p) {
    int t = 1;
    a %= p;
    while (a != 0) {
        while ((a & 1u) == 0) {
            a >>= 1;
            if ((p & 7u) == 3 || (p & 7u) == 5) t = -t;
        }
        std::swap(a, p);
        if ((a & 3u) == 3 && (p & 3u) == 3) t = -t;
        a %= p;
    }
    return p == 1 ? t : 0;
}

// Eine Wurzel von a modulo der ungeraden Primzahl p, a ein quadratischer Rest (Tonelli–Shanks).
u32 WurzelMod(u32 a, u32 p) {
    a %= p;
    if (a == 0) return 0;
    if (p % 4 == 3) return PotenzMod(a, (p + 1) / 4, p);
    u32 q = p - 1, e = 0;
    while ((q & 1u) == 0) q >>= 1, ++e;
    u32 z = 2;
    while (Legendre(z, p) != -1) ++z; // ein Nichtrest
    u64 c = PotenzMod(z, q, p), t = PotenzMod(a, q, p), r = PotenzMod(a, (q + 1) / 2, p);
    u32 m = e;
    while (t != 1) {
        u32 i = 0;
        for (u64 t2 = t; t2 != 1; t2 = t2 * t2 % p) ++i;
        u64 b = c;
        for (u32 j = 0; j + 1 < m - i; ++j) b = b * b % p;
        m = i;
        c = b * b % p;
        t = t * c % p;
        r = r * b % p;
    }
    return static_cast<u32>(r);
}

// Der Multiplikator k nach Knuth–Schroeppel: der erwartete Logarithmus, den die kleinen Primzahlen zu
// Q(x) beitragen, abzüglich der Vergrößerung von Q um √k.
// nModP[i] = n mod primzahlen[i].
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

// Die Faktorbasis: 2, die ungeraden Primzahlen p mit (kN/p) = 1 und die Primteiler von k; dazu je p eine
// Wurzel von kN mod p, der gerundete Logarithmus und der Faktor für die schnelle Restbildung.
struct TFaktorBasis {
    mpz_class n, kN;
    u32 k = 1;
    std::vector<u32> prim, wurzel;
    std::vector<u8> logp;
    std::vector<u64> magie; // ⌈2^64 / p⌉ (Lemire): i mod p ohne Division für i < 2^32
    std::vector<u8> direkt; // 1: ohne Wurzeln, bei Kandidaten direkt geteilt (p = 2 oder p | k)
    u32 ersterGesiebt = 0;  // Index der ersten gesiebten Primzahl
};

inline u32 RestSchnell(u32 i, u64 magie, u32 p) {
    const u64 unten = magie * i;
    return static_cast<u32>((static_cast<u128>(unten) * p) >> 64);
}

// Eine geprüfte Relation: x² ≡ ∏ Faktoren · grossPrim² (mod n). faktoren sind Spalten (0: das
// Vorzeichen −1, j + 1: die Primzahl prim[j]) mit Wiederholung, aufsteigend sortiert; grossPrim ist 1 oder
// die große Primzahl zweier verbundener Teilrelationen.
struct TRelation {
    mpz_class x;
    std::vector<u32> faktoren;
    u32 grossPrim = 1;
};

// Die Relationen aller Threads, unter einem Mutex gesammelt; Teilrelationen warten nach ihrer großen
// Primzahl auf eine zweite.
class TSammlung {
public:
    explicit TSammlung(const mpz_class& n, std::size_t ziel) : n(n), ziel(ziel) {}

    void FuegeHinzu(std::vector<TRelation>& neue) {
        const std::lock_guard<std::mutex> sperre(mutex);
        for (TRelation& r : neue) {
            if (r.grossPrim == 1) {
                voll.push_back(std::move(r));
                continue;
            }
            auto [stelle, neu] = teil.try_emplace(r.grossPrim);
            if (neu) {
                stelle->second = std::move(r);
                continue;
            }
            // (x1 x2)² ≡ F1 L · F2 L: verbunden trägt die Relation L einmal auf der Seite der Wurzel
            const TRelation& erste = stelle->second;
            TRelation v;
            v.x = erste.x * r.x % n;
            v.faktoren.resize(erste.faktoren.size() + r.faktoren.size());
            std::merge(erste.faktoren.begin(), erste.faktoren.end(), r.faktoren.begin(), r.faktoren.end(),
                       v.faktoren.begin());
            v.grossPrim = r.grossPrim;
            voll.push_back(std::move(v));
        }
        neue.clear();
        if (voll.size() >= ziel) genug.store(true, std::memory_order_relaxed);
    }

    // Reserviert das A (als sortierte Indizes seiner Primfaktoren); false, wenn es schon vergeben ist.
    bool ReserviereA(const std::vector<u32>& indizes) {
        const std::lock_guard<std::mutex> sperre(mutex);
        return benutzteA.insert(indizes).second;
    }

    void SetzeZiel(std::size_t neuesZiel) {
        const std::lock_guard<std::mutex> sperre(mutex);
        ziel = neuesZiel;
        genug.store(voll.size() >= ziel, std::memory_order_relaxed);
    }

    const mpz_class& n;
    std::mutex mutex;
    std::vector<TRelation> voll;
    std::unordered_map<u32, TRelation> teil;
    std::set<std::vector<u32>> benutzteA;
    std::size_t ziel;
    std::atomic<bool> genug{false};
};

// Ein Thread des Siebs: wählt seine A, geht je A die Polynome in Gray-Folge durch, siebt die Blöcke und
// prüft die Kandidaten.
class TSiebArbeiter {
public:
    TSiebArbeiter(const TFaktorBasis& basis, const TSiebParameter& parameter, TSammlung& sammlung, u64 saat)
        : basis(basis), sammlung(sammlung), zufall(saat) {
        const std::size_t f = basis.prim.size();
        bloecke = 2 * parameter.bloecke;
        m = parameter.bloecke * blockLaenge;
        const u32 pmax = basis.prim.back();
        grossSchranke = static_cast<u64>(parameter.grossFaktor * pmax);
        // max |Q(x)| ≈ M · √(kN/2) bei A ≈ √(2kN)/M
        const double log2Q =
            std::log2(static_cast<double>(m)) + 0.5 * mpz_sizeinbase(basis.kN.get_mpz_t(), 2) - 0.5;
        double kleinBeitrag = 0; // mittlerer Beitrag der nicht gesiebten Primzahlen zu log2 Q
        for (std::size_t j = 0; j < basis.ersterGesiebt; ++j) {
            const double p = basis.prim[j];
            kleinBeitrag += (j == 0 ? 2.0 : 2.0 / (p - 1)) * std::log2(p);
        }
        const double schwelle = std::clamp(log2Q - parameter.toleranz - kleinBeitrag, 10.0, 120.0);
        startWert = static_cast<u8>(128 - std::lround(schwelle));
        ainv.resize(f);
        w1.resize(f);
        w2.resize(f);
        n1.resize(f);
        n2.resize(f);
        logp = basis.logp;
        sieb.resize(blockLaenge);
        WaehleAParameter();
    }

    // Siebt, bis die Sammlung genug hat, ein Stopp gewünscht ist oder keine neuen A mehr zu finden sind.
    void Laufe(const TSteuerung& steuerung) {
        std::vector<TRelation> neue;
        // ein Stapel von etwa 1 % des Ziels: das Ziel wird höchstens um einen Stapel je Thread verfehlt
        const std::size_t stapel = std::max<std::size_t>(4, sammlung.ziel / 100);
        while (!sammlung.genug.load(std::memory_order_relaxed) && !steuerung.StopGewuenscht()) {
            if (!NeuesA()) return;
            const u32 polynome = 1u << (s - 1);
            for (u32 g = 0; g < polynome; ++g) {
                if (g > 0) NaechstesB(g);
                SiebePolynom(neue);
                // gesammelt abgeben: weniger Wettstreit um den Mutex, zuletzt wird alles abgegeben
                if (neue.size() >= stapel || g + 1 == polynome) sammlung.FuegeHinzu(neue);
                if (sammlung.genug.load(std::memory_order_relaxed) || steuerung.StopGewuenscht()) {
                    sammlung.FuegeHinzu(neue);
                    return;
                }
            }
        }
    }

private:
    // s und der Bereich der Faktorbasis, aus dem die Primfaktoren von A ≈ √(2kN)/M kommen.
    void WaehleAParameter() {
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
                aVon =
                    static_cast<u32>(std::max<std::ptrdiff_t>(unten - basis.prim.begin(), std::ptrdiff_t{4}));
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

    // Wählt ein neues A: s − 1 Faktoren zufällig, den letzten passend zum Ziel. false, wenn auch nach
    // vielen Versuchen kein unbenutztes A zu finden war.
    bool NeuesA() {
        if (aBis <= aVon + s) return false;
        for (u32 versuch = 0; versuch < 2000; ++versuch) {
            aIndizes.clear();
            double log2A = 0;
            std::uniform_int_distribution<u32> wahl(aVon, aBis - 1);
            while (aIndizes.size() + 1 < s) {
                const u32 j = wahl(zufall);
                if (basis.direkt[j] || std::find(aIndizes.begin(), aIndizes.end(), j) != aIndizes.end())
                    continue;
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
            if (!sammlung.ReserviereA(aIndizes)) continue;
            InitialisiereA();
            return true;
        }
        return false;
    }

    // B_l = (A/q_l) · γ_l mit γ_l ≡ √(kN) · (A/q_l)⁻¹ (mod q_l): B = Σ B_l erfüllt B² ≡ kN (mod A).
    void InitialisiereA() {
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
                logp[j] = 0;
                continue;
            }
            logp[j] = basis.logp[j];
            const u32 p = basis.prim[j];
            const u64 ai = InversMod(static_cast<u32>(mpz_fdiv_ui(a.get_mpz_t(), p)), p);
            ainv[j] = static_cast<u32>(ai);
            for (u32 l = 0; l < s; ++l)
                bainv2[l * f + j] = static_cast<u32>(2 * (mpz_fdiv_ui(bl[l].get_mpz_t(), p) * ai % p) % p);
            // Wurzeln von Q(x) als Stelle i = x + M im Intervall: x ≡ A⁻¹(±t − B) (mod p)
            const u64 bp = mpz_fdiv_ui(b.get_mpz_t(), p), t = basis.wurzel[j], mp = m % p;
            w1[j] = static_cast<u32>((ai * ((t + p - bp) % p) + mp) % p);
            w2[j] = static_cast<u32>((ai * ((2 * static_cast<u64>(p) - t - bp) % p) + mp) % p);
        }
    }

    // Von Polynom g − 1 zu g: in der Gray-Folge wechselt genau das Vorzeichen von B_ν, ν = ctz(g); das
    // letzte B_{s−1} bleibt positiv (−B gäbe dieselben Relationen).
    void NaechstesB(u32 g) {
        const u32 nu = static_cast<u32>(std::countr_zero(g));
        const bool wirdNegativ = (((g ^ (g >> 1)) >> nu) & 1u) != 0;
        const std::size_t f = basis.prim.size();
        const u32* d = &bainv2[nu * f];
        if (wirdNegativ) {
            b -= 2 * bl[nu]; // Wurzel A⁻¹(t − B) wächst um 2 B_ν A⁻¹
            for (std::size_t j = 1; j < f; ++j) {
                const u32 p = basis.prim[j];
                u32 x = w1[j] + d[j];
                w1[j] = x >= p ? x - p : x;
                x = w2[j] + d[j];
                w2[j] = x >= p ? x - p : x;
            }
        } else {
            b += 2 * bl[nu];
            for (std::size_t j = 1; j < f; ++j) {
                const u32 p = basis.prim[j];
                u32 x = w1[j] + (p - d[j]);
                w1[j] = x >= p ? x - p : x;
                x = w2[j] + (p - d[j]);
                w2[j] = x >= p ? x - p : x;
            }
        }
    }

    void SiebePolynom(std::vector<TRelation>& neue) {
        const std::size_t f = basis.prim.size();
        for (std::size_t j = basis.ersterGesiebt; j < f; ++j) n1[j] = w1[j], n2[j] = w2[j];
        for (u32 blk = 0; blk < bloecke; ++blk) {
            std::memset(sieb.data(), startWert, blockLaenge);
            u8* feld = sieb.data();
            for (std::size_t j = basis.ersterGesiebt; j < f; ++j) {
                const u8 lg = logp[j];
                u32 x1 = n1[j], x2 = n2[j];
                if (lg == 0) continue;
                const u32 p = basis.prim[j];
                // beide Wurzeln im Gleichschritt, solange die größere im Block liegt
                if (x1 > x2) std::swap(x1, x2);
                while (x2 < blockLaenge) {
                    feld[x1] += lg;
                    feld[x2] += lg;
                    x1 += p;
                    x2 += p;
                }
                if (x1 < blockLaenge) {
                    feld[x1] += lg;
                    x1 += p;
                }
                n1[j] = x1 - blockLaenge;
                n2[j] = x2 - blockLaenge;
            }
            for (u32 i = 0; i < blockLaenge; i += 8) {
                u64 wort;
                std::memcpy(&wort, feld + i, 8);
                if ((wort & 0x8080808080808080ULL) == 0) continue;
                for (u32 k = 0; k < 8; ++k)
                    if ((feld[i + k] & 0x80u) != 0) PruefeKandidat(blk * blockLaenge + i + k, neue);
            }
        }
    }

    // Teilt q durch prim[j], so oft es geht, und notiert die Spalte je Mal.
    void TeileAus(std::size_t j, std::vector<u32>& faktoren) {
        const u32 p = basis.prim[j];
        while (mpz_divisible_ui_p(q.get_mpz_t(), p) != 0) {
            mpz_divexact_ui(q.get_mpz_t(), q.get_mpz_t(), p);
            faktoren.push_back(static_cast<u32>(j + 1));
        }
    }

    // Zerlegt A · Q(x) = (Ax + B)² − kN an der Stelle i = x + M über der Faktorbasis; die Teiler unter den
    // gesiebten Primzahlen erkennt die Stelle selbst (i ≡ Wurzel mod p), ohne Division von Q.
    void PruefeKandidat(u32 i, std::vector<TRelation>& neue) {
        const long x = static_cast<long>(i) - static_cast<long>(m);
        v = a * x + b;
        q = v * v - basis.kN;
        mpz_divexact(q.get_mpz_t(), q.get_mpz_t(), a.get_mpz_t());
        if (sgn(q) == 0) return; // (Ax + B)² = kN: nur bei Quadraten n, außerhalb der Voraussetzung
        TRelation r;
        if (sgn(q) < 0) {
            r.faktoren.push_back(0);
            q = -q;
        }
        for (u32 j : aIndizes) r.faktoren.push_back(j + 1);
        TeileAus(0, r.faktoren);
        const std::size_t f = basis.prim.size();
        for (std::size_t j = 1; j < f; ++j) {
            if (logp[j] == 0) {
                TeileAus(j, r.faktoren); // p | A oder p | k: eine Wurzel, direkt geteilt
                continue;
            }
            const u32 rest = RestSchnell(i, basis.magie[j], basis.prim[j]);
            if (rest == w1[j] || rest == w2[j]) TeileAus(j, r.faktoren);
        }
        if (q != 1) {
            if (!q.fits_ulong_p() || q.get_ui() >= grossSchranke) return;
            r.grossPrim = static_cast<u32>(q.get_ui());
        }
        // Probe vor der Aufnahme: ∏ Faktoren · L = (Ax + B)² − kN
        mpz_class produkt = r.grossPrim;
        for (u32 c : r.faktoren) {
            if (c == 0)
                produkt = -produkt;
            else
                produkt *= basis.prim[c - 1];
        }
        if (produkt != v * v - basis.kN) {
            assert(false && "Relation stimmt nicht");
            return;
        }
        r.x = v % basis.n;
        std::sort(r.faktoren.begin(), r.faktoren.end()); // für die Matrix
        neue.push_back(std::move(r));
    }

    const TFaktorBasis& basis;
    TSammlung& sammlung;
    std::mt19937_64 zufall;
    u32 bloecke = 0, m = 0, s = 0, aVon = 0, aBis = 0;
    u64 grossSchranke = 0;
    double log2Ziel = 0;
    u8 startWert = 0;
    std::vector<u32> aIndizes, ainv, w1, w2, n1, n2, bainv2;
    std::vector<u8> logp, istA, sieb;
    mpz_class a, b, v, q;
    std::vector<mpz_class> bl;
};

// Die Abhängigkeiten der Relationen über GF(2). Erst die dünne Verkleinerung: Spalten mit einem
// einzigen Eintrag samt ihrer Zeile streichen, Spalten mit wenigen Einträgen (erst zwei, dann mehr,
// solange die Zeilen dünn bleiben) durch Addition der leichtesten Zeile auf die anderen tilgen (jede
// Zeile merkt sich ihre ursprünglichen Relationen), überzählige schwere Zeilen weglassen; wiederholt,
// bis sich kaum noch etwas ändert. Dann Gauß auf den verbleibenden Zeilen zu 64-Bit-Wörtern, die
// dünnen Spalten zuerst, jede Zeile mit ihrer Einheitsmatrix. Ergebnis: bis zu 32 Abhängigkeiten, je
// die Indizes ihrer Relationen.
std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten) {
    constexpr std::size_t ueberschuss = 64; // so viele Zeilen mehr als Spalten bleiben
    const std::size_t r = relationen.size();
    std::vector<std::vector<u32>> ungerade(r);
    // die Herkunft jeder Zeile als Bitmenge über den Relationen
    const std::size_t wh = (r + 63) / 64;
    std::vector<u64> herkunft(r * wh, 0);
    for (std::size_t i = 0; i < r; ++i) {
        const std::vector<u32>& f = relationen[i].faktoren; // sortiert
        for (std::size_t k = 0; k < f.size();) {
            std::size_t e = k;
            while (e < f.size() && f[e] == f[k]) ++e;
            if ((e - k) % 2 == 1) ungerade[i].push_back(f[k]);
            k = e;
        }
        herkunft[i * wh + i / 64] |= u64{1} << (i % 64);
    }
    std::vector<u8> aktiv(r, 1), beruehrt(r);
    std::vector<u32> zaehler(spalten), anfang(spalten + 1), liste, summe;
    // Zeile k += Zeile i, in den (sortierten) Spalten wie in der Herkunft
    const auto Addiere = [&](u32 i, u32 k) {
        summe.clear();
        std::set_symmetric_difference(ungerade[i].begin(), ungerade[i].end(), ungerade[k].begin(),
                                      ungerade[k].end(), std::back_inserter(summe));
        ungerade[k].swap(summe);
        for (std::size_t t = 0; t < wh; ++t) herkunft[k * wh + t] ^= herkunft[i * wh + t];
    };
    u32 gewichtGrenze = 2; // Spalten bis zu diesem Gewicht werden getilgt, die Grenze wächst langsam
    for (bool weiter = true; weiter;) {
        weiter = false;
        std::fill(zaehler.begin(), zaehler.end(), 0);
        std::fill(beruehrt.begin(), beruehrt.end(), 0);
        std::size_t eintraege = 0, zeilenZahl = 0;
        for (std::size_t i = 0; i < r; ++i) {
            if (!aktiv[i]) continue;
            ++zeilenZahl;
            eintraege += ungerade[i].size();
            for (u32 c : ungerade[i]) ++zaehler[c];
        }
        anfang[0] = 0;
        for (std::size_t c = 0; c < spalten; ++c) anfang[c + 1] = anfang[c] + zaehler[c];
        liste.resize(anfang[spalten]);
        for (std::size_t c = 0; c < spalten; ++c) zaehler[c] = 0;
        for (std::size_t i = 0; i < r; ++i) {
            if (!aktiv[i]) continue;
            for (u32 c : ungerade[i]) liste[anfang[c] + zaehler[c]++] = static_cast<u32>(i);
        }
        // veraltete Listen nach einer Änderung im selben Durchgang schaden nicht: Zeilen addieren und
        // streichen erhält jede gefundene Abhängigkeit, nur die Verkleinerung wird kleiner
        std::size_t getilgt = 0;
        for (std::size_t c = 0; c < spalten; ++c) {
            const u32 gewicht = zaehler[c];
            if (gewicht == 0 || gewicht > gewichtGrenze) continue;
            const u32* zeilenVonC = &liste[anfang[c]];
            if (std::any_of(zeilenVonC, zeilenVonC + gewicht, [&](u32 i) { return beruehrt[i] != 0; }))
                continue;
            // die leichteste Zeile tilgt c aus den anderen und fällt weg
            const u32 pivot = *std::min_element(zeilenVonC, zeilenVonC + gewicht, [&](u32 x, u32 y) {
                return ungerade[x].size() < ungerade[y].size();
            });
            for (u32 t = 0; t < gewicht; ++t) {
                const u32 k = zeilenVonC[t];
                beruehrt[k] = 1;
                if (k != pivot) Addiere(pivot, k);
            }
            aktiv[pivot] = 0;
            ++getilgt;
        }
        // lohnt der Durchgang kaum noch, die Grenze heben, solange die Zeilen kürzer als ein Achtel der
        // Spalten bleiben; jeder Durchgang kostet so viel wie alle Einträge
        if (getilgt * 64 >= zeilenZahl) {
            weiter = true;
            continue;
        }
        if (gewichtGrenze < 16 && eintraege * 8 < zeilenZahl * spalten) {
            gewichtGrenze = gewichtGrenze < 4 ? gewichtGrenze + 1 : gewichtGrenze * 3 / 2;
            weiter = true;
            continue;
        }
        // zu viele Zeilen: die schwersten weglassen (danach entstehen neue einzelne Spalten)
        std::vector<u32> zeilen;
        std::size_t besetzt = 0;
        for (std::size_t c = 0; c < spalten; ++c) besetzt += zaehler[c] > 0 ? 1 : 0;
        for (std::size_t i = 0; i < r; ++i)
            if (aktiv[i]) zeilen.push_back(static_cast<u32>(i));
        if (zeilen.size() > besetzt + ueberschuss) {
            std::sort(zeilen.begin(), zeilen.end(),
                      [&](u32 x, u32 y) { return ungerade[x].size() > ungerade[y].size(); });
            for (std::size_t t = 0; t < zeilen.size() - besetzt - ueberschuss; ++t) aktiv[zeilen[t]] = 0;
            weiter = true;
        }
    }
    // die verbleibenden Spalten nach Gewicht: dünne zuerst halten die Auffüllung klein
    std::vector<u32> ordnung;
    for (u32 c = 0; c < spalten; ++c)
        if (zaehler[c] > 0) ordnung.push_back(c);
    std::sort(ordnung.begin(), ordnung.end(), [&](u32 x, u32 y) { return zaehler[x] < zaehler[y]; });
    std::vector<u32> neueSpalte(spalten, UINT32_MAX);
    const u32 c2 = static_cast<u32>(ordnung.size());
    for (u32 t = 0; t < c2; ++t) neueSpalte[ordnung[t]] = t;
    std::vector<std::size_t> zeilen;
    for (std::size_t i = 0; i < r; ++i)
        if (aktiv[i]) zeilen.push_back(i);
    const std::size_t z = zeilen.size();
    const std::size_t wm = (c2 + 63) / 64, we = (z + 63) / 64, w = wm + we;
    std::vector<u64> matrix(z * w, 0);
    for (std::size_t k = 0; k < z; ++k) {
        u64* zeile = &matrix[k * w];
        for (u32 c : ungerade[zeilen[k]]) zeile[neueSpalte[c] / 64] |= u64{1} << (neueSpalte[c] % 64);
        zeile[wm + k / 64] |= u64{1} << (k % 64);
    }
    std::vector<u8> pivot(z, 0);
    for (u32 c = 0; c < c2; ++c) {
        const std::size_t wort = c / 64;
        const u64 maske = u64{1} << (c % 64);
        std::size_t p = z;
        for (std::size_t k = 0; k < z; ++k)
            if (!pivot[k] && (matrix[k * w + wort] & maske) != 0) {
                p = k;
                break;
            }
        if (p == z) continue;
        pivot[p] = 1;
        const u64* pz = &matrix[p * w];
        for (std::size_t k = p + 1; k < z; ++k) {
            u64* zeile = &matrix[k * w];
            if (pivot[k] || (zeile[wort] & maske) == 0) continue;
            // vor c sind in den Zeilen ohne Pivot alle Spalten schon getilgt
            for (std::size_t t = wort; t < w; ++t) zeile[t] ^= pz[t];
        }
    }
    std::vector<std::vector<std::size_t>> abhaengigkeiten;
    // jede Abhängigkeit trennt mindestens mit Wahrscheinlichkeit 1/2: 32 genügen
    for (std::size_t k = 0; k < z && abhaengigkeiten.size() < 32; ++k) {
        if (pivot[k]) continue;
        const u64* zeile = &matrix[k * w];
        // die Herkunft der Zeilen kann sich überschneiden: nur ungerade oft genannte Relationen zählen
        std::vector<u64> summeHerkunft(wh, 0);
        for (std::size_t t = 0; t < z; ++t)
            if (((zeile[wm + t / 64] >> (t % 64)) & 1u) != 0)
                for (std::size_t u = 0; u < wh; ++u) summeHerkunft[u] ^= herkunft[zeilen[t] * wh + u];
        std::vector<std::size_t> menge;
        for (std::size_t i = 0; i < r; ++i)
            if (((summeHerkunft[i / 64] >> (i % 64)) & 1u) != 0) menge.push_back(i);
        if (!menge.empty()) abhaengigkeiten.push_back(std::move(menge));
    }
    return abhaengigkeiten;
}

// X = ∏ x_i, Y = √(∏ Faktoren) · ∏ L_i (mod n); ggT(X − Y, n) für jede Abhängigkeit.
std::optional<mpz_class>
TeilerAusAbhaengigkeiten(const TFaktorBasis& basis, const std::vector<TRelation>& relationen,
                         const std::vector<std::vector<std::size_t>>& abhaengigkeiten) {
    const mpz_class& n = basis.n;
    std::vector<u32> exponent(basis.prim.size() + 1);
    for (const std::vector<std::size_t>& menge : abhaengigkeiten) {
        std::fill(exponent.begin(), exponent.end(), 0);
        mpz_class x = 1, y = 1;
        for (std::size_t i : menge) {
            const TRelation& r = relationen[i];
            x = x * r.x % n;
            y = y * r.grossPrim % n;
            for (u32 c : r.faktoren) ++exponent[c];
        }
        bool gerade = true;
        for (std::size_t c = 1; c < exponent.size(); ++c) {
            if (exponent[c] % 2 != 0) gerade = false;
            if (exponent[c] < 2) continue;
            mpz_class pe;
            mpz_powm_ui(pe.get_mpz_t(), mpz_class(basis.prim[c - 1]).get_mpz_t(), exponent[c] / 2,
                        n.get_mpz_t());
            y = y * pe % n;
        }
        assert(gerade && exponent[0] % 2 == 0);
        if (!gerade || exponent[0] % 2 != 0) continue;
        mpz_class g = x - y;
        mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n.get_mpz_t());
        if (g > 1 && g < n) return g;
    }
    return std::nullopt;
}

// Baut die Faktorbasis; gibt einen Primteiler von n zurück, wenn eine Primzahl bis pmax ihn teilt.
std::optional<mpz_class> BaueFaktorBasis(TFaktorBasis& basis, const mpz_class& n, std::size_t groesse) {
    std::vector<u32> primzahlen;
    // genug Primzahlen: etwa die Hälfte ist quadratischer Rest
    const double grenze = 3.0 * groesse * std::log(3.0 * groesse + 10) + 1000;
    primesieve::generate_primes(static_cast<u32>(grenze), &primzahlen);
    std::vector<u32> nModP(primzahlen.size());
    for (std::size_t i = 0; i < primzahlen.size(); ++i) {
        nModP[i] = static_cast<u32>(mpz_fdiv_ui(n.get_mpz_t(), primzahlen[i]));
        if (nModP[i] == 0 && n != primzahlen[i]) return mpz_class(primzahlen[i]);
    }
    basis.n = n;
    basis.k = WaehleMultiplikator(n, primzahlen, nModP);
    basis.kN = n * basis.k;
    basis.prim.push_back(2);
    basis.wurzel.push_back(1);
    for (std::size_t i = 1; i < primzahlen.size() && basis.prim.size() < groesse; ++i) {
        const u32 p = primzahlen[i];
        const u32 knp = static_cast<u32>(static_cast<u64>(nModP[i]) * (basis.k % p) % p);
        if (Legendre(knp, p) < 0) continue;
        basis.prim.push_back(p);
        basis.wurzel.push_back(WurzelMod(knp, p));
    }
    for (std::size_t j = 0; j < basis.prim.size(); ++j) {
        const u32 p = basis.prim[j];
        basis.logp.push_back(static_cast<u8>(std::lround(std::log2(static_cast<double>(p)))));
        basis.magie.push_back(UINT64_MAX / p + 1);
        basis.direkt.push_back(p == 2 || basis.k % p == 0 ? 1 : 0);
        if (p < kleinsteSiebPrimzahl) basis.ersterGesiebt = static_cast<u32>(j + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<mpz_class> SiebeTeiler(const mpz_class& n, unsigned threads, const TSteuerung& steuerung) {
    mpz_class unten, oben;
    mpz_ui_pow_ui(unten.get_mpz_t(), 10, 19);
    mpz_ui_pow_ui(oben.get_mpz_t(), 10, 60);
    if (n < unten || n >= oben) return std::nullopt;
    steuerung.PruefeStop();
    const TSiebParameter parameter = WaehleParameter(std::log10(n.get_d()) + 1);
    TFaktorBasis basis;
    if (auto teiler = BaueFaktorBasis(basis, n, static_cast<std::size_t>(parameter.fb))) return teiler;
    if (mpz_class g = gcd(n, mpz_class(basis.k)); g > 1 && g < n) return g;
    const std::size_t spalten = basis.prim.size() + 1;
    TSammlung sammlung(n, spalten + 64);
    const unsigned zahl = ThreadZahl(threads);
    std::vector<TSiebArbeiter> arbeiter;
    arbeiter.reserve(zahl);
    for (unsigned t = 0; t < zahl; ++t)
        arbeiter.emplace_back(basis, parameter, sammlung,
                              mpz_fdiv_ui(n.get_mpz_t(), 4294967291u) * 1000003ULL + t);
    // Einige Runden: findet keine Abhängigkeit einen Teiler, mehr Relationen sammeln.
    for (unsigned runde = 0; runde < 4; ++runde) {
        if (zahl == 1) {
            arbeiter[0].Laufe(steuerung);
        } else {
            std::vector<std::exception_ptr> fehler(zahl);
            std::vector<std::thread> faeden;
            for (unsigned t = 1; t < zahl; ++t)
                faeden.emplace_back([&, t] {
                    try {
                        arbeiter[t].Laufe(steuerung);
                    } catch (...) {
                        fehler[t] = std::current_exception();
                        sammlung.genug.store(true); // die anderen Threads halten an
                    }
                });
            try {
                arbeiter[0].Laufe(steuerung);
            } catch (...) {
                fehler[0] = std::current_exception();
                sammlung.genug.store(true);
            }
            for (std::thread& f : faeden) f.join();
            for (const std::exception_ptr& e : fehler)
                if (e) std::rethrow_exception(e);
        }
        steuerung.PruefeStop();
        if (!sammlung.genug.load()) return std::nullopt; // keine neuen A mehr
        const auto abhaengigkeiten = FindeAbhaengigkeiten(sammlung.voll, spalten);
        if (auto teiler = TeilerAusAbhaengigkeiten(basis, sammlung.voll, abhaengigkeiten)) return teiler;
        sammlung.SetzeZiel(sammlung.voll.size() + sammlung.voll.size() / 10 + 32);
    }
    return std::nullopt;
}

} // namespace PrimzahlLauf::Schnell
