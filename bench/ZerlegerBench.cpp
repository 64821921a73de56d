// Zerlegen, im Prozess, nebeneinander in einem Lauf:
//  ecm:   GMP-ECM (Kurven mit steigendem B1, EcmEineKurve) gegen unser ECM (FindeTeilerEcm), beide auf
//         einem Thread, auf denselben Zahlen p·q mit kleinem p; je Größe der Median über die Zahlen.
//  sieb:  unser quadratisches Sieb gegen GMP-ECM für p·q mit gleich langen p, q (40 bis 80 Ziffern).
//  ganz:  das Sieb allein gegen FindeEchtenTeiler (Sieb und ECM nebeneinander), gleiche Threads.
//  zahlen: je Zeile der Standardeingabe eine Zahl, Zeit bis zum ersten echten Teiler (alle Threads).
// Aufruf: ZerlegerBench ecm|sieb|ganz|zahlen [Zahlen je Größe] [Threads des Siebs] [größte Länge beim Sieb]

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/sieb/Sieb.h"
#include "run/schnell/zerlegen/Zerleger.h"

#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace Zufallszahlen;
using TUhr = std::chrono::steady_clock;

TLimbs Limbs(const mpz_class& x) {
    TLimbs l(mpz_size(x.get_mpz_t()));
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = mpz_getlimbn(x.get_mpz_t(), static_cast<mp_size_t>(i));
    return l;
}

double Sekunden(TUhr::time_point a) { return std::chrono::duration<double>(TUhr::now() - a).count(); }

// GMP-ECM auf einem Thread, Kurve um Kurve, bis ein echter Faktor fällt oder grenze Sekunden um sind
// (dann negativ).
double GmpEcm(const mpz_class& n, double grenze, std::uint64_t kurvenSaat) {
    const auto start = TUhr::now();
    for (std::uint64_t k = 0;; ++k) {
        const auto f = EcmEineKurve(n, EcmB1(k), kurvenSaat, k);
        if (f && *f < n) return Sekunden(start);
        if (Sekunden(start) > grenze) return -1;
    }
}

double EigenesEcm(const mpz_class& n, double grenze) {
    const TSteuerung steuerung;
    const auto start = TUhr::now();
    const auto frist = start + std::chrono::duration_cast<TUhr::duration>(std::chrono::duration<double>(grenze));
    const TLimbs f = FindeTeilerEcm(Limbs(n), frist, steuerung, 1, ~u64{0});
    return f.empty() ? -1 : Sekunden(start);
}

double Median(std::vector<double> x) {
    if (std::any_of(x.begin(), x.end(), [](double v) { return v < 0; })) return -1;
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
}

void Zeile(const char* was, double a, double b) {
    std::printf("%-34s %10.4f %10.4f %8.2f\n", was, a, b, (a > 0 && b > 0) ? b / a : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string art = argc > 1 ? argv[1] : "ecm";
    const int anzahl = argc > 2 ? std::atoi(argv[2]) : 7;
    const unsigned siebThreads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    std::printf("Saat %lu, %d Zahlen je Größe (Median, Sekunden)\n", saat, anzahl);
    if (art == "ecm") {
        std::printf("%-34s %10s %10s %8s\n", "p Ziffern, n Ziffern", "GMP-ECM", "eigenes", "eig/GMP");
        const std::vector<std::pair<unsigned, unsigned>> groessen = {
            {10, 30}, {12, 38}, {12, 50}, {15, 50}, {15, 80}, {18, 60}, {18, 100}, {20, 80}, {20, 150}};
        for (const auto& [pz, nz] : groessen) {
            std::vector<double> gmp, eigen;
            for (int i = 0; i < anzahl; ++i) {
                const mpz_class n = ZufallsPrimzahl(zufall, pz) * ZufallsPrimzahl(zufall, nz - pz);
                gmp.push_back(GmpEcm(n, 120, saat + static_cast<unsigned>(i)));
                eigen.push_back(EigenesEcm(n, 120));
            }
            const std::string was = std::to_string(pz) + ", " + std::to_string(nz);
            Zeile(was.c_str(), Median(gmp), Median(eigen));
        }
    } else if (art == "zahlen") {
        // Je Zeile der Standardeingabe eine Zahl: die Zeit bis zum ersten echten Teiler auf allen Threads.
        const TSteuerung steuerung;
        std::string zeile;
        for (int c; (c = std::getchar()) != EOF;) {
            if (c != '\n') {
                zeile += static_cast<char>(c);
                continue;
            }
            const mpz_class n(zeile);
            zeile.clear();
            const auto start = TUhr::now();
            const mpz_class f = FindeEchtenTeiler(n, steuerung, 0, {}, saat);
            std::printf("%3zu Ziffern %8.3f s  %s\n", mpz_sizeinbase(n.get_mpz_t(), 10), Sekunden(start),
                        f.get_str().c_str());
        }
    } else if (art == "ganz") {
        // Das Sieb allein auf allen Threads gegen FindeEchtenTeiler (Sieb und ECM teilen sich die Threads).
        std::printf("%-34s %10s %10s %8s\n", "n Ziffern (p, q gleich lang)", "Sieb", "Zerleger", "Z/Sieb");
        const TSteuerung steuerung;
        for (const unsigned nz : {44U, 50U, 56U, 60U, 66U}) {
            std::vector<double> sieb, ganz;
            for (int i = 0; i < anzahl; ++i) {
                const mpz_class n = ZufallsPrimzahl(zufall, nz / 2) * ZufallsPrimzahl(zufall, nz - nz / 2);
                auto start = TUhr::now();
                const auto f = SiebeTeiler(n, siebThreads, steuerung);
                sieb.push_back(f ? Sekunden(start) : -1);
                start = TUhr::now();
                FindeEchtenTeiler(n, steuerung, siebThreads, {}, saat + static_cast<unsigned>(i));
                ganz.push_back(Sekunden(start));
            }
            Zeile(std::to_string(nz).c_str(), Median(sieb), Median(ganz));
        }
    } else {
        std::printf("%-34s %10s %10s %8s\n", "n Ziffern (p, q gleich lang)", "Sieb", "GMP-ECM", "ECM/Sieb");
        const TSteuerung steuerung;
        const unsigned bis = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 80;
        for (const unsigned nz : {40U, 44U, 50U, 56U, 60U, 66U, 70U, 80U}) {
            if (nz > bis) break;
            std::vector<double> sieb, ecm;
            for (int i = 0; i < anzahl; ++i) {
                const mpz_class n = ZufallsPrimzahl(zufall, nz / 2) * ZufallsPrimzahl(zufall, nz - nz / 2);
                const auto start = TUhr::now();
                const auto f = SiebeTeiler(n, siebThreads, steuerung);
                sieb.push_back(f ? Sekunden(start) : -1);
                ecm.push_back(nz <= 56 ? GmpEcm(n, 60, saat + static_cast<unsigned>(i)) : -1);
            }
            Zeile(std::to_string(nz).c_str(), Median(sieb), Median(ecm));
        }
    }
}
