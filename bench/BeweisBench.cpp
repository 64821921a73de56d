// Die Primzahltests und Beweise des Verfahrens Schnell, je Aufgabe die Mikrosekunden je Aufruf (Median
// über 7 Runden): BPSW je Länge (die Kerne: Montgomery zu 128 Bit, fester Länge bis 640 Bit, GMP), BPSW
// über den Eingang zu 128 Bit, Miller-Rabin unter der Schranke, Lucas-Lehmer, Pocklington mit glattem
// n − 1 und mit einem großen primen Rest, die Suche unter 2kp + 1, unser ECM auf einem Thread unter 2^128
// und darüber (Mittel über 24 Zahlen).
// Aufruf: BeweisBench [ohne-ecm]. Für einen Vergleich vorher/nachher beide Stände bauen und die Programme
// abwechselnd im selben Lauf rufen; die Zahlen kommen aus einer festen Saat.

#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/zerlegen/Kandidaten.h"

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;

volatile int senke = 0; // hält die Ergebnisse am Leben

// Mikrosekunden je Aufruf: Median über 7 Runden zu je wdh Aufrufen.
double Messe(const std::function<bool()>& f, int wdh) {
    std::vector<double> runden;
    for (int r = 0; r < 7; ++r) {
        const auto a = TUhr::now();
        for (int i = 0; i < wdh; ++i) senke = senke + f();
        runden.push_back(std::chrono::duration<double, std::micro>(TUhr::now() - a).count() / wdh);
    }
    std::sort(runden.begin(), runden.end());
    return runden[3];
}

void Zeile(const std::string& name, double mikrosekunden) {
    std::printf("%-44s %14.3f\n", name.c_str(), mikrosekunden);
}

mpz_class PrimzahlMitBits(gmp_randclass& zufall, unsigned bits) {
    mpz_class a = zufall.get_z_bits(bits);
    mpz_setbit(a.get_mpz_t(), bits - 1);
    mpz_nextprime(a.get_mpz_t(), a.get_mpz_t());
    return a;
}

