// Die Matrix des Siebs: der dichte Weg ungefiltert (wie vor Block-Lanczos) gegen Filterung und
// Block-Lanczos (der Weg nach der Größe) auf Matrizen in der Gestalt des Siebs mit 64 Zeilen Überschuss,
// 10.000 bis 200.000 Spalten, im selben Lauf. Der dichte Weg nur, wo er in Speicher und Zeit passt
// (seine Herkunft allein braucht z² / 8 Byte).
// Aufruf: MatrixBench [--benchmark_filter=…]

#include "tests/run/SiebMatrizen.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/sieb/Filter.h"
#include "run/schnell/sieb/Matrix.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell::Sieb;

const std::vector<TRelation>& Relationen(std::size_t spalten) {
    static std::map<std::size_t, std::vector<TRelation>> vorrat;
    auto [stelle, neu] = vorrat.try_emplace(spalten);
    if (neu) stelle->second = SiebMatrizen::SiebartigeRelationen(spalten, spalten + 64, Zufallszahlen::saat + spalten);
    return stelle->second;
}

// Argumente: Spalten, Weg (0 dicht ungefiltert, 1 nach der Größe), Threads
void BM_Matrix(benchmark::State& state) {
    const std::size_t spalten = static_cast<std::size_t>(state.range(0));
    const TMatrixWeg weg = state.range(1) == 0 ? TMatrixWeg::Dicht : TMatrixWeg::Wahl;
    const unsigned threads = static_cast<unsigned>(state.range(2));
    const std::vector<TRelation>& relationen = Relationen(spalten);
    const TSteuerung steuerung;
    std::size_t gefunden = 0;
    for (auto _ : state) {
        const auto abhaengigkeiten = FindeAbhaengigkeiten(relationen, spalten, threads, steuerung, weg);
        gefunden = abhaengigkeiten.size();
        benchmark::DoNotOptimize(gefunden);
    }
    state.counters["Abhaengigkeiten"] = static_cast<double>(gefunden);
    std::size_t eintraege = 0;
    for (const TRelation& r : relationen) eintraege += r.faktoren.size();
    state.counters["Eintraege"] = static_cast<double>(eintraege);
}

// Die Filterung allein (der erste Teil des Wegs nach der Größe): wie viele Zeilen bleiben.
void BM_Filter(benchmark::State& state) {
    const std::size_t spalten = static_cast<std::size_t>(state.range(0));
    const std::vector<TRelation>& relationen = Relationen(spalten);
    const TSteuerung steuerung;
    std::size_t zeilen = 0, uebrigeSpalten = 0;
    for (auto _ : state) {
        const TDuenneMatrix m = Filtere(relationen, spalten, lanczosUeberschuss, steuerung);
        zeilen = m.Zeilen();
        uebrigeSpalten = m.spalten;
    }
    state.counters["Zeilen"] = static_cast<double>(zeilen);
    state.counters["Spalten"] = static_cast<double>(uebrigeSpalten);
}

// Die Schwelle zwischen den Wegen: beide ungefiltert bzw. gefiltert auf einem Thread, kleine Größen.
void SchwellenArgumente(benchmark::internal::Benchmark* b) {
    for (long spalten : {500, 1000, 1500, 2000, 3000, 5000})
        for (long weg : {0, 2}) b->Args({spalten, weg});
}

void BM_Schwelle(benchmark::State& state) {
    const std::size_t spalten = static_cast<std::size_t>(state.range(0));
    const TMatrixWeg weg = state.range(1) == 0 ? TMatrixWeg::Dicht : TMatrixWeg::Lanczos;
    const std::vector<TRelation>& relationen = Relationen(spalten);
    const TSteuerung steuerung;
    for (auto _ : state) benchmark::DoNotOptimize(FindeAbhaengigkeiten(relationen, spalten, 1, steuerung, weg));
}

} // namespace

BENCHMARK(BM_Schwelle)->Apply(SchwellenArgumente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Matrix)
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 3})
    ->Args({20000, 0, 1})
    ->Args({20000, 1, 1})
    ->Args({20000, 1, 3})
    ->Args({50000, 0, 1})
    ->Args({50000, 1, 1})
    ->Args({50000, 1, 3})
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 3})
    ->Args({200000, 1, 3})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
