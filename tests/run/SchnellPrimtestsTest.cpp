// Primzahltests und -beweise des Verfahrens Schnell gegen GMP: Miller-Rabin unter der Schranke, BPSW
// (Gruppen bis 128 Bit und GMP), starke Pseudoprimzahlen, Lucas-Lehmer, Pocklington.

#include "tests/run/SchnellHilfen.h"

#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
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
#include <utility>
#include <vector>

namespace {

using namespace SchnellHilfen;

// ---------------------------------------------------------------------------------------------
// Primzahltests gegen GMP.

TEST(SchnellPrimtests, MillerRabinUndBpswGegenGmp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    SCOPED_TRACE("Saat " + std::to_string(saat + 3));
    const mpz_class schranke = AusU128(MillerRabinSchranke);
    const TSteuerung steuerung;
    for (int i = 0; i < 3000; ++i) {
        mpz_class n;
        const int bits = 3 + i % 82;
        switch (i % 3) {
        case 0: n = zufall.get_z_bits(bits) | 1; break;
        case 1: mpz_nextprime(n.get_mpz_t(), mpz_class(zufall.get_z_bits(bits)).get_mpz_t()); break;
        default: {
            mpz_class p, q;
            mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_bits(bits / 2 + 1)).get_mpz_t());
            mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_bits(bits / 2 + 1)).get_mpz_t());
            n = p * q;
        }
        }
        if (n < 3) continue;
        SCOPED_TRACE("n = " + n.get_str());
        if (n < schranke) { EXPECT_EQ(IstPrimBewiesen(ZuU128(n)), IstPrimGmp(n)); }
        if (n % 2 == 1) {
            EXPECT_EQ(IstBpswWahrscheinlichPrim(n, steuerung), IstPrimGmp(n));
            EXPECT_EQ(IstBpswWahrscheinlichPrim(ZuU128(n), steuerung), IstPrimGmp(n));
        }
    }
    // Große n, mehrere Gruppen: Primzahlen, Produkte zweier Primzahlen, Quadrate.
    for (int i = 0; i < 120; ++i) {
        mpz_class p, q;
        mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_bits(64 + i * 9)).get_mpz_t());
        mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_bits(30 + i * 5)).get_mpz_t());
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        EXPECT_TRUE(IstBpswWahrscheinlichPrim(p, steuerung));
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(mpz_class(p * q), steuerung));
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(mpz_class(p * p), steuerung));
    }
}

// Starke Pseudoprimzahlen zu vielen kleinen Basen: der Test prüft selbst, dass sie es sind, und
// nimmt die Faktoren von GMP.
struct TPseudo {
    const char* n;
    const char* kleinsterTeiler;
    int basenBis; // stark pseudoprim zu allen Primbasen bis hier
};

bool IstStarkPseudoprimGmp(const mpz_class& n, unsigned long basis) {
    mpz_class d = n - 1;
    unsigned s = 0;
    while (d % 2 == 0) {
        d /= 2;
        ++s;
    }
    mpz_class x;
    mpz_powm(x.get_mpz_t(), mpz_class(basis).get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n - 1) return true;
    for (unsigned r = 1; r < s; ++r) {
        x = x * x % n;
        if (x == n - 1) return true;
    }
    return false;
}

TEST(SchnellPrimtests, StarkePseudoprimzahlen) {
    const TPseudo faelle[] = {
        {"2047", "23", 2},
        {"1373653", "829", 3},
        {"3215031751", "151", 7},
        {"2152302898747", "6763", 11},
        {"3474749660383", "1303", 13},
        {"341550071728321", "10670053", 17},
        {"3825123056546413051", "149491", 23},
        {"318665857834031151167461", "399165290221", 37},
        {"3317044064679887385961981", "1287836182261", 41},
    };
    const TSteuerung steuerung;
    for (const TPseudo& f : faelle) {
        const mpz_class n(f.n);
        const mpz_class d(f.kleinsterTeiler);
        SCOPED_TRACE(f.n);
        // Die Vorrichtung selbst: zusammengesetzt, d ein Primteiler, stark pseudoprim zu den Basen.
        ASSERT_FALSE(IstPrimGmp(n));
        ASSERT_TRUE(IstPrimGmp(d));
        ASSERT_EQ(n % d, 0);
        for (unsigned long b : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
            if (static_cast<int>(b) <= f.basenBis) { ASSERT_TRUE(IstStarkPseudoprimGmp(n, b)) << "Basis " << b; }
        }
        // d ist der kleinste Teiler: bei zwei Faktoren, wenn der andere prim und größer ist, sonst
        // Probedivision mit GMP bis d (d ist dann klein).
        const mpz_class cof = n / d;
        if (IstPrimGmp(cof)) {
            ASSERT_GE(cof, d);
        } else {
            ASSERT_LT(d, 20000000);
            for (unsigned long t = 3; t < d.get_ui(); t += 2) ASSERT_FALSE(mpz_divisible_ui_p(n.get_mpz_t(), t)) << t;
        }
        if (n < AusU128(MillerRabinSchranke)) { EXPECT_FALSE(IstPrimBewiesen(ZuU128(n))); }
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(n, steuerung));
        EXPECT_FALSE(IstBpswWahrscheinlichPrim(ZuU128(n), steuerung));
        const TAntwort a = FrageSchnell(n);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, d);
    }
}

