#include "run/schnell/sieb/Filter.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace PrimzahlLauf::Schnell::Sieb {

namespace {

u64 Mische(u64 h, u64 wert) {
    // splitmix64 über der Summe: jedes Wort ändert alle Bits
    u64 z = h + wert + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

u64 Streuwert(const std::vector<u32>& faktoren) {
    u64 h = faktoren.size();
    for (u32 f : faktoren) h = Mische(h, f);
    return h;
}

u64 Streuwert(const mpz_class& x) {
    const mpz_srcptr z = x.get_mpz_t();
    u64 h = static_cast<u64>(static_cast<std::int64_t>(mpz_size(z))) ^ (static_cast<u64>(mpz_sgn(z)) << 40);
    for (std::size_t t = 0; t < mpz_size(z); ++t) h = Mische(h, mpz_getlimbn(z, static_cast<mp_size_t>(t)));
    return h;
}

// Von Relationen mit gleichem Schlüssel bleibt die mit dem kleinsten Index; gleiche Streuwerte werden
// mit gleich bestätigt (die Läufe gleicher Streuwerte sind kurz).
template <class TGleich>
void StreicheDoppelte(std::vector<std::pair<u64, u32>>& schluessel, std::vector<u8>& aktiv, TGleich gleich) {
    std::sort(schluessel.begin(), schluessel.end());
    for (std::size_t a = 0; a < schluessel.size();) {
        std::size_t e = a + 1;
        while (e < schluessel.size() && schluessel[e].first == schluessel[a].first) ++e;
        for (std::size_t j = a + 1; j < e; ++j)
            for (std::size_t i = a; i < j; ++i)
                if (gleich(schluessel[i].second, schluessel[j].second)) {
                    aktiv[schluessel[j].second] = 0;
                    break;
                }
        a = e;
    }
}

// Die Zeilen während der Filterung: aktive Zeilen, das Gewicht je Spalte über ihnen und je Spalte alle
// Zeilen, die sie anfangs hatten (gestrichene bleiben in der Liste und werden übergangen).
struct TFilterStand {
    const std::vector<std::vector<u32>>& zeilen;
    std::vector<u8>& aktiv;
    std::vector<u32> gewicht, anfang, liste;
    std::vector<u32> einzelne; // Spalten, deren Gewicht auf eins fiel

    TFilterStand(const std::vector<std::vector<u32>>& zeilen, std::vector<u8>& aktiv, std::size_t spalten)
        : zeilen(zeilen), aktiv(aktiv), gewicht(spalten, 0), anfang(spalten + 1, 0) {
        for (std::size_t i = 0; i < zeilen.size(); ++i)
            if (aktiv[i])
                for (u32 c : zeilen[i]) ++gewicht[c];
        for (std::size_t c = 0; c < spalten; ++c) anfang[c + 1] = anfang[c] + gewicht[c];
        liste.resize(anfang[spalten]);
        std::vector<u32> fuellung(anfang.begin(), anfang.end() - 1);
        for (std::size_t i = 0; i < zeilen.size(); ++i)
            if (aktiv[i])
                for (u32 c : zeilen[i]) liste[fuellung[c]++] = static_cast<u32>(i);
        for (std::size_t c = 0; c < spalten; ++c)
            if (gewicht[c] == 1) einzelne.push_back(static_cast<u32>(c));
    }

    void Streiche(u32 i) {
        aktiv[i] = 0;
        for (u32 c : zeilen[i])
            if (--gewicht[c] == 1) einzelne.push_back(c);
    }

    // Streicht die Zeilen einzelner Spalten, bis keine mehr bleibt: jede Spalte fällt höchstens einmal
    // auf Gewicht eins, die Kosten sind also höchstens alle Einträge.
    void StreicheEinzelne() {
        while (!einzelne.empty()) {
            const u32 c = einzelne.back();
            einzelne.pop_back();
            if (gewicht[c] != 1) continue;
            for (u32 t = anfang[c]; t < anfang[c + 1]; ++t)
                if (aktiv[liste[t]]) {
                    Streiche(liste[t]);
                    break;
                }
        }
    }

    u32 Finde(std::vector<u32>& vater, u32 i) const {
        while (vater[i] != i) i = vater[i] = vater[vater[i]];
        return i;
    }

    // Ein Durchgang: die Cliquen (Zusammenhangskomponenten über Spalten vom Gewicht zwei), die größten
    // und bei gleicher Größe die schwersten zuerst, höchstens zahl davon gestrichen. Jede gestrichene
    // Clique senkt den Überschuss um höchstens eins (k Zeilen, mindestens k − 1 Spalten vom Gewicht zwei
    // werden leer), also unterschreitet er das Ziel nie.
    void StreicheCliquen(std::size_t zahl) {
        const u32 r = static_cast<u32>(zeilen.size());
        std::vector<u32> vater(r);
        std::iota(vater.begin(), vater.end(), 0u);
        for (std::size_t c = 0; c + 1 < anfang.size(); ++c) {
            if (gewicht[c] != 2) continue;
            u32 paar[2], k = 0;
            for (u32 t = anfang[c]; t < anfang[c + 1] && k < 2; ++t)
                if (aktiv[liste[t]]) paar[k++] = liste[t];
            const u32 a = Finde(vater, paar[0]), b = Finde(vater, paar[1]);
            if (a != b) vater[std::max(a, b)] = std::min(a, b);
        }
        std::vector<u32> groesse(r, 0), schwere(r, 0), wurzeln;
        for (u32 i = 0; i < r; ++i) {
            if (!aktiv[i]) continue;
            const u32 w = Finde(vater, i);
            if (groesse[w]++ == 0) wurzeln.push_back(w);
            schwere[w] += static_cast<u32>(zeilen[i].size());
        }
        zahl = std::min(zahl, wurzeln.size());
        std::partial_sort(wurzeln.begin(), wurzeln.begin() + static_cast<std::ptrdiff_t>(zahl), wurzeln.end(),
                          [&](u32 x, u32 y) {
                              return groesse[x] != groesse[y] ? groesse[x] > groesse[y] : schwere[x] > schwere[y];
                          });
        std::vector<u8> weg(r, 0);
        for (std::size_t t = 0; t < zahl; ++t) weg[wurzeln[t]] = 1;
        for (u32 i = 0; i < r; ++i)
            if (aktiv[i] && weg[Finde(vater, i)]) Streiche(i);
    }
};

} // namespace

std::vector<std::vector<u32>> UngeradeSpalten(const std::vector<TRelation>& relationen) {
    std::vector<std::vector<u32>> ungerade(relationen.size());
    for (std::size_t i = 0; i < relationen.size(); ++i) {
        const std::vector<u32>& f = relationen[i].faktoren; // sortiert
        for (std::size_t k = 0; k < f.size();) {
            std::size_t e = k;
            while (e < f.size() && f[e] == f[k]) ++e;
            if ((e - k) % 2 == 1) ungerade[i].push_back(f[k]);
            k = e;
        }
    }
    return ungerade;
}

TDuenneMatrix Filtere(const std::vector<TRelation>& relationen, std::size_t spalten, std::size_t ueberschuss,
                      const TSteuerung& steuerung) {
    const std::size_t r = relationen.size();
    std::vector<u8> aktiv(r, 1);
    {
        std::vector<std::pair<u64, u32>> schluessel(r);
        for (std::size_t i = 0; i < r; ++i) schluessel[i] = {Streuwert(relationen[i].faktoren), static_cast<u32>(i)};
        StreicheDoppelte(schluessel, aktiv,
                         [&](u32 a, u32 b) { return relationen[a].faktoren == relationen[b].faktoren; });
        for (std::size_t i = 0; i < r; ++i) schluessel[i] = {Streuwert(relationen[i].x), static_cast<u32>(i)};
        StreicheDoppelte(schluessel, aktiv, [&](u32 a, u32 b) { return relationen[a].x == relationen[b].x; });
    }
    steuerung.PruefeStop();
    const std::vector<std::vector<u32>> zeilen = UngeradeSpalten(relationen);
    TFilterStand stand(zeilen, aktiv, spalten);
    stand.StreicheEinzelne();
    for (;;) {
        steuerung.PruefeStop();
        const std::size_t aktive = static_cast<std::size_t>(std::count(aktiv.begin(), aktiv.end(), u8{1}));
        const std::size_t besetzt = static_cast<std::size_t>(
            std::count_if(stand.gewicht.begin(), stand.gewicht.end(), [](u32 g) { return g > 0; }));
        if (aktive <= besetzt + ueberschuss) break;
        stand.StreicheCliquen(aktive - besetzt - ueberschuss);
        stand.StreicheEinzelne();
    }

    TDuenneMatrix m;
    std::vector<u32> neu(spalten, 0);
    for (std::size_t c = 0; c < spalten; ++c)
        if (stand.gewicht[c] > 0) neu[c] = static_cast<u32>(m.spalten++);
    for (std::size_t i = 0; i < r; ++i) {
        if (!aktiv[i]) continue;
        for (u32 c : zeilen[i]) m.spalte.push_back(neu[c]);
        m.anfang.push_back(m.spalte.size());
        m.herkunft.push_back(i);
    }
    return m;
}

} // namespace PrimzahlLauf::Schnell::Sieb
