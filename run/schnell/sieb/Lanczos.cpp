#include "run/schnell/sieb/Lanczos.h"

#include "run/schnell/ablauf/Team.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace PrimzahlLauf::Schnell::Sieb {

namespace {

// Ein Block 64 × 64 über GF(2): Zeile a hält in Bit b den Eintrag (a, b).
using TBlock = std::array<u64, 64>;

TBlock Mal(const TBlock& p, const TBlock& q) {
    TBlock e{};
    for (unsigned a = 0; a < 64; ++a)
        for (u64 rest = p[a]; rest != 0; rest &= rest - 1) e[a] ^= q[static_cast<unsigned>(__builtin_ctzll(rest))];
    return e;
}

TBlock Summe(const TBlock& p, const TBlock& q) {
    TBlock e;
    for (unsigned a = 0; a < 64; ++a) e[a] = p[a] ^ q[a];
    return e;
}

TBlock Einheit() {
    TBlock e;
    for (unsigned a = 0; a < 64; ++a) e[a] = u64{1} << a;
    return e;
}

// M · diag(S): die Spalten außerhalb von S null
TBlock NurSpalten(TBlock m, u64 s) {
    for (u64& zeile : m) zeile &= s;
    return m;
}

bool IstNull(const TBlock& m) {
    return std::all_of(m.begin(), m.end(), [](u64 z) { return z == 0; });
}

// v · M_1 … v · M_K für Zeilen v zu 64 Bit: je Byte von v eine Tafel der 256 Summen von Zeilen von M_j,
// die K Tafeln ineinander (ein Zugriff holt alle K).
template <unsigned K>
struct TMalTafel {
    std::array<u64, K * 8 * 256> t;
    void Setze(const std::array<TBlock, K>& m) {
        for (unsigned b = 0; b < 8; ++b) {
            u64* tafel = &t[b * 256 * K];
            for (unsigned j = 0; j < K; ++j) tafel[j] = 0;
            for (unsigned w = 1; w < 256; ++w)
                for (unsigned j = 0; j < K; ++j)
                    tafel[w * K + j] =
                        tafel[(w & (w - 1)) * K + j] ^ m[j][8 * b + static_cast<unsigned>(__builtin_ctz(w))];
        }
    }
    std::array<u64, K> Anwenden(u64 v) const {
        std::array<u64, K> e{};
        for (unsigned b = 0; b < 8; ++b) {
            const u64* eintrag = &t[(b * 256 + ((v >> (8 * b)) & 255)) * K];
            for (unsigned j = 0; j < K; ++j) e[j] ^= eintrag[j];
        }
        return e;
    }
};

// Vᵀ · W_1 … Vᵀ · W_K über einen Teil der Zeilen: je Byte von v die Summe der w mit diesem Byte, am
// Ende zu Zeilen zusammengesetzt (Zeile 8b + t sind die Einträge mit Bit t im Byte b).
template <unsigned K>
struct TProduktTafel {
    std::array<u64, K * 8 * 256> t{};
    void Addiere(u64 v, const std::array<u64, K>& w) {
        for (unsigned b = 0; b < 8; ++b) {
            u64* eintrag = &t[(b * 256 + ((v >> (8 * b)) & 255)) * K];
            for (unsigned j = 0; j < K; ++j) eintrag[j] ^= w[j];
        }
    }
    std::array<TBlock, K> Ergebnis() const {
        std::array<TBlock, K> e{};
        for (unsigned b = 0; b < 8; ++b)
            for (unsigned w = 1; w < 256; ++w)
                for (unsigned j = 0; j < K; ++j) {
                    const u64 summe = t[(b * 256 + w) * K + j];
                    if (summe == 0) continue;
                    for (unsigned rest = w; rest != 0; rest &= rest - 1)
                        e[j][8 * b + static_cast<unsigned>(__builtin_ctz(rest))] ^= summe;
                }
        return e;
    }
};

// Montgomerys Wahl von S_i und W_i^inv = S_i (S_iᵀ T S_i)⁻¹ S_iᵀ für T = V_iᵀ A V_i: Gauß auf [T | I],
// die Spalten, die im vorigen S fehlten, zuerst (so kommt jede Spalte spätestens im nächsten Schritt
// vor). Findet eine Spalte keinen Pivot in T, nimmt sie ihn aus der rechten Hälfte und ihre Zeile
// fällt weg. Ergebnis: die Maske von S (0: die Auswahl scheiterte).
u64 WaehleS(const TBlock& t, u64 vorigesS, TBlock& winv) {
    std::array<u64, 64> links = t, rechts = Einheit();
    std::array<unsigned, 64> ordnung;
    unsigned k = 0;
    for (unsigned c = 0; c < 64; ++c)
        if (((vorigesS >> c) & 1u) == 0) ordnung[k++] = c;
    for (unsigned c = 0; c < 64; ++c)
        if (((vorigesS >> c) & 1u) != 0) ordnung[k++] = c;
    u64 s = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned c = ordnung[i];
        const u64 bit = u64{1} << c;
        bool ausLinks = true;
        unsigned j = i;
        while (j < 64 && (links[ordnung[j]] & bit) == 0) ++j;
        if (j == 64) {
            ausLinks = false;
            j = i;
            while (j < 64 && (rechts[ordnung[j]] & bit) == 0) ++j;
            if (j == 64) return 0;
        }
        std::swap(links[c], links[ordnung[j]]);
        std::swap(rechts[c], rechts[ordnung[j]]);
        for (unsigned z = 0; z < 64; ++z) {
            if (z == c) continue;
            if (((ausLinks ? links[z] : rechts[z]) & bit) != 0) {
                links[z] ^= links[c];
                rechts[z] ^= rechts[c];
            }
        }
        if (ausLinks) {
            s |= bit;
        } else {
            links[c] = rechts[c] = 0;
        }
    }
    winv = rechts;
    return s;
}

