#include "run/schnell/zerlegen/Zerleger.h"

#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/beweis/Flint.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/ablauf/Rennen.h"
#include "run/schnell/zerlegen/Rho.h"
#include "run/schnell/sieb/Sieb.h"

#include <ecm.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace PrimzahlLauf::Schnell {

namespace {

using TUhr = std::chrono::steady_clock;

// splitmix64: aus (saat, kurve) ein gut gemischter Startwert je Kurve.
std::uint64_t Mische(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Speicher der zweiten Stufe je Kind: ein Drittel des Hauptspeichers, auf die Kinder verteilt.
double SpeicherJeKind(unsigned kinder) {
    const long seiten = sysconf(_SC_PHYS_PAGES);
    const long groesse = sysconf(_SC_PAGESIZE);
    if (seiten <= 0 || groesse <= 0) return 256e6;
    return static_cast<double>(seiten) * static_cast<double>(groesse) / 3.0 / std::max(1u, kinder);
}

// Eine Kurve mit GMP-ECM; ihr Zufall (σ und der Generator der Parameter) kommt allein aus (saat, kurve).
int EcmKurveRechnen(mpz_class& faktor, const mpz_class& n, double b1, std::uint64_t saat, std::uint64_t kurve,
                    double maxmem, mpz_class* sigma) {
    ecm_params p;
    ecm_init(p);
    // σ selbst gewählt (GMP-ECM zöge es aus einem Zufall, der nicht allein an p->rng hängt): die
    // Batch-Parametrisierung mit σ in [2, 2^32), wie GMP-ECM sie von sich aus nimmt.
    const std::uint64_t zufall = Mische(saat ^ Mische(kurve));
    gmp_randseed_ui(p->rng, static_cast<unsigned long>(zufall));
    p->param = ECM_PARAM_BATCH_SQUARE;
    mpz_set_ui(p->sigma, 2 + static_cast<unsigned long>((zufall >> 16) % 0xFFFFFFFDULL));
    p->verbose = 0;
    if (maxmem > 0) p->maxmem = maxmem;
    mpz_class zahl = n; // ecm_factor nimmt n nicht als const
    const int r = ecm_factor(faktor.get_mpz_t(), zahl.get_mpz_t(), b1, p);
    if (sigma != nullptr) mpz_set(sigma->get_mpz_t(), p->sigma);
    ecm_clear(p);
    return r;
}

// Im Kind: die Kurven nummer, nummer + anzahl, …; je Kurve eine Zeile "K i", ein Treffer "F i f".
// Endet erst mit dem Treffer (oder wenn der Leser fort ist).
[[noreturn]] void EcmKind(int fd, const mpz_class& n, std::uint64_t saat, unsigned nummer, unsigned anzahl,
                          double maxmem) {
    mpz_class f;
    for (std::uint64_t kurve = nummer;; kurve += anzahl) {
        const int r = EcmKurveRechnen(f, n, EcmB1(kurve), saat, kurve, maxmem, nullptr);
        if (r > 0 && f > 1 && f < n) {
            SchreibeAlles(fd, "F " + std::to_string(kurve) + ' ' + f.get_str() + '\n');
            _exit(0);
        }
        if (!SchreibeAlles(fd, "K " + std::to_string(kurve) + '\n')) _exit(5);
    }
}

// Ein ECM-Kindprozess mit seiner Leseseite; beim Verlassen des Bereichs beendet und abgeholt.
struct TEcmKind {
    pid_t pid = -1;
    int fd = -1;
    std::string puffer;
    bool offen = true;
    TEcmKind() = default;
    TEcmKind(const TEcmKind&) = delete;
    TEcmKind& operator=(const TEcmKind&) = delete;
    ~TEcmKind() {
        if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

// Startet ein Kind; false, wenn fork oder pipe scheitern.
bool StarteEcmKind(TEcmKind& kind, const mpz_class& n, std::uint64_t saat, unsigned nummer, unsigned anzahl,
                   double maxmem) {
    int roehre[2];
    if (pipe2(roehre, O_CLOEXEC) != 0) return false;
    const pid_t eltern = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(roehre[0]);
        close(roehre[1]);
        return false;
    }
    if (pid == 0) {
        // Stirbt mit dem Thread, der es startete (auch wenn der Prozess hart endet).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != eltern) _exit(6);
        const int fd = roehre[1];
        BehalteNurDatei(fd);
        EcmKind(fd, n, saat, nummer, anzahl, maxmem);
    }
    close(roehre[1]);
    kind.pid = pid;
    kind.fd = roehre[0];
    return true;
}

// Liest, was da ist; true, wenn eine Zeile "F i f" einen echten Faktor brachte (in faktor).
// abgeschlossen: Zahl der fertigen Kurven, hoechste: die höchste begonnene Kurve (für den Stand).
bool LeseKind(TEcmKind& kind, const mpz_class& n, mpz_class& faktor, std::uint64_t& abgeschlossen,
              std::uint64_t& hoechste) {
    char block[4096];
    for (;;) {
        const ssize_t r = read(kind.fd, block, sizeof block);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break; // EAGAIN: nichts mehr da
        if (r == 0) {
            kind.offen = false;
            break;
        }
        kind.puffer.append(block, static_cast<std::size_t>(r));
        if (static_cast<std::size_t>(r) < sizeof block) break;
    }
    std::size_t anfang = 0;
    bool treffer = false;
    for (std::size_t ende; (ende = kind.puffer.find('\n', anfang)) != std::string::npos; anfang = ende + 1) {
        const std::string zeile = kind.puffer.substr(anfang, ende - anfang);
        if (zeile.size() > 2 && zeile[0] == 'K') {
            ++abgeschlossen;
            hoechste = std::max<std::uint64_t>(hoechste, std::strtoull(zeile.c_str() + 2, nullptr, 10));
        } else if (zeile.size() > 2 && zeile[0] == 'F') {
            const std::size_t leer = zeile.find(' ', 2);
            mpz_class f;
            if (leer != std::string::npos && f.set_str(zeile.substr(leer + 1), 10) == 0 && f > 1 && f < n &&
                n % f == 0) {
                faktor = f;
                treffer = true;
            }
        }
    }
    kind.puffer.erase(0, anfang);
    return treffer;
}

bool IstKleinePrimzahl(unsigned long p) {
    if (p < 2) return false;
    for (unsigned long t = 2; t * t <= p; ++t)
        if (p % t == 0) return false;
    return true;
}

std::string B1Text(double b1) { return std::to_string(static_cast<std::uint64_t>(b1)); }

// Die eigenen Kurven über 128 Bit (FindeEchtenTeiler).
constexpr std::size_t eigeneKurvenBisBits = 170;
constexpr std::size_t eigeneKurvenLangBisBits = 145;
constexpr auto eigeneKurvenFristLang = std::chrono::milliseconds(80);
constexpr auto eigeneKurvenFrist = std::chrono::milliseconds(30);
// Ab der neunten Kurve auf allen Threads (davor B1 = 150, Faktoren bis etwa 10 Ziffern).
constexpr u64 eigeneKurvenParallelAb = 8;
// Über 170 Bit kurz, für kleine Faktoren: Kinder und Sieb zu starten kostet mehr (2^199 − 1 mit
// D = 164504919713).
constexpr auto eigeneKurvenFristKurz = std::chrono::milliseconds(5);
constexpr std::size_t eigeneKurvenKurzBisBits = 1024; // die Kerne mit fester Limbzahl

// Unser Sieb von 20 bis 55 Ziffern, darüber FLINTs (gemessen auf einem Thread: 40 Ziffern 21 gegen 64 ms,
// 50 Ziffern 242 gegen 375 ms, 55 Ziffern 720 gegen 920 ms; auf vier Threads 17 / 100 / 231 gegen
// 78 / 340 / 372 ms).
constexpr std::size_t eigenesSiebAbZiffern = 20;
constexpr std::size_t eigenesSiebBisZiffern = 55;

// Unser Sieb auf der Hälfte der Threads neben unseren Kurven auf den übrigen: bei zwei gleich langen
// Faktoren endet das Sieb in absehbarer Zeit, ein kleinerer Faktor fällt früher den Kurven zu. Wer
// zuerst einen Teiler hat, hält den anderen an. nullopt, wenn das Sieb ohne Teiler endet (dann suchen
// die Aufrufer weiter wie ohne es).
std::optional<mpz_class> SiebNebenKurven(const mpz_class& n, const TSteuerung& steuerung, unsigned threads) {
    const unsigned siebThreads = std::max(1u, threads / 2);
    const unsigned kurvenThreads = std::max(1u, threads - siebThreads);
    std::optional<mpz_class> ausSieb, ausKurven;
    const std::vector<TAufgabe> aufgaben = {
        [&](const TSteuerung& s, const TStand&) { ausSieb = SiebeTeiler(n, siebThreads, s); },
        [&](const TSteuerung& s, const TStand&) {
            const TLimbs g = FindeTeilerEcm(GmpZuLimbs(n), TUhr::time_point::max(), s, kurvenThreads,
                                            eigeneKurvenParallelAb);
            if (!g.empty()) ausKurven = LimbsZuGmp(g);
        },
    };
    const std::optional<mpz_class>& teiler = Rennen(steuerung, aufgaben, {}) == 0 ? ausSieb : ausKurven;
    if (teiler && *teiler > 1 && *teiler < n) return teiler;
    return std::nullopt;
}

// Unter 2^128: unsere Kerne, rho kurz (2 ms, Faktoren bis etwa 2^36), dann ECM ohne Frist, ab der
// neunten Kurve auf allen Threads. Gemessen mit 15 Threads, 24 bis 38 Ziffern aus zwei gleich langen
// Faktoren: 4 bis 30 ms statt 4 bis 40 ms mit 20 ms rho und den ersten 32 Kurven allein.
mpz_class EigeneKerne(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                      const std::function<void(const std::string&)>& stand) {
    const u128 wert = GmpZuU128(n);
    if (stand) stand("Pollard-rho");
    u128 f = FindeTeilerRho(wert, TUhr::now() + std::chrono::milliseconds(2), steuerung, 1);
    if (f == 0) {
        if (stand) stand("ECM (eigene Kurven)");
        f = FindeTeilerEcm(wert, TUhr::time_point::max(), steuerung, threads, eigeneKurvenParallelAb);
    }
    steuerung.PruefeStop();
    return U128ZuGmp(f);
}

// Das quadratische Sieb in einem eigenen Thread; sein Ergebnis, sobald es da ist.
struct TSieb {
    TSteuerung steuerung; // gestoppt, wenn der Lauf endet oder ECM traf
    std::mutex mutex;
    std::optional<mpz_class> faktor;
    std::atomic<bool> fertig{false};
    int wecker[2] = {-1, -1}; // das Sieb schreibt ein Byte, wenn es endet: weckt die Schleife sofort
    TSieb() {
        if (pipe2(wecker, O_CLOEXEC | O_NONBLOCK) != 0) wecker[0] = wecker[1] = -1;
    }
    TSieb(const TSieb&) = delete;
    TSieb& operator=(const TSieb&) = delete;
    ~TSieb() {
        for (const int fd : wecker)
            if (fd >= 0) close(fd);
    }
};

} // namespace

std::pair<mpz_class, unsigned> ZerlegePotenz(const mpz_class& n) {
    if (n < 0) throw std::invalid_argument("ZerlegePotenz: negative Zahl");
    if (n < 4 || mpz_perfect_power_p(n.get_mpz_t()) == 0) return {n, 1};
    // Wurzeln zu Primzahlexponenten ziehen, bis keine mehr aufgeht: ist n = b^K mit b keiner Potenz,
    // so bleibt nach jeder gezogenen p-ten Wurzel b^(K/p), am Ende b.
    mpz_class basis = n;
    unsigned k = 1;
    mpz_class wurzel;
    for (bool weiter = true; weiter;) {
        weiter = false;
        const std::size_t bits = mpz_sizeinbase(basis.get_mpz_t(), 2);
        for (unsigned long p = 2; p < bits; ++p) {
            if (!IstKleinePrimzahl(p)) continue;
            if (mpz_root(wurzel.get_mpz_t(), basis.get_mpz_t(), p) != 0) {
                basis = wurzel;
                k *= static_cast<unsigned>(p);
                weiter = mpz_perfect_power_p(basis.get_mpz_t()) != 0;
                break;
            }
        }
    }
    return {basis, k};
}

std::vector<mpz_class> MersenneTeile(unsigned e) {
    if (e == 0) throw std::invalid_argument("MersenneTeile: e = 0");
    std::vector<mpz_class> teile;
    const auto moebius = [](unsigned m) {
        int mu = 1;
        for (unsigned p = 2; p * p <= m; ++p) {
            if (m % p != 0) continue;
            m /= p;
            if (m % p == 0) return 0;
            mu = -mu;
        }
        return m > 1 ? -mu : mu;
    };
    for (unsigned d = 2; d <= e; ++d) {
        if (e % d != 0) continue;
        // Φ_d(2) = ∏_{m | d} (2^m − 1)^μ(d/m)
        mpz_class zaehler = 1, nenner = 1;
        for (unsigned m = 1; m <= d; ++m) {
            if (d % m != 0) continue;
            const int mu = moebius(d / m);
            if (mu == 0) continue;
            const mpz_class teil = (mpz_class(1) << m) - 1;
            (mu > 0 ? zaehler : nenner) *= teil;
        }
        teile.push_back(zaehler / nenner);
    }
    return teile;
}

std::span<const TEcmStufe> EcmStufen() { return ecmStufen; }

double EcmB1(std::uint64_t kurve) { return static_cast<double>(EcmB1DerKurve(&TEcmStufe::kurvenGmpEcm, kurve)); }

std::optional<mpz_class> EcmEineKurve(const mpz_class& n, double b1, std::uint64_t saat, std::uint64_t kurve,
                                      mpz_class* sigma) {
    mpz_class f;
    const int r = EcmKurveRechnen(f, n, b1, saat, kurve, 0, sigma);
    if (r > 0 && f > 1) return f;
    return std::nullopt;
}

std::uint64_t EcmSaat() {
    if (const char* text = std::getenv("PRIMZAHLTEST_ECM_SAAT"); text != nullptr && *text != '\0')
        return std::strtoull(text, nullptr, 10);
    std::random_device zufall;
    return (static_cast<std::uint64_t>(zufall()) << 32) ^ zufall();
}

mpz_class FindeEchtenTeiler(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                            const std::function<void(const std::string&)>& stand,
                            std::optional<std::uint64_t> saat) {
    if (n < 4) throw std::invalid_argument("FindeEchtenTeiler: n < 4");
    steuerung.PruefeStop();
    for (unsigned long p = 2; p < 65536; p += (p == 2 ? 1 : 2)) {
        if (mpz_divisible_ui_p(n.get_mpz_t(), p) != 0 && n != p) return p;
        if (mpz_cmp_ui(n.get_mpz_t(), p * p) < 0) break;
    }
    if (mpz_probab_prime_p(n.get_mpz_t(), 15) != 0)
        throw std::invalid_argument("FindeEchtenTeiler: n ist (wahrscheinlich) prim");
    if (const auto [basis, k] = ZerlegePotenz(n); k > 1) return basis;
    threads = ThreadZahl(threads);
    if (const std::size_t ziffern = mpz_sizeinbase(n.get_mpz_t(), 10);
        ziffern >= eigenesSiebAbZiffern && ziffern <= eigenesSiebBisZiffern) {
        // Ohne rho davor: kleine Faktoren finden die Kurven neben dem Sieb ebenso schnell (gemessen, 29 bis
        // 35 Ziffern mit Faktoren ab 10 Ziffern: 4,0 bis 9,6 ms statt 6,7 bis 11,6 ms mit 2 ms rho).
        if (stand) stand("ECM (eigene Kurven) und quadratisches Sieb");
        if (const auto f = SiebNebenKurven(n, steuerung, threads)) return *f;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 128) return EigeneKerne(n, steuerung, threads, stand);

    // Bis 170 Bit zuerst unsere eigenen Kurven auf allen Threads im Prozess: für Faktoren bis etwa 21
    // Ziffern schneller als die Kinder von GMP-ECM samt Sieb (gemessen mit 15 Threads: 2^149 − 1 in 30
    // statt 100 ms, 2^137 − 1 in 49 statt 75 ms, 40 Ziffern aus zwei gleich langen Faktoren 38 bis 60
    // statt 65 bis 100 ms); darüber trägt ihre einfache zweite Stufe nicht mehr. Bis 145 Bit 80 ms,
    // darüber 30 ms, dann Kinder und Sieb (15 Halbprimzahlen von 34 bis 42 Ziffern: zusammen 0,64 s mit
    // 80 ms gegen 0,80 s ohne Frist bis 140 Bit; 45 bis 50 Ziffern verlieren mit 150 ms 0,2 s).
    // Darüber bis 1024 Bit 5 ms für Faktoren bis etwa 12 Ziffern.
    if (const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2); bits <= eigeneKurvenKurzBisBits) {
        if (stand) stand("ECM (eigene Kurven)");
        const auto frist = TUhr::now() + (bits <= eigeneKurvenLangBisBits ? eigeneKurvenFristLang
                                          : bits <= eigeneKurvenBisBits   ? eigeneKurvenFrist
                                                                          : eigeneKurvenFristKurz);
        const TLimbs g = FindeTeilerEcm(GmpZuLimbs(n), frist, steuerung, threads, eigeneKurvenParallelAb);
        if (!g.empty()) return LimbsZuGmp(g);
    }

    const std::uint64_t kurvenSaat = saat ? *saat : EcmSaat();
    const std::size_t ziffern = mpz_sizeinbase(n.get_mpz_t(), 10);
    const bool sieb = ziffern <= SiebBisZiffern && FlintVerfuegbar();
    // Läuft das Sieb, bekommt ECM ein Kind je acht Threads (mindestens eins), das Sieb den Rest: bis
    // 90 Ziffern trifft bei zwei großen Faktoren nur das Sieb (gemessen auf einem Thread: 40 Ziffern
    // 9-mal, 50 Ziffern 5-mal schneller als ECM), ein kleiner Faktor fällt dagegen schon einem Kind
    // (20 Ziffern in 80: etwa 1,4 s). Der Preis bei zwei großen Faktoren auf 4 Threads (3 + 1):
    // das 1,04- bis 1,4-fache des Siebs allein.
    // Bis 55 Ziffern ist das Sieb schon mit wenigen Threads schnell (FLINT: 40 Ziffern auf einem Thread
    // 70 ms, auf 15 Threads 123 ms), dort bekommt ECM vier Fünftel der Threads.
    // Im Bau mit AddressSanitizer bleibt es bei einem Kind neben dem Sieb: jedes fork aus einem Prozess
    // mit weiteren Threads kann dort ein Kind für immer anhalten (siehe mitAddressSanitizer).
    const unsigned ecmKinder = !sieb                                   ? threads
                               : ziffern <= 55 && !mitAddressSanitizer ? std::max(1u, threads * 4 / 5)
                                                                       : std::max(1u, threads / 8);
    const unsigned siebThreads = sieb ? std::max(1u, threads - ecmKinder) : 0;

    // Erst die Kinder von ECM, dann der Thread des Siebs: so forkt der Hauptthread, solange er allein ist.
    const double maxmem = SpeicherJeKind(ecmKinder);
    std::vector<std::unique_ptr<TEcmKind>> kinder;
    for (unsigned i = 0; i < ecmKinder; ++i) {
        auto kind = std::make_unique<TEcmKind>();
        if (!StarteEcmKind(*kind, n, kurvenSaat, i, ecmKinder, maxmem)) break;
        fcntl(kind->fd, F_SETFL, fcntl(kind->fd, F_GETFL) | O_NONBLOCK);
        kinder.push_back(std::move(kind));
    }
    auto siebLauf = std::make_shared<TSieb>();
    std::jthread siebThread;
    if (sieb) {
        siebThread = std::jthread([siebLauf, n, siebThreads] {
            try {
                if (const auto faktoren = QuadratischesSieb(n, siebThreads, siebLauf->steuerung)) {
                    for (const mpz_class& f : *faktoren) {
                        if (f > 1 && f < n) {
                            const std::lock_guard<std::mutex> sperre(siebLauf->mutex);
                            siebLauf->faktor = f;
                            break;
                        }
                    }
                }
            } catch (...) {
                // Abbruch oder Fehler des Siebs: ECM läuft weiter.
            }
            siebLauf->fertig.store(true);
            if (siebLauf->wecker[1] >= 0 && write(siebLauf->wecker[1], "1", 1) < 0) {
                // Die Schleife merkt das Ende dann spätestens nach 50 ms.
            }
        });
    }
    // Beendet das Sieb beim Verlassen (Treffer, Abbruch, Ausnahme), bevor sein Thread abgeholt wird.
    struct TSiebEnde {
        TSieb& s;
        std::jthread& t;
        ~TSiebEnde() {
            s.steuerung.Stoppe();
            if (t.joinable()) t.join();
        }
    } siebEnde{*siebLauf, siebThread};

    if (kinder.empty() && !sieb) throw std::runtime_error("FindeEchtenTeiler: kein Kindprozess startbar");

    std::uint64_t abgeschlossen = 0, hoechste = 0;
    std::string letzterStand;
    TUhr::time_point letzteMeldung{};
    mpz_class faktor;
    for (;;) {
        steuerung.PruefeStop();
        std::vector<pollfd> warte;
        for (const auto& k : kinder)
            if (k->offen) warte.push_back({k->fd, POLLIN, 0});
        const bool nurSieb = warte.empty();
        if (sieb && siebLauf->wecker[0] >= 0 && !siebLauf->fertig.load())
            warte.push_back({siebLauf->wecker[0], POLLIN, 0});
        if (nurSieb && (!sieb || siebLauf->fertig.load()))
            throw std::runtime_error("FindeEchtenTeiler: alle Suchen endeten ohne Teiler");
        if (warte.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        else if (poll(warte.data(), warte.size(), 50) < 0 && errno != EINTR)
            throw std::runtime_error("FindeEchtenTeiler: poll");
        for (const auto& k : kinder)
            if (k->offen && LeseKind(*k, n, faktor, abgeschlossen, hoechste)) return faktor;
        if (sieb) {
            const std::lock_guard<std::mutex> sperre(siebLauf->mutex);
            if (siebLauf->faktor) return *siebLauf->faktor;
        }
        if (stand) {
            std::string text;
            if (!kinder.empty())
                text =
                    "ECM, Kurve " + std::to_string(abgeschlossen + 1) + ", B1 = " + B1Text(EcmB1(hoechste));
            if (sieb && !siebLauf->fertig.load())
                text += (text.empty() ? "" : " und ") + std::string("quadratisches Sieb (FLINT)");
            const auto jetzt = TUhr::now();
            if (text != letzterStand && jetzt - letzteMeldung >= std::chrono::milliseconds(250)) {
                stand(text);
                letzterStand = text;
                letzteMeldung = jetzt;
            }
        }
    }
}

} // namespace PrimzahlLauf::Schnell
