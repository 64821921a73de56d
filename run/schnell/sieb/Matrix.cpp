#include "run/schnell/sieb/Matrix.h"

#include "run/schnell/sieb/Filter.h"
#include "run/schnell/sieb/Lanczos.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace PrimzahlLauf::Schnell::Sieb {

namespace {

constexpr std::size_t ueberschuss = 64; // so viele Zeilen mehr als Spalten bleiben im dichten Weg

// Die Zeilen der Matrix in der Verkleinerung: je Relation die Spalten mit ungeradem Exponenten
// (sortiert) und ihre Herkunft als Bitmenge über den Relationen (Zeile i: Wörter i · wh …).
struct TZeilen {
    std::size_t r = 0, wh = 0;
    std::vector<std::vector<u32>> ungerade;
    std::vector<u64> herkunft;
    std::vector<u8> aktiv;
    std::vector<u32> summe; // Zwischenspeicher für Addiere

    // Zeile k += Zeile i, in den (sortierten) Spalten wie in der Herkunft
    void Addiere(u32 i, u32 k) {
        summe.clear();
        std::set_symmetric_difference(ungerade[i].begin(), ungerade[i].end(), ungerade[k].begin(),
                                      ungerade[k].end(), std::back_inserter(summe));
        ungerade[k].swap(summe);
        for (std::size_t t = 0; t < wh; ++t) herkunft[k * wh + t] ^= herkunft[i * wh + t];
    }
};

// Die Spalten der aktiven Zeilen: zaehler[c] ihr Gewicht, liste[anfang[c] …] die Zeilen mit Spalte c.
struct TSpalten {
    std::vector<u32> zaehler, anfang, liste;
    std::size_t eintraege = 0, zeilenZahl = 0;
};

TZeilen BaueZeilen(std::vector<std::vector<u32>> ungerade) {
    TZeilen z;
    z.r = ungerade.size();
    z.wh = (z.r + 63) / 64;
    z.ungerade = std::move(ungerade);
    z.herkunft.assign(z.r * z.wh, 0);
    z.aktiv.assign(z.r, 1);
    for (std::size_t i = 0; i < z.r; ++i) z.herkunft[i * z.wh + i / 64] |= u64{1} << (i % 64);
    return z;
}

void ZaehleSpalten(const TZeilen& z, std::size_t spalten, TSpalten& s) {
    std::fill(s.zaehler.begin(), s.zaehler.end(), 0);
    s.eintraege = 0;
    s.zeilenZahl = 0;
    for (std::size_t i = 0; i < z.r; ++i) {
        if (!z.aktiv[i]) continue;
        ++s.zeilenZahl;
        s.eintraege += z.ungerade[i].size();
        for (u32 c : z.ungerade[i]) ++s.zaehler[c];
    }
    s.anfang[0] = 0;
    for (std::size_t c = 0; c < spalten; ++c) s.anfang[c + 1] = s.anfang[c] + s.zaehler[c];
    s.liste.resize(s.anfang[spalten]);
    for (std::size_t c = 0; c < spalten; ++c) s.zaehler[c] = 0;
    for (std::size_t i = 0; i < z.r; ++i) {
        if (!z.aktiv[i]) continue;
        for (u32 c : z.ungerade[i]) s.liste[s.anfang[c] + s.zaehler[c]++] = static_cast<u32>(i);
    }
}

// Ein Durchgang über die Spalten bis zum Gewicht gewichtGrenze, deren Zeilen in diesem Durchgang noch
// unberührt sind; Ergebnis: wie viele getilgt wurden. Veraltete Listen nach einer Änderung im selben
// Durchgang schaden nicht: Zeilen addieren und streichen erhält jede gefundene Abhängigkeit, nur die
// Verkleinerung wird kleiner.
std::size_t TilgeLeichteSpalten(TZeilen& z, const TSpalten& s, std::size_t spalten, u32 gewichtGrenze,
                                std::vector<u8>& beruehrt) {
    std::fill(beruehrt.begin(), beruehrt.end(), 0);
    std::size_t getilgt = 0;
    for (std::size_t c = 0; c < spalten; ++c) {
        const u32 gewicht = s.zaehler[c];
        if (gewicht == 0 || gewicht > gewichtGrenze) continue;
        const u32* zeilenVonC = &s.liste[s.anfang[c]];
        if (std::any_of(zeilenVonC, zeilenVonC + gewicht, [&](u32 i) { return beruehrt[i] != 0; })) continue;
        // die leichteste Zeile tilgt c aus den anderen und fällt weg
        const u32 pivot = *std::min_element(zeilenVonC, zeilenVonC + gewicht, [&](u32 x, u32 y) {
            return z.ungerade[x].size() < z.ungerade[y].size();
        });
        for (u32 t = 0; t < gewicht; ++t) {
            const u32 k = zeilenVonC[t];
            beruehrt[k] = 1;
            if (k != pivot) z.Addiere(pivot, k);
        }
        z.aktiv[pivot] = 0;
        ++getilgt;
    }
    return getilgt;
}

// Zu viele Zeilen für die besetzten Spalten: die schwersten weglassen (danach entstehen neue einzelne
// Spalten). false, wenn keine wegfiel.
bool LasseSchwereZeilenWeg(TZeilen& z, const TSpalten& s, std::size_t spalten) {
    std::vector<u32> zeilen;
    std::size_t besetzt = 0;
    for (std::size_t c = 0; c < spalten; ++c) besetzt += s.zaehler[c] > 0 ? 1 : 0;
    for (std::size_t i = 0; i < z.r; ++i)
        if (z.aktiv[i]) zeilen.push_back(static_cast<u32>(i));
    if (zeilen.size() <= besetzt + ueberschuss) return false;
    std::sort(zeilen.begin(), zeilen.end(),
              [&](u32 x, u32 y) { return z.ungerade[x].size() > z.ungerade[y].size(); });
    for (std::size_t t = 0; t < zeilen.size() - besetzt - ueberschuss; ++t) z.aktiv[zeilen[t]] = 0;
    return true;
}

// Die dünne Verkleinerung; danach hält s die Gewichte der Spalten zu Beginn des letzten Durchgangs.
void Verkleinere(TZeilen& z, std::size_t spalten, TSpalten& s, const TSteuerung& steuerung) {
    s.zaehler.assign(spalten, 0);
    s.anfang.assign(spalten + 1, 0);
    std::vector<u8> beruehrt(z.r);
    u32 gewichtGrenze = 2; // Spalten bis zu diesem Gewicht werden getilgt, die Grenze wächst langsam
    for (bool weiter = true; weiter;) {
        steuerung.PruefeStop();
        ZaehleSpalten(z, spalten, s);
        const std::size_t getilgt = TilgeLeichteSpalten(z, s, spalten, gewichtGrenze, beruehrt);
        // lohnt der Durchgang kaum noch, die Grenze heben, solange die Zeilen kürzer als ein Achtel der
        // Spalten bleiben; jeder Durchgang kostet so viel wie alle Einträge
        // (ohne Zeilen tilgt kein Durchgang mehr etwas: dann weiter unten zu Ende)
        if (getilgt > 0 && getilgt * 64 >= s.zeilenZahl) continue;
        if (gewichtGrenze < 16 && s.eintraege * 8 < s.zeilenZahl * spalten) {
            gewichtGrenze = gewichtGrenze < 4 ? gewichtGrenze + 1 : gewichtGrenze * 3 / 2;
            continue;
        }
        weiter = LasseSchwereZeilenWeg(z, s, spalten);
    }
}

// Die verbleibenden Zeilen dicht zu 64-Bit-Wörtern: erst die Spalten (dünne zuerst halten die Auffüllung
// klein), dann je Zeile ihre Einheitsmatrix.
struct TDichteMatrix {
    std::vector<std::size_t> zeilen; // Zeile k ist die Zeile zeilen[k] der Verkleinerung
    std::size_t spalten = 0, wm = 0, w = 0;
    std::vector<u64> bits; // Zeile k: Wörter k · w …, die Einheitsmatrix ab Wort wm
};

TDichteMatrix BaueDichteMatrix(const TZeilen& z, const std::vector<u32>& zaehler, std::size_t spalten) {
    std::vector<u32> ordnung;
    for (u32 c = 0; c < spalten; ++c)
        if (zaehler[c] > 0) ordnung.push_back(c);
    std::sort(ordnung.begin(), ordnung.end(), [&](u32 x, u32 y) { return zaehler[x] < zaehler[y]; });
    std::vector<u32> neueSpalte(spalten, UINT32_MAX);
    TDichteMatrix d;
    d.spalten = ordnung.size();
    for (u32 t = 0; t < d.spalten; ++t) neueSpalte[ordnung[t]] = t;
    for (std::size_t i = 0; i < z.r; ++i)
        if (z.aktiv[i]) d.zeilen.push_back(i);
    const std::size_t zz = d.zeilen.size();
    d.wm = (d.spalten + 63) / 64;
    d.w = d.wm + (zz + 63) / 64;
    d.bits.assign(zz * d.w, 0);
    for (std::size_t k = 0; k < zz; ++k) {
        u64* zeile = &d.bits[k * d.w];
        for (u32 c : z.ungerade[d.zeilen[k]]) zeile[neueSpalte[c] / 64] |= u64{1} << (neueSpalte[c] % 64);
        zeile[d.wm + k / 64] |= u64{1} << (k % 64);
    }
    return d;
}

// Gauß: je Spalte die erste Zeile ohne Pivot mit dieser Spalte als Pivot, auf die späteren addiert.
// Ergebnis: je Zeile 1, wenn sie Pivot wurde; die übrigen sind im Spaltenteil null.
std::vector<u8> Eliminiere(TDichteMatrix& d, const TSteuerung& steuerung) {
    const std::size_t zz = d.zeilen.size(), w = d.w;
    std::vector<u8> pivot(zz, 0);
    for (u32 c = 0; c < d.spalten; ++c) {
        if (c % 64 == 0) steuerung.PruefeStop();
        const std::size_t wort = c / 64;
        const u64 maske = u64{1} << (c % 64);
        std::size_t p = zz;
        for (std::size_t k = 0; k < zz; ++k)
            if (!pivot[k] && (d.bits[k * w + wort] & maske) != 0) {
                p = k;
                break;
            }
        if (p == zz) continue;
        pivot[p] = 1;
        const u64* pz = &d.bits[p * w];
        for (std::size_t k = p + 1; k < zz; ++k) {
            u64* zeile = &d.bits[k * w];
            if (pivot[k] || (zeile[wort] & maske) == 0) continue;
            // vor c sind in den Zeilen ohne Pivot alle Spalten schon getilgt
            for (std::size_t t = wort; t < w; ++t) zeile[t] ^= pz[t];
        }
    }
    return pivot;
}

// Der dichte Weg: Verkleinerung, dann Gauß; die Abhängigkeiten als Indizes in ungerade.
std::vector<std::vector<std::size_t>> AbhaengigkeitenDicht(std::vector<std::vector<u32>> ungerade,
                                                           std::size_t spalten, const TSteuerung& steuerung) {
    TZeilen z = BaueZeilen(std::move(ungerade));
    TSpalten s;
    Verkleinere(z, spalten, s, steuerung);
    TDichteMatrix d = BaueDichteMatrix(z, s.zaehler, spalten);
    const std::vector<u8> pivot = Eliminiere(d, steuerung);
    steuerung.PruefeStop();
    std::vector<std::vector<std::size_t>> abhaengigkeiten;
    for (std::size_t k = 0; k < d.zeilen.size() && abhaengigkeiten.size() < hoechstensAbhaengigkeiten; ++k) {
        if (pivot[k]) continue;
        const u64* zeile = &d.bits[k * d.w];
        // die Herkunft der Zeilen kann sich überschneiden: nur ungerade oft genannte Relationen zählen
        std::vector<u64> summeHerkunft(z.wh, 0);
        for (std::size_t t = 0; t < d.zeilen.size(); ++t)
            if (((zeile[d.wm + t / 64] >> (t % 64)) & 1u) != 0)
                for (std::size_t u = 0; u < z.wh; ++u) summeHerkunft[u] ^= z.herkunft[d.zeilen[t] * z.wh + u];
        std::vector<std::size_t> menge;
        for (std::size_t i = 0; i < z.r; ++i)
            if (((summeHerkunft[i / 64] >> (i % 64)) & 1u) != 0) menge.push_back(i);
        if (!menge.empty()) abhaengigkeiten.push_back(std::move(menge));
    }
    return abhaengigkeiten;
}

// Die Abhängigkeiten der gefilterten Matrix als Indizes der Relationen, aufsteigend.
std::vector<std::size_t> NachHerkunft(const TDuenneMatrix& m, std::vector<std::size_t> zeilen) {
    for (std::size_t& k : zeilen) k = m.herkunft[k];
    std::sort(zeilen.begin(), zeilen.end());
    return zeilen;
}

std::vector<std::vector<std::size_t>> DichtGefiltert(const TDuenneMatrix& m, const TSteuerung& steuerung) {
    std::vector<std::vector<u32>> ungerade(m.Zeilen());
    for (std::size_t k = 0; k < m.Zeilen(); ++k)
        ungerade[k].assign(m.spalte.begin() + static_cast<std::ptrdiff_t>(m.anfang[k]),
                           m.spalte.begin() + static_cast<std::ptrdiff_t>(m.anfang[k + 1]));
    std::vector<std::vector<std::size_t>> abhaengigkeiten = AbhaengigkeitenDicht(std::move(ungerade), m.spalten, steuerung);
    for (std::vector<std::size_t>& menge : abhaengigkeiten) menge = NachHerkunft(m, std::move(menge));
    return abhaengigkeiten;
}

// Block-Lanczos mit neuem Start nach jedem Fehlschlag; leer, wenn alle Versuche scheitern.
std::vector<std::vector<std::size_t>> LanczosGefiltert(const TDuenneMatrix& m, unsigned threads,
                                                       const TSteuerung& steuerung) {
    for (unsigned versuch = 0; versuch < lanczosVersuche; ++versuch) {
        const TKernBlock kern = BlockLanczos(m, threads, 0x5EB1A2C3D4E5F607ULL + versuch, steuerung);
        if (kern.anzahl == 0) continue;
        std::vector<std::vector<std::size_t>> abhaengigkeiten;
        for (unsigned j = 0; j < kern.anzahl && abhaengigkeiten.size() < hoechstensAbhaengigkeiten; ++j) {
            std::vector<std::size_t> menge;
            for (std::size_t k = 0; k < m.Zeilen(); ++k)
                if (((kern.bits[k] >> j) & 1u) != 0) menge.push_back(k);
            abhaengigkeiten.push_back(NachHerkunft(m, std::move(menge)));
        }
        return abhaengigkeiten;
    }
    return {};
}

} // namespace

