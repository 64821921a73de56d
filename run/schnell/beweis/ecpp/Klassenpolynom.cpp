#include "run/schnell/beweis/ecpp/Klassenpolynom.h"

#include <mpc.h>
#include <mpfr.h>

#include <cassert>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace PrimzahlLauf::Schnell {

namespace {

bool IstReduziert(long a, long b, long c) {
    if (std::labs(b) > a || a > c) return false;
    if ((std::labs(b) == a || a == c) && b < 0) return false;
    return true;
}

// Eine komplexe Zahl mit RAII; die Genauigkeit beim Anlegen.
class TKomplex {
public:
    explicit TKomplex(mpfr_prec_t bits) { mpc_init2(wert, bits); }
    ~TKomplex() { mpc_clear(wert); }
    TKomplex(const TKomplex&) = delete;
    TKomplex& operator=(const TKomplex&) = delete;
    mpc_ptr operator*() { return wert; }

private:
    mpc_t wert;
};

class TReell {
public:
    explicit TReell(mpfr_prec_t bits) { mpfr_init2(wert, bits); }
    ~TReell() { mpfr_clear(wert); }
    TReell(const TReell&) = delete;
    TReell& operator=(const TReell&) = delete;
    mpfr_ptr operator*() { return wert; }

private:
    mpfr_t wert;
};

// E(q) = ∏ (1 − q^n) = 1 + Σ_{k≥1} (−1)^k (q^{k(3k−1)/2} + q^{k(3k+1)/2}) (Eulers Pentagonalzahlsatz).
// |q| ≤ e^{−π√3} < 0,005: jedes Glied ist um mindestens 7 Bits kleiner als sein Vorgänger. Die
// Glieder entstehen auseinander: k(3k+1)/2 = k(3k−1)/2 + k und (k+1)(3k+2)/2 = k(3k+1)/2 + 2k + 1,
// also mit q^k, q^(2k+1) = q^k·q^k·q drei Produkte je k statt einer Potenz je Glied.
void Eta(mpc_ptr ergebnis, mpc_srcptr q, mpfr_prec_t bits) {
    TKomplex links(bits), rechts(bits), qk(bits), qSprung(bits);
    TReell betrag(bits);
    mpc_set_ui(ergebnis, 1, MPC_RNDNN);
    mpc_set(*qk, q, MPC_RNDNN);       // q^k
    mpc_set(*links, q, MPC_RNDNN);    // q^{k(3k−1)/2}
    mpc_sqr(*rechts, q, MPC_RNDNN);   // q^{k(3k+1)/2}
    for (unsigned long k = 1;; ++k) {
        if (k % 2 == 1) {
            mpc_sub(ergebnis, ergebnis, *links, MPC_RNDNN);
            mpc_sub(ergebnis, ergebnis, *rechts, MPC_RNDNN);
        } else {
            mpc_add(ergebnis, ergebnis, *links, MPC_RNDNN);
            mpc_add(ergebnis, ergebnis, *rechts, MPC_RNDNN);
        }
        // |q^{k(3k+1)/2}| ≥ |q^{k(3k−1)/2}|·|q|^k: ist das rechte Glied unter 2^−bits−8, sind es alle weiteren
        mpc_abs(*betrag, *rechts, MPFR_RNDN);
        if (mpfr_zero_p(*betrag) != 0 || mpfr_get_exp(*betrag) <= -static_cast<mpfr_exp_t>(bits) - 8) break;
        // q^{(k+1)(3k+2)/2} = q^{k(3k+1)/2} · q^{2k+1}, q^{(k+1)(3k+4)/2} = das · q^{k+1}
        mpc_sqr(*qSprung, *qk, MPC_RNDNN);
        mpc_mul(*qSprung, *qSprung, q, MPC_RNDNN);
        mpc_mul(*links, *rechts, *qSprung, MPC_RNDNN);
        mpc_mul(*qk, *qk, q, MPC_RNDNN);
        mpc_mul(*rechts, *links, *qk, MPC_RNDNN);
    }
}

// j(τ) für τ = (−b + i√|D|)/(2a): mit q = e^{2πiτ} und f = q · (E(q²)/E(q))^24 = Δ(2τ)/Δ(τ) ist
// j = (256 f + 1)³ / f.
void J(mpc_ptr j, const TForm& form, long D, mpfr_prec_t bits) {
    TReell re(bits), im(bits), pi(bits);
    mpfr_const_pi(*pi, MPFR_RNDN);
    // 2πiτ = −π√|D|/a − iπb/a
    mpfr_set_si(*re, -D, MPFR_RNDN);
    mpfr_sqrt(*re, *re, MPFR_RNDN);
    mpfr_mul(*re, *re, *pi, MPFR_RNDN);
    mpfr_div_si(*re, *re, form.a, MPFR_RNDN);
    mpfr_neg(*re, *re, MPFR_RNDN);
    mpfr_mul_si(*im, *pi, -form.b, MPFR_RNDN);
    mpfr_div_si(*im, *im, form.a, MPFR_RNDN);
    TKomplex q(bits), q2(bits), e1(bits), e2(bits), f(bits), z(bits);
    mpc_set_fr_fr(*q, *re, *im, MPC_RNDNN);
    mpc_exp(*q, *q, MPC_RNDNN);
    mpc_sqr(*q2, *q, MPC_RNDNN);
    Eta(*e1, *q, bits);
    Eta(*e2, *q2, bits);
    mpc_div(*f, *e2, *e1, MPC_RNDNN);
    mpc_pow_ui(*f, *f, 24, MPC_RNDNN);
    mpc_mul(*f, *f, *q, MPC_RNDNN);
    mpc_mul_ui(*z, *f, 256, MPC_RNDNN);
    mpc_add_ui(*z, *z, 1, MPC_RNDNN);
    mpc_pow_ui(*z, *z, 3, MPC_RNDNN);
    mpc_div(j, *z, *f, MPC_RNDNN);
}

// |x| < 1/8: x = m · 2^e mit 1/2 ≤ |m| < 1, also |x| < 2^e.
bool IstKlein(mpfr_srcptr x) { return mpfr_zero_p(x) != 0 || mpfr_get_exp(x) <= -3; }

// Ein Versuch mit bits Bits; leer, wenn ein Koeffizient nicht nah genug an einer ganzen Zahl lag.
std::vector<mpz_class> BerechneHilbert(long D, const std::vector<TForm>& formen, mpfr_prec_t bits) {
    const size_t h = formen.size();
    std::vector<std::unique_ptr<TKomplex>> poly; // ∏ (X − j_i), der niedrigste zuerst
    poly.push_back(std::make_unique<TKomplex>(bits));
    mpc_set_ui(**poly[0], 1, MPC_RNDNN);
    TKomplex j(bits), t(bits);
    for (const TForm& form : formen) {
        J(*j, form, D, bits);
        poly.push_back(std::make_unique<TKomplex>(bits));
        mpc_set(**poly.back(), **poly[poly.size() - 2], MPC_RNDNN);
        for (size_t i = poly.size() - 2; i > 0; --i) {
            mpc_mul(*t, **poly[i], *j, MPC_RNDNN);
            mpc_sub(**poly[i], **poly[i - 1], *t, MPC_RNDNN);
        }
        mpc_mul(**poly[0], **poly[0], *j, MPC_RNDNN);
        mpc_neg(**poly[0], **poly[0], MPC_RNDNN);
    }
    std::vector<mpz_class> koeffizienten(h + 1);
    TReell rest(bits);
    mpz_class gerundet;
    for (size_t i = 0; i <= h; ++i) {
        mpfr_get_z(koeffizienten[i].get_mpz_t(), mpc_realref(**poly[i]), MPFR_RNDN);
        // |Re − gerundet| < 1/8 und |Im| < 1/8, sonst reicht die Genauigkeit nicht
        mpfr_sub_z(*rest, mpc_realref(**poly[i]), koeffizienten[i].get_mpz_t(), MPFR_RNDN);
        if (!IstKlein(*rest) || !IstKlein(mpc_imagref(**poly[i]))) return {};
    }
    return koeffizienten;
}

} // namespace

