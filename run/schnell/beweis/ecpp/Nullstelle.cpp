#include "run/schnell/beweis/ecpp/Nullstelle.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace PrimzahlLauf::Schnell {

namespace {

// Ein Leitkoeffizient war modulo n nicht invertierbar: n ist zusammengesetzt.
struct ENichtInvertierbar {};

void Kuerze(TPolynom& p) {
    while (!p.empty() && p.back() == 0) p.pop_back();
}

int Grad(const TPolynom& p) { return static_cast<int>(p.size()) - 1; }

// Ab so vielen Koeffizienten quadriert TRestRing über eine Kronecker-Zahl, darunter Koeffizient für
// Koeffizient (bench/ECPP.md, Nullstellen je Grad).
constexpr size_t KroneckerAbLaenge = 8;

// Das Produkt a · b mit 0 ≤ Koeffizienten < n über eine Zahl: jeder Koeffizient in einem Fach von
// fach Gruppen zu 64 Bit; die Koeffizienten des Produkts sind < min(|a|, |b|) · n² < 2^(64·fach).
class TKronecker {
public:
    explicit TKronecker(const mpz_class& n) : fach((2 * mpz_sizeinbase(n.get_mpz_t(), 2) + 64 + 63) / 64) {}

    TPolynom Multipliziere(const TPolynom& a, const TPolynom& b) {
        if (a.empty() || b.empty()) return {};
        Packe(a, za);
        if (&a == &b) {
            mpz_mul(zp.get_mpz_t(), za.get_mpz_t(), za.get_mpz_t());
        } else {
            Packe(b, zb);
            mpz_mul(zp.get_mpz_t(), za.get_mpz_t(), zb.get_mpz_t());
        }
        TPolynom p(a.size() + b.size() - 1);
        const mp_limb_t* gruppen = mpz_limbs_read(zp.get_mpz_t());
        const size_t laenge = mpz_size(zp.get_mpz_t());
        for (size_t i = 0; i < p.size(); ++i) {
            const size_t von = i * fach;
            if (von >= laenge) break;
            const size_t zahl = std::min(fach, laenge - von);
            mp_limb_t* ziel = mpz_limbs_write(p[i].get_mpz_t(), static_cast<mp_size_t>(zahl));
            std::memcpy(ziel, gruppen + von, zahl * sizeof(mp_limb_t));
            mpz_limbs_finish(p[i].get_mpz_t(), static_cast<mp_size_t>(zahl));
        }
        return p;
    }

private:
    void Packe(const TPolynom& a, mpz_class& z) const {
        const size_t gesamt = a.size() * fach;
        mp_limb_t* ziel = mpz_limbs_write(z.get_mpz_t(), static_cast<mp_size_t>(gesamt));
        std::memset(ziel, 0, gesamt * sizeof(mp_limb_t));
        for (size_t i = 0; i < a.size(); ++i) {
            assert(a[i] >= 0 && mpz_size(a[i].get_mpz_t()) <= fach);
            std::memcpy(ziel + i * fach, mpz_limbs_read(a[i].get_mpz_t()), mpz_size(a[i].get_mpz_t()) * sizeof(mp_limb_t));
        }
        mpz_limbs_finish(z.get_mpz_t(), static_cast<mp_size_t>(gesamt));
    }

    size_t fach;
    mpz_class za, zb, zp;
};

// Rechnen modulo (n, f) mit normiertem f vom Grad d ≥ 1.
class TRestRing {
public:
    TRestRing(const TPolynom& f, const mpz_class& n) : f(f), n(n), kronecker(n) { assert(!f.empty() && f.back() == 1); }

    // p mod f, Koeffizienten in [0, n); p darf beliebige ganze Koeffizienten haben.
    void Reduziere(TPolynom& p) const {
        const int d = Grad(f);
        mpz_class c;
        for (int i = Grad(p); i >= d; --i) {
            mpz_mod(c.get_mpz_t(), p[i].get_mpz_t(), n.get_mpz_t());
            if (c != 0) {
                for (int j = 0; j < d; ++j) mpz_submul(p[i - d + j].get_mpz_t(), c.get_mpz_t(), f[j].get_mpz_t());
            }
        }
        if (Grad(p) >= d) p.resize(static_cast<size_t>(d));
        for (mpz_class& x : p) mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
        Kuerze(p);
    }

    TPolynom Quadriere(const TPolynom& a) {
        TPolynom p;
        if (a.size() < KroneckerAbLaenge) {
            // Schulmethode: a_i·a_j für i < j einmal, verdoppelt, dazu die Quadrate; die Kronecker-Zahl
            // wäre doppelt so lang wie die Koeffizienten und kostete bei wenigen mehr als d(d+1)/2 Produkte.
            p.resize(a.empty() ? 0 : 2 * a.size() - 1);
            for (size_t i = 0; i < a.size(); ++i) {
                for (size_t j = i + 1; j < a.size(); ++j) mpz_addmul(p[i + j].get_mpz_t(), a[i].get_mpz_t(), a[j].get_mpz_t());
            }
            for (size_t i = 0; i < p.size(); ++i) mpz_mul_2exp(p[i].get_mpz_t(), p[i].get_mpz_t(), 1);
            for (size_t i = 0; i < a.size(); ++i) mpz_addmul(p[2 * i].get_mpz_t(), a[i].get_mpz_t(), a[i].get_mpz_t());
        } else {
            p = kronecker.Multipliziere(a, a);
        }
        Reduziere(p);
        return p;
    }

