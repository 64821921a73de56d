#include "run/schnell/sieb/GrossePrimzahlen.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <utility>

namespace PrimzahlLauf::Schnell::Sieb {

TGrossPrimGraph::TGrossPrimGraph() : nummer{{1, 0}}, prim{1}, eltern{0} {}

u32 TGrossPrimGraph::Ecke(u32 p) {
    const auto [stelle, neu] = nummer.try_emplace(p, static_cast<u32>(prim.size()));
    if (neu) {
        prim.push_back(p);
        eltern.push_back(stelle->second);
    }
    return stelle->second;
}

// mit Halbierung der Wege: jede zweite Ecke zeigt danach auf ihren Großelter
u32 TGrossPrimGraph::Wurzel(u32 e) {
    while (eltern[e] != e) {
        eltern[e] = eltern[eltern[e]];
        e = eltern[e];
    }
    return e;
}

bool TGrossPrimGraph::Vereinige(u32 e1, u32 e2) {
    const u32 w1 = Wurzel(e1), w2 = Wurzel(e2);
    if (w1 == w2) {
        ++zyklen;
        return true;
    }
    // die kleinere Nummer bleibt Wurzel (die Ecke 1 immer): die Bäume bleiben flach genug, weil die
    // Wege halbiert werden
    eltern[std::max(w1, w2)] = std::min(w1, w2);
    return false;
}

namespace {

// Der aufspannende Wald als Nachbarlisten in einem Feld: die Nachbarn der Ecke e mit der Kante dorthin
// stehen in [anfang[e], anfang[e + 1]).
struct TWald {
    std::vector<u32> anfang;
    std::vector<std::pair<u32, u32>> nachbar; // (Ecke, Kante)
    std::vector<u32> vater, vaterKante, tiefe;
};

TWald BaueWald(std::size_t ecken, const std::vector<std::array<u32, 3>>& baumKanten) {
    TWald w;
    w.anfang.assign(ecken + 1, 0);
    for (const auto& [a, b, k] : baumKanten) ++w.anfang[a + 1], ++w.anfang[b + 1];
    for (std::size_t e = 0; e < ecken; ++e) w.anfang[e + 1] += w.anfang[e];
    w.nachbar.resize(w.anfang[ecken]);
    std::vector<u32> stelle(w.anfang.begin(), w.anfang.end() - 1);
    for (const auto& [a, b, k] : baumKanten) {
        w.nachbar[stelle[a]++] = {b, k};
        w.nachbar[stelle[b]++] = {a, k};
    }
    // Breitensuche von jeder noch unbesuchten Ecke, die 1 zuerst
    constexpr u32 unbesucht = ~u32{0};
    w.vater.assign(ecken, unbesucht);
    w.vaterKante.assign(ecken, unbesucht);
    w.tiefe.assign(ecken, 0);
    std::vector<u32> schlange;
    schlange.reserve(ecken);
    for (u32 start = 0; start < ecken; ++start) {
        if (w.vater[start] != unbesucht) continue;
        w.vater[start] = start;
        schlange.assign(1, start);
        for (std::size_t i = 0; i < schlange.size(); ++i) {
            const u32 e = schlange[i];
            for (u32 t = w.anfang[e]; t < w.anfang[e + 1]; ++t) {
                const auto [f, k] = w.nachbar[t];
                if (w.vater[f] != unbesucht) continue;
                w.vater[f] = e, w.vaterKante[f] = k, w.tiefe[f] = w.tiefe[e] + 1;
                schlange.push_back(f);
            }
        }
    }
    return w;
}

// x² ≡ ∏ Faktoren · W² (mod n)?
bool IstRelation(const TRelation& r, const TFaktorBasis& basis) {
    mpz_class rechts = r.grossWurzel * r.grossWurzel % basis.n;
    for (u32 c : r.faktoren) {
        if (c == 0)
            rechts = -rechts;
        else
            rechts = rechts * basis.prim[c - 1] % basis.n;
    }
    const mpz_class d = (r.x * r.x - rechts) % basis.n;
    return d == 0;
}

} // namespace

std::vector<TRelation> VerbindeZyklen(const std::vector<TRelation>& teil, const TFaktorBasis& basis) {
    TGrossPrimGraph graph;
    std::vector<std::array<u32, 3>> baumKanten, zyklusKanten; // (Ecke, Ecke, Index in teil)
    for (std::size_t k = 0; k < teil.size(); ++k) {
        const TRelation& r = teil[k];
        assert(!r.IstVoll());
        const u32 a = graph.Ecke(r.gross1), b = graph.Ecke(r.gross2);
        (graph.Vereinige(a, b) ? zyklusKanten : baumKanten).push_back({a, b, static_cast<u32>(k)});
    }
    const TWald wald = BaueWald(graph.Ecken(), baumKanten);
    std::vector<TRelation> voll;
    voll.reserve(zyklusKanten.size());
    std::vector<u32> kanten;
    for (const auto& [u, v, k] : zyklusKanten) {
        kanten.assign(1, k);
        mpz_class w = 1;
        u32 a = u, b = v;
        // beide Enden bis zum gemeinsamen Vorfahren: jede Ecke des Zyklus einmal in w
        const auto steige = [&](u32& e) {
            kanten.push_back(wald.vaterKante[e]);
            w *= graph.Prim(e);
            e = wald.vater[e];
        };
        while (wald.tiefe[a] > wald.tiefe[b]) steige(a);
        while (wald.tiefe[b] > wald.tiefe[a]) steige(b);
        while (a != b) steige(a), steige(b);
        w *= graph.Prim(a);
        TRelation r;
        r.x = 1;
        r.grossWurzel = w % basis.n;
        for (u32 t : kanten) {
            const TRelation& s = teil[t];
            r.x = r.x * s.x % basis.n;
            r.grossWurzel = r.grossWurzel * s.grossWurzel % basis.n;
            r.faktoren.insert(r.faktoren.end(), s.faktoren.begin(), s.faktoren.end());
        }
        std::sort(r.faktoren.begin(), r.faktoren.end());
        if (!IstRelation(r, basis)) {
            assert(false && "Zyklus ergibt keine Relation");
            continue;
        }
        voll.push_back(std::move(r));
    }
    return voll;
}

namespace {

// Ab wann sich die zweite große Primzahl lohnt, und wie weit: gemessen in bench/SIEB.md.
constexpr std::array<TDoppelParameter, 5> doppelTafel = {{
    {60, 0, 0}, // bis hier kosten die zusätzlichen Kandidaten mehr, als die Zyklen bringen
    {65, 1.8, 10},
    {70, 1.8, 12},
    {80, 1.85, 14},
    {100, 1.9, 16},
}};

} // namespace

TDoppelParameter WaehleDoppelParameter(double ziffern, std::optional<bool> erzwingen) {
    if (erzwingen == false) return {ziffern, 0, 0};
    const auto erster = std::find_if(doppelTafel.begin(), doppelTafel.end(),
                                     [](const TDoppelParameter& p) { return p.doppelExponent > 0; });
    TDoppelParameter p = doppelTafel.back();
    if (ziffern <= doppelTafel.front().ziffern) {
        p = doppelTafel.front();
    } else {
        for (std::size_t i = 1; i < doppelTafel.size(); ++i) {
            const TDoppelParameter& a = doppelTafel[i - 1];
            const TDoppelParameter& b = doppelTafel[i];
            if (ziffern > b.ziffern) continue;
            const double t = (ziffern - a.ziffern) / (b.ziffern - a.ziffern);
            // zwischen aus und ein: ein, sobald die Länge den ersten eingeschalteten Eintrag erreicht
            if (a.doppelExponent == 0)
                p = t < 1 ? a : b;
            else
                p = {ziffern, a.doppelExponent + t * (b.doppelExponent - a.doppelExponent),
                     a.zusatzBits + t * (b.zusatzBits - a.zusatzBits)};
            break;
        }
    }
    if (erzwingen == true && p.doppelExponent == 0) p = *erster;
    p.ziffern = ziffern;
    return p;
}

} // namespace PrimzahlLauf::Schnell::Sieb
