// Zerlegen bis 128 Bit (rho, ECM) gegen GMP: Produkt und Status der Faktoren, Kurven gegen ihre
// Gruppenordnung, echte Teiler für alle Längen.

#include "tests/run/SchnellHilfen.h"

#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/Kerne.h"
#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SchnellHilfen;

TEST(SchnellZufall, ZerlegungErgibtN) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 5);
    TSteuerung steuerung;
    for (int i = 0; i < 200; ++i) {
        const mpz_class n = zufall.get_z_bits(20 + i % 108) | 1;
        if (n < 3) continue;
        SCOPED_TRACE("n = " + n.get_str());
        mpz_class produkt = 1;
        for (const TFaktor& f : Zerlege(ZuU128(n), TUhr::now() + std::chrono::milliseconds(100), steuerung)) {
            produkt *= AusU128(f.wert);
            if (f.status == TFaktor::TStatus::Prim) { EXPECT_TRUE(IstPrimGmp(AusU128(f.wert))) << AusU128(f.wert).get_str(); }
            if (f.status == TFaktor::TStatus::Zusammengesetzt) { EXPECT_FALSE(IstPrimGmp(AusU128(f.wert))); }
        }
        EXPECT_EQ(produkt, n);
    }
}

// ---------------------------------------------------------------------------------------------
// ECM: Teiler echt, Kurven gegen ihre Gruppenordnung, ausgewogene Halbprimzahlen bis 128 Bit.

// Eine Kurve trifft den Primfaktor p genau dann, wenn die Ordnung ihres Startpunkts modulo p aus
// Primzahlpotenzen ≤ B1 besteht, bis auf höchstens eine Primzahl in (B1, B2] oder einen Teiler der
// Schrittweite d der zweiten Stufe. Die Ordnung bestimmt
// hier eine unabhängige Rechnung mit GMP: [m]P für m = 1, 2, 3, … in x-Koordinaten, bis Z ≡ 0.
unsigned long OrdnungDesStartpunkts(u64 sigma, const mpz_class& p) {
    // Voraussetzung: p prim und so klein, dass bis zur Ordnung (≤ p + 1 + 2√p) gezählt werden kann.
    const mpz_class s(static_cast<unsigned long>(sigma));
    const mpz_class u = (s * s - 5) % p, v = 4 * s % p;
    mpz_class inv;
    if (mpz_invert(inv.get_mpz_t(), mpz_class(16 * u * u * u * v % p).get_mpz_t(), p.get_mpz_t()) == 0) return 0;
    const mpz_class vu = ((v - u) % p + p) % p;
    const mpz_class a24 = vu * vu * vu % p * (3 * u + v) % p * inv % p;
    mpz_class x0;
    if (mpz_invert(x0.get_mpz_t(), mpz_class(v * v * v % p).get_mpz_t(), p.get_mpz_t()) == 0) return 0;
    x0 = x0 * u * u * u % p;
    const auto modulo = [&](const mpz_class& x) { return mpz_class((x % p + p) % p); };
    // [2]P
    const mpz_class t1 = modulo((x0 + 1) * (x0 + 1)), t2 = modulo((x0 - 1) * (x0 - 1)), t3 = modulo(t1 - t2);
    if (modulo(t3 * (t2 + a24 * t3)) == 0) return 2;
    // Die Punkte [m − 3]P … [m]P; [m + 1]P = [m]P + P aus der Differenz [m − 1]P, oder, wenn die der
    // Punkt (0, 0) ist (dort versagt die Formel), [m − 1]P + [2]P aus der Differenz [m − 3]P.
    std::vector<std::pair<mpz_class, mpz_class>> pkt = {{1, 0}, {x0, 1}, {t1 * t2 % p, modulo(t3 * (t2 + a24 * t3))}};
    const auto summe = [&](const std::pair<mpz_class, mpz_class>& a, const std::pair<mpz_class, mpz_class>& b,
                           const std::pair<mpz_class, mpz_class>& d) {
        const mpz_class s1 = modulo((a.first - a.second) * (b.first + b.second));
        const mpz_class s2 = modulo((a.first + a.second) * (b.first - b.second));
        return std::pair<mpz_class, mpz_class>{modulo(d.second * (s1 + s2) * (s1 + s2)),
                                               modulo(d.first * (s1 - s2) * (s1 - s2))};
    };
    for (unsigned long m = 2; m < 3 * p.get_ui(); ++m) {
        const std::size_t k = pkt.size() - 1; // pkt[k] = [m]P
        std::pair<mpz_class, mpz_class> neu;
        if (pkt[k - 1].first != 0) {
            neu = summe(pkt[k], pkt[1], pkt[k - 1]);
        } else {
            neu = summe(pkt[k - 1], pkt[2], pkt[k - 3]);
        }
        if (neu.second == 0) return m + 1;
        pkt.push_back(neu);
        if (pkt.size() > 8) pkt.erase(pkt.begin() + 3); // [0]P, [1]P, [2]P bleiben vorn
    }
    return 0;
}

