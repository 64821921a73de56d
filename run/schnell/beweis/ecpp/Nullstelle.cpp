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

// Ab diesem Grad des Moduls f reduziert TRestRing über das vorberechnete Inverse (zwei Produkte
// zu je einer großen Multiplikation) statt Koeffizient für Koeffizient (Grad² Produkte modulo n):
// darunter gewinnt die Schulmethode, weil die Produkte der Polynome klein sind (bench/ECPP.md).
constexpr int BarrettAbGrad = 6;

// Das Produkt a · b mit 0 ≤ Koeffizienten < n über eine Zahl: jeder Koeffizient in einem Fach von
// fach Gruppen zu 64 Bit; die Koeffizienten des Produkts sind < min(|a|, |b|) · n² < 2^(64·fach).
class TKronecker {
public:
    explicit TKronecker(const mpz_class& n) : fach((2 * mpz_sizeinbase(n.get_mpz_t(), 2) + 64 + 63) / 64) {}

    /// a als eine Zahl, ein Fach je Koeffizient (für einen Faktor, der oft gebraucht wird).
    void Packe(const TPolynom& a, mpz_class& z) const {
        const size_t gesamt = a.size() * fach;
        if (gesamt == 0) {
            z = 0;
            return;
        }
        mp_limb_t* ziel = mpz_limbs_write(z.get_mpz_t(), static_cast<mp_size_t>(gesamt));
        std::memset(ziel, 0, gesamt * sizeof(mp_limb_t));
        for (size_t i = 0; i < a.size(); ++i) {
            assert(a[i] >= 0 && mpz_size(a[i].get_mpz_t()) <= fach);
            std::memcpy(ziel + i * fach, mpz_limbs_read(a[i].get_mpz_t()), mpz_size(a[i].get_mpz_t()) * sizeof(mp_limb_t));
        }
        mpz_limbs_finish(z.get_mpz_t(), static_cast<mp_size_t>(gesamt));
    }

    TPolynom Multipliziere(const TPolynom& a, const TPolynom& b) {
        if (a.empty() || b.empty()) return {};
        Packe(a, za);
        if (&a == &b) {
            mpz_mul(zp.get_mpz_t(), za.get_mpz_t(), za.get_mpz_t());
        } else {
            Packe(b, zb);
            mpz_mul(zp.get_mpz_t(), za.get_mpz_t(), zb.get_mpz_t());
        }
        return Entpacke(a.size() + b.size() - 1, a.size() + b.size() - 1);
    }

    /// Die unteren zahl Koeffizienten von a · b, b gepackt (Packe) mit laengeB Koeffizienten.
    TPolynom MultipliziereGepackt(const TPolynom& a, const mpz_class& b, size_t laengeB, size_t zahl) {
        if (a.empty() || laengeB == 0) return {};
        Packe(a, za);
        mpz_mul(zp.get_mpz_t(), za.get_mpz_t(), b.get_mpz_t());
        return Entpacke(a.size() + laengeB - 1, zahl);
    }

private:
    TPolynom Entpacke(size_t laenge, size_t zahl) const {
        TPolynom p(std::min(laenge, zahl));
        const mp_limb_t* gruppen = mpz_limbs_read(zp.get_mpz_t());
        const size_t groesse = mpz_size(zp.get_mpz_t());
        for (size_t i = 0; i < p.size(); ++i) {
            const size_t von = i * fach;
            if (von >= groesse) break;
            const size_t z = std::min(fach, groesse - von);
            mp_limb_t* ziel = mpz_limbs_write(p[i].get_mpz_t(), static_cast<mp_size_t>(z));
            std::memcpy(ziel, gruppen + von, z * sizeof(mp_limb_t));
            mpz_limbs_finish(p[i].get_mpz_t(), static_cast<mp_size_t>(z));
        }
        return p;
    }

    size_t fach;
    mpz_class za, zb, zp;
};

void ModuloN(TPolynom& p, const mpz_class& n) {
    for (mpz_class& x : p) mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
}

