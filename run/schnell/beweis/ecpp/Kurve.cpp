#include "run/schnell/beweis/ecpp/Kurve.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Nullstelle.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"
#include "run/schnell/kern/MontgomeryLang.h"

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

std::optional<TPunkt> TKurve::Vervielfache(const TPunkt& p, const mpz_class& k,
                                           const TSteuerung& steuerung) const {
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

// Ein Punkt in Jacobi-Koordinaten, jede in Montgomery-Darstellung modulo n (TMontLang), und die
// Zwischenwerte der Formeln, einmal je Vervielfachung angelegt.
struct TMontPunkt {
    std::vector<mp_limb_t> X, Y, Z;
};
struct TMontArbeit {
    std::vector<mp_limb_t> a, b, c, d, e, f;
};

// S = 4·X·Y², M = 3·X² + a4·Z⁴, X' = M² − 2S, Y' = M·(S − X') − 8·Y⁴, Z' = 2·Y·Z (6 Quadrate,
// 4 Produkte). Eingaben und Ergebnisse in [0, n).
void VerdoppleJacobi(TMontPunkt& p, const mp_limb_t* a4, TMontLang& f, TMontArbeit& w) {
    mp_limb_t *yy = w.a.data(), *s = w.b.data(), *zz = w.c.data(), *m = w.d.data(), *t = w.e.data(),
              *x = w.f.data();
    mp_limb_t *X = p.X.data(), *Y = p.Y.data(), *Z = p.Z.data();
    f.Sqr(yy, Y);
    f.Mul(s, X, yy);
    f.Add(s, s, s);
    f.Add(s, s, s);
    f.Sqr(zz, Z);
    f.Sqr(t, zz);
    f.Mul(m, a4, t);
    f.Sqr(t, X);
    f.Add(m, m, t);
    f.Add(t, t, t);
    f.Add(m, m, t);
    f.Sqr(x, m);
    f.Sub(x, x, s);
    f.Sub(x, x, s);
    f.Mul(Z, Y, Z);
    f.Add(Z, Z, Z);
    f.Sub(t, s, x);
    f.Mul(Y, m, t);
    f.Sqr(yy, yy);
    f.Add(yy, yy, yy);
    f.Add(yy, yy, yy);
    f.Add(yy, yy, yy);
    f.Sub(Y, Y, yy);
    p.X.swap(w.f);
}

// Q = (x2, ±y2) affin (negativ: −Q): U2 = x2·Z², S2 = y2·Z³, H = U2 − X, r = S2 − Y,
// X' = r² − H³ − 2·X·H², Y' = r·(X·H² − X') − Y·H³, Z' = Z·H. H ≡ 0 (gleiches x) oder Z ≡ 0 (P = O)
// modulo p geben Z' ≡ 0 (mod p).
void AddiereGemischt(TMontPunkt& p, const mp_limb_t* x2, const mp_limb_t* y2, bool negativ, TMontLang& f,
                     TMontArbeit& w) {
    mp_limb_t *zz = w.a.data(), *h = w.b.data(), *r = w.c.data(), *hh = w.d.data(), *hhh = w.e.data(),
              *v = w.f.data();
    mp_limb_t *X = p.X.data(), *Y = p.Y.data(), *Z = p.Z.data();
    f.Sqr(zz, Z);
    f.Mul(h, x2, zz);
    f.Sub(h, h, X);
    f.Mul(r, y2, zz);
    f.Mul(r, r, Z);
    if (negativ) f.Neg(r, r);
    f.Sub(r, r, Y);
    f.Sqr(hh, h);
    f.Mul(hhh, hh, h);
    f.Mul(v, X, hh);
    // X' = r² − H³ − 2v in X (X wird danach nicht mehr gebraucht), Z' = Z·H
    f.Sqr(X, r);
    f.Sub(X, X, hhh);
    f.Sub(X, X, v);
    f.Sub(X, X, v);
    f.Mul(Z, Z, h);
    // Y' = r·(v − X') − Y·H³
    f.Sub(v, v, X);
    f.Mul(hh, Y, hhh);
    f.Mul(Y, r, v);
    f.Sub(Y, Y, hh);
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

TJacobiPunkt TKurve::VervielfacheJacobi(const TPunkt& p, const mpz_class& k,
                                        const TSteuerung& steuerung) const {
    // wNAF über die ungeraden Vielfachen P, 3P, …, (2^(w−1) − 1)P, affin vorberechnet (eine Inversion
    // je Punkt, in TKurve::Addiere vollständig unterschieden). Gelingt das nicht (ein Vielfaches ist
    // O oder ein Nenner nicht invertierbar), bleibt es bei Verdoppeln und Addieren von P. Beide Wege
    // addieren nur affine Punkte, die modulo jedem p stimmen. Gerechnet wird in Montgomery-Darstellung
    // (ein Ringisomorphismus modulo n, also auch modulo jedem p).
    const size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
    const unsigned fenster = bits > 800 ? 6 : 5;
    std::vector<TPunkt> vielfache{p};
    if (bits > 64) {
        const std::optional<TPunkt> doppelt = Verdopple(p);
        for (unsigned i = 1; doppelt && !doppelt->unendlich && i < (1u << (fenster - 2)); ++i) {
            std::optional<TPunkt> naechstes = Addiere(vielfache.back(), *doppelt);
            if (!naechstes || naechstes->unendlich) break;
            vielfache.push_back(std::move(*naechstes));
        }
    }
    TMontLang feld(n);
    TMontArbeit arbeit{feld.Wert(), feld.Wert(), feld.Wert(), feld.Wert(), feld.Wert(), feld.Wert()};
    std::vector<mp_limb_t> a4m = feld.Wert();
    feld.Von(a4m.data(), a4);
    std::vector<std::vector<mp_limb_t>> vx, vy;
    for (const TPunkt& v : vielfache) {
        vx.push_back(feld.Wert());
        vy.push_back(feld.Wert());
        feld.Von(vx.back().data(), v.x);
        feld.Von(vy.back().data(), v.y);
    }
    TMontPunkt r{feld.Wert(), feld.Wert(), feld.Wert()};
    auto beginneMit = [&](size_t i) {
        r.X = vx[i];
        r.Y = vy[i];
        feld.Von(r.Z.data(), 1);
    };
    auto ergebnis = [&] {
        return TJacobiPunkt{feld.Nach(r.X.data()), feld.Nach(r.Y.data()), feld.Nach(r.Z.data())};
    };
    if (vielfache.size() < (1u << (fenster - 2))) {
        beginneMit(0);
        for (size_t i = bits - 1; i-- > 0;) {
            VerdoppleJacobi(r, a4m.data(), feld, arbeit);
            if (mpz_tstbit(k.get_mpz_t(), i) != 0)
                AddiereGemischt(r, vx[0].data(), vy[0].data(), false, feld, arbeit);
            if (i % 64 == 0) steuerung.PruefeStop();
        }
        return ergebnis();
    }
    const std::vector<int> ziffern = NafZiffern(k, fenster);
    // die oberste Ziffer ist positiv (k > 0): mit ihrem Vielfachen beginnen
    const int oben = ziffern.back();
    assert(oben > 0);
    beginneMit(static_cast<size_t>(oben / 2));
    for (size_t i = ziffern.size() - 1; i-- > 0;) {
        VerdoppleJacobi(r, a4m.data(), feld, arbeit);
        if (const int z = ziffern[i]; z != 0) {
            const size_t j = static_cast<size_t>(std::abs(z) / 2);
            AddiereGemischt(r, vx[j].data(), vy[j].data(), z < 0, feld, arbeit);
        }
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    return ergebnis();
}

std::optional<TEcppSchritt> BaueEcppSchritt(const mpz_class& N, long D, const mpz_class& t,
                                            const mpz_class& s, unsigned long zufall,
                                            const TSteuerung& steuerung) {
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
