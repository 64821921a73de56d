#include "run/schnell/Flint.h"

#include "run/schnell/Kindprozess.h"

// Nur die Typen und Signaturen: gebunden wird libflint nicht, die Funktionen kommen aus dlsym.
#include <flint/aprcl.h>
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/qsieve.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define PRIMZAHLTEST_MIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRIMZAHLTEST_MIT_ASAN 1
#endif
#endif
#ifdef PRIMZAHLTEST_MIT_ASAN
constexpr bool mitAddressSanitizer = true;
#else
constexpr bool mitAddressSanitizer = false;
#endif

namespace PrimzahlLauf::Schnell {

namespace {

// Die Funktionen, die wir aus libflint.so.17 brauchen. fmpz_init ist inline (setzt 0); fmpz_clear
// braucht der Kindprozess nicht, er endet mit _exit.
struct TFlint {
    bool geladen = false;
    decltype(&::aprcl_is_prime) aprclIstPrim = nullptr;
    decltype(&::qsieve_factor) qsieveFaktor = nullptr;
    decltype(&::fmpz_set_str) setzeText = nullptr;
    decltype(&::fmpz_get_str) holeText = nullptr;
    decltype(&::fmpz_factor_init) faktorInit = nullptr;
    decltype(&::flint_set_num_threads) setzeThreads = nullptr;
};

template <typename TZeiger> bool Hole(void* griff, const char* name, TZeiger& zeiger) {
    zeiger = reinterpret_cast<TZeiger>(dlsym(griff, name));
    return zeiger != nullptr;
}

TFlint LadeFlint() {
    TFlint f;
    if (const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT"); aus != nullptr && std::string_view(aus) == "1")
        return f;
    // RTLD_LOCAL: FLINTs Symbole (und die seines GMP) bleiben unter sich und verdecken nichts von uns.
    void* griff = dlopen("libflint.so.17", RTLD_NOW | RTLD_LOCAL);
    if (griff == nullptr) return f;
    f.geladen = Hole(griff, "aprcl_is_prime", f.aprclIstPrim) && Hole(griff, "qsieve_factor", f.qsieveFaktor) &&
                Hole(griff, "fmpz_set_str", f.setzeText) && Hole(griff, "fmpz_get_str", f.holeText) &&
                Hole(griff, "fmpz_factor_init", f.faktorInit) &&
                Hole(griff, "flint_set_num_threads", f.setzeThreads);
    // Die Bibliothek bleibt geladen, solange der Prozess läuft (kein dlclose: ihre Kinder erben sie).
    return f;
}

const TFlint& Flint() {
    static const TFlint flint = LadeFlint();
    return flint;
}

// Ein Kindprozess, der beim Verlassen des Bereichs (Stoppwunsch, Ausnahme) beendet und abgeholt wird.
class TKind {
public:
    explicit TKind(pid_t pid) : pid(pid) {}
    TKind(const TKind&) = delete;
    TKind& operator=(const TKind&) = delete;
    ~TKind() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        Warte();
    }
    /// Wartet auf das Ende; true, wenn das Kind mit 0 endete.
    bool Warte() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid;
};

// Eine Datei, die der Bereich schließt.
struct TDatei {
    int fd = -1;
    ~TDatei() {
        if (fd >= 0) close(fd);
    }
};

// Führt arbeit in einem Kindprozess aus, der seine Antwort in die Röhre schreibt (arbeit gibt false,
// wenn das nicht gelang). Das Kind ruft nur FLINT, schreibt und endet mit _exit: es entsteht aus einem
// Prozess mit weiteren Threads (ECM), von denen es nichts erbt als den Speicher. verzeichnis: das
// Arbeitsverzeichnis des Kinds, oder leer. Ergebnis: die Antwort, oder nullopt, wenn das Kind nicht
// regulär endete (FLINT brach ab, kein fork möglich). Prüft den Stoppwunsch alle 50 ms; auf ihn hin
// wird das Kind mit SIGKILL beendet und abgeholt, dann fliegt EAbbruch.
std::optional<std::string> ImKind(const std::function<bool(int)>& arbeit, const std::string& verzeichnis,
                                  const TSteuerung& steuerung) {
    steuerung.PruefeStop();
    int roehre[2];
    if (pipe2(roehre, O_CLOEXEC) != 0) return std::nullopt;
    TDatei lesen{roehre[0]};
    TDatei schreiben{roehre[1]};
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // Nur die eigene Schreibseite bleibt offen.
        const int fd = roehre[1];
        BehalteNurDatei(fd);
        if (!verzeichnis.empty() && chdir(verzeichnis.c_str()) != 0) _exit(3);
        _exit(arbeit(fd) ? 0 : 4);
    }
    TKind kind(pid);
    close(schreiben.fd);
    schreiben.fd = -1;
    std::string antwort;
    char puffer[4096];
    for (;;) {
        steuerung.PruefeStop();
        pollfd p{lesen.fd, POLLIN, 0};
        const int bereit = poll(&p, 1, 50);
        if (bereit < 0 && errno != EINTR) return std::nullopt;
        if (bereit <= 0) continue;
        const ssize_t n = read(lesen.fd, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        antwort.append(puffer, static_cast<std::size_t>(n));
    }
    if (!kind.Warte()) return std::nullopt;
    return antwort;
}

// Liest den Dezimaltext in die FLINT-Zahl (im Kind).
bool SetzeZahl(const TFlint& f, fmpz_t z, const std::string& text) {
    fmpz_init(z);
    return f.setzeText(z, text.c_str(), 10) == 0;
}

// Ein eigenes, leeres Verzeichnis für die Relationendatei des Siebs; entfernt es am Ende samt Inhalt.
class TArbeitsverzeichnis {
public:
    TArbeitsverzeichnis() {
        const char* tmp = std::getenv("TMPDIR");
        std::string muster = (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) +
                             "/primzahltest-sieb-XXXXXX";
        if (mkdtemp(muster.data()) != nullptr) pfad = std::move(muster);
    }
    TArbeitsverzeichnis(const TArbeitsverzeichnis&) = delete;
    TArbeitsverzeichnis& operator=(const TArbeitsverzeichnis&) = delete;
    ~TArbeitsverzeichnis() {
        if (pfad.empty()) return;
        std::error_code fehler;
        std::filesystem::remove_all(pfad, fehler);
    }
    const std::string& Pfad() const { return pfad; }

private:
    std::string pfad;
};

} // namespace

bool FlintVerfuegbar() { return Flint().geladen; }

std::optional<bool> AprclIstPrim(const mpz_class& n, const TSteuerung& steuerung) {
    const TFlint& f = Flint();
    if (!f.geladen) return std::nullopt;
    if (n < 2) return false;
    const std::string text = n.get_str();
    const auto antwort = ImKind(
        [&](int fd) {
            fmpz_t z;
            if (!SetzeZahl(f, z, text)) return false;
            return SchreibeAlles(fd, f.aprclIstPrim(z) != 0 ? "1" : "0");
        },
        {}, steuerung);
    if (!antwort || (*antwort != "1" && *antwort != "0")) return std::nullopt;
    return *antwort == "1";
}

std::vector<std::optional<bool>> AprclIstPrimAlle(const std::vector<mpz_class>& zahlen, unsigned threads,
                                                  const TSteuerung& steuerung) {
    std::vector<std::optional<bool>> ergebnis(zahlen.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, zahlen.size()));
    // Im Bau mit AddressSanitizer nur ein Arbeiter: dessen Speicherverwaltung sperrt beim fork nicht.
    // Forkt ein Thread, während ein anderer gerade in ihr eine Sperre hält, erbt das Kind sie gesperrt
    // und bleibt bei der ersten Anforderung von Speicher stehen (gesehen in FLINTs unity_zp_sqr). Die
    // malloc der glibc räumt ihre Sperren im Kind auf; der Produktbau forkt also aus allen Threads.
    if constexpr (mitAddressSanitizer) threads = std::min(threads, 1u);
    std::atomic<std::size_t> naechste{0};
    std::mutex mutex;
    std::exception_ptr fehler;
    {
        std::vector<std::jthread> arbeiter;
        for (unsigned t = 0; t < threads; ++t) {
            arbeiter.emplace_back([&] {
                try {
                    for (std::size_t i; (i = naechste.fetch_add(1)) < zahlen.size();)
                        ergebnis[i] = AprclIstPrim(zahlen[i], steuerung);
                } catch (const EAbbruch&) {
                    // Alle Arbeiter sehen denselben Stoppwunsch; geworfen wird unten einmal.
                } catch (...) {
                    const std::lock_guard<std::mutex> sperre(mutex);
                    if (!fehler) fehler = std::current_exception();
                    naechste.store(zahlen.size());
                }
            });
        }
    }
    if (fehler) std::rethrow_exception(fehler);
    steuerung.PruefeStop();
    return ergebnis;
}

