// Die Vergleichsprogramme der Messungen (nur für bench/vergleich.sh; GMP und primesieve binden nur hier):
//   Gegenstuecke gmp-ungerade ZAHL        d = 3, 5, 7, … bis ⌊√N⌋ mit mpz_divisible_ui_p (ZAHL auch 2^E-1)
//   Gegenstuecke primesieve-gmp ZAHL      die Primzahlen von primesieve bis ⌊√N⌋, je mpz_divisible_ui_p
//   Gegenstuecke primesieve-zaehlen S     primesieve zählt die Primzahlen bis S (ein Thread): die Untergrenze
// Ausgabe: der kleinste ungerade Teiler oder "prim" bzw. die Anzahl; Rückgabe 0, 2 bei falschem Aufruf.

#include <gmp.h>
#include <primesieve.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TZahl {
    mpz_t n;
    mpz_t wurzel;
    // text: eine Dezimalzahl oder 2^E-1
    explicit TZahl(const char* text) {
        mpz_init(n);
        if (std::strncmp(text, "2^", 2) == 0) {
            mpz_ui_pow_ui(n, 2, std::strtoul(text + 2, nullptr, 10));
            mpz_sub_ui(n, n, 1);
        } else {
            mpz_set_str(n, text, 10);
        }
        mpz_init(wurzel);
        mpz_sqrt(wurzel, n);
    }
    ~TZahl() {
        mpz_clear(n);
        mpz_clear(wurzel);
    }
    TZahl(const TZahl&) = delete;
    TZahl& operator=(const TZahl&) = delete;
    // Die Schranke als uint64 (jede Arbeitslast hier hat √N < 2^64).
    std::uint64_t Schranke() const { return mpz_fits_ulong_p(wurzel) ? mpz_get_ui(wurzel) : ~0ul; }
};

int Ausgabe(std::uint64_t teiler) {
    if (teiler == 0) {
        std::puts("prim");
    } else {
        std::printf("%llu\n", static_cast<unsigned long long>(teiler));
    }
    return 0;
}

int GmpUngerade(const char* text) {
    const TZahl z(text);
    const std::uint64_t schranke = z.Schranke();
    for (std::uint64_t d = 3; d <= schranke; d += 2) {
        if (mpz_divisible_ui_p(z.n, d)) return Ausgabe(d);
    }
    return Ausgabe(0);
}

int PrimesieveGmp(const char* text) {
    const TZahl z(text);
    const std::uint64_t schranke = z.Schranke();
    primesieve::iterator it(3, schranke);
    for (std::uint64_t p = it.next_prime(); p <= schranke; p = it.next_prime()) {
        if (mpz_divisible_ui_p(z.n, p)) return Ausgabe(p);
    }
    return Ausgabe(0);
}

int PrimesieveZaehlen(const char* schranke) {
    primesieve::set_num_threads(1);
    std::printf("%llu\n", static_cast<unsigned long long>(primesieve::count_primes(0, std::stoull(schranke))));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "gmp-ungerade") == 0) return GmpUngerade(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "primesieve-gmp") == 0) return PrimesieveGmp(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "primesieve-zaehlen") == 0) return PrimesieveZaehlen(argv[2]);
    std::fprintf(stderr, "Aufruf: Gegenstuecke gmp-ungerade|primesieve-gmp ZAHL | primesieve-zaehlen SCHRANKE\n");
    return 2;
}