TEST(SchnellEcm, EineKurveTrifftGenauBeiGlatterOrdnung) {
    const mpz_class q("1000000000000000000000007"); // der zweite Faktor, prim
    ASSERT_TRUE(IstPrimGmp(q));
    int treffer = 0, nieten = 0;
    mpz_class primzahl = 300000;
    for (int pi = 0; pi < 3; ++pi) {
        mpz_nextprime(primzahl.get_mpz_t(), primzahl.get_mpz_t());
        const unsigned long p = primzahl.get_ui();
        for (u64 index = 0; index < 24; index += 2) { // B1 = 150 und 400
            const TEcmKurve kurve = EcmKurve(index);
            const unsigned long ordnung = OrdnungDesStartpunkts(kurve.sigma, p);
            if (ordnung == 0) continue; // Kurve modulo p entartet
            unsigned long rest = ordnung;
            for (unsigned long r = 2; r <= kurve.b1; ++r) {
                if (!IstPrimGmp(r)) continue;
                for (unsigned long rk = r; rk <= kurve.b1 && rest % r == 0; rk *= r) rest /= r;
            }
            const bool glatt = rest == 1 || (rest > kurve.b1 && rest <= kurve.b2 && IstPrimGmp(rest)) ||
                               kurve.d % rest == 0;
            SCOPED_TRACE("p = " + std::to_string(p) + ", σ = " + std::to_string(kurve.sigma) + ", B1 = " +
                         std::to_string(kurve.b1) + ", Ordnung " + std::to_string(ordnung));
            const mpz_class g = AusLimbs(EcmEineKurve(ZuLimbs(p * q), kurve));
            EXPECT_EQ(g == p, glatt);
            EXPECT_TRUE(g == p || g == 1) << g.get_str();
            (g == p ? treffer : nieten) += 1;
        }
    }
    EXPECT_GT(treffer, 3);
    EXPECT_GT(nieten, 3);
}

TEST(SchnellEcm, TeilerEchtFuerAlleLaengen) {
    // Zwei Primzahlen gleicher Länge, N von 40 bis 400 Bits: der gefundene Teiler teilt N echt.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 9);
    TSteuerung steuerung;
    for (unsigned long bits : {20ul, 32ul, 45ul, 60ul}) {
        for (unsigned long mal : {1ul, 2ul, 4ul}) {
            const mpz_class p = ZufallsPrimzahl(zufall, bits);
            const mpz_class q = ZufallsPrimzahl(zufall, bits * mal);
            const mpz_class n = p * q;
            SCOPED_TRACE("n = " + n.get_str());
            const TLimbs g = FindeTeilerEcm(ZuLimbs(n), TUhr::now() + std::chrono::seconds(20), steuerung, 2, 8);
            ASSERT_FALSE(g.empty());
            EXPECT_TRUE(AusLimbs(g) == p || AusLimbs(g) == q);
            if (n < (mpz_class(1) << 128)) {
                const u128 g2 = FindeTeilerEcm(ZuU128(n), TUhr::now() + std::chrono::seconds(20), steuerung, 1);
                EXPECT_TRUE(AusU128(g2) == p || AusU128(g2) == q);
            }
        }
    }
    // Ohne Zeit: leer, und der Stoppwunsch wirft.
    const mpz_class n = ZufallsPrimzahl(zufall, 100) * ZufallsPrimzahl(zufall, 100);
    EXPECT_TRUE(FindeTeilerEcm(ZuLimbs(n), TUhr::now(), steuerung, 2).empty());
    steuerung.Stoppe();
    EXPECT_THROW(FindeTeilerEcm(ZuLimbs(n), TUhr::now() + std::chrono::seconds(20), steuerung, 2), EAbbruch);
}

TEST(SchnellEcm, AusgewogeneHalbprimzahlenBis128Bit) {
    // Zwei Faktoren gleicher Länge, bis 2 · 64 Bit: rho bräuchte Minuten, ECM Sekundenbruchteile.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 10);
    for (unsigned long bits : {41ul, 48ul, 56ul, 60ul, 64ul}) {
        const mpz_class p = ZufallsPrimzahl(zufall, bits);
        const mpz_class q = ZufallsPrimzahl(zufall, bits);
        const mpz_class n = p * q;
        SCOPED_TRACE("n = " + n.get_str());
        const TAntwort a = FrageSchnell(n);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p < q ? p : q);
    }
}


} // namespace
