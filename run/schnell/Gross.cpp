#include "run/schnell/Gross.h"

#include "run/schnell/Ecm.h"
#include "run/schnell/Montgomery.h"
#include "run/schnell/Primtests.h"

#include <algorithm>
#include <cstddef>

namespace PrimzahlLauf::Schnell {

using LangZahlRechnen::TFeld;

namespace {

bool IstEins(const TLimbs& x) { return x.size() == 1 && x[0] == 1; }

// x ← x · 2 + bit
void SchiebeLinksEins(TLimbs& x, bool bit) {
    u64 uebertrag = bit ? 1u : 0u;
    for (u64& limb : x) {
        const u64 neu = (limb >> 63);
        limb = (limb << 1) | uebertrag;
        uebertrag = neu;
    }
    if (uebertrag != 0) x.push_back(uebertrag);
}

// a ← a − b für a ≥ b.
void ZieheAb(TLimbs& a, const TLimbs& b) {
    u64 borgen = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const u128 d = static_cast<u128>(a[i]) - (i < b.size() ? b[i] : 0) - borgen;
        a[i] = static_cast<u64>(d);
        borgen = static_cast<u64>(d >> 64) & 1u;
    }
    Normalisiere(a);
}

// x / d und der Rest, d < 2^64.
TLimbs TeileKlein(const TLimbs& x, u64 d, u64& rest) {
    TLimbs q(x.size(), 0);
    u128 r = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        r = (r << 64) | x[i];
        q[i] = static_cast<u64>(r / d);
        r %= d;
    }
    rest = static_cast<u64>(r);
    Normalisiere(q);
    return q;
}

constexpr int maxTiefe = 3; // Beweise für die Faktoren von n − 1, rekursiv

void ZerlegeGrossIn(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads,
                    std::vector<TFaktorGross>& faktoren, int tiefe, const TLimbs& genug = {});

bool BeweiseIn(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads, int tiefe) {
    if (tiefe > maxTiefe || TUhr::now() > frist) return false;
    const TLimbs nMinus1 = MinusEins(n);
    TLimbs rest = nMinus1;
    TLimbs f{1};
    std::vector<TLimbs> q;
    // die kleinen Primfaktoren von n − 1: 2 und die Tabelle
    {
        unsigned s = 0;
        while (!Bit(rest, s)) ++s;
        TLimbs zwei{2};
        for (unsigned i = 0; i < s; ++i) f = Multipliziere(f, zwei);
        TLimbs q2, r2;
        TeileMitRest(rest, f, q2, r2);
        rest = q2;
        q.push_back(zwei);
    }
    const auto primzahlen = KleinePrimzahlen();
    const auto inverse = KleinePrimzahlenInverse();
    for (std::size_t i = 0; i < primzahlen.size() && !IstEins(rest); ++i) {
        bool dabei = false;
        while (TeiltKlein(rest, primzahlen[i], inverse[i])) {
            u64 r = 0;
            rest = TeileKlein(rest, primzahlen[i], r);
            f = Multipliziere(f, TLimbs{primzahlen[i]});
            dabei = true;
        }
        if (dabei) q.push_back(TLimbs{primzahlen[i]});
    }
    if (!IstEins(rest)) {
        std::vector<TFaktorGross> teile;
        ZerlegeGrossIn(rest, frist, steuerung, threads, teile, tiefe + 1);
        for (const TFaktorGross& t : teile) {
            if (t.status != TFaktor::TStatus::Prim) continue;
            f = Multipliziere(f, t.wert);
            if (std::find(q.begin(), q.end(), t.wert) == q.end()) q.push_back(t.wert);
        }
    }
    if (Vergleiche(Multipliziere(f, f), n) <= 0) return false;
    const TMont<0> m(n);
    for (const TLimbs& primteiler : q) {
        TLimbs exponent, r;
        TeileMitRest(nMinus1, primteiler, exponent, r);
        bool gezeigt = false;
        for (u64 a = 2; a < 200 && !gezeigt; ++a) {
            steuerung.PruefeStop();
            const auto am = m.Darstellung(TLimbs{a});
            if (!TMont<0>::Gleich(m.Potenz(am, nMinus1), m.Eins())) return false; // Fermat verletzt
            const TLimbs g = Ggt(m.Zahl(m.Sub(m.Potenz(am, exponent), m.Eins())), n);
            if (IstEins(g)) gezeigt = true;
            else if (Vergleiche(g, n) != 0) return false; // echter Teiler: zusammengesetzt
        }
        if (!gezeigt) return false;
    }
    return true;
}

