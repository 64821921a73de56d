// Das quadratische Sieb von FLINT als eigener Prozess, nur zum Vergleich in bench/sieb_vergleich.sh:
// zerlegt N mit qsieve_factor auf THREADS Threads und schreibt die Faktoren in eine Zeile. Die
// Relationendatei legt FLINT im Arbeitsverzeichnis an; das Programm rechnet deshalb in einem eigenen
// Verzeichnis unter $TMPDIR (sonst /tmp), das es danach entfernt.
// Aufruf: FlintSieb THREADS N

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/qsieve.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: FlintSieb THREADS N\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    fmpz_t n;
    fmpz_init(n);
    if (threads < 1 || fmpz_set_str(n, argv[2], 10) != 0 || fmpz_cmp_ui(n, 1) <= 0) {
        std::fprintf(stderr, "FlintSieb: THREADS ab 1 und N > 1 verlangt\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string muster = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/flintsieb-XXXXXX";
    if (mkdtemp(muster.data()) == nullptr || chdir(muster.c_str()) != 0) {
        std::perror("FlintSieb: Arbeitsverzeichnis");
        return 3;
    }
    flint_set_num_threads(threads);
    fmpz_factor_t faktoren;
    fmpz_factor_init(faktoren);
    qsieve_factor(faktoren, n);
    const slong zahl = faktoren->num;
    bool erster = true;
    for (slong i = 0; i < zahl; ++i) {
        for (ulong e = 0; e < faktoren->exp[i]; ++e) {
            std::fputs(erster ? "" : " ", stdout);
            fmpz_fprint(stdout, faktoren->p + i);
            erster = false;
        }
    }
    std::fputc('\n', stdout);
    fmpz_factor_clear(faktoren);
    fmpz_clear(n);
    if (chdir("/") != 0) return 3;
    std::error_code fehler;
    std::filesystem::remove_all(muster, fehler);
    return zahl > 0 ? 0 : 1;
}