std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten, unsigned threads,
                                                           const TSteuerung& steuerung, TMatrixWeg weg) {
    steuerung.PruefeStop();
    if (weg == TMatrixWeg::Dicht || (weg == TMatrixWeg::Wahl && relationen.size() <= dichtGrenze))
        return AbhaengigkeitenDicht(UngeradeSpalten(relationen), spalten, steuerung);
    const TDuenneMatrix m = Filtere(relationen, spalten, lanczosUeberschuss, steuerung);
    if (weg == TMatrixWeg::Wahl && m.Zeilen() <= dichtGrenze) return DichtGefiltert(m, steuerung);
    std::vector<std::vector<std::size_t>> abhaengigkeiten = LanczosGefiltert(m, ThreadZahl(threads), steuerung);
    if (abhaengigkeiten.empty() && weg == TMatrixWeg::Wahl && m.Zeilen() <= dichtNotGrenze)
        return DichtGefiltert(m, steuerung);
    return abhaengigkeiten;
}

std::vector<std::vector<std::size_t>> FindeAbhaengigkeiten(const std::vector<TRelation>& relationen,
                                                           std::size_t spalten) {
    const TSteuerung ohneStopp;
    return FindeAbhaengigkeiten(relationen, spalten, 1, ohneStopp);
}

} // namespace PrimzahlLauf::Schnell::Sieb