// Die Threads eines Laufs: Arbeiter 0 lenkt und rechnet mit, die übrigen holen sich die Blöcke jeder
// Phase über einen gemeinsamen Zähler. zustand hält die Nummer der Phase (Bits 32 …), die Zahl ihrer
// Blöcke (16 …) und den nächsten freien Block (0 …): wer einen Block nimmt, nimmt ihn in einem Wort mit
// seiner Phase, eine alte Phase kann also nie einen Block der neuen bekommen. Ein Helfer ohne Arbeit
// dreht sich kurz und schläft dann auf zustand (ein belasteter Rechner gibt die Kerne so den
// rechnenden Threads), Arbeiter 0 weckt bei jeder neuen Phase.
class TLanczosTeam {
public:
    explicit TLanczosTeam(std::atomic<bool>& ende) : ende(ende) {}

    // Rechnet aufgabe(0 … bloecke − 1) auf allen Arbeitern; false, wenn ein Helfer scheiterte (ende
    // gesetzt, Parallel wirft dann seine Ausnahme).
    bool Verteile(unsigned bloecke, const std::function<void(unsigned)>& arbeit) {
        aufgabe.store(&arbeit, std::memory_order_relaxed);
        fertig.store(0, std::memory_order_relaxed);
        phase = (phase + 1) & 0xFFFFFFFFu;
        zustand.store(phase << 32 | u64{bloecke} << 16, std::memory_order_release);
        zustand.notify_all();
        Arbeite();
        for (unsigned runde = 0; fertig.load(std::memory_order_acquire) < bloecke; ++runde) {
            if (ende.load(std::memory_order_relaxed)) return false;
            if (runde < 4096)
                __builtin_ia32_pause();
            else if (runde < 8192)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return true;
    }

    // Nur Arbeiter 0, zuletzt: die Helfer hören auf (auch die schlafenden).
    void Beende() {
        ende.store(true, std::memory_order_release);
        zustand.store(((phase + 1) & 0xFFFFFFFFu) << 32, std::memory_order_release);
        zustand.notify_all();
    }

    void Hilf() {
        while (!ende.load(std::memory_order_acquire)) {
            if (Arbeite()) continue;
            const u64 gesehen = zustand.load(std::memory_order_acquire);
            bool neu = false;
            for (unsigned runde = 0; runde < 1024 && !neu; ++runde) {
                __builtin_ia32_pause();
                neu = zustand.load(std::memory_order_relaxed) != gesehen;
            }
            if (!neu && !ende.load(std::memory_order_acquire)) zustand.wait(gesehen, std::memory_order_acquire);
        }
    }

private:
    bool Arbeite() {
        bool getan = false;
        u64 z = zustand.load(std::memory_order_acquire);
        for (;;) {
            const u64 bloecke = (z >> 16) & 0xFFFF, naechster = z & 0xFFFF;
            if (naechster >= bloecke) return getan;
            if (!zustand.compare_exchange_weak(z, z + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            (*aufgabe.load(std::memory_order_relaxed))(static_cast<unsigned>(naechster));
            fertig.fetch_add(1, std::memory_order_release);
            getan = true;
            z = zustand.load(std::memory_order_acquire);
        }
    }

    std::atomic<bool>& ende;
    std::atomic<u64> zustand{0};
    std::atomic<unsigned> fertig{0};
    std::atomic<const std::function<void(unsigned)>*> aufgabe{nullptr};
    u64 phase = 0; // nur Arbeiter 0
};

// Grenzen von Blöcken mit etwa gleich vielen Einträgen: Block b sind die Zeilen grenze[b] … grenze[b+1]−1.
std::vector<std::size_t> TeileNachEintraegen(const std::vector<std::size_t>& anfang, unsigned bloecke) {
    const std::size_t zeilen = anfang.size() - 1, gesamt = anfang.back();
    std::vector<std::size_t> grenze{0};
    std::size_t k = 0;
    for (unsigned b = 1; b < bloecke; ++b) {
        const std::size_t ziel = gesamt / bloecke * b + (b * (gesamt % bloecke)) / bloecke;
        while (k < zeilen && anfang[k] < ziel) ++k;
        grenze.push_back(std::max(k, grenze.back()));
    }
    grenze.push_back(zeilen);
    return grenze;
}

u64 Zufall(u64& zustand) {
    u64 z = (zustand += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

unsigned NiedrigstesBit(u128 x) {
    const u64 unten = static_cast<u64>(x);
    return unten != 0 ? static_cast<unsigned>(__builtin_ctzll(unten))
                      : 64 + static_cast<unsigned>(__builtin_ctzll(static_cast<u64>(x >> 64)));
}

// Spaltenumformungen in GF(2) mit 128 Spalten: die Zeilen von a der Reihe nach, je Zeile die erste
// erlaubte noch freie Spalte mit einer Eins als Pivot, auf die übrigen freien mit einer Eins addiert;
// dieselben Umformungen auf b. Danach sind die freien erlaubten Spalten in a null, die Pivotspalten
// unabhängig (jede später addierte Spalte hat in den früheren Pivotzeilen schon null). Ergebnis: die
// Pivotspalten. Kosten: je Pivot ein Durchgang über a und b.
u128 FormeSpaltenUm(std::vector<u128>& a, std::vector<u128>& b, u128 erlaubt) {
    u128 pivots = 0;
    for (const u128& zeile : a) {
        const u128 rest = zeile & erlaubt & ~pivots;
        if (rest == 0) continue;
        const u128 bit = u128{1} << NiedrigstesBit(rest);
        pivots |= bit;
        const u128 maske = rest & ~bit;
        if (maske == 0) continue;
        for (u128& z : a)
            if ((z & bit) != 0) z ^= maske;
        for (u128& z : b)
            if ((z & bit) != 0) z ^= maske;
    }
    return pivots;
}

class TLanczos {
public:
    TLanczos(const TDuenneMatrix& m, unsigned threads, const TSteuerung& steuerung)
        : m(m), n(m.Zeilen()), steuerung(steuerung), threads(std::max(1u, threads)) {
        // Die schwersten Spalten (bis zu 64, jede in mindestens einer von 64 Zeilen) dicht: je Zeile ein
        // Wort, ihr Anteil an den Produkten über Tafeln zu acht Zugriffen je Zeile statt einem je Eintrag
        // (im Sieb die kleinen Primzahlen
        // und das Vorzeichen, ein großer Teil aller Einträge).
        std::vector<std::size_t> gewicht(m.spalten, 0);
        for (u32 c : m.spalte) ++gewicht[c];
        std::vector<u32> ordnung(m.spalten);
        for (u32 c = 0; c < m.spalten; ++c) ordnung[c] = c;
        const std::size_t zahlSchwer = std::min<std::size_t>(64, m.spalten);
        std::partial_sort(ordnung.begin(), ordnung.begin() + static_cast<std::ptrdiff_t>(zahlSchwer), ordnung.end(),
                          [&](u32 a, u32 b) { return gewicht[a] > gewicht[b]; });
        std::vector<int> schwerIndex(m.spalten, -1);
        for (std::size_t j = 0; j < zahlSchwer && gewicht[ordnung[j]] * 64 >= n; ++j) {
            schwerIndex[ordnung[j]] = static_cast<int>(j);
            schwer.push_back(ordnung[j]);
        }
        // die übrigen Einträge dünn, als Zeilen und als Spalten (B · v sammelt je Spalte)
        dicht.assign(n, 0);
        zeilenAnfang.assign(n + 1, 0);
        spaltenAnfang.assign(m.spalten + 1, 0);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t t = m.anfang[k]; t < m.anfang[k + 1]; ++t) {
                const u32 c = m.spalte[t];
                if (schwerIndex[c] >= 0) {
                    dicht[k] |= u64{1} << schwerIndex[c];
                } else {
                    zeilenSpalten.push_back(c);
                    ++spaltenAnfang[c + 1];
                }
            }
            zeilenAnfang[k + 1] = zeilenSpalten.size();
        }
        for (std::size_t c = 0; c < m.spalten; ++c) spaltenAnfang[c + 1] += spaltenAnfang[c];
        spaltenZeilen.resize(zeilenSpalten.size());
        std::vector<std::size_t> fuellung(spaltenAnfang.begin(), spaltenAnfang.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t t = zeilenAnfang[k]; t < zeilenAnfang[k + 1]; ++t)
                spaltenZeilen[fuellung[zeilenSpalten[t]]++] = static_cast<u32>(k);
        // Blöcke: einer je Thread wäre ungleich verteilt, zu kleine kosten die Tafeln je Block
        const std::size_t proBlock = 1u << 15;
        const unsigned bloecke = this->threads == 1 ? 1u
            : static_cast<unsigned>(std::clamp<std::size_t>(m.spalte.size() / proBlock, this->threads,
                                                            4 * std::size_t{this->threads}));
        zeilenBloecke = TeileNachEintraegen(zeilenAnfang, bloecke);
        spaltenBloecke = TeileNachEintraegen(spaltenAnfang, bloecke);
        for (unsigned b = 0; b <= bloecke; ++b) gleicheBloecke.push_back(n * b / bloecke);
        teile.resize(bloecke);
        teileDicht.resize(bloecke);
        bv.resize(m.spalten);
    }

    TKernBlock Laufe(u64 saat) {
        std::atomic<bool> ende{false};
        TLanczosTeam team(ende);
        TKernBlock ergebnis;
        const auto arbeit = [&](unsigned i) {
            if (i != 0) {
                team.Hilf();
                return;
            }
            // endet Arbeiter 0 auf welche Weise auch immer, hören die Helfer auf
            struct TEnde {
                TLanczosTeam& team;
                ~TEnde() { team.Beende(); }
            } endeAmSchluss{team};
            ergebnis = Rechne(team, saat);
        };
        if (threads == 1)
            arbeit(0);
        else
            Parallel(threads, arbeit, ende);
        return ergebnis;
    }

private:
    // bv = B · quelle (je Spalte der Matrix die Summe ihrer Zeilen); die schweren Spalten aus den Tafeln
    // je Block der Zeilen, danach die Tafel für ihren Anteil an Bᵀ · bv
    bool BMal(TLanczosTeam& team, const std::vector<u64>& quelle) {
        const bool gut = team.Verteile(static_cast<unsigned>(teile.size()), [&](unsigned b) {
            if (!schwer.empty()) {
                TProduktTafel<1> tafel;
                for (std::size_t k = zeilenBloecke[b]; k < zeilenBloecke[b + 1]; ++k) tafel.Addiere(dicht[k], {quelle[k]});
                teileDicht[b] = tafel.Ergebnis()[0];
            }
            const u64* q = quelle.data();
            const u32* zeilen = spaltenZeilen.data();
            const std::size_t* anfang = spaltenAnfang.data();
            u64* y = bv.data();
            for (std::size_t c = spaltenBloecke[b], bis = spaltenBloecke[b + 1]; c < bis; ++c) {
                u64 s = 0;
                for (std::size_t t = anfang[c], e = anfang[c + 1]; t < e; ++t) s ^= q[zeilen[t]];
                y[c] = s;
            }
        });
        if (!gut || schwer.empty()) return gut;
        TBlock summe{};
        for (const TBlock& teil : teileDicht) summe = Summe(summe, teil);
        for (std::size_t j = 0; j < schwer.size(); ++j) bv[schwer[j]] = summe[j];
        tafelSchwer.Setze({summe});
        return true;
    }

    // ziel = Bᵀ · bv; mit produkte je Block V_iᵀ A V_i, (A V_i)ᵀ (A V_i) und V_iᵀ V_0
    bool BTMal(TLanczosTeam& team, std::vector<u64>& ziel, const std::vector<u64>* v) {
        return team.Verteile(static_cast<unsigned>(teile.size()), [&](unsigned b) {
            const std::size_t von = zeilenBloecke[b], bis = zeilenBloecke[b + 1];
            const u64* y = bv.data();
            const u32* spalten = zeilenSpalten.data();
            const std::size_t* anfang = zeilenAnfang.data();
            u64* z = ziel.data();
            for (std::size_t k = von; k < bis; ++k) {
                u64 s = schwer.empty() ? 0 : tafelSchwer.Anwenden(dicht[k])[0];
                for (std::size_t t = anfang[k], e = anfang[k + 1]; t < e; ++t) s ^= y[spalten[t]];
                z[k] = s;
            }
            if (v == nullptr) return;
            TProduktTafel<2> nachV;  // V_iᵀ (A V_i), V_iᵀ V_0
            TProduktTafel<1> nachAv; // (A V_i)ᵀ (A V_i)
            const u64* vi = v->data();
            const u64* start = v0.data();
            for (std::size_t k = von; k < bis; ++k) {
                nachV.Addiere(vi[k], {z[k], start[k]});
                nachAv.Addiere(z[k], {z[k]});
            }
            const std::array<TBlock, 2> beide = nachV.Ergebnis();
            teile[b] = {beide[0], nachAv.Ergebnis()[0], beide[1]};
        });
    }

    TKernBlock Rechne(TLanczosTeam& team, u64 saat) {
        std::vector<u64> y(n), x(n, 0), av(n);
        std::array<std::vector<u64>, 3> vs = {std::vector<u64>(n), std::vector<u64>(n, 0), std::vector<u64>(n, 0)};
        for (u64& w : y) w = Zufall(saat);
        v0.resize(n);
        if (!BMal(team, y) || !BTMal(team, v0, nullptr)) return {};
        vs[0] = v0;
        unsigned ii = 0; // vs[ii] ist V_i, vs[(ii + 2) % 3] V_{i−1}, vs[(ii + 1) % 3] V_{i−2}
        TBlock winv1{}, winv2{}, vAv1{}, vA2v1{};
        u64 s1 = ~u64{0};
        const std::size_t grenze = n / 60 + 64; // erwartet etwa n / 63,2 Schritte
        TMalTafel<2> tafelDG;
        TMalTafel<1> tafelE, tafelF;
        bool fertigGerechnet = false;
        for (std::size_t schritt = 0; schritt < grenze; ++schritt) {
            steuerung.PruefeStop();
            std::vector<u64>& v = vs[ii];
            if (!BMal(team, v) || !BTMal(team, av, &v)) return {};
            TBlock vAv{}, vA2v{}, vV0{};
            for (const auto& teil : teile) {
                vAv = Summe(vAv, teil[0]);
                vA2v = Summe(vA2v, teil[1]);
                vV0 = Summe(vV0, teil[2]);
            }
            if (IstNull(vAv)) {
                fertigGerechnet = true;
                break;
            }
            TBlock winv{};
            const u64 s = WaehleS(vAv, s1, winv);
            if (s == 0) return {};
            // V_{i+1} = A V_i S_i S_iᵀ + V_i D + V_{i−1} E + V_{i−2} F (Montgomery, über GF(2) ohne
            // Vorzeichen), daneben X += V_i G mit G = W_i^inv V_iᵀ V_0
            tafelDG.Setze({Summe(Einheit(), Mal(winv, Summe(NurSpalten(vA2v, s), vAv))), Mal(winv, vV0)});
            tafelE.Setze({Mal(winv1, NurSpalten(vAv, s))});
            tafelF.Setze({NurSpalten(
                Mal(Mal(winv2, Summe(Einheit(), Mal(vAv1, winv1))), Summe(NurSpalten(vA2v1, s1), vAv1)), s)});
            std::vector<u64>& v1 = vs[(ii + 2) % 3];
            std::vector<u64>& v2 = vs[(ii + 1) % 3];
            const bool gut = team.Verteile(static_cast<unsigned>(teile.size()), [&](unsigned b) {
                for (std::size_t k = gleicheBloecke[b]; k < gleicheBloecke[b + 1]; ++k) {
                    const std::array<u64, 2> dg = tafelDG.Anwenden(v[k]);
                    x[k] ^= dg[1];
                    v2[k] = (av[k] & s) ^ dg[0] ^ tafelE.Anwenden(v1[k])[0] ^ tafelF.Anwenden(v2[k])[0];
                }
            });
            if (!gut) return {};
            ii = (ii + 1) % 3; // das neue V steht, wo V_{i−2} stand
            winv2 = winv1;
            winv1 = winv;
            vAv1 = vAv;
            vA2v1 = vA2v;
            s1 = s;
        }
        if (!fertigGerechnet) return {};
        return Kern(team, x, y, vs[ii]);
    }

    // Aus X − Y (A(X − Y) = 0, wenn V_m = 0) und V_m die Kombinationen mit B · z = 0, unabhängig gemacht
    // und nachgerechnet.
    TKernBlock Kern(TLanczosTeam& team, const std::vector<u64>& x, const std::vector<u64>& y,
                    const std::vector<u64>& vm) {
        std::vector<u128> z(n), bz(m.spalten, 0);
        for (std::size_t k = 0; k < n; ++k) z[k] = static_cast<u128>(x[k] ^ y[k]) | static_cast<u128>(vm[k]) << 64;
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t t = m.anfang[k]; t < m.anfang[k + 1]; ++t) bz[m.spalte[t]] ^= z[k];
        const u128 alle = ~u128{0};
        const u128 frei = alle & ~FormeSpaltenUm(bz, z, alle);
        std::vector<u128> keine;
        const u128 unabhaengig = FormeSpaltenUm(z, keine, frei);
        TKernBlock kern;
        kern.bits.assign(n, 0);
        for (unsigned j = 0; j < 128 && kern.anzahl < 64; ++j) {
            if (((unabhaengig >> j) & 1u) == 0) continue;
            for (std::size_t k = 0; k < n; ++k) kern.bits[k] |= static_cast<u64>((z[k] >> j) & 1u) << kern.anzahl;
            ++kern.anzahl;
        }
        // nachrechnen: B · kern = 0, sonst fällt die Spalte weg
        if (!BMal(team, kern.bits)) return {};
        u64 falsch = 0;
        for (u64 w : bv) falsch |= w;
        if (falsch != 0) {
            unsigned neu = 0;
            for (std::size_t k = 0; k < n; ++k) {
                u64 w = 0;
                neu = 0;
                for (unsigned j = 0; j < kern.anzahl; ++j)
                    if (((falsch >> j) & 1u) == 0) w |= ((kern.bits[k] >> j) & 1u) << neu++;
                kern.bits[k] = w;
            }
            kern.anzahl = neu;
        }
        return kern;
    }

    const TDuenneMatrix& m;
    const std::size_t n;
    const TSteuerung& steuerung;
    const unsigned threads;
    std::vector<u32> schwer;                          // die dichten Spalten, Bit j von dicht[k] ist schwer[j]
    std::vector<u64> dicht;                           // je Zeile die dichten Spalten
    std::vector<std::size_t> zeilenAnfang, spaltenAnfang; // die übrigen Einträge je Zeile und je Spalte
    std::vector<u32> zeilenSpalten, spaltenZeilen;
    std::vector<TBlock> teileDicht;
    TMalTafel<1> tafelSchwer;
    std::vector<std::size_t> zeilenBloecke, spaltenBloecke, gleicheBloecke;
    std::vector<std::array<TBlock, 3>> teile;
    std::vector<u64> bv, v0;
};

} // namespace

TKernBlock BlockLanczos(const TDuenneMatrix& m, unsigned threads, u64 saat, const TSteuerung& steuerung) {
    if (m.Zeilen() == 0) return {};
    TLanczos lanczos(m, threads, steuerung);
    return lanczos.Laufe(saat);
}

} // namespace PrimzahlLauf::Schnell::Sieb
