// Die Kurvenphase des ECPP-Beweises für sich, auf einem Thread, damit zwei Stände desselben Codes
// nebeneinander im selben Lauf verglichen werden können:
//  1. ein ganzer Beweis je Länge, getrennt nach Phasen: der Abstieg (SteigeAb Stufe für Stufe), die
//     Klassenpolynome (erster Aufruf je D, GeschlechterFaktor wie in BaueEcppSchritt), die
//     Nullstellen und der Bau von Kurve und Punkt (BaueEcppSchritt mit PruefeEcppSchritt, ohne die
//     schon gemessene Nullstelle);
//  2. Nullstellen echter Klassenpolynome modulo N: je Länge und Klassenzahl h eine Primzahl N mit
//     4N = u² + |D|·v² (Saat im Protokoll), NullstelleModulo in H_D und im Faktor eines Geschlechts
//     nebeneinander (die erste Berechnung beider eigens gemessen), jede Nullstelle in H_D nachgerechnet.
//  3. k·P wie in PruefeEcppSchritt, k so lang wie N.
// Aufruf: EcppKurvenBench [--nullstellen | --vervielfachung] [Ziffern …]   (ohne Angabe 300 500 1000;
// --nullstellen nur 2., --vervielfachung nur 3.)

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Kurve.h"
#include "run/schnell/beweis/ecpp/Nullstelle.h"

#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using TUhr = std::chrono::steady_clock;

double Sekunden(TUhr::time_point a) { return std::chrono::duration<double>(TUhr::now() - a).count(); }

// Eine Primzahl N mit ziffern Ziffern und 4N = u² + |D|·v²: u, v zufällig, bis N prim ist.
mpz_class NormPrimzahl(long D, unsigned long ziffern, gmp_randclass& zufall) {
    mpz_class grenze;
    mpz_ui_pow_ui(grenze.get_mpz_t(), 10, ziffern);
    mpz_class wurzel = sqrt(grenze / -D);
    for (;;) {
        const mpz_class v = wurzel / 2 + zufall.get_z_range(wurzel / 2);
        mpz_class u = wurzel + zufall.get_z_range(wurzel);
        if ((u % 2) != (v * D % 2 != 0 ? 1 : 0)) ++u; // u ≡ D·v (mod 2), damit 4 | u² + |D|v²
        const mpz_class vierN = u * u - D * v * v;
        if (vierN % 4 != 0) continue;
        const mpz_class N = vierN / 4;
        if (mpz_probab_prime_p(N.get_mpz_t(), 30) != 0 && mpz_gcd_ui(nullptr, N.get_mpz_t(), 6) == 1) return N;
    }
}

long DiskriminanteMitKlassenzahl(unsigned h) {
    for (const TDiskriminante& d : EcppDiskriminanten()) {
        if (d.h == h) return d.D;
    }
    return 0;
}

