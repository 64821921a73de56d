#include "run/schnell/beweis/Flint.h"

#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/kern/Zahlen.h"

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
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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
    // Die Bausteine von APR-CL für die Prüfungen nebeneinander (fehlen sie, bleibt aprcl_is_prime).
    bool bausteine = false;
    decltype(&::aprcl_config_jacobi_init) konfiguriere = nullptr;
    decltype(&::aprcl_is_mul_coprime_ui_fmpz) teilerfremd = nullptr;
    decltype(&::unity_zp_init) einheitInit = nullptr;
    decltype(&::unity_zp_clear) einheitFrei = nullptr;
    decltype(&::unity_zp_jacobi_sum_pq) jacobiPq = nullptr;
    decltype(&::unity_zp_jacobi_sum_2q_one) jacobi2qEins = nullptr;
    decltype(&::unity_zp_jacobi_sum_2q_two) jacobi2qZwei = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_pk) pruefePk = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_22) pruefe22 = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_2k) pruefe2k = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_additional_test) zusatztest = nullptr;
    decltype(&::fmpz_tdiv_q_ui) teileGanz = nullptr;
    decltype(&::fmpz_clear) zahlFrei = nullptr;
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
    f.bausteine = f.geladen && Hole(griff, "aprcl_config_jacobi_init", f.konfiguriere) &&
                  Hole(griff, "aprcl_is_mul_coprime_ui_fmpz", f.teilerfremd) &&
                  Hole(griff, "unity_zp_init", f.einheitInit) && Hole(griff, "unity_zp_clear", f.einheitFrei) &&
                  Hole(griff, "unity_zp_jacobi_sum_pq", f.jacobiPq) &&
                  Hole(griff, "unity_zp_jacobi_sum_2q_one", f.jacobi2qEins) &&
                  Hole(griff, "unity_zp_jacobi_sum_2q_two", f.jacobi2qZwei) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_pk", f.pruefePk) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_22", f.pruefe22) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_2k", f.pruefe2k) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_additional_test", f.zusatztest) &&
                  Hole(griff, "fmpz_tdiv_q_ui", f.teileGanz) && Hole(griff, "fmpz_clear", f.zahlFrei);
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


// Teile 0 … zahl − 1 einer Arbeit nebeneinander: teil(0) im aufrufenden Thread, die übrigen in eigenen.
// Lässt sich kein Thread mehr starten, rechnet der aufrufende die übrigen Teile selbst. Kehrt zurück,
// wenn alle fertig sind.
void Nebeneinander(std::size_t zahl, const std::function<void(std::size_t)>& teil) {
    std::vector<std::thread> helfer;
    std::size_t t = 1;
    for (; t < zahl; ++t) {
        try {
            helfer.emplace_back(teil, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    for (std::size_t rest = t; rest < zahl; ++rest) teil(rest);
    teil(0);
    for (std::thread& h : helfer) h.join();
}

// APR-CL mit Jacobi-Summen (Cohen, Algorithmus 9.1.28), die Prüfungen nebeneinander. FLINTs
// aprcl_is_prime geht die Paare (p, q) mit q | s und p^k ‖ q − 1 nacheinander durch; jede Prüfung
// hängt aber nur von n, p, k und q ab. Hier verteilt ein gemeinsamer Zähler sie auf die Threads (die
// teuersten, mit großem p^k, zuerst), die Ergebnisse werden danach wie in FLINTs Schleife verknüpft:
// ein Paar ohne Einheitswurzel ζ^h beweist "zusammengesetzt", und die Bedingung (Lp) gilt für p, sobald
// ein Paar sie zeigt. Dann folgen, wie bei FLINT, die Zusatztests für jedes p ohne (Lp) und die
// abschließende Probedivision durch die n^i mod s. Die Rechnungen selbst sind FLINTs (unity_zp und die
// check-Funktionen), wir ordnen sie nur anders an.
struct TAprclPaar {
    unsigned long q = 0, p = 0, k = 0, r = 0; ///< r = p^k
    std::size_t pIndex = 0;                   ///< Index von p unter den Primteilern von R
};

struct TAprclTeil {
    bool zusammengesetzt = false; ///< j0^u · jv ist keine Einheitswurzel
    bool lambda = false;          ///< dieses Paar zeigt (Lp) für sein p
};

// Die Prüfung eines Paars (im Kind, in einem der Threads). n1 = n − 1, halb = (n − 1) / 2.
TAprclTeil PruefeAprclPaar(const TFlint& f, const fmpz_t n, const mpz_class& nz, const mpz_class& n1,
                           const mpz_class& halb, unsigned long nmod4, const TAprclPaar& a) {
    TAprclTeil teil;
    // q^((n−1)/2) ≡ −1 (mod n)? Für p = 2 die zweite Hälfte von (Lp).
    const auto qHochHalbIstMinusEins = [&] {
        mpz_class x = a.q;
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), halb.get_mpz_t(), nz.get_mpz_t());
        return x == n1;
    };
    long h = -1;
    if (a.p == 2 && a.k == 1) {
        // (−q)^((n−1)/2) ist ±1: h = 0 für 1, h = 1 für −1.
        mpz_class x = nz - a.q;
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), halb.get_mpz_t(), nz.get_mpz_t());
        h = x == 1 ? 0 : x == n1 ? 1 : -1;
        teil.lambda = h == 1 && nmod4 == 1;
    } else {
        fmpz_t u;
        fmpz_init(u);
        f.teileGanz(u, n, a.r);
        const unsigned long v = mpz_fdiv_ui(nz.get_mpz_t(), a.r);
        unity_zp j;
        f.einheitInit(j, a.p, a.k, n);
        f.jacobiPq(j, a.q, a.p);
        if (a.p == 2 && a.k == 2) {
            h = f.pruefe22(j, u, v, a.q);
        } else if (a.p == 2) {
            unity_zp j21, j22;
            f.einheitInit(j21, a.p, a.k, n);
            f.einheitInit(j22, a.p, a.k, n);
            f.jacobi2qEins(j21, a.q);
            f.jacobi2qZwei(j22, a.q);
            h = f.pruefe2k(j, j21, j22, u, v);
            f.einheitFrei(j21);
            f.einheitFrei(j22);
        } else {
            h = f.pruefePk(j, u, v);
        }
        f.einheitFrei(j);
        f.zahlFrei(u);
        if (h >= 0) {
            if (a.p == 2) teil.lambda = h % 2 != 0 && qHochHalbIstMinusEins();
            else teil.lambda = static_cast<unsigned long>(h) % a.p != 0;
        }
    }
    teil.zusammengesetzt = h < 0;
    return teil;
}