// Die Kerne wechseln bei 64 Bit (Montgomery zu 64, dann zu 128 Bit), bei 128 Bit (Montgomery fester
// Länge) und bei 640 Bit (darüber GMP):
// beiderseits jeder Grenze Primzahlen, starke Pseudoprimzahlen zur Basis 2 der Form p · (2p − 1) (den
// Fermat-Teil bestehen sie, verwerfen muss sie der Lucas-Test), Carmichael-Zahlen der Form
// (6k + 1)(12k + 1)(18k + 1) und Quadrate von Primzahlen. Das Urteil kommt von GMP.
TEST(SchnellPrimtests, BpswBeiderseitsDerKerngrenzen) {
    const mpz_class zwei64 = mpz_class(1) << 64;
    const mpz_class zwei128 = mpz_class(1) << 128;
    const std::vector<std::pair<mpz_class, const char*>> faelle = {
        {zwei64 - 59, "größte Primzahl unter 2^64"},
        {zwei64 + 13, "kleinste Primzahl über 2^64"},
        {zwei128 - 159, "größte Primzahl unter 2^128"},
        {zwei128 + 51, "kleinste Primzahl über 2^128"},
        {mpz_class(mpz_class(1) << 640) - 305, "größte Primzahl unter 2^640"},
        {mpz_class(mpz_class(1) << 640) + 115, "kleinste Primzahl über 2^640"},
        {mpz_class(mpz_class(1) << 640) - 1, "2^640 − 1"},
        {zwei128 - 1, "2^128 − 1 (n + 1 passt nicht in 128 Bit)"},
        {mpz_class("9223378056252423253"), "stark pseudoprim, 64 Bit"},
        {mpz_class("18446752100793694681"), "stark pseudoprim, 65 Bit"},
        {mpz_class("85070591730234754719246560480501507653"), "stark pseudoprim, 127 Bit"},
        {mpz_class("170141183460469532072350939818081285253"), "stark pseudoprim, 128 Bit"},
        {mpz_class("340282366920939291818874237010751305753"), "stark pseudoprim, 129 Bit"},
        {mpz_class("680564733841877213570705376236289166501"), "stark pseudoprim, 130 Bit"},
        {mpz_class("228122030881109760932058580285014566244661425362427996528959625894963758360433869325295640764558"
                   "4044683505594795769987266820983692295369752068272243754131252766519587920643067225805240294117253"),
         "stark pseudoprim, 640 Bit"},
        {mpz_class("456244061762219521864117160570029132489322850724855993057919251789927516720867738650591281200903"
                   "1207776995626292573524862843648625953398882994824691711070945084497053495396248751248360547739241"),
         "stark pseudoprim, 641 Bit"},
        {mpz_class("9237750053364305929"), "Carmichael, 64 Bit"},
        {mpz_class("18457883288813385649"), "Carmichael, 65 Bit"},
        {mpz_class("170141184939829968863312901552301650481"), "Carmichael, 128 Bit"},
        {mpz_class("340282368687476575835839916708395068001"), "Carmichael, 129 Bit"},
        {mpz_class("228122030881109760932058580285014566244661425362427996528983907188760991840566410615633338844312"
                   "3055764330864976124494252967533142877354146882942545396677718803800266127763696738804165966898961"),
         "Carmichael, 640 Bit"},
        {mpz_class("456244061762219521864117160570029132489322850724855993058034655528348466727534384279246955824638"
                   "3172563229535179460992079989700681272335017140332914169324781762852920857343157078006751011609481"),
         "Carmichael, 641 Bit"},
        {mpz_class((zwei64 - 59) * (zwei64 - 59)), "Quadrat, 128 Bit"},
        {mpz_class((zwei64 + 13) * (zwei64 + 13)), "Quadrat, 129 Bit"},
    };
    const TSteuerung steuerung;
    for (const auto& [n, art] : faelle) {
        SCOPED_TRACE(std::string(art) + ": n = " + n.get_str());
        const bool prim = mpz_probab_prime_p(n.get_mpz_t(), 50) != 0;
        if (std::string(art).starts_with("stark")) {
            // Die Vorrichtung: zusammengesetzt, aber stark pseudoprim zur Basis 2.
            ASSERT_FALSE(prim);
            ASSERT_TRUE(IstStarkPseudoprimGmp(n, 2));
        }
        EXPECT_EQ(IstBpswWahrscheinlichPrim(n, steuerung), prim);
        if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 128) {
            EXPECT_EQ(IstBpswWahrscheinlichPrim(ZuU128(n), steuerung), prim);
        }
    }
}

// Ein Stoppwunsch hält jeden Kern an: BPSW mit 128 Bit und auf GMP, Lucas-Lehmer bis 127 Bit und darüber.
TEST(SchnellPrimtests, StoppwunschInJedemKern) {
    TSteuerung gestoppt;
    gestoppt.Stoppe();
    const mpz_class gross = (mpz_class(1) << 3000) + 1; // ohne Teiler bis 13: erreicht die Potenzleiter
    EXPECT_THROW(IstBpswWahrscheinlichPrim(gross, gestoppt), EAbbruch);
    EXPECT_THROW(IstBpswWahrscheinlichPrim(ZuU128((mpz_class(1) << 128) - 159), gestoppt), EAbbruch);
    EXPECT_THROW(IstMersennePrim(127, gestoppt), EAbbruch);
    EXPECT_THROW(IstMersennePrim(4253, gestoppt), EAbbruch);
}

TEST(SchnellPrimtests, LucasLehmerGegenGmp) {
    // Jedes prime p bis 1300 (darunter 521, 607, 1279), und einige größere.
    std::vector<unsigned> exponenten;
    for (unsigned p = 2; p < 1300; ++p) {
        if (IstPrimKlein(p)) exponenten.push_back(p);
    }
    for (unsigned p : {2203u, 2281u, 2293u, 3217u}) exponenten.push_back(p);
    const TSteuerung steuerung;
    for (unsigned p : exponenten) {
        EXPECT_EQ(IstMersennePrim(p, steuerung), IstPrimGmp(Mersenne(p))) << "p = " << p;
    }
}


} // namespace