std::vector<TForm> ReduzierteFormen(long D) {
    assert(D < 0 && (D % 4 == 0 || D % 4 == -3));
    std::vector<TForm> formen;
    const long betrag = -D;
    for (long a = 1; 3 * a * a <= betrag; ++a) {
        for (long b = -a + 1; b <= a; ++b) {
            if ((b - D) % 2 != 0) continue;
            const long zaehler = b * b - D;
            if (zaehler % (4 * a) != 0) continue;
            const long c = zaehler / (4 * a);
            if (!IstReduziert(a, b, c)) continue;
            if (std::gcd(std::gcd(a, std::labs(b)), c) != 1) continue;
            formen.push_back({a, b, c});
        }
    }
    return formen;
}

std::vector<unsigned> KlassenZahlenBis(long grenze) {
    std::vector<unsigned> h(static_cast<size_t>(grenze) + 1, 0);
    // |D| = 4ac − b² ≥ 3a² für reduzierte Formen
    for (long a = 1; 3 * a * a <= grenze; ++a) {
        for (long b = -a + 1; b <= a; ++b) {
            for (long c = a;; ++c) {
                const long betrag = 4 * a * c - b * b;
                if (betrag > grenze) break;
                if (IstReduziert(a, b, c)) ++h[static_cast<size_t>(betrag)];
            }
        }
    }
    return h;
}

const std::vector<mpz_class>& HilbertPolynom(long D) {
    static std::mutex mx;
    static std::map<long, std::unique_ptr<const std::vector<mpz_class>>> speicher;
    {
        const std::lock_guard<std::mutex> l(mx);
        if (auto it = speicher.find(D); it != speicher.end()) return *it->second;
    }
    std::vector<mpz_class> poly;
    if (D == -3) {
        poly = {0, 1};
    } else if (D == -4) {
        poly = {-1728, 1};
    } else {
        const std::vector<TForm> formen = ReduzierteFormen(D);
        // |Koeffizient| ≤ ∏ (1 + |j_i|), und |j_i| ≤ |1/q_i| + 744 + Σ c_n |q_i|^n < e^{π√|D|/a_i} + 2100
        // für |q_i| ≤ e^{−π√3} (196884·|q| + 21493760·|q|² + … < 1340)
        double groesse = 0;
        for (const TForm& f : formen) {
            const double x = std::numbers::pi * std::sqrt(static_cast<double>(-D)) / static_cast<double>(f.a);
            groesse += x > 40 ? x / std::numbers::ln2 + 1e-9 : std::log2(std::exp(x) + 2101);
        }
        auto bits = static_cast<mpfr_prec_t>(groesse) + 64 + 8 * static_cast<mpfr_prec_t>(formen.size());
        for (int versuch = 0; poly.empty(); ++versuch) {
            if (versuch == 6) throw std::runtime_error("Klassenpolynom: Genauigkeit reicht nicht");
            poly = BerechneHilbert(D, formen, bits);
            bits *= 2;
        }
        // MPFR hält π und seine Speicherreserve je Thread; die Threads des Beweises enden danach.
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    const std::lock_guard<std::mutex> l(mx);
    const auto it = speicher.try_emplace(D, std::make_unique<const std::vector<mpz_class>>(std::move(poly))).first;
    return *it->second;
}

} // namespace PrimzahlLauf::Schnell
