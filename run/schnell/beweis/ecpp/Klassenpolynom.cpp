#include "run/schnell/beweis/ecpp/Klassenpolynom.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"

#include <mpc.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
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

using TKomplexPolynom = std::vector<std::unique_ptr<TKomplex>>;

// ∏ (X − j_i) über die gewählten Werte, der niedrigste Koeffizient zuerst.
TKomplexPolynom ProduktDerLinearfaktoren(const std::vector<mpc_srcptr>& werte, mpfr_prec_t bits) {
    TKomplexPolynom poly;
    poly.push_back(std::make_unique<TKomplex>(bits));
    mpc_set_ui(**poly[0], 1, MPC_RNDNN);
    TKomplex t(bits);
    for (mpc_srcptr j : werte) {
        poly.push_back(std::make_unique<TKomplex>(bits));
        mpc_set(**poly.back(), **poly[poly.size() - 2], MPC_RNDNN);
        for (size_t i = poly.size() - 2; i > 0; --i) {
            mpc_mul(*t, **poly[i], j, MPC_RNDNN);
            mpc_sub(**poly[i], **poly[i - 1], *t, MPC_RNDNN);
        }
        mpc_mul(**poly[0], **poly[0], j, MPC_RNDNN);
        mpc_neg(**poly[0], **poly[0], MPC_RNDNN);
    }
    return poly;
}

// Die nächste ganze Zahl zu x, wenn |Re x − sie| < 1/8 und |Im x| < 1/8; sonst reicht die Genauigkeit nicht.
bool RundeGanz(mpc_srcptr x, mpz_class& ganz, mpfr_prec_t bits) {
    TReell rest(bits);
    mpfr_get_z(ganz.get_mpz_t(), mpc_realref(x), MPFR_RNDN);
    mpfr_sub_z(*rest, mpc_realref(x), ganz.get_mpz_t(), MPFR_RNDN);
    return IstKlein(*rest) && IstKlein(mpc_imagref(x));
}

// log2 einer Schranke für |j(τ)| + 1 zur Form: |j| ≤ |1/q| + 744 + Σ c_n |q|^n < e^{π√|D|/a} + 2100
// für |q| ≤ e^{−π√3} (196884·|q| + 21493760·|q|² + … < 1340).
double GroesseVonJ(const TForm& f, long D) {
    const double x = std::numbers::pi * std::sqrt(static_cast<double>(-D)) / static_cast<double>(f.a);
    return x > 40 ? x / std::numbers::ln2 + 1e-9 : std::log2(std::exp(x) + 2101);
}

// Ein Versuch mit bits Bits; leer, wenn ein Koeffizient nicht nah genug an einer ganzen Zahl lag.
std::vector<mpz_class> BerechneHilbert(long D, const std::vector<TForm>& formen, mpfr_prec_t bits) {
    std::vector<std::unique_ptr<TKomplex>> j;
    std::vector<mpc_srcptr> werte;
    for (const TForm& form : formen) {
        j.push_back(std::make_unique<TKomplex>(bits));
        J(**j.back(), form, D, bits);
        werte.push_back(**j.back());
    }
    const TKomplexPolynom poly = ProduktDerLinearfaktoren(werte, bits);
    std::vector<mpz_class> koeffizienten(poly.size());
    for (size_t i = 0; i < poly.size(); ++i) {
        if (!RundeGanz(**poly[i], koeffizienten[i], bits)) return {};
    }
    return koeffizienten;
}

// Die Geschlechter der Formen zu D (fundamental) über die Charaktere χ_{e_i}, e_i wie in
// TGeschlechterFaktor; leer, wenn D nur eine Primdiskriminante hat. geschlecht[f]: Bit i gesetzt, wo
// χ_{e_i}(Form f) = −1. Warum das Produkt über ein Geschlecht in Q(√e_1, …, √e_r) liegt: die
// Klassengruppe wirkt als Galoisgruppe auf den j(τ), die Geschlechter sind die Nebenklassen der
// Quadrate, und deren Fixkörper ist der Geschlechterkörper Q(√D, √p*_1, …); die komplexe Konjugation
// führt eine Klasse in ihr Inverses über, das im selben Geschlecht liegt, also sind die Koeffizienten
// reell. Der Automorphismus zur Klasse C ändert √e_i um χ_{e_i}(C): daher die Charaktersummen T_S.
struct TGeschlechter {
    std::vector<long> e, teiler;
    std::vector<unsigned> geschlecht;
};

