// Nullstellen von Polynomen modulo Primzahlen, wie der ECPP-Beweis sie braucht: Produkte bekannter
// Linearfaktoren (Grade um die Schwelle zwischen Schulreduktion und vorberechnetem Inversen, nicht
// normiert, mit Koeffizienten außerhalb von [0, N)) und echte Klassenpolynome modulo N mit
// 4N = u² + |D|·v², deren Nullstelle eine Kurve mit N + 1 ± u Punkten geben muss. Saat im Protokoll.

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
    // 2 und 1 über die geschlossene Form bzw. direkt; 5, 6, 7 um die Schwelle der Reduktion; 40 und 100
    // weit darüber (Newton-Inverses über mehrere Verdopplungen, auch ungerade Längen).
    const TFall faelle[] = {{60, 1}, {60, 2}, {60, 3}, {60, 5}, {60, 6}, {60, 7}, {60, 13}, {60, 100}, {300, 6}, {300, 40}};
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

TEST(EcppNullstelle, KlassenpolynomeGebenKurvenMitDerOrdnung) {
    SCOPED_TRACE("Saat " + std::to_string(saat));
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    const TSteuerung steuerung;
    std::vector<unsigned> gesehen;
    for (const TDiskriminante& d : EcppDiskriminanten()) {
        // je ausgewählter Klassenzahl die erste Diskriminante der Liste
        if (d.h < 2 || std::find(gesehen.begin(), gesehen.end(), d.h) != gesehen.end()) continue;
        if (d.h != 2 && d.h != 3 && d.h != 7 && d.h != 8 && d.h != 21 && d.h != 40) continue;
        gesehen.push_back(d.h);
        // N = (u² + |D|·v²)/4 prim, um 10^80
        mpz_class N, u, v;
        do {
            v = zufall.get_z_bits(100) + 1;
            u = zufall.get_z_bits(265) + 1;
            if (u % 2 != (v * d.D % 2 == 0 ? 0 : 1)) ++u;
            N = (u * u - d.D * v * v) / 4;
        } while (mpz_probab_prime_p(N.get_mpz_t(), 30) == 0);
        SCOPED_TRACE("D = " + std::to_string(d.D) + ", N = " + N.get_str());
        const TPolynom& hd = HilbertPolynom(d.D);
        gmp_randclass wuerfel(gmp_randinit_default);
        wuerfel.seed(saat + d.h);
        const std::optional<mpz_class> j = NullstelleModulo(hd, N, wuerfel, steuerung);
        ASSERT_TRUE(j.has_value());
        EXPECT_EQ(Wert(hd, *j, N), 0);
        // die Kurve zu j hat N + 1 − u oder N + 1 + u Punkte: mit s = 1 prüft PruefeEcppSchritt in
        // BaueEcppSchritt genau m·P = O
        EXPECT_TRUE(BaueEcppSchritt(N, d.D, u, 1, saat, steuerung) || BaueEcppSchritt(N, d.D, -u, 1, saat, steuerung));
    }
    EXPECT_EQ(gesehen.size(), 6u);
}

} // namespace