// Das Urteil von APR-CL über die ungerade Zahl n > 2^64 (Dezimaltext), mit den Paarprüfungen auf
// threads Threads: 'P' prim, 'Z' zusammengesetzt, 'U' unentschieden (FLINT gäbe dann auch auf). Im Kind.
char AprclNebeneinander(const TFlint& f, const std::string& text, unsigned threads) {
    fmpz_t n;
    if (!SetzeZahl(f, n, text)) return 'U';
    const mpz_class nz(text, 10);
    const mpz_class n1 = nz - 1;
    const mpz_class halb = n1 >> 1;
    const unsigned long nmod4 = mpz_fdiv_ui(nz.get_mpz_t(), 4);
    aprcl_config konfig;
    f.konfiguriere(konfig, n);
    const n_factor_t& rs = konfig->rs;
    // (Lp) für p ≥ 3 schon, wenn n^(p−1) ≢ 1 (mod p²).
    std::vector<char> lambdas(static_cast<std::size_t>(rs.num), 0);
    for (int i = 0; i < rs.num; ++i) {
        const unsigned long p = rs.p[i];
        if (p == 2) continue;
        mpz_class x;
        const mpz_class p2 = mpz_class(p) * p;
        mpz_powm_ui(x.get_mpz_t(), nz.get_mpz_t(), p - 1, p2.get_mpz_t());
        lambdas[static_cast<std::size_t>(i)] = x != 1;
    }
    if (f.teilerfremd(konfig->R, konfig->s, n) == 0) return 'Z';
    std::vector<TAprclPaar> paare;
    for (slong i = 0; i < konfig->qs->num; ++i) {
        if (konfig->qs_used[i] == 0) continue;
        const fmpz qWert = konfig->qs->p[i];
        if (COEFF_IS_MPZ(qWert) || qWert < 2) return 'U';
        const auto q = static_cast<unsigned long>(qWert);
        if (nz == q) return 'P';
        if (q == 2) continue; // q − 1 = 1: kein Paar
        for (const u64 p : Primteiler(q - 1)) {
            TAprclPaar a;
            a.q = q;
            a.p = p;
            for (a.r = p, a.k = 1; (q - 1) % (a.r * p) == 0; a.r *= p) ++a.k; // p^k ‖ q − 1
            std::size_t index = 0;
            while (index < static_cast<std::size_t>(rs.num) && rs.p[index] != p) ++index;
            if (index == static_cast<std::size_t>(rs.num)) return 'U'; // p | q − 1 teilt R nicht: falsche Konfiguration
            a.pIndex = index;
            paare.push_back(a);
        }
    }
    // Die teuren Paare zuerst (Grad φ(p^k) der Polynome), damit am Ende keiner allein rechnet.
    std::stable_sort(paare.begin(), paare.end(), [](const TAprclPaar& x, const TAprclPaar& y) { return x.r > y.r; });
    std::vector<TAprclTeil> teile(paare.size());
    std::atomic<std::size_t> naechstes{0};
    std::atomic<bool> zusammengesetzt{false};
    const auto arbeite = [&] {
        for (std::size_t i; !zusammengesetzt.load(std::memory_order_relaxed) && (i = naechstes.fetch_add(1)) < paare.size();) {
            teile[i] = PruefeAprclPaar(f, n, nz, n1, halb, nmod4, paare[i]);
            if (teile[i].zusammengesetzt) zusammengesetzt.store(true);
        }
    };
    Nebeneinander(std::min<std::size_t>(threads, paare.size()), [&](std::size_t) { arbeite(); });
    if (zusammengesetzt.load()) return 'Z';
    for (std::size_t i = 0; i < paare.size(); ++i)
        if (teile[i].lambda) lambdas[paare[i].pIndex] = 1;
    // Für jedes p ohne (Lp) der Zusatztest mit einem weiteren q ≡ 1 (mod 2p).
    for (std::size_t i = 0; i < lambdas.size(); ++i) {
        if (lambdas[i] != 0) continue;
        const int r = f.zusatztest(n, rs.p[i]);
        if (r == 2) return 'Z';
        if (r != 1) return 'U';
    }
    // Jeder Teiler von n ist jetzt ≡ n^i (mod s) für ein i < R: die abschließende Probedivision.
    char* sText = f.holeText(nullptr, 10, konfig->s);
    if (sText == nullptr) return 'U';
    const mpz_class sz(sText, 10);
    return HatTeilerUnterPotenzen(nz, sz, konfig->R, threads) ? 'Z' : 'P';
}

} // namespace

