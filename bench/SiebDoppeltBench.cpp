// Das eigene Sieb mit und ohne zweite große Primzahl, nebeneinander in einem Lauf: je Länge einige
// ausgewogene p · q aus der festen Saat, jede Zahl erst ohne, dann mit (die Reihenfolge wechselt je
// Zahl, damit ein belasteter Rechner nicht eine Seite trifft), die ganze Zeit von SiebeTeiler, als
// Wandzeit und als Rechenzeit aller Threads.
// Aufruf: SiebDoppeltBench [Threads (0: alle)] [Zahlen je Länge] [Längen …]

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Sieb.h"

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using TUhr = std::chrono::steady_clock;

double Rechenzeit() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wandzeit der Suche; rechenzeit bekommt die Rechenzeit aller Threads (auf einem belasteten Rechner
// das ruhigere Maß für die Arbeit).
double Miss(const mpz_class& n, unsigned threads, bool doppelt, double& rechenzeit) {
    const TSteuerung steuerung;
    const double rechenStart = Rechenzeit();
    const auto start = TUhr::now();
    const auto f = Schnell::SiebeTeiler(n, threads, steuerung, {}, doppelt);
    const double s = std::chrono::duration<double>(TUhr::now() - start).count();
    rechenzeit = Rechenzeit() - rechenStart;
    if (!f || n % *f != 0 || *f <= 1 || *f >= n) {
        std::printf("kein Teiler für %s\n", n.get_str().c_str());
        std::exit(1);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
    const int zahlen = argc > 2 ? std::atoi(argv[2]) : 1;
    std::vector<unsigned long> laengen;
    for (int i = 3; i < argc; ++i) laengen.push_back(std::strtoul(argv[i], nullptr, 10));
    if (laengen.empty()) laengen = {70, 75, 80};
    std::printf("Saat %lu, Threads %u\n| Ziffern | Zahl | ohne (s) | mit (s) | ohne / mit | Rechenzeit ohne (s) | mit (s) | ohne / mit |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n",
                Zufallszahlen::saat + 500, threads);
    for (unsigned long z : laengen) {
        gmp_randclass zufall(gmp_randinit_default);
        zufall.seed(Zufallszahlen::saat + 500 + z);
        std::vector<double> ohne, mit, ohneRechen, mitRechen;
        for (int k = 0; k < zahlen; ++k) {
            const mpz_class n =
                Zufallszahlen::ZufallsPrimzahl(zufall, z / 2) * Zufallszahlen::ZufallsPrimzahl(zufall, z - z / 2);
            double a, b, ra, rb;
            if (k % 2 == 0) {
                a = Miss(n, threads, false, ra);
                b = Miss(n, threads, true, rb);
            } else {
                b = Miss(n, threads, true, rb);
                a = Miss(n, threads, false, ra);
            }
            ohne.push_back(a);
            mit.push_back(b);
            ohneRechen.push_back(ra);
            mitRechen.push_back(rb);
            std::printf("| %lu | %d | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f |\n", z, k, a, b, a / b, ra, rb, ra / rb);
            std::fflush(stdout);
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        if (zahlen > 1)
            std::printf("| %lu | Median | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f |\n", z, median(ohne),
                        median(mit), median(ohne) / median(mit), median(ohneRechen), median(mitRechen),
                        median(ohneRechen) / median(mitRechen));
    }
}