void ZerlegeGrossIn(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads,
                    std::vector<TFaktorGross>& faktoren, int tiefe, const TLimbs& genug) {
    if (IstEins(n)) return;
    if (!genug.empty()) {
        for (const TFaktorGross& f : faktoren) {
            if (f.status == TFaktor::TStatus::Prim && Vergleiche(f.wert, genug) <= 0) {
                faktoren.push_back({n, TFaktor::TStatus::Ungeprueft});
                return;
            }
        }
    }
    if (n.size() <= 2) {
        for (const TFaktor& f : Zerlege(U128AusLimbs(n), frist, steuerung, threads)) {
            faktoren.push_back({LimbsAusU128(f.wert), f.status});
        }
        return;
    }
    // gerade Faktoren kommen nur aus n − 1 (Beweis), und die sind abgeteilt; n ist ungerade.
    const unsigned e = MersenneExponent(n);
    if (e != 0 && IstPrimKlein(e)) {
        if (IstMersennePrim(e, [&] { steuerung.PruefeStop(); })) {
            faktoren.push_back({n, TFaktor::TStatus::Prim});
            return;
        }
    } else {
        const TLimbs w = GanzeWurzel(n);
        if (Vergleiche(Multipliziere(w, w), n) == 0) {
            // Quadrat: beide Hälften weiter zerlegen
            ZerlegeGrossIn(w, frist, steuerung, threads, faktoren, tiefe, genug);
            ZerlegeGrossIn(w, frist, steuerung, threads, faktoren, tiefe, genug);
            return;
        }
        if (IstBpswWahrscheinlichPrim(n, false, [&] { steuerung.PruefeStop(); })) {
            const bool bewiesen = BeweiseIn(n, frist, steuerung, threads, tiefe);
            faktoren.push_back({n, bewiesen ? TFaktor::TStatus::Prim : TFaktor::TStatus::WahrscheinlichPrim});
            return;
        }
    }
    const TLimbs g = FindeTeilerEcm(n, frist, steuerung, threads, 8);
    if (g.empty()) {
        faktoren.push_back({n, TFaktor::TStatus::Zusammengesetzt});
        return;
    }
    TLimbs q, r;
    TeileMitRest(n, g, q, r);
    // der kleinere zuerst: er ist eher prim und bewiesen, und dann genügt er vielleicht
    const bool gKleiner = Vergleiche(g, q) <= 0;
    ZerlegeGrossIn(gKleiner ? g : q, frist, steuerung, threads, faktoren, tiefe, genug);
    ZerlegeGrossIn(gKleiner ? q : g, frist, steuerung, threads, faktoren, tiefe, genug);
}

} // namespace

std::vector<TFaktorGross> ZerlegeGross(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung,
                                       unsigned threads, const TLimbs& genug) {
    std::vector<TFaktorGross> faktoren;
    ZerlegeGrossIn(n, frist, steuerung, threads, faktoren, 0, genug);
    return faktoren;
}

bool BeweisePrimGross(const TLimbs& n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    return BeweiseIn(n, frist, steuerung, threads, 0);
}

void TeileMitRest(const TLimbs& a, const TLimbs& b, TLimbs& q, TLimbs& r) {
    q.assign(a.size(), 0);
    r.clear();
    for (unsigned i = BitLaenge(a); i-- > 0;) {
        SchiebeLinksEins(r, Bit(a, i));
        Normalisiere(r);
        if (Vergleiche(r, b) >= 0) {
            ZieheAb(r, b);
            q[i / 64] |= u64{1} << (i % 64);
        }
    }
    Normalisiere(q);
}

TLimbs GanzeWurzel(const TLimbs& x) {
    // Ziffer für Ziffer zur Basis 4: rest und wurzel wachsen je Schritt um zwei Bits bzw. ein Bit.
    TLimbs wurzel, rest;
    const unsigned bits = BitLaenge(x);
    for (unsigned i = (bits + 1) / 2; i-- > 0;) {
        SchiebeLinksEins(rest, Bit(x, 2 * i + 1));
        SchiebeLinksEins(rest, Bit(x, 2 * i));
        Normalisiere(rest);
        TLimbs probe = wurzel; // 4 · wurzel + 1
        SchiebeLinksEins(probe, false);
        SchiebeLinksEins(probe, true);
        Normalisiere(probe);
        SchiebeLinksEins(wurzel, false);
        if (Vergleiche(rest, probe) >= 0) {
            ZieheAb(rest, probe);
            if (wurzel.empty()) wurzel.push_back(0);
            wurzel[0] |= 1u;
        }
    }
    return wurzel;
}

TFeld FeldAusLimbs(const TLimbs& x) {
    TFeld ergebnis{0.0L};
    TLimbs rest = x;
    do {
        u64 gruppe = 0;
        rest = TeileKlein(rest, 1000000000u, gruppe);
        ergebnis.push_back(static_cast<long double>(gruppe));
    } while (!rest.empty());
    return ergebnis;
}

} // namespace PrimzahlLauf::Schnell