    // (X + a)^e mod f: von oben Quadrieren, Multiplizieren mit X + a ist ein Verschieben und, mit
    // einem kleinen a, ein Produkt mit einer Gruppe je Koeffizient.
    TPolynom PotenzLinear(unsigned long a, const mpz_class& e, const TSteuerung& steuerung) {
        TPolynom r{mpz_class(a), 1};
        Reduziere(r);
        for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
            r = Quadriere(r);
            if (mpz_tstbit(e.get_mpz_t(), i) != 0) {
                TPolynom s(r.size() + 1);
                for (size_t k = 0; k < r.size(); ++k) {
                    s[k + 1] += r[k];
                    mpz_addmul_ui(s[k].get_mpz_t(), r[k].get_mpz_t(), a);
                }
                Kuerze(s);
                Reduziere(s);
                r = std::move(s);
            }
            steuerung.PruefeStop();
        }
        return r;
    }

private:
    const TPolynom& f;
    const mpz_class& n;
    TKronecker kronecker;
};

mpz_class Inverses(const mpz_class& x, const mpz_class& n) {
    mpz_class inv;
    if (mpz_invert(inv.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t()) == 0) throw ENichtInvertierbar{};
    return inv;
}

void MacheNormiert(TPolynom& p, const mpz_class& n) {
    if (p.empty() || p.back() == 1) return;
    const mpz_class inv = Inverses(p.back(), n);
    for (mpz_class& x : p) x = x * inv % n;
}

// a mod b für normiertes b.
TPolynom Rest(TPolynom a, const TPolynom& b, const mpz_class& n) {
    const int d = Grad(b);
    mpz_class c;
    for (int i = Grad(a); i >= d; --i) {
        mpz_mod(c.get_mpz_t(), a[i].get_mpz_t(), n.get_mpz_t());
        if (c != 0) {
            for (int j = 0; j < d; ++j) mpz_submul(a[i - d + j].get_mpz_t(), c.get_mpz_t(), b[j].get_mpz_t());
        }
        a[i] = 0;
    }
    for (mpz_class& x : a) mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
    Kuerze(a);
    return a;
}

// a / b für normiertes b, das a teilt.
TPolynom Quotient(TPolynom a, const TPolynom& b, const mpz_class& n) {
    const int d = Grad(b);
    TPolynom q(static_cast<size_t>(Grad(a) - d + 1));
    mpz_class c;
    for (int i = Grad(a); i >= d; --i) {
        mpz_mod(c.get_mpz_t(), a[i].get_mpz_t(), n.get_mpz_t());
        q[static_cast<size_t>(i - d)] = c;
        if (c != 0) {
            for (int j = 0; j <= d; ++j) mpz_submul(a[i - d + j].get_mpz_t(), c.get_mpz_t(), b[j].get_mpz_t());
        }
    }
    Kuerze(q);
    return q;
}

// Normierter ggT über Z/nZ.
TPolynom Ggt(TPolynom a, TPolynom b, const mpz_class& n) {
    Kuerze(a);
    Kuerze(b);
    MacheNormiert(a, n);
    while (!b.empty()) {
        MacheNormiert(b, n);
        TPolynom r = Rest(std::move(a), b, n);
        a = std::move(b);
        b = std::move(r);
    }
    MacheNormiert(a, n);
    return a;
}

} // namespace

std::optional<mpz_class> NullstelleModulo(const TPolynom& f0, const mpz_class& n, gmp_randclass& zufall,
                                          const TSteuerung& steuerung) {
    try {
        TPolynom f(f0.size());
        for (size_t i = 0; i < f0.size(); ++i) {
            mpz_mod(f[i].get_mpz_t(), f0[i].get_mpz_t(), n.get_mpz_t());
        }
        Kuerze(f);
        if (Grad(f) < 1) return std::nullopt;
        MacheNormiert(f, n);
        const mpz_class e = (n - 1) / 2;
        // Für eine Primzahl n spaltet jeder Versuch f mit Wahrscheinlichkeit ≥ 1/2 (die Verschiebungen
        // a unter 2^62, wie zufällige: die Vorzeichen (r_i + a / n) der Nullstellen r_i sind es auch).
        for (int versuch = 0; versuch < 200 && Grad(f) > 2; ++versuch) {
            const unsigned long a = mpz_class(zufall.get_z_bits(62)).get_ui();
            TRestRing ring(f, n);
            TPolynom w = ring.PotenzLinear(a, e, steuerung);
            if (w.empty()) w.push_back(0);
            w[0] -= 1;
            Kuerze(w);
            TPolynom g = Ggt(f, w, n);
            if (Grad(g) < 1 || Grad(g) >= Grad(f)) continue;
            TPolynom andere = Quotient(f, g, n);
            f = Grad(g) <= Grad(andere) ? std::move(g) : std::move(andere);
            MacheNormiert(f, n);
        }
        if (Grad(f) == 2) {
            // X² + bX + c: X = (−b + √(b² − 4c))/2, eine Wurzel statt weiterer Potenzen von Polynomen
            const mpz_class diskriminante = (f[1] * f[1] - 4 * f[0]) % n;
            const std::optional<mpz_class> w = TWurzelZiehen(n).Wurzel(diskriminante);
            if (!w) return std::nullopt;
            const mpz_class halb = (n + 1) / 2; // 1/2 modulo n
            mpz_class r = (*w - f[1]) * halb % n;
            if (r < 0) r += n;
            return r;
        }
        if (Grad(f) != 1) return std::nullopt;
        mpz_class r = (n - f[0]) % n;
        return r;
    } catch (const ENichtInvertierbar&) {
        return std::nullopt;
    }
}

} // namespace PrimzahlLauf::Schnell