void MissNullstellen(const std::vector<unsigned long>& laengen) {
    std::printf("\nNullstellen der Klassenpolynome modulo N, ein Thread, Millisekunden je Nullstelle "
                "(Mittel über %d Verschiebungsfolgen)\n\n",
                3);
    std::printf("| Ziffern | h | D | Grad des Faktors | H_D (erstes Mal) | Faktor (erstes Mal) | Nullstelle in H_D | "
                "Nullstelle im Faktor | H_D / Faktor |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat);
    const TSteuerung steuerung;
    for (unsigned long ziffern : laengen) {
        for (unsigned h : {3u, 4u, 8u, 16u, 24u, 32u, 40u}) {
            const long D = DiskriminanteMitKlassenzahl(h);
            if (D == 0) continue;
            const mpz_class N = NormPrimzahl(D, ziffern, zufall);
            auto start = TUhr::now();
            const std::vector<mpz_class>& hd = HilbertPolynom(D);
            const double hilbertZeit = Sekunden(start);
            start = TUhr::now();
            GeschlechterFaktor(D);
            const double faktorZeit = Sekunden(start);
            const std::optional<std::vector<mpz_class>> faktor = GeschlechterFaktorModulo(D, N, TWurzelZiehen(N));
            if (!faktor) std::exit(1);
            double zeit[2] = {};
            for (int art = 0; art < 2; ++art) {
                const std::vector<mpz_class>& f = art == 0 ? hd : *faktor;
                constexpr int runden = 3;
                start = TUhr::now();
                for (int r = 0; r < runden; ++r) {
                    gmp_randclass wuerfel(gmp_randinit_default);
                    wuerfel.seed(1000u + static_cast<unsigned long>(r));
                    const std::optional<mpz_class> w = NullstelleModulo(f, N, wuerfel, steuerung);
                    mpz_class wert = 0;
                    for (size_t i = hd.size(); i-- > 0;) wert = (wert * (w ? *w : 0) + hd[i]) % N;
                    if (!w || wert != 0) {
                        std::printf("keine Nullstelle für D = %ld, N = %s\n", D, N.get_str().c_str());
                        std::exit(1);
                    }
                }
                zeit[art] = Sekunden(start) / runden;
            }
            std::printf("| %lu | %u | %ld | %zu | %.1f | %.1f | %.2f | %.2f | %.1f |\n", ziffern, h, D, faktor->size() - 1,
                        1000 * hilbertZeit, 1000 * faktorZeit, 1000 * zeit[0], 1000 * zeit[1], zeit[0] / zeit[1]);
            std::fflush(stdout);
        }
    }
}

void MissPhasen(const std::vector<unsigned long>& laengen) {
    std::printf("Ein Beweis je Länge auf einem Thread, Phasen in Sekunden\n\n");
    std::printf("| Ziffern | Schritte | Abstieg | Klassenpolynome | Nullstellen | Kurven und Punkte | "
                "Kurvenphase gesamt | Anteil Kurvenphase | Nullstellen je Grad (Grad: Schritte / Sekunden) |\n"
                "|---:|---:|---:|---:|---:|---:|---:|---:|:--|\n");
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat);
    const TSteuerung steuerung;
    for (unsigned long ziffern : laengen) {
        mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
        std::vector<TEcppAbstieg> kette;
        auto start = TUhr::now();
        std::vector<mpz_class> verboten;
        for (mpz_class N = p; mpz_sizeinbase(N.get_mpz_t(), 2) > 64;) {
            TEcppUrteil urteil = TEcppUrteil::Offen;
            std::optional<TEcppAbstieg> stufe = SteigeAb(N, steuerung, 1, urteil, verboten);
            if (!stufe) { // wie BeweiseEcpp: zurück zur vorigen Stufe, deren q ist dann verboten
                if (kette.empty()) { // keine Diskriminante der Liste passt zu p: die nächste Zufallsprimzahl
                    p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
                    N = p;
                    verboten.clear();
                    continue;
                }
                verboten.push_back(N);
                N = kette.back().N;
                kette.pop_back();
                continue;
            }
            N = stufe->q;
            kette.push_back(std::move(*stufe));
        }
        const double abstieg = Sekunden(start);
        double polynome = 0, nullstellen = 0, kurven = 0;
        std::map<size_t, std::pair<unsigned, double>> jeGrad; // Grad des Faktors: Schritte, Sekunden
        for (size_t i = 0; i < kette.size(); ++i) {
            const TEcppAbstieg& a = kette[i];
            if (a.D != -3 && a.D != -4) {
                start = TUhr::now();
                GeschlechterFaktor(a.D);
                polynome += Sekunden(start);
                gmp_randclass wuerfel(gmp_randinit_default);
                wuerfel.seed(7u + i);
                start = TUhr::now();
                const std::optional<std::vector<mpz_class>> f = GeschlechterFaktorModulo(a.D, a.N, TWurzelZiehen(a.N));
                if (!f || !NullstelleModulo(*f, a.N, wuerfel, steuerung)) {
                    std::printf("keine Nullstelle bei D = %ld\n", a.D);
                    std::exit(1);
                }
                nullstellen += Sekunden(start);
                jeGrad[f->size() - 1].first += 1;
                jeGrad[f->size() - 1].second += Sekunden(start);
            }
            start = TUhr::now();
            if (!BaueEcppSchritt(a.N, a.D, a.t, a.s, 1000003ul * (i + 1), steuerung)) {
                std::printf("kein Schritt bei D = %ld\n", a.D);
                std::exit(1);
            }
            kurven += Sekunden(start);
        }
        // BaueEcppSchritt sucht die Nullstelle noch einmal: die eigens gemessene abziehen
        const double punkte = kurven - nullstellen;
        const double phase = polynome + kurven;
        std::string grade;
        for (const auto& [grad, wert] : jeGrad) {
            char eintrag[64];
            std::snprintf(eintrag, sizeof(eintrag), " %zu: %u / %.3f;", grad, wert.first, wert.second);
            grade += eintrag;
        }
        std::printf("| %lu | %zu | %.3f | %.3f | %.3f | %.3f | %.3f | %.0f %% |%s |\n", ziffern, kette.size(), abstieg,
                    polynome, nullstellen, punkte, phase, 100 * phase / (phase + abstieg), grade.c_str());
        std::fflush(stdout);
    }
}

// k·P in Jacobi-Koordinaten (wie PruefeEcppSchritt) mit k so lang wie N, auf zufälligen Kurven.
void MissVervielfachung(const std::vector<unsigned long>& laengen) {
    std::printf("\nVervielfachung k·P (k so lang wie N), ein Thread, Millisekunden je Vervielfachung\n\n");
    std::printf("| Ziffern | k·P |\n|---:|---:|\n");
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat);
    const TSteuerung steuerung;
    for (unsigned long ziffern : laengen) {
        const mpz_class n = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
        constexpr int runden = 20;
        double zeit = 0;
        for (int r = 0; r < runden; ++r) {
            const mpz_class a4 = zufall.get_z_range(n);
            const TPunkt p{zufall.get_z_range(n), zufall.get_z_range(n)};
            const mpz_class k = zufall.get_z_range(n) + 1;
            const TKurve kurve(n, a4);
            const auto start = TUhr::now();
            const TJacobiPunkt ergebnis = kurve.VervielfacheJacobi(p, k, steuerung);
            zeit += Sekunden(start);
            if (mpz_sgn(ergebnis.Z.get_mpz_t()) < 0) std::exit(1); // Z liegt in [0, n)
        }
        std::printf("| %lu | %.2f |\n", ziffern, 1000 * zeit / runden);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned long> laengen;
    bool nurNullstellen = false, nurVervielfachung = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--nullstellen") {
            nurNullstellen = true;
        } else if (std::string(argv[i]) == "--vervielfachung") {
            nurVervielfachung = true;
        } else {
            laengen.push_back(std::strtoul(argv[i], nullptr, 10));
        }
    }
    if (laengen.empty()) laengen = {300, 500, 1000};
    std::printf("Saat %lu\n\n", Zufallszahlen::saat);
    if (nurVervielfachung) {
        MissVervielfachung(laengen);
        return 0;
    }
    if (!nurNullstellen) MissPhasen(laengen); // zuerst: sonst lägen einige Klassenpolynome schon im Zwischenspeicher
    MissNullstellen(laengen);
    MissVervielfachung(laengen);
    return 0;
}
