// Potenzen einer kleinen Basis modulo einer langen ungeraden Zahl: mpz_powm gegen die eigene
// Montgomery-Potenz (PotenzKleineBasisMontgomery), nebeneinander im selben Lauf, je Länge des Moduls und
// für die Basen 2 (Fermat, Verdoppeln) und 13 (eine Wurzel, Multiplizieren mit einer Gruppe). Daraus
// stammen potenzKleinAbBits und potenzKleinBisBits (run/schnell/Politik.h, bench/ECPP.md).
// Aufruf: PotenzBench [Optionen von Google Benchmark]

#include "run/schnell/kern/PotenzKlein.h"

#include <benchmark/benchmark.h>
#include <gmpxx.h>

namespace {

// Ein zufälliger ungerader Modul mit genau bits Bits (feste Saat) und der Exponent n − 1.
struct TFall {
    mpz_class n, e;
    explicit TFall(long bits) {
        gmp_randclass zufall(gmp_randinit_default);
        zufall.seed(20270102 + bits);
        n = zufall.get_z_bits(bits) | (mpz_class(1) << (bits - 1)) | 1;
        e = n - 1;
    }
};

void BM_MpzPowm(benchmark::State& state) {
    const TFall fall(state.range(0));
    const mpz_class basis = static_cast<unsigned long>(state.range(1));
    mpz_class r;
    for (auto _ : state) {
        mpz_powm(r.get_mpz_t(), basis.get_mpz_t(), fall.e.get_mpz_t(), fall.n.get_mpz_t());
        benchmark::DoNotOptimize(r.get_mpz_t());
    }
}

void BM_PotenzKleineBasisMontgomery(benchmark::State& state) {
    const TFall fall(state.range(0));
    const unsigned long basis = static_cast<unsigned long>(state.range(1));
    mpz_class r;
    for (auto _ : state) {
        PrimzahlLauf::Schnell::PotenzKleineBasisMontgomery(r, basis, fall.e, fall.n);
        benchmark::DoNotOptimize(r.get_mpz_t());
    }
}

void Faelle(benchmark::internal::Benchmark* b) {
    for (long bits : {700, 1000, 1400, 1660, 2325, 3322, 4600, 5000, 6644}) {
        for (long basis : {2, 13}) b->Args({bits, basis});
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_MpzPowm)->Apply(Faelle);
BENCHMARK(BM_PotenzKleineBasisMontgomery)->Apply(Faelle);

BENCHMARK_MAIN();
