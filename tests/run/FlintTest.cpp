// FLINT zur Laufzeit: APR-CL gegen PARI/GP, der Stoppwunsch während einer laufenden FLINT-Rechnung und
// der Ausweichweg ohne FLINT.

#include "tests/run/GpOrakel.h"
#include "tests/run/Helferthread.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/Flint.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace Zufallszahlen;
using TUhr = std::chrono::steady_clock;

// Eine Carmichael-Zahl (6k + 1)(12k + 1)(18k + 1) mit drei Primfaktoren nahe k: besteht den
// Fermat-Test zu jeder teilerfremden Basis.
mpz_class Carmichael(gmp_randclass& zufall, unsigned long bitsK) {
    for (mpz_class k = zufall.get_z_bits(bitsK) | (mpz_class(1) << (bitsK - 1));; ++k) {
        const mpz_class a = 6 * k + 1, b = 12 * k + 1, c = 18 * k + 1;
        if (mpz_probab_prime_p(a.get_mpz_t(), 30) && mpz_probab_prime_p(b.get_mpz_t(), 30) &&
            mpz_probab_prime_p(c.get_mpz_t(), 30))
            return a * b * c;
    }
}

// Kinder dieses Prozesses: keins darf nach einer Rechnung übrig sein (beendet und abgeholt).
bool KeinKindUebrig() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Ein Stoppwunsch 300 ms nach dem Start muss rechne binnen einer Sekunde mit EAbbruch beenden, und kein
// Kindprozess darf übrig bleiben.
template <typename TRechnung> void StopBeendetBinnenEinerSekunde(TRechnung rechne) {
    const double sekunden = Helferthread::SekundenBisAbbruch(rechne, std::chrono::milliseconds(300));
    EXPECT_GE(sekunden, 0.0) << "kein EAbbruch";
    EXPECT_LT(sekunden, 1.0);
    EXPECT_TRUE(KeinKindUebrig());
}

TEST(Flint, IstVerfuegbar) { EXPECT_TRUE(FlintVerfuegbar()); }

// Primzahlen, Produkte zweier Primzahlen und Carmichael-Zahlen von 30 bis 300 Ziffern; das Orakel ist
// gp's isprime (ebenfalls ein Beweis).
TEST(Flint, AprclWieGp) {
    std::printf("Saat %lu\n", saat);
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    std::vector<mpz_class> zahlen;
    // 300 Ziffern prüft SchnellOrakelLangsam (im Sanitizer-Bau dauerte der Beweis hier über 100 s).
    for (const unsigned long ziffern : {30UL, 60UL, 100UL, 200UL}) {
        const mpz_class p = ZufallsPrimzahl(zufall, ziffern);
        zahlen.push_back(p);
        zahlen.push_back(p * ZufallsPrimzahl(zufall, ziffern / 2));
    }
    zahlen.push_back(Carmichael(zufall, 40));  // etwa 40 Ziffern
    zahlen.push_back(Carmichael(zufall, 110)); // etwa 100 Ziffern
    // Knapp über 64 Bit (die kleinste Konfiguration der Jacobi-Summen), eine Primzahlpotenz und ein
    // Produkt p · (2p − 1), dessen Faktoren einander nahe kommen.
    mpz_class ueber64 = mpz_class(1) << 64;
    mpz_nextprime(ueber64.get_mpz_t(), ueber64.get_mpz_t());
    zahlen.push_back(ueber64);
    zahlen.push_back((mpz_class(1) << 64) + 1); // 274177 · 67280421310721
    const mpz_class p25 = ZufallsPrimzahl(zufall, 25);
    zahlen.push_back(p25 * p25);
    for (mpz_class q = ZufallsPrimzahl(zufall, 40);; mpz_nextprime(q.get_mpz_t(), q.get_mpz_t())) {
        const mpz_class r = 2 * q - 1;
        if (mpz_probab_prime_p(r.get_mpz_t(), 30) != 0) {
            zahlen.push_back(q * r);
            break;
        }
    }
    std::string skript;
    for (const auto& n : zahlen) skript += "print(isprime(" + n.get_str() + "));\n";
    const auto orakel = GpOrakel::Frage(skript);
    ASSERT_EQ(orakel.size(), zahlen.size()) << "gp antwortet nicht (Debian pari-gp)";
    const TSteuerung steuerung;
    for (std::size_t i = 0; i < zahlen.size(); ++i) {
        SCOPED_TRACE("n = " + zahlen[i].get_str());
        // Die Paare auf allen Kernen, auf dreien und auf einem: dasselbe Urteil.
        for (const unsigned threads : {0U, 3U, 1U}) {
            const auto prim = AprclIstPrim(zahlen[i], steuerung, threads);
            ASSERT_TRUE(prim.has_value()) << threads << " Threads";
            EXPECT_EQ(*prim, orakel[i] == "1") << threads << " Threads";
        }
    }
    EXPECT_TRUE(KeinKindUebrig());
}

