#include "run/schnell/beweis/ecpp/Kurve.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Nullstelle.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <algorithm>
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

// S = 4·X·Y², M = 3·X² + a4·Z⁴, X' = M² − 2S, Y' = M·(S − X') − 8·Y⁴, Z' = 2·Y·Z
void TKurve::VerdoppleJacobi(TJacobiPunkt& p) const {
    auto mod = [this](mpz_class& x) { mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t()); };
    mpz_class yy = p.Y * p.Y;
    mod(yy);
    mpz_class s = 4 * p.X * yy;
    mod(s);
    mpz_class zz = p.Z * p.Z;
    mod(zz);
    zz *= zz;
    mod(zz);
    mpz_class m = 3 * p.X * p.X + a4 * zz;
    mod(m);
    mpz_class x = m * m - 2 * s;
    mod(x);
    yy *= yy;
    mod(yy);
    p.Z = 2 * p.Y * p.Z;
    mod(p.Z);
    p.Y = m * (s - x) - 8 * yy;
    mod(p.Y);
    p.X = std::move(x);
}

// Q = (x2, y2) affin: U2 = x2·Z², S2 = y2·Z³, H = U2 − X, r = S2 − Y,
// X' = r² − H³ − 2·X·H², Y' = r·(X·H² − X') − Y·H³, Z' = Z·H. H ≡ 0 (gleiches x) oder Z ≡ 0 (P = O)
// modulo p geben Z' ≡ 0 (mod p).
void TKurve::AddiereGemischt(TJacobiPunkt& p, const TPunkt& q) const {
    auto mod = [this](mpz_class& x) { mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t()); };
    mpz_class zz = p.Z * p.Z;
    mod(zz);
    mpz_class h = q.x * zz - p.X;
    mod(h);
    mpz_class r = q.y * zz;
    mod(r);
    r *= p.Z;
    r -= p.Y;
    mod(r);
    mpz_class hh = h * h;
    mod(hh);
    mpz_class hhh = hh * h;
    mod(hhh);
    mpz_class v = p.X * hh;
    mod(v);
    mpz_class x = r * r - hhh - 2 * v;
    mod(x);
    p.Z *= h;
    mod(p.Z);
    mpz_class y = r * (v - x) - p.Y * hhh;
    mod(y);
    p.X = std::move(x);
    p.Y = std::move(y);
}

TJacobiPunkt TKurve::VervielfacheJacobi(const TPunkt& p, const mpz_class& k, const TSteuerung& steuerung) const {
    // Gleitende Fenster zu 4 Bits über die ungeraden Vielfachen P, 3P, …, 15P, affin vorberechnet
    // (eine Inversion je Punkt, in TKurve::Addiere vollständig unterschieden). Gelingt das nicht
    // (ein Vielfaches ist O oder ein Nenner nicht invertierbar), bleibt es bei Verdoppeln und Addieren
    // von P. Beide Wege addieren nur affine Punkte, die modulo jedem p stimmen.
    constexpr unsigned fenster = 4;
    const size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
    std::vector<TPunkt> vielfache{p};
    if (bits > 64) {
        const std::optional<TPunkt> doppelt = Verdopple(p);
        for (unsigned i = 1; doppelt && !doppelt->unendlich && i < (1u << (fenster - 1)); ++i) {
            std::optional<TPunkt> naechstes = Addiere(vielfache.back(), *doppelt);
            if (!naechstes || naechstes->unendlich) break;
            vielfache.push_back(std::move(*naechstes));
        }
    }
    if (vielfache.size() < (1u << (fenster - 1))) {
        TJacobiPunkt r{p.x, p.y, 1};
        for (size_t i = bits - 1; i-- > 0;) {
            VerdoppleJacobi(r);
            if (mpz_tstbit(k.get_mpz_t(), i) != 0) AddiereGemischt(r, p);
            if (i % 64 == 0) steuerung.PruefeStop();
        }
        return r;
    }
    auto bit = [&k](size_t i) { return mpz_tstbit(k.get_mpz_t(), i) != 0; };
    TJacobiPunkt r;
    bool erstes = true;
    size_t seitStop = 0;
    for (long i = static_cast<long>(bits) - 1; i >= 0;) {
        if (!bit(static_cast<size_t>(i))) {
            VerdoppleJacobi(r);
            --i;
            ++seitStop;
        } else {
            // das längste Fenster [i … j] mit j ≥ i − 3 und Bit j = 1
            long j = std::max(0L, i - static_cast<long>(fenster) + 1);
            while (!bit(static_cast<size_t>(j))) ++j;
            unsigned wert = 0;
            for (long b = i; b >= j; --b) wert = 2 * wert + (bit(static_cast<size_t>(b)) ? 1u : 0u);
            const TPunkt& t = vielfache[wert / 2];
            if (erstes) {
                r = TJacobiPunkt{t.x, t.y, 1};
                erstes = false;
            } else {
                for (long b = i; b >= j; --b) VerdoppleJacobi(r);
                AddiereGemischt(r, t);
            }
            seitStop += static_cast<size_t>(i - j + 1);
            i = j - 1;
        }
        if (seitStop >= 64) {
            steuerung.PruefeStop();
            seitStop = 0;
        }
    }
    return r;
}

std::optional<TEcppSchritt> BaueEcppSchritt(const mpz_class& N, long D, const mpz_class& t, const mpz_class& s,
                                            unsigned long zufall, const TSteuerung& steuerung) {
    gmp_randclass wuerfel(gmp_randinit_default);
    wuerfel.seed(zufall);
    std::optional<mpz_class> j;
    if (D == -3) {
        j = 0;
    } else if (D == -4) {
        j = 1728;
    } else {
        j = NullstelleModulo(HilbertPolynom(D), N, wuerfel, steuerung);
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
    const TWurzelZiehen wurzeln(N);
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