// Rechnen modulo (n, f) mit normiertem f vom Grad d ≥ 1.
class TRestRing {
public:
    TRestRing(const TPolynom& f, const mpz_class& n) : f(f), n(n), kronecker(n) {
        assert(!f.empty() && f.back() == 1);
        const int d = Grad(f);
        if (d < BarrettAbGrad) return;
        // g = 1/rev(f) mod X^(d−1), rev(f) = X^d·f(1/X) mit dem Absolutglied 1; Newton verdoppelt
        // die Zahl der richtigen Koeffizienten: g ← g·(2 − rev(f)·g) mod X^2k.
        const auto laenge = static_cast<size_t>(d - 1);
        TPolynom rev(f.rbegin(), f.rend());
        TPolynom g{1};
        for (size_t k = 1; k < laenge;) {
            k = std::min(2 * k, laenge);
            TPolynom revK(rev.begin(), rev.begin() + static_cast<long>(std::min(k, rev.size())));
            TPolynom e = kronecker.Multipliziere(revK, g);
            e.resize(k);
            for (mpz_class& x : e) x = -x;
            e[0] += 2;
            ModuloN(e, n);
            TPolynom neu = kronecker.Multipliziere(g, e);
            neu.resize(k);
            ModuloN(neu, n);
            g = std::move(neu);
        }
        kronecker.Packe(g, inversGepackt);
        TPolynom unten(f.begin(), f.end() - 1); // f − X^d
        kronecker.Packe(unten, untenGepackt);
    }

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
        ModuloN(p, n);
        Kuerze(p);
    }

    // a² mod f für a mit Grad < d und Koeffizienten in [0, n).
    TPolynom Quadriere(const TPolynom& a) {
        TPolynom p = kronecker.Multipliziere(a, a);
        const int d = Grad(f);
        if (d < BarrettAbGrad || Grad(p) < d) {
            Reduziere(p);
            return p;
        }
        // p = q·f + r mit Grad p ≤ 2d − 2: rev(q) = (rev(p) mod X^(d−1))·g mod X^(d−1), und
        // rev(p) mod X^(d−1) sind die oberen d − 1 Koeffizienten von p, umgekehrt. Dann
        // r = (p − q·(f − X^d)) mod X^d, denn q·X^d trägt nur zu Graden ≥ d bei.
        ModuloN(p, n);
        p.resize(static_cast<size_t>(2 * d - 1));
        const auto laenge = static_cast<size_t>(d - 1);
        TPolynom oben(p.rbegin(), p.rbegin() + static_cast<long>(laenge));
        TPolynom q = kronecker.MultipliziereGepackt(oben, inversGepackt, laenge, laenge);
        ModuloN(q, n);
        std::reverse(q.begin(), q.end());
        const TPolynom qf = kronecker.MultipliziereGepackt(q, untenGepackt, static_cast<size_t>(d), static_cast<size_t>(d));
        p.resize(static_cast<size_t>(d));
        for (size_t i = 0; i < qf.size(); ++i) p[i] -= qf[i];
        ModuloN(p, n);
        Kuerze(p);
        return p;
    }

    // (X + a)^e mod f: von oben Quadrieren; das Multiplizieren mit X + a ist ein Verschieben und
    // eine Zeile der Reduktion, billiger als jedes Fenster, das vorberechnete Potenzen multipliziert.
    TPolynom PotenzLinear(const mpz_class& a, const mpz_class& e, const TSteuerung& steuerung) {
        TPolynom r{a, 1};
        Reduziere(r);
        for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
            r = Quadriere(r);
            if (mpz_tstbit(e.get_mpz_t(), i) != 0) {
                TPolynom s(r.size() + 1);
                for (size_t k = 0; k < r.size(); ++k) {
                    s[k + 1] += r[k];
                    s[k] += a * r[k];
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
    mpz_class inversGepackt, untenGepackt; // ab BarrettAbGrad: g und f − X^d, gepackt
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
        // Für eine Primzahl n spaltet jeder Versuch f mit Wahrscheinlichkeit ≥ 1/2.
        for (int versuch = 0; versuch < 200 && Grad(f) > 2; ++versuch) {
            const mpz_class a = zufall.get_z_range(n);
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
