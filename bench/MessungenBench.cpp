// Messungen mit Google Benchmark: die Bausteine der wörtlichen Schleife und die Probedivision auf den
// Arbeitslasten der Vergleiche. Aufruf: build/bench/bench/MessungenBench [--benchmark_filter=…]

#include "longnum/LangZahlRechnen.h"
#include "run/Probedivision.h"
#include "run/Verfahren.h"
#include "run/detail/Teilbarkeit.h"
#include "run/Referenz.h"

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <primesieve.hpp>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace LangZahlRechnen;
using PrimzahlLauf::TSteuerung;

TFeld Zahl(const std::string& text) {
    TFeld x;
    TextZuFeld(text, x);
    return x;
}

const std::string m67 = "147573952589676412927"; // 2^67 − 1

// Eine Division der Probeschleife: N mit drei Gruppen durch einen einstelligen Divisor.
void BM_DividiereDurchGruppe(benchmark::State& state) {
    const TFeld N = Zahl(m67);
    TFeld D;
    KardinalZuFeld(D, 100000001);
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    TFeld Q(4, 0.0L);
    TFeld R(4, 0.0L);
    for (auto _ : state) {
        Dividiere(Q, R, N, D);
        benchmark::DoNotOptimize(R.data());
        Addiere(D, D, zwei);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DividiereDurchGruppe);

void BM_Addiere(benchmark::State& state) {
    TFeld D;
    KardinalZuFeld(D, 100000001);
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    for (auto _ : state) {
        Addiere(D, D, zwei);
        benchmark::DoNotOptimize(D.data());
    }
}
BENCHMARK(BM_Addiere);

// Die wörtliche Schleife auf 2^67 − 1 bis W = 2·10^6 (10^6 Divisionen), Zeit je Division.
void BM_ReferenzSchleife(benchmark::State& state) {
    const TFeld N = Zahl(m67);
    const TFeld W = Zahl("2000000");
    PrimzahlLauf::TReferenz referenz;
    TSteuerung steuerung;
    for (auto _ : state) benchmark::DoNotOptimize(referenz.SucheTeiler(N, W, steuerung));
    state.SetItemsProcessed(state.iterations() * 999999);
}
BENCHMARK(BM_ReferenzSchleife)->Unit(benchmark::kMillisecond);

// Die Probedivision auf einer ganzen Arbeitslast (N und seine Wurzel), auf einem und allen Threads.
void Probedivision(benchmark::State& state, const std::string& text, unsigned threads) {
    const TFeld N = Zahl(text);
    TFeld W;
    Wurzel(W, N);
    PrimzahlLauf::TProbedivision verfahren(threads);
    TSteuerung steuerung;
    for (auto _ : state) benchmark::DoNotOptimize(verfahren.SucheTeiler(N, W, steuerung));
}

const std::string m61 = "2305843009213693951";
const std::string prim18 = "999999999999999989";
// 200 Ziffern: 123456791 (kleinster Faktor, neun Ziffern) · nextprime(3^402), wie in bench/vergleich.sh.
const std::string n200 =
    "78389768430515491585547649038256804895161114166659731126290183472941967041493046192020145601289059685"
    "810672064139463876807729741474473441671221675536628174061289566913642598879046118889372585438052367";
const unsigned alle = std::max(1u, std::thread::hardware_concurrency());

BENCHMARK_CAPTURE(Probedivision, m67_1, m67, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Probedivision, m67_alle, m67, alle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Probedivision, prim18_1, prim18, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Probedivision, prim18_alle, prim18, alle)->Unit(benchmark::kMillisecond)->UseRealTime();
// Die Skalierung mit den Threads: 1, 2, 4, 8 und alle auf 2^61 − 1 und der 200-stelligen Zahl.
void Threads(benchmark::internal::Benchmark* b) {
    for (unsigned t : {1u, 2u, 4u, 8u}) {
        if (t < alle) b->Arg(t);
    }
    b->Arg(alle);
}
void ProbedivisionM61(benchmark::State& state) {
    Probedivision(state, m61, static_cast<unsigned>(state.range(0)));
}
void ProbedivisionN200(benchmark::State& state) {
    Probedivision(state, n200, static_cast<unsigned>(state.range(0)));
}
BENCHMARK(ProbedivisionM61)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProbedivisionN200)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Kosten je Primzahl für N mit k 64-Bit-Limbs: N = 100000007 · nextprime(2^(64k − 28)) hat genau k
// Limbs und keinen Teiler unter 100000007; ein Thread sucht bis dorthin. Zeit je Primzahl bis
// 100000007 (π = 5761455, von primesieve gezählt), gleich ob der Kern Radkandidaten oder Primzahlen prüft.
void JePrimzahl(benchmark::State& state) {
    const long limbs = state.range(0);
    mpz_t n;
    mpz_init_set_ui(n, 1);
    mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(64 * limbs - 28));
    mpz_nextprime(n, n);
    mpz_mul_ui(n, n, 100000007ul);
    std::vector<char> text(mpz_sizeinbase(n, 10) + 2);
    mpz_get_str(text.data(), 10, n);
    mpz_clear(n);
    const TFeld N = Zahl(text.data());
    TFeld W;
    Wurzel(W, N);
    PrimzahlLauf::TProbedivision verfahren(1);
    TSteuerung steuerung;
    for (auto _ : state) benchmark::DoNotOptimize(verfahren.SucheTeiler(N, W, steuerung));
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(primesieve::count_primes(0, 100000007)));
}
// Die Untergrenze der Primzahlliste: primesieve erzeugt allein die Primzahlen bis 100000007 in Blöcken,
// wie die Probedivision sie für lange N holt (Argument: Radperioden je Block), Zeit je Primzahl.
void PrimzahlenErzeugen(benchmark::State& state) {
    namespace d = PrimzahlLauf::detail;
    const std::uint64_t block = static_cast<std::uint64_t>(state.range(0)) * d::radPeriode;
    std::vector<std::uint32_t> puffer;
    for (auto _ : state) {
        std::size_t zahl = 0;
        for (std::uint64_t von = 0; von < 100000008; von += block) {
            puffer.clear();
            primesieve::generate_primes(std::max<std::uint64_t>(von, 17),
                                        std::min<std::uint64_t>(von + block - 1, 100000007), &puffer);
            zahl += puffer.size();
        }
        benchmark::DoNotOptimize(zahl);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(primesieve::count_primes(0, 100000007)));
}
BENCHMARK(PrimzahlenErzeugen)->Arg(8)->Arg(33)->Arg(128)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(JePrimzahl)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);

