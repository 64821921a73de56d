#include "run/schnell/sieb/Relationen.h"

#include "run/schnell/sieb/Kofaktor.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace PrimzahlLauf::Schnell::Sieb {

void TSammlung::FuegeHinzu(std::vector<TRelation>& neue) {
    const std::lock_guard<std::mutex> sperre(mutex);
    for (TRelation& r : neue) {
        if (r.IstVoll()) {
            voll.push_back(std::move(r));
            continue;
        }
        // dieselbe Teilrelation zweimal (aus zwei Polynomen) gäbe einen Zyklus ohne Wert
        if (!teilGesehen.insert(mpz_getlimbn(r.x.get_mpz_t(), 0)).second) continue;
        graph.FuegeKanteHinzu(r.gross1, r.gross2);
        teil.push_back(std::move(r));
    }
    neue.clear();
    if (Anzahl() >= ziel) genug.store(true, std::memory_order_relaxed);
    if (melde) {
        const auto jetzt = std::chrono::steady_clock::now();
        if (jetzt - gemeldet >= std::chrono::milliseconds(250)) {
            gemeldet = jetzt;
            melde(Anzahl(), ziel);
        }
    }
}

void TSammlung::SetzeZiel(std::size_t neuesZiel) {
    const std::lock_guard<std::mutex> sperre(mutex);
    ziel = neuesZiel;
    genug.store(Anzahl() >= ziel, std::memory_order_relaxed);
}

std::vector<TRelation> TSammlung::Relationen(const TFaktorBasis& basis) const {
    std::vector<TRelation> alle = VerbindeZyklen(teil, basis);
    alle.insert(alle.begin(), voll.begin(), voll.end());
    return alle;
}

TSiebArbeiter::TSiebArbeiter(const TFaktorBasis& basis, const TSiebParameter& parameter, TSammlung& sammlung,
                             TVergebeneA& vergebeneA, u64 saat)
    : basis(basis), sammlung(sammlung), vergebeneA(vergebeneA), bloecke(2 * parameter.bloecke),
      m(parameter.bloecke * blockLaenge), polynome(basis, m, saat) {
    const std::size_t f = basis.prim.size();
    const u32 pmax = basis.prim.back();
    // eine große Primzahl passt in 32 Bit (TRelation)
    grossSchranke = std::min(static_cast<u64>(parameter.grossFaktor * pmax), u64{1} << 32);
    // zwei große Primzahlen: der Rest darf bis schranke^e gehen, höchstens bis pmax³ (dann hat er
    // höchstens zwei Primfaktoren) und 2^64; die Schwelle sinkt dafür um zusatzBits
    const TDoppelParameter& doppel = sammlung.doppel;
    if (doppel.doppelExponent > 1) {
        const double d = std::min({std::pow(static_cast<double>(grossSchranke), doppel.doppelExponent),
                                   std::pow(static_cast<double>(pmax), 3.0), 0x1p63});
        doppelSchranke = static_cast<u64>(d);
    }
    // max |Q(x)| ≈ M · √(kN/2) bei A ≈ √(2kN)/M
    const double log2Q =
        std::log2(static_cast<double>(m)) + 0.5 * mpz_sizeinbase(basis.kN.get_mpz_t(), 2) - 0.5;
    double kleinBeitrag = 0; // mittlerer Beitrag der nicht gesiebten Primzahlen zu log2 Q
    for (std::size_t j = 0; j < basis.ersterGesiebt; ++j) {
        const double p = basis.prim[j];
        kleinBeitrag += (j == 0 ? 2.0 : 2.0 / (p - 1)) * std::log2(p);
    }
    const double zusatz = doppelSchranke > grossSchranke ? doppel.zusatzBits : 0.0;
    const double schwelle = std::clamp(log2Q - parameter.toleranz - kleinBeitrag - zusatz, 10.0, 120.0);
    startWert = static_cast<u8>(128 - std::lround(schwelle));
    n1.resize(f);
    n2.resize(f);
    sieb.resize(blockLaenge);
}

