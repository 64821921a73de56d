// Nullstellen von Polynomen modulo Primzahlen, wie der ECPP-Beweis sie braucht: Produkte bekannter
// Linearfaktoren (nicht normiert, mit Koeffizienten außerhalb von [0, N)) und die Faktoren der
// Klassenpolynome über dem Geschlechterkörper modulo N mit 4N = u² + |D|·v²: sie teilen H_D, und ihre
// Nullstelle gibt eine Kurve mit N + 1 ± u Punkten. Saat im Protokoll.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Kurve.h"
#include "run/schnell/beweis/ecpp/Nullstelle.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using Zufallszahlen::saat;

mpz_class Wert(const TPolynom& f, const mpz_class& x, const mpz_class& n) {
    mpz_class w = 0;
    for (size_t i = f.size(); i-- > 0;) w = (w * x + f[i]) % n;
    return w < 0 ? w + n : w;
}

TEST(EcppNullstelle, ProdukteBekannterLinearfaktoren) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    const TSteuerung steuerung;
    struct TFall {
        unsigned long ziffern;
        unsigned grad;
    };
    // 1 direkt, 2 über die geschlossene Form, 3 der kleinste Grad mit Spalten, dann gerade und
    // ungerade Grade bis über die größte Klassenzahl der Liste
    const TFall faelle[] = {{60, 1}, {60, 2}, {60, 3}, {60, 7}, {60, 13}, {60, 64}, {300, 6}, {300, 21}};
    for (const TFall& fall : faelle) {
        const mpz_class n = Zufallszahlen::ZufallsPrimzahl(zufall, fall.ziffern);
        std::vector<mpz_class> wurzeln;
        TPolynom f{1};
        for (unsigned i = 0; i < fall.grad; ++i) {
            wurzeln.push_back(zufall.get_z_range(n));
            TPolynom g(f.size() + 1);
            for (size_t k = 0; k < f.size(); ++k) {
                g[k + 1] += f[k];
                g[k] -= wurzeln.back() * f[k];
            }
            f = std::move(g);
        }
        // nicht normiert und mit Koeffizienten außerhalb von [0, n): NullstelleModulo reduziert selbst
        const mpz_class faktor = zufall.get_z_range(n - 1) + 1;
        for (mpz_class& c : f) c = c * faktor + n * 3;
        SCOPED_TRACE("n = " + n.get_str() + ", Grad " + std::to_string(fall.grad));
        gmp_randclass wuerfel(gmp_randinit_default);
        wuerfel.seed(saat + fall.grad);
        const std::optional<mpz_class> r = NullstelleModulo(f, n, wuerfel, steuerung);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(*r >= 0 && *r < n);
        EXPECT_NE(std::find(wurzeln.begin(), wurzeln.end(), *r), wurzeln.end()) << "r = " << r->get_str();
        EXPECT_EQ(Wert(f, *r, n), 0);
    }
}

// Der Rest von a modulo des normierten b über Z/nZ (Schulmethode).
TPolynom RestModulo(TPolynom a, const TPolynom& b, const mpz_class& n) {
    for (size_t i = a.size(); i-- >= b.size();) {
        const mpz_class c = a[i] % n;
        for (size_t k = 0; k < b.size(); ++k) a[i - (b.size() - 1) + k] -= c * b[k];
        if (i == 0) break;
    }
    a.resize(b.size() - 1);
    for (mpz_class& x : a) x = (x % n + n) % n;
    return a;
}

TEST(EcppNullstelle, GeschlechterFaktorenTeilenHilbertUndGebenKurvenMitDerOrdnung) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    const TSteuerung steuerung;
    struct TFall {
        long D;
        const char* warum;
    };
    const TFall faelle[] = {
        {-23, "Primdiskriminante: kein Zerfall, H_D selbst (h = 3)"},
        {-24, "8·(−3): ein Charakter, Grad 1"},
        {-84, "−4·(−3)·(−7): zwei Charaktere, zwei negative mit p_t multipliziert, Grad 1"},
        {-120, "8·(−3)·5: zwei Charaktere, Grad 1"},
        {-399, "(−3)·(−7)·(−19): h = 16, Grad 4, teiler = 3 für S = {1, 2}"},
        {-695, "5·(−139): h = 24, Grad 12"},
        {-1271, "(−31)·41: h = 40, Grad 20"},
        {-3315, "(−3)·5·13·17: drei Charaktere, h = 8, Grad 1"},
        {-2184, "(−3)·(−7)·13·(−8): gerade mit −8, drei negative, h = 24, Grad 3"},
    };
    for (const TFall& fall : faelle) {
        const long D = fall.D;
        const size_t h = ReduzierteFormen(D).size();
        const size_t r = Primdiskriminanten(D).size() - 1;
        // N = (u² + |D|·v²)/4 prim, um 10^80: dann liegt N im Hauptgeschlecht und H_D zerfällt modulo N
        mpz_class N, u, v;
        do {
            v = zufall.get_z_bits(100) + 1;
            u = zufall.get_z_bits(265) + 1;
            if (u % 2 != (v * D % 2 == 0 ? 0 : 1)) ++u;
            N = (u * u - D * v * v) / 4;
        } while (mpz_probab_prime_p(N.get_mpz_t(), 30) == 0);
        SCOPED_TRACE(std::string(fall.warum) + ": D = " + std::to_string(D) + ", N = " + N.get_str());
        EXPECT_EQ(GeschlechterFaktor(D).e.size(), r);
        const TWurzelZiehen wurzeln(N);
        const std::optional<TPolynom> f = GeschlechterFaktorModulo(D, N, wurzeln);
        ASSERT_TRUE(f.has_value());
        ASSERT_EQ(f->size(), h / (size_t{1} << r) + 1);
        EXPECT_EQ(f->back(), 1);
        // F teilt H_D modulo N
        for (const mpz_class& x : RestModulo(HilbertPolynom(D), *f, N)) EXPECT_EQ(x, 0);
        gmp_randclass wuerfel(gmp_randinit_default);
        wuerfel.seed(saat + h);
        const std::optional<mpz_class> j = NullstelleModulo(*f, N, wuerfel, steuerung);
        ASSERT_TRUE(j.has_value());
        EXPECT_EQ(Wert(HilbertPolynom(D), *j, N), 0);
        // die Kurve zu j hat N + 1 − u oder N + 1 + u Punkte: mit s = 1 prüft PruefeEcppSchritt in
        // BaueEcppSchritt genau m·P = O
        EXPECT_TRUE(BaueEcppSchritt(N, D, u, 1, saat, steuerung) || BaueEcppSchritt(N, D, -u, 1, saat, steuerung));
    }
}

} // namespace
