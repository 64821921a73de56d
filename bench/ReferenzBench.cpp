// Die wörtliche Schleife (TReferenz: Dividiere, Addiere, Kleiner auf TFeld) neben der einfachsten
// GMP-Schleife über dieselben ungeraden Teiler, beide auf 2^67 − 1 bis zum kleinsten Teiler 193.707.721
// (96.853.860 Teiler). Beide in einem Prozess, abwechselnd wiederholt:
//   build/bench/bench/ReferenzBench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Der Zähler ns_je_Teiler ist die Zeit je ungeradem Teiler; ihr Verhältnis ist die Messgröße.

#include "longnum/LangZahlRechnen.h"
#include "run/Verfahren.h"
#include "run/Referenz.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstdint>

namespace {

using LangZahlRechnen::TFeld;

constexpr const char* m67 = "147573952589676412927"; // 2^67 − 1 = 193.707.721 · 761.838.257.287
constexpr std::uint64_t teiler67 = 193707721;
constexpr double teilerAnzahl = static_cast<double>((teiler67 - 3) / 2 + 1);

// Die Zeit je Teiler in Nanosekunden, aus der Wanduhr um die ganze Suche.
class TStoppuhr {
public:
    void Starte() { start_ = std::chrono::steady_clock::now(); }
    void Halte() { summe_ += std::chrono::steady_clock::now() - start_; }
    void Melde(benchmark::State& state) const {
        state.counters["ns_je_Teiler"] = std::chrono::duration<double, std::nano>(summe_).count() /
                                         (teilerAnzahl * static_cast<double>(state.iterations()));
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration summe_{};
};

void BM_Referenz_2hoch67(benchmark::State& state) {
    TFeld N;
    LangZahlRechnen::TextZuFeld(m67, N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    PrimzahlLauf::TReferenz referenz;
    PrimzahlLauf::TSteuerung steuerung;
    TStoppuhr uhr;
    for (auto _ : state) {
        uhr.Starte();
        const PrimzahlLauf::TTeilerErgebnis ergebnis = referenz.SucheTeiler(N, W, steuerung);
        uhr.Halte();
        if (ergebnis.prim || ergebnis.teiler.size() != 2 || ergebnis.teiler[1] != teiler67) {
            state.SkipWithError("falscher Teiler");
            break;
        }
    }
    uhr.Melde(state);
}
BENCHMARK(BM_Referenz_2hoch67)->Unit(benchmark::kSecond)->Iterations(1);

void BM_GmpUngerade_2hoch67(benchmark::State& state) {
    mpz_t n;
    mpz_t w;
    mpz_init_set_str(n, m67, 10);
    mpz_init(w);
    mpz_sqrt(w, n);
    const unsigned long schranke = mpz_get_ui(w);
    TStoppuhr uhr;
    for (auto _ : state) {
        uhr.Starte();
        unsigned long d = 3;
        while (d <= schranke && !mpz_divisible_ui_p(n, d)) d += 2;
        uhr.Halte();
        if (d != teiler67) {
            state.SkipWithError("falscher Teiler");
            break;
        }
        benchmark::DoNotOptimize(d);
    }
    uhr.Melde(state);
    mpz_clear(w);
    mpz_clear(n);
}
BENCHMARK(BM_GmpUngerade_2hoch67)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