bool HatTeilerUnterPotenzen(const mpz_class& n, const mpz_class& s, unsigned long R, unsigned threads) {
    const mpz_class basis = n % s;
    std::atomic<bool> gefunden{false};
    const unsigned long zahl = std::max(1ul, std::min<unsigned long>(ThreadZahl(threads), R / 256));
    const auto pruefe = [&](unsigned long von, unsigned long bis) { // i von … bis − 1
        mpz_class x;
        mpz_powm_ui(x.get_mpz_t(), basis.get_mpz_t(), von, s.get_mpz_t());
        for (unsigned long i = von; i < bis; ++i) {
            if (x != 1 && x != n && mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t()) != 0) {
                gefunden.store(true);
                return;
            }
            if ((i & 255) == 0 && gefunden.load(std::memory_order_relaxed)) return;
            x *= basis;
            mpz_tdiv_r(x.get_mpz_t(), x.get_mpz_t(), s.get_mpz_t());
        }
    };
    const unsigned long abschnitt = (R + zahl - 1) / zahl;
    Nebeneinander(zahl, [&](std::size_t t) {
        const unsigned long von = 1 + t * abschnitt;
        if (von <= R) pruefe(von, std::min(R + 1, von + abschnitt));
    });
    return gefunden.load();
}

bool FlintVerfuegbar() { return Flint().geladen; }

std::optional<bool> AprclIstPrim(const mpz_class& n, const TSteuerung& steuerung, unsigned threads) {
    const TFlint& f = Flint();
    if (!f.geladen) return std::nullopt;
    if (n < 2) return false;
    const std::string text = n.get_str();
    // Bis 64 Bit entscheidet aprcl_is_prime ohne Jacobi-Summen (n_is_prime), darüber die Paare nebeneinander.
    const bool nebeneinander = f.bausteine && mpz_sizeinbase(n.get_mpz_t(), 2) > 64;
    // Im Bau mit AddressSanitizer rechnet das Kind auf einem Thread (siehe mitAddressSanitizer; gesehen:
    // ein Kind, das Threads startete, blieb stehen).
    const unsigned zahl = mitAddressSanitizer ? 1 : ThreadZahl(threads);
    const auto antwort = ImKind(
        [&](int fd) {
            if (nebeneinander) {
                const char urteil = AprclNebeneinander(f, text, zahl);
                return SchreibeAlles(fd, urteil == 'P' ? "1" : urteil == 'Z' ? "0" : "?");
            }
            fmpz_t z;
            if (!SetzeZahl(f, z, text)) return false;
            return SchreibeAlles(fd, f.aprclIstPrim(z) != 0 ? "1" : "0");
        },
        {}, steuerung);
    if (!antwort || (*antwort != "1" && *antwort != "0")) return std::nullopt;
    return *antwort == "1";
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
