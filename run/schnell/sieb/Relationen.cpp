#include "run/schnell/sieb/Relationen.h"

#include "run/schnell/sieb/Kofaktor.h"

#include <algorithm>
#include <bit>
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

namespace {

// Ab dieser Primzahl findet ein zweites Sieben des Blocks die Teiler der Kandidaten: wenige Treffer je
// Block; die kleineren mittleren prüft jeder Kandidat selbst, eine Restbildung je Primzahl.
constexpr u32 resiebSchranke = 4096;

// So viele große Primzahlen füllen die Eimer zwischen zwei Prüfungen ihres Platzes.
constexpr std::size_t eimerAbschnitt = 256;

} // namespace

TSiebArbeiter::TSiebArbeiter(const TFaktorBasis& basis, const TSiebParameter& parameter, TSammlung& sammlung,
                             TVergebeneA& vergebeneA, u64 saat)
    : basis(basis), sammlung(sammlung), vergebeneA(vergebeneA), laenge(SiebBlockLaenge()),
      laengeBits(static_cast<u32>(std::countr_zero(laenge))), m(parameter.bloecke * blockEinheit),
      polynome(basis, m, saat) {
    assert(std::has_single_bit(laenge) && laenge <= 65536 && 2 * m % laenge == 0);
    bloecke = 2 * m / laenge;
    const std::size_t f = basis.prim.size();
    const auto stelle = [&](u32 schranke) {
        const auto it = std::lower_bound(basis.prim.begin(), basis.prim.end(), schranke);
        return std::max(basis.ersterGesiebt, static_cast<u32>(it - basis.prim.begin()));
    };
    mittelEnde = stelle(laenge);
    riesigAb = std::max(mittelEnde, stelle(2 * m));
    assert(f - mittelEnde <= (std::size_t{1} << (32 - laengeBits)));
    resiebAb = std::min(stelle(resiebSchranke), mittelEnde);
    for (std::size_t j = resiebAb; j < mittelEnde; ++j) resiebTreffer += 2.0 * laenge / basis.prim[j];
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
    sieb.resize(laenge);
    // erwartete Treffer je Block: 2 · Blocklänge / p je große Primzahl, mit Reserve
    double erwartet = 0;
    for (std::size_t j = mittelEnde; j < f; ++j) erwartet += 2.0 * laenge / basis.prim[j];
    const std::size_t platz = static_cast<std::size_t>(1.25 * erwartet) + 2 * eimerAbschnitt;
    eimer.assign(bloecke, std::vector<TTreffer>(platz));
    fuellung.assign(bloecke, 0);
    for (std::size_t j = 1; j < f; ++j)
        if (basis.direkt[j]) direktIndizes.push_back(static_cast<u32>(j));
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

bool TSiebArbeiter::SiebeTestPolynom(u32 g, std::vector<TRelation>& neue) {
    if (!polynome.NeuesA(vergebeneA)) return false;
    for (u32 h = 1; h <= g && h < polynome.Anzahl(); ++h) polynome.NaechstesB(h);
    SiebePolynom(neue);
    return true;
}

void TSiebArbeiter::SiebePolynom(std::vector<TRelation>& neue) {
    const TPolynom& polynom = polynome.Aktuell();
    for (std::size_t j = basis.ersterGesiebt; j < mittelEnde; ++j)
        n1[j] = polynom.w1[j], n2[j] = polynom.w2[j];
    FuelleEimer();
    for (u32 blk = 0; blk < bloecke; ++blk) {
        SiebeBlock(blk);
        PruefeBlock(blk, neue);
    }
}

// Jede große Primzahl (p ≥ Blocklänge) trifft jeden Block je Wurzel höchstens einmal: ihre Treffer im
// ganzen Intervall einmal je Polynom nach Block sortiert, statt in jedem Block nach ihr zu sehen. Ab
// p ≥ 2M trifft jede Wurzel höchstens einmal, selten vorhersagbar: ohne Sprung, ein Fehltreffer geht in
// einen Abfall-Eimer kopf[bloecke + a], dessen Zeiger stehen bleibt.
void TSiebArbeiter::FuelleEimer() {
    const TPolynom& polynom = polynome.Aktuell();
    const std::size_t f = basis.prim.size();
    const u32 intervall = 2 * m, maske = laenge - 1, bits = laengeBits, abfall = bloecke;
    const u8* const logp = polynom.logp.data();
    const u32* const w1 = polynom.w1.data();
    const u32* const w2 = polynom.w2.data();
    const u32* const prim = basis.prim.data();
    std::fill(fuellung.begin(), fuellung.end(), 0);
    kopf.resize(bloecke + abfallTreffer.size());
    TTreffer** const k = kopf.data();
    for (std::size_t von = mittelEnde; von < f; von += eimerAbschnitt) {
        const u32 bis = static_cast<u32>(std::min(f, von + eimerAbschnitt));
        // höchstens zwei Treffer je Primzahl und Block kommen in diesem Abschnitt hinzu
        const std::size_t zuwachs = 2 * (bis - von);
        for (u32 b = 0; b < bloecke; ++b) {
            if (fuellung[b] + zuwachs > eimer[b].size()) eimer[b].resize(2 * eimer[b].size() + zuwachs);
            k[b] = eimer[b].data() + fuellung[b];
        }
        for (std::size_t a = 0; a < abfallTreffer.size(); ++a) k[abfall + a] = &abfallTreffer[a];
        const u32 mitte = std::clamp(riesigAb, static_cast<u32>(von), bis);
        for (u32 j = static_cast<u32>(von); j < mitte; ++j) {
            if (logp[j] == 0) continue;
            const u32 p = prim[j];
            // x < 2M ≤ 2^25 und p < 2^26: x + p ohne Überlauf
            const u32 oben = (j - mittelEnde) << bits;
            for (u32 x = w1[j]; x < intervall; x += p) *k[x >> bits]++ = oben | (x & maske);
            for (u32 x = w2[j]; x < intervall; x += p) *k[x >> bits]++ = oben | (x & maske);
        }
        for (u32 j = mitte; j < bis; ++j) {
            // p ≥ 2M: p teilt A nicht (die Faktoren von A liegen weit darunter), logp[j] > 0
            assert(logp[j] != 0);
            const u32 oben = (j - mittelEnde) << bits;
            const u32 x1 = w1[j], x2 = w2[j];
            // je Wurzel und j mod 4 ein eigener Abfall: die Fehltreffer warten nicht aufeinander
            const u32 a1 = abfall + 2 * (j & 3u);
            const u32 b1 = x1 < intervall ? x1 >> bits : a1;
            TTreffer* z = k[b1];
            *z = oben | (x1 & maske);
            k[b1] = z + (b1 < abfall);
            const u32 b2 = x2 < intervall ? x2 >> bits : a1 + 1;
            z = k[b2];
            *z = oben | (x2 & maske);
            k[b2] = z + (b2 < abfall);
        }
        for (u32 b = 0; b < bloecke; ++b) fuellung[b] = static_cast<u32>(k[b] - eimer[b].data());
    }
}

// Die Längen als lokale Werte: feld ist u8* und darf alles überdecken, Mitglieder würden nach jedem
// Schreiben neu gelesen.
void TSiebArbeiter::SiebeBlock(u32 blk) {
    const TPolynom& polynom = polynome.Aktuell();
    const u32 b = laenge;
    const u32 ende = mittelEnde;
    u8* const feld = sieb.data();
    const u8* const logp = polynom.logp.data();
    const u32* const prim = basis.prim.data();
    u32* const z1 = n1.data();
    u32* const z2 = n2.data();
    std::memset(feld, startWert, b);
    for (u32 j = basis.ersterGesiebt; j < ende; ++j) {
        const u8 lg = logp[j];
        u32 x1 = z1[j], x2 = z2[j];
        if (lg == 0) continue;
        const u32 p = prim[j];
        // beide Wurzeln im Gleichschritt, solange die größere im Block liegt
        if (x1 > x2) std::swap(x1, x2);
        while (x2 < b) {
            feld[x1] += lg;
            feld[x2] += lg;
            x1 += p;
            x2 += p;
        }
        if (x1 < b) {
            feld[x1] += lg;
            x1 += p;
        }
        z1[j] = x1 - b;
        z2[j] = x2 - b;
    }
    const TTreffer* const treffer = eimer[blk].data();
    const u8* const logpGross = basis.logp.data() + ende;
    const u32 bits = laengeBits, maske = b - 1;
    for (u32 k = 0, e = fuellung[blk]; k < e; ++k) feld[treffer[k] & maske] += logpGross[treffer[k] >> bits];
}

// Die Kandidaten des Blocks (Bit 0x80, 32 Byte je Schritt gesucht) und ihre Teiler: die Stelle eines
// Kandidaten bekommt seine Nummer (0x80 | c, 0xFF ab 127), dann melden das zweite Sieben der oberen
// mittleren Primzahlen und die Eimer jeden Treffer auf einer solchen Stelle.
void TSiebArbeiter::PruefeBlock(u32 blk, std::vector<TRelation>& neue) {
    u8* feld = sieb.data();
    kandidaten.clear();
    for (u32 i = 0; i < laenge; i += 32) {
        u64 w[4];
        std::memcpy(w, feld + i, 32);
        if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) == 0) continue;
        for (u32 k = 0; k < 32; ++k)
            if ((feld[i + k] & 0x80u) != 0) kandidaten.push_back(i + k);
    }
    if (kandidaten.empty()) return;
    if (teiler.size() < kandidaten.size()) teiler.resize(kandidaten.size());
    for (std::size_t c = 0; c < kandidaten.size(); ++c) {
        teiler[c].clear();
        feld[kandidaten[c]] = static_cast<u8>(0x80u | std::min<std::size_t>(c, 127));
    }
    const auto notiere = [&](u32 stelle, u32 j) {
        const u32 nummer = feld[stelle] & 0x7Fu;
        const auto suche = [&] {
            return static_cast<std::size_t>(std::lower_bound(kandidaten.begin(), kandidaten.end(), stelle) -
                                            kandidaten.begin());
        };
        const std::size_t c = nummer < 127 ? nummer : suche();
        teiler[c].push_back(j);
    };
    const TPolynom& polynom = polynome.Aktuell();
    // Das zweite Sieben kostet je Block etwa seine Treffer, das Prüfen je Kandidat etwa zwei Treffer je
    // Primzahl (zwei Multiplikationen, zwei Vergleiche): bei wenigen Kandidaten wird geprüft. Der Eimer
    // wird immer gelesen: er hält etwa so viele Treffer, wie er Primzahlen hat, schon ab einem Kandidaten
    // billiger.
    const std::size_t zahl = kandidaten.size();
    const bool nachsieben = 2.0 * static_cast<double>(zahl * (mittelEnde - resiebAb)) > resiebTreffer;
    // n1, n2 zeigen schon in den nächsten Block: die Treffer hier liegen bei n + Länge − p, − 2p, …
    // (p < Länge: mindestens einer je Wurzel)
    for (u32 j = resiebAb; nachsieben && j < mittelEnde; ++j) {
        if (polynom.logp[j] == 0) continue;
        const i64 p = basis.prim[j];
        for (i64 y = n1[j] + static_cast<i64>(laenge) - p; y >= 0; y -= p)
            if ((feld[y] & 0x80u) != 0) notiere(static_cast<u32>(y), j);
        for (i64 y = n2[j] + static_cast<i64>(laenge) - p; y >= 0; y -= p)
            if ((feld[y] & 0x80u) != 0) notiere(static_cast<u32>(y), j);
    }
    const TTreffer* treffer = eimer[blk].data();
    const u32 maske = laenge - 1;
    for (u32 k = 0, e = fuellung[blk]; k < e; ++k)
        if ((feld[treffer[k] & maske] & 0x80u) != 0)
            notiere(treffer[k] & maske, mittelEnde + (treffer[k] >> laengeBits));
    const u32 pruefBis = nachsieben ? resiebAb : mittelEnde;
    for (std::size_t c = 0; c < zahl; ++c) {
        const u32 i = blk * laenge + kandidaten[c];
        // die übrigen: i ≡ Wurzel (mod p), ohne Division von Q
        for (u32 j = 1; j < pruefBis; ++j) {
            if (polynom.logp[j] == 0) continue;
            const u32 rest = RestSchnell(i, basis.magie[j], basis.prim[j]);
            if (rest == polynom.w1[j] || rest == polynom.w2[j]) teiler[c].push_back(j);
        }
        PruefeKandidat(i, teiler[c], neue);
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

// Zerlegt A · Q(x) = (Ax + B)² − kN an der Stelle i = x + M über der Faktorbasis; geteilt wird nur durch
// die Primzahlen in teiler (vom Sieb gefunden), 2, die Teiler von k und die Faktoren von A.
void TSiebArbeiter::PruefeKandidat(u32 i, const std::vector<u32>& teiler, std::vector<TRelation>& neue) {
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
    for (u32 j : direktIndizes) TeileAus(j, r.faktoren);
    for (u32 j : polynom.aIndizes) TeileAus(j, r.faktoren); // p | A: eine Wurzel, direkt geteilt
    for (u32 j : teiler) TeileAus(j, r.faktoren);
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