void TSiebArbeiter::Laufe(const TSteuerung& steuerung) {
    std::vector<TRelation> neue;
    // ein Stapel von etwa 1 % des Ziels: das Ziel wird höchstens um einen Stapel je Thread verfehlt
    const std::size_t stapel = std::max<std::size_t>(4, sammlung.ziel / 100);
    while (!sammlung.genug.load(std::memory_order_relaxed) && !steuerung.StopGewuenscht()) {
        if (!polynome.NeuesA(vergebeneA)) return;
        const u32 anzahl = polynome.Anzahl();
        for (u32 g = 0; g < anzahl; ++g) {
            if (g > 0) polynome.NaechstesB(g);
            SiebePolynom(neue);
            // gesammelt abgeben: weniger Wettstreit um den Mutex, zuletzt wird alles abgegeben
            if (neue.size() >= stapel || g + 1 == anzahl) sammlung.FuegeHinzu(neue);
            if (sammlung.genug.load(std::memory_order_relaxed) || steuerung.StopGewuenscht()) {
                sammlung.FuegeHinzu(neue);
                return;
            }
        }
    }
}

void TSiebArbeiter::SiebePolynom(std::vector<TRelation>& neue) {
    const TPolynom& polynom = polynome.Aktuell();
    const std::size_t f = basis.prim.size();
    for (std::size_t j = basis.ersterGesiebt; j < f; ++j) n1[j] = polynom.w1[j], n2[j] = polynom.w2[j];
    for (u32 blk = 0; blk < bloecke; ++blk) {
        std::memset(sieb.data(), startWert, blockLaenge);
        u8* feld = sieb.data();
        for (std::size_t j = basis.ersterGesiebt; j < f; ++j) {
            const u8 lg = polynom.logp[j];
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
void TSiebArbeiter::TeileAus(std::size_t j, std::vector<u32>& faktoren) {
    const u32 p = basis.prim[j];
    while (mpz_divisible_ui_p(q.get_mpz_t(), p) != 0) {
        mpz_divexact_ui(q.get_mpz_t(), q.get_mpz_t(), p);
        faktoren.push_back(static_cast<u32>(j + 1));
    }
}

// Zerlegt A · Q(x) = (Ax + B)² − kN an der Stelle i = x + M über der Faktorbasis; die Teiler unter den
// gesiebten Primzahlen erkennt die Stelle selbst (i ≡ Wurzel mod p), ohne Division von Q.
void TSiebArbeiter::PruefeKandidat(u32 i, std::vector<TRelation>& neue) {
    const TPolynom& polynom = polynome.Aktuell();
    const long x = static_cast<long>(i) - static_cast<long>(m);
    v = polynom.a * x + polynom.b;
    q = v * v - basis.kN;
    mpz_divexact(q.get_mpz_t(), q.get_mpz_t(), polynom.a.get_mpz_t());
    if (sgn(q) == 0) return; // (Ax + B)² = kN: nur bei Quadraten n, außerhalb der Voraussetzung
    TRelation r;
    if (sgn(q) < 0) {
        r.faktoren.push_back(0);
        q = -q;
    }
    for (u32 j : polynom.aIndizes) r.faktoren.push_back(j + 1);
    TeileAus(0, r.faktoren);
    const std::size_t f = basis.prim.size();
    for (std::size_t j = 1; j < f; ++j) {
        if (polynom.logp[j] == 0) {
            TeileAus(j, r.faktoren); // p | A oder p | k: eine Wurzel, direkt geteilt
            continue;
        }
        const u32 rest = RestSchnell(i, basis.magie[j], basis.prim[j]);
        if (rest == polynom.w1[j] || rest == polynom.w2[j]) TeileAus(j, r.faktoren);
    }
    if (q != 1) {
        if (!q.fits_ulong_p()) return;
        const auto gross = TeileKofaktor(q.get_ui(), grossSchranke, doppelSchranke);
        if (!gross) return;
        if ((*gross)[0] == (*gross)[1])
            r.grossWurzel = (*gross)[0]; // Rest p²: schon eine volle Relation
        else
            r.gross1 = (*gross)[0], r.gross2 = (*gross)[1];
    }
    // Probe vor der Aufnahme: ∏ Faktoren · L1 · L2 · W² = (Ax + B)² − kN
    mpz_class produkt = r.grossWurzel * r.grossWurzel * r.gross1 * r.gross2;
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

} // namespace PrimzahlLauf::Schnell::Sieb