// Eine Primzahl p = f + 1, f = start · (Produkt ungerader Zahlen unter 4000) mit mindestens ziffern Ziffern.
mpz_class PrimzahlMitGlattemNMinusEins(gmp_randclass& zufall, unsigned ziffern, const mpz_class& start) {
    for (;;) {
        mpz_class f = start;
        while (mpz_sizeinbase(f.get_mpz_t(), 10) < ziffern) f *= 3 + 2 * mpz_class(zufall.get_z_range(2000)).get_ui();
        const mpz_class n = f + 1;
        if (mpz_probab_prime_p(n.get_mpz_t(), 30) != 0) return n;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string wahl = argc > 1 ? argv[1] : "";
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(20270101);
    const TSteuerung steuerung;

    for (const unsigned ziffern : {30u, 40u, 100u, 150u, 193u, 300u, 1000u}) {
        std::vector<mpz_class> p(8);
        for (mpz_class& x : p) {
            mpz_class a;
            mpz_ui_pow_ui(a.get_mpz_t(), 10, ziffern - 1);
            a += zufall.get_z_range(a * 9);
            mpz_nextprime(x.get_mpz_t(), a.get_mpz_t());
        }
        const int wdh = ziffern <= 40 ? 4000 : ziffern <= 100 ? 200 : ziffern <= 300 ? 20 : 2;
        std::size_t k = 0;
        Zeile("BPSW " + std::to_string(ziffern) + " Ziffern",
              Messe([&] { return IstBpswWahrscheinlichPrim(p[k++ % p.size()], steuerung); }, wdh));
    }
    for (const unsigned bits : {90u, 127u}) {
        std::vector<u128> p(16);
        for (u128& x : p) x = GmpZuU128(PrimzahlMitBits(zufall, bits));
        std::size_t k = 0;
        Zeile("BPSW u128 " + std::to_string(bits) + " Bit",
              Messe([&] { return IstBpswWahrscheinlichPrim(p[k++ % p.size()], steuerung); }, 20000));
    }
    for (const unsigned bits : {40u, 64u, 81u}) {
        std::vector<u128> p(16);
        for (u128& x : p) x = GmpZuU128(PrimzahlMitBits(zufall, bits));
        std::size_t k = 0;
        Zeile("Miller-Rabin " + std::to_string(bits) + " Bit",
              Messe([&] { return IstPrimBewiesen(p[k++ % p.size()]); }, 20000));
    }
    for (const unsigned e : {127u, 521u, 2203u, 4253u}) {
        const int wdh = e <= 127 ? 20000 : e <= 521 ? 200 : e <= 2203 ? 5 : 1;
        Zeile("Lucas-Lehmer 2^" + std::to_string(e) + " − 1",
              Messe([&] { return IstMersennePrim(e, steuerung); }, wdh));
    }
    for (const unsigned ziffern : {40u, 100u, 200u, 300u}) {
        std::vector<mpz_class> p;
        while (p.size() < 4) p.push_back(PrimzahlMitGlattemNMinusEins(zufall, ziffern, 2));
        const int wdh = ziffern <= 40 ? 200 : ziffern <= 100 ? 20 : ziffern <= 200 ? 5 : 2;
        std::size_t k = 0;
        Zeile("Pocklington " + std::to_string(ziffern) + " Ziffern (glatt)",
              Messe([&] { return BeweisePocklington(p[k++ % p.size()], steuerung) == TBeweis::Prim; }, wdh));
    }
    // n − 1 = 2 · q · (glatt) mit primem q von etwa 60 % der Länge: Pocklington beweist q selbst.
    for (const unsigned ziffern : {100u, 300u}) {
        std::vector<mpz_class> p;
        while (p.size() < 4) {
            const mpz_class q = PrimzahlMitBits(zufall, static_cast<unsigned>(ziffern * 3.32 * 0.6));
            p.push_back(PrimzahlMitGlattemNMinusEins(zufall, ziffern, 2 * q));
        }
        std::size_t k = 0;
        Zeile("Pocklington " + std::to_string(ziffern) + " Ziffern (Rest prim)",
              Messe([&] { return BeweisePocklington(p[k++ % p.size()], steuerung) == TBeweis::Prim; }, 4));
    }
    // Die Suche unter 2kp + 1 (2^523 − 1 hat keinen Teiler unter 2^40).
    for (const unsigned bits : {32u, 38u}) {
        Zeile("Kandidaten 2^523 − 1 bis 2^" + std::to_string(bits),
              Messe([&] { return SucheMersenneTeiler(523, 3, u128{1} << bits, steuerung, 0) == 0; }, 1));
    }
    if (wahl == "ohne-ecm") return 0;
    for (const unsigned bits : {40u, 50u, 60u}) {
        std::vector<u128> n;
        for (int i = 0; i < 24; ++i) {
            n.push_back(GmpZuU128(mpz_class(PrimzahlMitBits(zufall, bits) * PrimzahlMitBits(zufall, bits))));
        }
        const auto a = TUhr::now();
        for (const u128 x : n) senke = senke + (FindeTeilerEcm(x, TUhr::time_point::max(), steuerung, 1, 0) != 0);
        Zeile("ECM eigen 2 × " + std::to_string(bits) + " Bit",
              std::chrono::duration<double, std::micro>(TUhr::now() - a).count() / static_cast<double>(n.size()));
    }
    // Über 128 Bit im Ring fester Länge: ein Faktor von 40 Bit neben einem großen.
    for (const unsigned bits : {150u, 250u}) {
        std::vector<TLimbs> n;
        for (int i = 0; i < 24; ++i) {
            n.push_back(GmpZuLimbs(mpz_class(PrimzahlMitBits(zufall, 40) * PrimzahlMitBits(zufall, bits - 40))));
        }
        const auto a = TUhr::now();
        for (const TLimbs& x : n) senke = senke + !FindeTeilerEcm(x, TUhr::time_point::max(), steuerung, 1, 0).empty();
        Zeile("ECM eigen 40 Bit in " + std::to_string(bits) + " Bit",
              std::chrono::duration<double, std::micro>(TUhr::now() - a).count() / static_cast<double>(n.size()));
    }
    return 0;
}