// Die Wurzel der 200-stelligen Zahl allein (Teil jeder Prozesszeit in bench/vergleich.sh).
void BM_Wurzel200(benchmark::State& state) {
    const TFeld N = Zahl(n200);
    TFeld W;
    for (auto _ : state) {
        Wurzel(W, N);
        benchmark::DoNotOptimize(W.data());
    }
}
BENCHMARK(BM_Wurzel200)->Unit(benchmark::kMillisecond);

// Die Kerne allein über 200 Radperioden (1,15 Mio. Kandidaten) ab 2^e − 200·30030: Zeit je Kandidat. N ist
// die größte Primzahl unter 2^(2e) (bei e = 64 unter 2^127), also W knapp unter 2^e; „gewaehlt“ ist die
// Wahl zur Laufzeit (AVX2, FMA, breit), „breit“ der AVX2-Weg auf 64-Bit-Limbs, „skalar“ ohne Vektoren.
enum class TWeg { gewaehlt, breit, ifma, skalar };
using TKern = std::uint64_t (*)(const PrimzahlLauf::detail::TBinaerZahl&, std::uint64_t, std::uint64_t,
                                std::uint64_t, std::uint64_t);
void Kern(benchmark::State& state, const std::string& text, unsigned e, TWeg weg) {
    namespace d = PrimzahlLauf::detail;
    // Der Kern des Wegs und ob dieser Prozessor ihn ausführen kann (sonst bräche der Lauf ab).
    const auto [kern, ausfuehrbar] = [weg]() -> std::pair<TKern, bool> {
        switch (weg) {
        case TWeg::breit:
            return {d::SucheInPeriodenAvx2Breit, d::HatAvx2()};
        case TWeg::ifma:
            return {d::SucheInPeriodenIfma, d::HatIfma()};
        case TWeg::skalar:
            return {d::SucheInPeriodenSkalar, true};
        case TWeg::gewaehlt:
            break;
        }
        return {d::SucheInPerioden, true};
    }();
    if (!ausfuehrbar) {
        state.SkipWithError("dieser Prozessor hat den Befehlssatz des Wegs nicht");
        return;
    }
    const d::TBinaerZahl n = d::ZuBinaer(Zahl(text));
    const std::uint64_t von =
        (e >= 64 ? d::periodeBis2Hoch64 : (std::uint64_t{1} << e) / d::radPeriode) - 200;
    const std::uint64_t bis = von + 200;
    const std::uint64_t alles = ~std::uint64_t{0};
    for (auto _ : state) benchmark::DoNotOptimize(kern(n, von, bis, 17, alles));
    state.SetItemsProcessed(state.iterations() * 200 * d::radReste);
}
const std::string p64 = "18446744073709551557";
const std::string p66 = "73786976294838206459";
const std::string p70 = "1180591620717411303389";
const std::string p74 = "18889465931478580854749";
const std::string p104 = "20282409603651670423947251285999";        // größte Primzahl unter 2^104
const std::string p120 = "1329227995784915872903807060280344457";   // unter 2^120
const std::string p127 = "170141183460469231731687303715884105727"; // 2^127 − 1
BENCHMARK_CAPTURE(Kern, p64_gewaehlt, p64, 32, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p64_ifma, p64, 32, TWeg::ifma);
BENCHMARK_CAPTURE(Kern, p66_skalar, p66, 33, TWeg::skalar);
BENCHMARK_CAPTURE(Kern, p66_ifma, p66, 33, TWeg::ifma);
BENCHMARK_CAPTURE(Kern, p74_ifma, p74, 37, TWeg::ifma);
BENCHMARK_CAPTURE(Kern, p104_ifma, p104, 52, TWeg::ifma);
BENCHMARK_CAPTURE(Kern, p66_gewaehlt, p66, 33, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p66_breit, p66, 33, TWeg::breit);
BENCHMARK_CAPTURE(Kern, p70_gewaehlt, p70, 35, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p74_gewaehlt, p74, 37, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p74_breit, p74, 37, TWeg::breit);
BENCHMARK_CAPTURE(Kern, p104_skalar, p104, 52, TWeg::skalar);
BENCHMARK_CAPTURE(Kern, p104_gewaehlt, p104, 52, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p104_breit, p104, 52, TWeg::breit);
BENCHMARK_CAPTURE(Kern, p120_skalar, p120, 60, TWeg::skalar);
BENCHMARK_CAPTURE(Kern, p120_gewaehlt, p120, 60, TWeg::gewaehlt);
BENCHMARK_CAPTURE(Kern, p127_skalar, p127, 64, TWeg::skalar);
BENCHMARK_CAPTURE(Kern, p127_gewaehlt, p127, 64, TWeg::gewaehlt);

} // namespace

BENCHMARK_MAIN();