// Die abschließende Probedivision nebeneinander gegen die Folge n^i mod s nacheinander, wie FLINT sie
// geht (Abbruch beim Rest 1). Die Fälle sind so gebaut, dass der Teiler b = t^i0 mod s erst an einer
// zufälligen Stelle i0 der Folge auftaucht: n = b · c mit c ≡ t / b (mod s), also n ≡ t.
TEST(Flint, SchlussteilungWieDieFolgeNacheinander) {
    const auto nacheinander = [](const mpz_class& n, const mpz_class& s, unsigned long R) {
        mpz_class x = n % s;
        const mpz_class basis = x;
        for (unsigned long i = 1; i <= R && x != 1; ++i) {
            if (x != n && mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t()) != 0) return true;
            x = x * basis % s;
        }
        return false;
    };
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 7);
    // s wie bei APR-CL ein Produkt von Primzahlen q mit q − 1 | R, R = 5040.
    const unsigned long R = 5040;
    mpz_class s = 1;
    for (const unsigned long q :
         {2UL,  3UL,  5UL,   7UL,   11UL,  13UL,  17UL,  19UL,  29UL,  31UL,  37UL,  41UL,   43UL,  61UL,
          71UL, 73UL, 113UL, 127UL, 181UL, 211UL, 241UL, 281UL, 337UL, 421UL, 631UL, 1009UL, 2521UL})
        s *= q;
    int mitTeiler = 0;
    for (int fall = 0; fall < 40; ++fall) {
        mpz_class n;
        if (fall % 4 == 3) {
            n = ZufallsPrimzahl(zufall, 120); // ohne Teiler
        } else {
            mpz_class t;
            do t = zufall.get_z_range(s);
            while (gcd(t, s) != 1 || t < 2);
            const unsigned long i0 = 1 + mpz_class(zufall.get_z_range(R)).get_ui();
            mpz_class b;
            mpz_powm_ui(b.get_mpz_t(), t.get_mpz_t(), i0, s.get_mpz_t());
            if (b < 2) continue;
            mpz_class c;
            mpz_invert(c.get_mpz_t(), b.get_mpz_t(), s.get_mpz_t());
            c = c * t % s + s * (zufall.get_z_bits(200) + 1); // groß, ≡ t / b (mod s)
            n = b * c;
        }
        const bool erwartet = nacheinander(n, s, R);
        mitTeiler += erwartet ? 1 : 0;
        for (const unsigned threads : {1U, 2U, 7U, 0U}) {
            EXPECT_EQ(HatTeilerUnterPotenzen(n, s, R, threads), erwartet)
                << "n = " << n.get_str() << ", " << threads << " Threads";
        }
    }
    EXPECT_GE(mitTeiler, 20); // die gebauten Fälle haben ihren Teiler in der Folge
}

// Die FLINT-Rechnung selbst lässt sich nicht unterbrechen: der Stoppwunsch muss den Kindprozess beenden.
TEST(Flint, StopBeendetAprclBinnenEinerSekunde) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    const mpz_class p = ZufallsPrimzahl(zufall, 500); // APR-CL etwa 18 s
    StopBeendetBinnenEinerSekunde([&](const TSteuerung& s) { AprclIstPrim(p, s); });
}

// Läuft nur mit PRIMZAHLTEST_OHNE_FLINT=1 (eigener CTest-Eintrag): APR-CL gibt nullopt, damit
// der Aufrufer ausweicht.
TEST(FlintAbgeschaltet, GibtNulloptZurueck) {
    const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT");
    ASSERT_TRUE(aus != nullptr && std::string(aus) == "1") << "nur mit PRIMZAHLTEST_OHNE_FLINT=1";
    EXPECT_FALSE(FlintVerfuegbar());
    const TSteuerung steuerung;
    EXPECT_FALSE(AprclIstPrim(mpz_class("1000000000000000000000000000057"), steuerung).has_value());
}

} // namespace
