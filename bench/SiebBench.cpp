// Das eigene quadratische Sieb allein, im Prozess, auf ausgewogenen p·q (Saat fest, ausgegeben):
//  rate:  Relationen je Sekunde mit den Parametern der Tafel oder eigenen, eine feste Zeit lang gesiebt
//         (ohne Matrix, eine große Primzahl je Relation): volle samt Zyklen der Teilrelationen, volle
//         direkt, Teilrelationen, Bedarf.
//  bis:   wie rate, aber bis der Bedarf der Matrix erreicht ist (die Zeit höchstens als Grenze): die
//         Zeit des Siebs allein.
//  ganz:  SiebeTeiler ganz (Sieb, Matrix, Wurzel) je Länge, Median über die Zahlen.
// Derselbe Quelltext baut gegen Stände mit derselben Schnittstelle von TSiebArbeiter und TSammlung
// (Anzahl, voll, teil): so stehen alt und neu im selben Lauf nebeneinander (bench/siebkern_vergleich.sh).
// Aufruf: SiebBench rate|bis ZIFFERN THREADS SEKUNDEN [FB BLOECKE GROSSFAKTOR TOLERANZ]
//         SiebBench ganz THREADS ZAHLEN ZIFFERN…

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Parameter.h"
#include "run/schnell/sieb/Polynome.h"
#include "run/schnell/sieb/Relationen.h"
#include "run/schnell/sieb/Sieb.h"

#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using namespace PrimzahlLauf::Schnell::Sieb;
using namespace Zufallszahlen;
using TUhr = std::chrono::steady_clock;

double Sekunden(TUhr::time_point a) { return std::chrono::duration<double>(TUhr::now() - a).count(); }

mpz_class Halbprim(gmp_randclass& zufall, unsigned ziffern) {
    for (;;) {
        const mpz_class n =
            ZufallsPrimzahl(zufall, ziffern / 2) * ZufallsPrimzahl(zufall, ziffern - ziffern / 2);
        if (mpz_sizeinbase(n.get_mpz_t(), 10) >= ziffern) return n;
    }
}

int Rate(int argc, char** argv, gmp_randclass& zufall, bool bisBedarf) {
    const unsigned ziffern = static_cast<unsigned>(std::atoi(argv[2]));
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[3]));
    const double dauer = std::atof(argv[4]);
    TSiebParameter parameter = WaehleParameter(ziffern);
    if (argc > 8) {
        parameter.fb = std::atof(argv[5]);
        parameter.bloecke = static_cast<u32>(std::atoi(argv[6]));
        parameter.grossFaktor = std::atof(argv[7]);
        parameter.toleranz = std::atof(argv[8]);
    }
    const mpz_class n = Halbprim(zufall, ziffern);
    TFaktorBasis basis;
    if (BaueFaktorBasis(basis, n, static_cast<std::size_t>(parameter.fb))) return 1;
    const std::size_t bedarf = basis.prim.size() + 1 + 64;
    TSammlung sammlung(n, bisBedarf ? bedarf : ~std::size_t{0} / 2);
    TVergebeneA vergebeneA;
    const TSteuerung steuerung;
    std::vector<TSiebArbeiter> arbeiter;
    arbeiter.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        arbeiter.emplace_back(basis, parameter, sammlung, vergebeneA, 17 + t);
    const auto start = TUhr::now();
    std::atomic<bool> fertig{false};
    std::thread wecker([&] {
        const auto frist =
            start + std::chrono::duration_cast<TUhr::duration>(std::chrono::duration<double>(dauer));
        while (!fertig.load() && TUhr::now() < frist)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sammlung.genug.store(true);
    });
    Parallel(
        threads, [&](unsigned i) { arbeiter[i].Laufe(steuerung); }, sammlung.genug);
    const double zeit = Sekunden(start);
    fertig.store(true);
    wecker.join();
    // volle samt Zyklen der Teilrelationen (so zählt die Sammlung), davon direkt volle; gefunden: volle
    // direkt und alle Teilrelationen
    const std::size_t voll = sammlung.Anzahl(), direkt = sammlung.voll.size();
    const std::size_t gefunden = direkt + sammlung.teil.size();
    const double jeSekunde = static_cast<double>(voll) / zeit;
    std::printf("%3u Ziffern fb %6zu M %3u·32K gross %5.0f tol %4.1f | %6.2f s: voll %7zu (direkt %7zu) "
                "teil %8zu | %8.1f gefunden/s %9.1f voll/s, Bedarf %6zu, %5.1f%% des Bedarfs\n",
                ziffern, basis.prim.size(), parameter.bloecke, parameter.grossFaktor, parameter.toleranz,
                zeit, voll, direkt, sammlung.teil.size(), static_cast<double>(gefunden) / zeit, jeSekunde,
                bedarf, 100.0 * static_cast<double>(voll) / static_cast<double>(bedarf));
    return 0;
}

int Ganz(int argc, char** argv, gmp_randclass& zufall) {
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[2]));
    const int anzahl = std::atoi(argv[3]);
    for (int a = 4; a < argc; ++a) {
        const unsigned ziffern = static_cast<unsigned>(std::atoi(argv[a]));
        std::vector<double> zeiten;
        for (int i = 0; i < anzahl; ++i) {
            const mpz_class n = Halbprim(zufall, ziffern);
            const TSteuerung steuerung;
            const auto start = TUhr::now();
            const auto f = SiebeTeiler(n, threads, steuerung);
            const double zeit = Sekunden(start);
            const bool richtig = f && *f > 1 && *f < n && n % *f == 0;
            zeiten.push_back(richtig ? zeit : 1e30);
            std::printf("  %u Ziffern, %u Threads: %8.3f s %s\n", ziffern, threads, zeit,
                        richtig ? "" : "(kein Teiler)");
        }
        std::sort(zeiten.begin(), zeiten.end());
        std::printf("%3u Ziffern %2u Threads Median %8.3f s\n", ziffern, threads, zeiten[zeiten.size() / 2]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string art = argc > 1 ? argv[1] : "";
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    std::printf("Saat %lu\n", saat);
    if ((art == "rate" || art == "bis") && argc > 4) return Rate(argc, argv, zufall, art == "bis");
    if (art == "ganz" && argc > 4) return Ganz(argc, argv, zufall);
    std::fprintf(stderr,
                 "Aufruf: SiebBench rate|bis ZIFFERN THREADS SEKUNDEN [FB BLOECKE GROSSFAKTOR TOLERANZ]\n"
                 "        SiebBench ganz THREADS ZAHLEN ZIFFERN…\n");
    return 2;
}