std::optional<std::vector<mpz_class>> QuadratischesSieb(const mpz_class& n, unsigned threads,
                                                        const TSteuerung& steuerung) {
    const TFlint& f = Flint();
    if (!f.geladen) return std::nullopt;
    const TArbeitsverzeichnis verzeichnis;
    if (verzeichnis.Pfad().empty()) return std::nullopt;
    const std::string text = n.get_str();
    const int zahlThreads = threads == 0 ? 1 : static_cast<int>(threads);
    // Antwort: je Primzahlpotenz eine Zeile "p e".
    const auto antwort = ImKind(
        [&](int fd) {
            fmpz_t z;
            if (!SetzeZahl(f, z, text)) return false;
            f.setzeThreads(zahlThreads);
            fmpz_factor_t faktoren;
            f.faktorInit(faktoren);
            f.qsieveFaktor(faktoren, z);
            std::string zeilen;
            for (slong i = 0; i < faktoren->num; ++i) {
                char* p = f.holeText(nullptr, 10, faktoren->p + i);
                zeilen += p;
                zeilen += ' ';
                zeilen += std::to_string(faktoren->exp[i]);
                zeilen += '\n';
            }
            return SchreibeAlles(fd, zeilen);
        },
        verzeichnis.Pfad(), steuerung);
    if (!antwort) return std::nullopt;
    // Nur eine Antwort, deren Produkt n ist, gilt: alles andere hieße, FLINT versagte.
    std::vector<mpz_class> ergebnis;
    mpz_class produkt = 1;
    std::size_t anfang = 0;
    while (anfang < antwort->size()) {
        const std::size_t ende = antwort->find('\n', anfang);
        const std::size_t leer = antwort->find(' ', anfang);
        if (ende == std::string::npos || leer == std::string::npos || leer > ende) return std::nullopt;
        mpz_class p;
        if (p.set_str(antwort->substr(anfang, leer - anfang), 10) != 0 || p < 2) return std::nullopt;
        const unsigned long e = std::strtoul(antwort->c_str() + leer + 1, nullptr, 10);
        if (e == 0 || e > 100000) return std::nullopt;
        for (unsigned long i = 0; i < e; ++i) {
            ergebnis.push_back(p);
            produkt *= p;
        }
        anfang = ende + 1;
    }
    if (produkt != n) return std::nullopt;
    return ergebnis;
}

} // namespace PrimzahlLauf::Schnell