TGeschlechter BestimmeGeschlechter(long D, const std::vector<TForm>& formen) {
    TGeschlechter g;
    const std::vector<long> stern = Primdiskriminanten(D);
    if (stern.size() < 2) return g;
    // Eine negative Primdiskriminante bleibt außen vor (ihr Produkt ist D < 0: es gibt eine ungerade
    // Zahl negativer); die übrigen, negative mit ihr multipliziert, erzeugen den reellen Teilkörper.
    const size_t aussen = static_cast<size_t>(
        std::find_if(stern.begin(), stern.end(), [](long x) { return x < 0; }) - stern.begin());
    const long pt = stern[aussen];
    std::vector<long> basis; // die Primdiskriminanten zu e_1 … e_r
    for (size_t i = 0; i < stern.size(); ++i) {
        if (i == aussen) continue;
        basis.push_back(stern[i]);
        g.e.push_back(stern[i] > 0 ? stern[i] : stern[i] * pt);
    }
    const size_t r = basis.size();
    for (unsigned S = 0; S < (1u << r); ++S) {
        unsigned negative = 0;
        for (size_t i = 0; i < r; ++i) {
            if ((S >> i & 1u) != 0 && basis[i] < 0) ++negative;
        }
        long t = 1;
        for (unsigned k = 0; k < negative / 2; ++k) t *= -pt;
        g.teiler.push_back(t);
    }
    // χ_{p*}(Form) = (p*/m) für eine von der Form dargestellte Zahl m > 0, die zu p* teilerfremd ist:
    // eine von a, c, a + b + c ist es (teilt p a und c, so nicht b, die Form ist primitiv).
    auto chi = [](long p, const TForm& f) {
        for (long m : {f.a, f.c, f.a + f.b + f.c}) {
            if (std::gcd(m, p) == 1) return mpz_si_kronecker(p, mpz_class(m).get_mpz_t());
        }
        return 0;
    };
    for (const TForm& f : formen) {
        unsigned bits = 0;
        const int chiAussen = chi(pt, f);
        for (size_t i = 0; i < r; ++i) {
            const int c = chi(basis[i], f) * (basis[i] < 0 ? chiAussen : 1);
            assert(c == 1 || c == -1);
            if (c == -1) bits |= 1u << i;
        }
        g.geschlecht.push_back(bits);
    }
    return g;
}

