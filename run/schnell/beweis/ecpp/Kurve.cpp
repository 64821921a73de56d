#include "run/schnell/beweis/ecpp/Kurve.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Nullstelle.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

namespace PrimzahlLauf::Schnell {

std::optional<TPunkt> TKurve::MitSteigung(const TPunkt& p, const TPunkt& q, const mpz_class& zaehler,
                                          const mpz_class& nenner) const {
    mpz_class inv;
    if (mpz_invert(inv.get_mpz_t(), nenner.get_mpz_t(), n.get_mpz_t()) == 0) return std::nullopt;
    const mpz_class lambda = zaehler * inv % n;
    TPunkt r;
    r.x = (lambda * lambda - p.x - q.x) % n;
    if (r.x < 0) r.x += n;
    r.y = (lambda * (p.x - r.x) - p.y) % n;
    if (r.y < 0) r.y += n;
    return r;
}

std::optional<TPunkt> TKurve::Verdopple(const TPunkt& p) const {
    if (p.unendlich) return p;
    if (p.y == 0) return TPunkt{0, 0, true};
    return MitSteigung(p, p, (3 * p.x * p.x + a4) % n, 2 * p.y);
}

std::optional<TPunkt> TKurve::Addiere(const TPunkt& p, const TPunkt& q) const {
    if (p.unendlich) return q;
    if (q.unendlich) return p;
    if (p.x == q.x) {
        // Koordinaten liegen in [0, n): gleich heißt gleich modulo n
        mpz_class summe = p.y + q.y;
        if (summe == 0 || summe == n) return TPunkt{0, 0, true};
        if (p.y == q.y) return Verdopple(p);
        return std::nullopt; // y² gleich, y weder gleich noch entgegengesetzt: n zusammengesetzt
    }
    mpz_class dx = q.x - p.x;
    if (dx < 0) dx += n;
    return MitSteigung(p, q, q.y - p.y, dx);
}

std::optional<TPunkt> TKurve::Vervielfache(const TPunkt& p, const mpz_class& k, const TSteuerung& steuerung) const {
    if (k <= 0) return TPunkt{0, 0, true};
    TPunkt r = p;
    for (size_t i = mpz_sizeinbase(k.get_mpz_t(), 2) - 1; i-- > 0;) {
        auto d = Verdopple(r);
        if (!d) return std::nullopt;
        r = std::move(*d);
        if (mpz_tstbit(k.get_mpz_t(), i) != 0) {
            auto s = Addiere(r, p);
            if (!s) return std::nullopt;
            r = std::move(*s);
        }
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    return r;
}

namespace {

// Zwischenwerte der Jacobi-Formeln, einmal je Vervielfachung angelegt: die Formeln legen dann keinen
// Speicher mehr an (bei 1000 Ziffern kostete das Anlegen der Zwischenwerte etwa ein Zehntel).
struct TJacobiArbeit {
    mpz_class a, b, c, d, e, f;
};

inline void Mod(mpz_class& x, const mpz_class& n) { mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t()); }

// S = 4·X·Y², M = 3·X² + a4·Z⁴, X' = M² − 2S, Y' = M·(S − X') − 8·Y⁴, Z' = 2·Y·Z. Eingaben in [0, n),
// Ergebnisse ebenso; 3·X² + a4·Z⁴ und M·(S − X') − 8·Y⁴ werden erst als Summe reduziert.
void VerdoppleJacobi(TJacobiPunkt& p, const mpz_class& a4, const mpz_class& n, TJacobiArbeit& w) {
    mpz_class &yy = w.a, &s = w.b, &zz = w.c, &m = w.d, &t = w.e, &x = w.f;
    mpz_mul(yy.get_mpz_t(), p.Y.get_mpz_t(), p.Y.get_mpz_t());
    Mod(yy, n);
    mpz_mul(s.get_mpz_t(), p.X.get_mpz_t(), yy.get_mpz_t());
    mpz_mul_2exp(s.get_mpz_t(), s.get_mpz_t(), 2);
    Mod(s, n);
    mpz_mul(zz.get_mpz_t(), p.Z.get_mpz_t(), p.Z.get_mpz_t());
    Mod(zz, n);
    mpz_mul(t.get_mpz_t(), zz.get_mpz_t(), zz.get_mpz_t());
    Mod(t, n);
    mpz_mul(m.get_mpz_t(), a4.get_mpz_t(), t.get_mpz_t());
    mpz_mul(t.get_mpz_t(), p.X.get_mpz_t(), p.X.get_mpz_t());
    mpz_addmul_ui(m.get_mpz_t(), t.get_mpz_t(), 3);
    Mod(m, n);
    mpz_mul(x.get_mpz_t(), m.get_mpz_t(), m.get_mpz_t());
    mpz_submul_ui(x.get_mpz_t(), s.get_mpz_t(), 2);
    Mod(x, n);
    mpz_mul(p.Z.get_mpz_t(), p.Y.get_mpz_t(), p.Z.get_mpz_t());
    mpz_mul_2exp(p.Z.get_mpz_t(), p.Z.get_mpz_t(), 1);
    Mod(p.Z, n);
    mpz_sub(t.get_mpz_t(), s.get_mpz_t(), x.get_mpz_t());
    mpz_mul(p.Y.get_mpz_t(), m.get_mpz_t(), t.get_mpz_t());
    mpz_mul(yy.get_mpz_t(), yy.get_mpz_t(), yy.get_mpz_t());
    mpz_submul_ui(p.Y.get_mpz_t(), yy.get_mpz_t(), 8);
    Mod(p.Y, n);
    mpz_swap(p.X.get_mpz_t(), x.get_mpz_t());
}

// Q = (x2, ±y2) affin (negativ: −Q): U2 = x2·Z², S2 = y2·Z³, H = U2 − X, r = S2 − Y,
// X' = r² − H³ − 2·X·H², Y' = r·(X·H² − X') − Y·H³, Z' = Z·H. H ≡ 0 (gleiches x) oder Z ≡ 0 (P = O)
// modulo p geben Z' ≡ 0 (mod p).
void AddiereGemischt(TJacobiPunkt& p, const TPunkt& q, bool negativ, const mpz_class& n, TJacobiArbeit& w) {
    mpz_class &zz = w.a, &h = w.b, &r = w.c, &hh = w.d, &hhh = w.e, &v = w.f;
    mpz_mul(zz.get_mpz_t(), p.Z.get_mpz_t(), p.Z.get_mpz_t());
    Mod(zz, n);
    mpz_mul(h.get_mpz_t(), q.x.get_mpz_t(), zz.get_mpz_t());
    mpz_sub(h.get_mpz_t(), h.get_mpz_t(), p.X.get_mpz_t());
    Mod(h, n);
    mpz_mul(r.get_mpz_t(), q.y.get_mpz_t(), zz.get_mpz_t());
    Mod(r, n);
    mpz_mul(r.get_mpz_t(), r.get_mpz_t(), p.Z.get_mpz_t());
    if (negativ) mpz_neg(r.get_mpz_t(), r.get_mpz_t());
    mpz_sub(r.get_mpz_t(), r.get_mpz_t(), p.Y.get_mpz_t());
    Mod(r, n);
    mpz_mul(hh.get_mpz_t(), h.get_mpz_t(), h.get_mpz_t());
    Mod(hh, n);
    mpz_mul(hhh.get_mpz_t(), hh.get_mpz_t(), h.get_mpz_t());
    Mod(hhh, n);
    mpz_mul(v.get_mpz_t(), p.X.get_mpz_t(), hh.get_mpz_t());
    Mod(v, n);
    // X' = r² − H³ − 2v in p.X (X wird danach nicht mehr gebraucht), Z' = Z·H
    mpz_mul(p.X.get_mpz_t(), r.get_mpz_t(), r.get_mpz_t());
    mpz_sub(p.X.get_mpz_t(), p.X.get_mpz_t(), hhh.get_mpz_t());
    mpz_submul_ui(p.X.get_mpz_t(), v.get_mpz_t(), 2);
    Mod(p.X, n);
    mpz_mul(p.Z.get_mpz_t(), p.Z.get_mpz_t(), h.get_mpz_t());
    Mod(p.Z, n);
    // Y' = r·(v − X') − Y·H³
    mpz_sub(v.get_mpz_t(), v.get_mpz_t(), p.X.get_mpz_t());
    mpz_mul(hh.get_mpz_t(), p.Y.get_mpz_t(), hhh.get_mpz_t());
    mpz_mul(p.Y.get_mpz_t(), r.get_mpz_t(), v.get_mpz_t());
    mpz_sub(p.Y.get_mpz_t(), p.Y.get_mpz_t(), hh.get_mpz_t());
    Mod(p.Y, n);
}

// Die Ziffern von k in der Nicht-benachbarten Form mit Fenster w (wNAF): k = Σ ziffern[i]·2^i, jede
// Ziffer 0 oder ungerade mit |z| < 2^(w−1), zwischen zwei von 0 verschiedenen mindestens w − 1 Nullen.
// Das spart gegenüber gleitenden Fenstern gleicher Tafel etwa ein Sechstel der Additionen (die Tafel
// braucht nur die positiven Vielfachen, −Q ist (x, −y)).
std::vector<int> NafZiffern(const mpz_class& k, unsigned w) {
    std::vector<int> ziffern;
    mpz_class rest = k;
    const long modul = 1L << w;
    while (rest > 0) {
        int z = 0;
        if (mpz_odd_p(rest.get_mpz_t()) != 0) {
            long r = static_cast<long>(mpz_fdiv_ui(rest.get_mpz_t(), static_cast<unsigned long>(modul)));
            if (r >= modul / 2) r -= modul;
            z = static_cast<int>(r);
            if (r > 0) {
                mpz_sub_ui(rest.get_mpz_t(), rest.get_mpz_t(), static_cast<unsigned long>(r));
            } else {
                mpz_add_ui(rest.get_mpz_t(), rest.get_mpz_t(), static_cast<unsigned long>(-r));
            }
        }
        ziffern.push_back(z);
        mpz_fdiv_q_2exp(rest.get_mpz_t(), rest.get_mpz_t(), 1);
    }
    return ziffern;
}

} // namespace

TJacobiPunkt TKurve::VervielfacheJacobi(const TPunkt& p, const mpz_class& k, const TSteuerung& steuerung) const {
    // wNAF über die ungeraden Vielfachen P, 3P, …, (2^(w−1) − 1)P, affin vorberechnet (eine Inversion
    // je Punkt, in TKurve::Addiere vollständig unterschieden). Gelingt das nicht (ein Vielfaches ist
    // O oder ein Nenner nicht invertierbar), bleibt es bei Verdoppeln und Addieren von P. Beide Wege
    // addieren nur affine Punkte, die modulo jedem p stimmen.
    const size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
    const unsigned fenster = bits > 800 ? 6 : 5;
    TJacobiArbeit arbeit;
    std::vector<TPunkt> vielfache{p};
    if (bits > 64) {
        const std::optional<TPunkt> doppelt = Verdopple(p);
        for (unsigned i = 1; doppelt && !doppelt->unendlich && i < (1u << (fenster - 2)); ++i) {
            std::optional<TPunkt> naechstes = Addiere(vielfache.back(), *doppelt);
            if (!naechstes || naechstes->unendlich) break;
            vielfache.push_back(std::move(*naechstes));
        }
    }
    TJacobiPunkt r{p.x, p.y, 1};
    if (vielfache.size() < (1u << (fenster - 2))) {
        for (size_t i = bits - 1; i-- > 0;) {
            VerdoppleJacobi(r, a4, n, arbeit);
            if (mpz_tstbit(k.get_mpz_t(), i) != 0) AddiereGemischt(r, p, false, n, arbeit);
            if (i % 64 == 0) steuerung.PruefeStop();
        }
        return r;
    }
    const std::vector<int> ziffern = NafZiffern(k, fenster);
    // die oberste Ziffer ist positiv (k > 0): mit ihrem Vielfachen beginnen
    const int oben = ziffern.back();
    assert(oben > 0);
    r = TJacobiPunkt{vielfache[static_cast<size_t>(oben / 2)].x, vielfache[static_cast<size_t>(oben / 2)].y, 1};
    for (size_t i = ziffern.size() - 1; i-- > 0;) {
        VerdoppleJacobi(r, a4, n, arbeit);
        if (const int z = ziffern[i]; z != 0) {
            AddiereGemischt(r, vielfache[static_cast<size_t>(std::abs(z) / 2)], z < 0, n, arbeit);
        }
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    return r;
}

std::optional<TEcppSchritt> BaueEcppSchritt(const mpz_class& N, long D, const mpz_class& t, const mpz_class& s,
                                            unsigned long zufall, const TSteuerung& steuerung) {
    gmp_randclass wuerfel(gmp_randinit_default);
    wuerfel.seed(zufall);
    const TWurzelZiehen wurzeln(N);
    std::optional<mpz_class> j;
    if (D == -3) {
        j = 0;
    } else if (D == -4) {
        j = 1728;
    } else if (const auto faktor = GeschlechterFaktorModulo(D, N, wurzeln)) {
        // eine Nullstelle des Faktors über dem Geschlechterkörper ist eine von H_D
        j = NullstelleModulo(*faktor, N, wuerfel, steuerung);
    }
    if (!j) return std::nullopt;
    mpz_class k = 0;
    if (*j != 0 && *j != 1728) {
        mpz_class nenner = (1728 - *j) % N;
        if (nenner < 0) nenner += N;
        if (mpz_invert(k.get_mpz_t(), nenner.get_mpz_t(), N.get_mpz_t()) == 0) return std::nullopt;
        k = *j * k % N;
    }
    // Von den Drehungen (j ≠ 0, 1728: zwei; j = 1728: vier; j = 0: sechs) hat eine die Ordnung
    // N + 1 − t. Sie durchlaufen c = g^0, g^1, … mit einem g, das kein Quadrat (j = 0: auch keine
    // dritte Potenz) ist; danach, falls N doch zusammengesetzt ist, zufällige c.
    const unsigned drehungen = *j == 0 ? 6 : *j == 1728 ? 4 : 2;
    mpz_class g = 2;
    for (; g < 1000; ++g) {
        if (mpz_jacobi(g.get_mpz_t(), N.get_mpz_t()) != -1) continue;
        if (*j != 0) break;
        mpz_class w;
        const mpz_class drittel = (N - 1) / 3;
        mpz_powm(w.get_mpz_t(), g.get_mpz_t(), drittel.get_mpz_t(), N.get_mpz_t());
        if (w != 1) break;
    }
    mpz_class potenz = 1;
    for (unsigned kurve = 0; kurve < 64; ++kurve) {
        steuerung.PruefeStop();
        mpz_class c;
        if (kurve < drehungen && g < 1000) {
            c = potenz;
            potenz = potenz * g % N;
        } else {
            c = wuerfel.get_z_range(N - 1) + 1;
        }
        mpz_class a4, a6;
        if (*j == 0) {
            a4 = 0;
            a6 = c;
        } else if (*j == 1728) {
            a4 = c;
            a6 = 0;
        } else {
            a4 = 3 * k * c * c % N;
            a6 = 2 * k * c * c * c % N;
        }
        for (int punkt = 0; punkt < 8; ++punkt) {
            const mpz_class x = wuerfel.get_z_range(N);
            mpz_class rechts = (x * x * x + a4 * x + a6) % N;
            if (rechts == 0 || mpz_jacobi(rechts.get_mpz_t(), N.get_mpz_t()) != 1) continue;
            std::optional<mpz_class> y = wurzeln.Wurzel(rechts);
            if (!y) return std::nullopt;
            TEcppSchritt schritt{N, t, s, a4, x, *y};
            const TSchrittPruefung pruefung = PruefeEcppSchritt(schritt, steuerung);
            if (pruefung == TSchrittPruefung::Gueltig) return schritt;
            if (pruefung != TSchrittPruefung::SPunktUnendlich) break; // falsche Drehung: die nächste Kurve
        }
    }
    return std::nullopt;
}

} // namespace PrimzahlLauf::Schnell