// Ein Versuch mit bits Bits für r ≥ 1 Charaktere; leer, wenn ein w nicht nah genug an einer ganzen Zahl lag.
bool BerechneGeschlechterFaktor(long D, const std::vector<TForm>& formen, const TGeschlechter& g, mpfr_prec_t bits,
                                TGeschlechterFaktor& faktor) {
    const size_t r = g.e.size(), zahl = size_t{1} << r;
    std::vector<std::unique_ptr<TKomplex>> j;
    std::vector<std::vector<mpc_srcptr>> jeGeschlecht(zahl);
    for (size_t i = 0; i < formen.size(); ++i) {
        j.push_back(std::make_unique<TKomplex>(bits));
        J(**j.back(), formen[i], D, bits);
        jeGeschlecht[g.geschlecht[i]].push_back(**j.back());
    }
    std::vector<TKomplexPolynom> produkte;
    for (const auto& werte : jeGeschlecht) produkte.push_back(ProduktDerLinearfaktoren(werte, bits));
    const size_t grad = formen.size() / zahl;
    // T_S = Σ_g χ_S(g)·c_g = 2^r·a_S·√e_S (Orthogonalität der Charaktere), w_S = 4·T_S/√e_S = 2^(r+2)·a_S
    faktor.w.assign(zahl, std::vector<mpz_class>(grad + 1));
    TKomplex summe(bits);
    TReell wurzel(bits);
    for (unsigned S = 0; S < zahl; ++S) {
        long eS = 1;
        for (size_t i = 0; i < r; ++i) {
            if ((S >> i & 1u) != 0) eS *= g.e[i];
        }
        eS /= g.teiler[S] * g.teiler[S];
        mpfr_set_si(*wurzel, eS, MPFR_RNDN);
        mpfr_sqrt(*wurzel, *wurzel, MPFR_RNDN);
        for (size_t k = 0; k <= grad; ++k) {
            mpc_set_ui(*summe, 0, MPC_RNDNN);
            for (unsigned geschlecht = 0; geschlecht < zahl; ++geschlecht) {
                if (std::popcount(S & geschlecht) % 2 == 0) {
                    mpc_add(*summe, *summe, **produkte[geschlecht][k], MPC_RNDNN);
                } else {
                    mpc_sub(*summe, *summe, **produkte[geschlecht][k], MPC_RNDNN);
                }
            }
            mpc_mul_2ui(*summe, *summe, 2, MPC_RNDNN);
            mpc_div_fr(*summe, *summe, *wurzel, MPC_RNDNN);
            if (!RundeGanz(*summe, faktor.w[S][k], bits)) return false;
        }
    }
    faktor.e = g.e;
    faktor.teiler = g.teiler;
    faktor.nennerExponent = static_cast<unsigned>(r + 2);
    return true;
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

namespace {

// Bits für Koeffizienten bis 2^groesse: dazu 64 Bits und 8 je Faktor für die Rundungsfehler der
// Produkte; reicht das nicht (die Prüfung auf ganze Zahlen schlägt an), verdoppeln.
mpfr_prec_t StartBits(double groesse, size_t faktoren) {
    return static_cast<mpfr_prec_t>(groesse) + 64 + 8 * static_cast<mpfr_prec_t>(faktoren);
}

} // namespace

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
        // |Koeffizient| ≤ ∏ (1 + |j_i|)
        double groesse = 0;
        for (const TForm& f : formen) groesse += GroesseVonJ(f, D);
        auto bits = StartBits(groesse, formen.size());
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

const TGeschlechterFaktor& GeschlechterFaktor(long D) {
    static std::mutex mx;
    static std::map<long, std::unique_ptr<const TGeschlechterFaktor>> speicher;
    {
        const std::lock_guard<std::mutex> l(mx);
        if (auto it = speicher.find(D); it != speicher.end()) return *it->second;
    }
    TGeschlechterFaktor faktor;
    bool fertig = false;
    if (D < -4 && IstFundamentaldiskriminante(D)) {
        const std::vector<TForm> formen = ReduzierteFormen(D);
        const TGeschlechter g = BestimmeGeschlechter(D, formen);
        // Jedes Geschlecht hat h/2^r Formen (Gauß); sonst, oder ohne Zerfall, bleibt H_D.
        std::vector<size_t> groessen(size_t{1} << g.e.size(), 0);
        for (unsigned x : g.geschlecht) ++groessen[x];
        const bool gleich = std::all_of(groessen.begin(), groessen.end(), [&](size_t z) { return z * groessen.size() == formen.size(); });
        if (!g.e.empty() && gleich) {
            // |c_{g,k}| ≤ ∏_{Formen in g} (1 + |j_i|), |w_S| ≤ 4·2^r·max_g dessen
            std::vector<double> groesse(groessen.size(), 0);
            for (size_t i = 0; i < formen.size(); ++i) groesse[g.geschlecht[i]] += GroesseVonJ(formen[i], D);
            const double groesste = *std::max_element(groesse.begin(), groesse.end()) + static_cast<double>(g.e.size() + 2);
            auto bits = StartBits(groesste, formen.size() / groessen.size());
            // Ganze w_S setzen voraus, dass die Nenner der Koeffizienten in der Basis √e_S 2^(r+2) teilen; schlägt
            // die Rundung auch mit viel mehr Bits fehl, bleibt H_D.
            for (int versuch = 0; versuch < 4 && !fertig; ++versuch, bits *= 2) {
                fertig = BerechneGeschlechterFaktor(D, formen, g, bits, faktor);
            }
        }
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    if (!fertig) {
        faktor = TGeschlechterFaktor{};
        faktor.teiler = {1};
        faktor.w = {HilbertPolynom(D)};
    }
    const std::lock_guard<std::mutex> l(mx);
    const auto it = speicher.try_emplace(D, std::make_unique<const TGeschlechterFaktor>(std::move(faktor))).first;
    return *it->second;
}

std::optional<std::vector<mpz_class>> GeschlechterFaktorModulo(long D, const mpz_class& N, const TWurzelZiehen& wurzeln) {
    const TGeschlechterFaktor& faktor = GeschlechterFaktor(D);
    const size_t r = faktor.e.size();
    // √e_S ↦ ∏_{i∈S} r_i / teiler[S] mit r_i² ≡ e_i: ein Ringhomomorphismus des reellen
    // Geschlechterkörpers nach Z/NZ, der F auf einen seiner Konjugierten abbildet.
    std::vector<mpz_class> bild(size_t{1} << r);
    bild[0] = 1;
    std::vector<mpz_class> r_i;
    for (long e : faktor.e) {
        const std::optional<mpz_class> w = wurzeln.Wurzel(mpz_class(e) % N);
        if (!w || (*w * *w - e) % N != 0) return std::nullopt;
        r_i.push_back(*w);
    }
    for (size_t S = 1; S < bild.size(); ++S) {
        mpz_class produkt = 1;
        for (size_t i = 0; i < r; ++i) {
            if ((S >> i & 1u) != 0) produkt = produkt * r_i[i] % N;
        }
        mpz_class inv;
        const mpz_class t = faktor.teiler[S];
        if (mpz_invert(inv.get_mpz_t(), t.get_mpz_t(), N.get_mpz_t()) == 0) return std::nullopt;
        bild[S] = produkt * inv % N;
    }
    mpz_class nennerInv = mpz_class(1) << faktor.nennerExponent;
    if (mpz_invert(nennerInv.get_mpz_t(), nennerInv.get_mpz_t(), N.get_mpz_t()) == 0) return std::nullopt;
    std::vector<mpz_class> f(faktor.w[0].size());
    for (size_t k = 0; k < f.size(); ++k) {
        mpz_class c = 0;
        for (size_t S = 0; S < bild.size(); ++S) c += faktor.w[S][k] * bild[S];
        c = c % N * nennerInv % N;
        if (c < 0) c += N;
        f[k] = c;
    }
    return f;
}

} // namespace PrimzahlLauf::Schnell
