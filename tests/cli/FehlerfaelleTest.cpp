// primzahltest unter Fehlern, wie sie eine feindliche Umgebung bringt: Grenzen des Adressraums und der
// Prozesse (prlimit; die Grenze der Prozesse gilt nicht für root, dort läuft der Fall als nobody über
// setpriv), ein Elternprozess, der mit SIGKILL stirbt, SIGTERM und SIGHUP mitten in einem Lauf. Jeder
// Fall startet primzahltest als eigenen Prozess mit eigenem $TMPDIR.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

#ifndef PRIMZAHLTEST_PROGRAMM
#error "cli/CMakeLists.txt setzt den Pfad des gebauten primzahltest"
#endif

namespace {

using TUhr = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const halbprimzahl25 = "4000000000252000000000369";         // 2000000000003 · 2000000000123
const char* const halbprimzahl31 = "3000000000000148000000000001369";   // 1000000000000037 · 3000000000000037
const char* const primzahl45 = "1000000000000000000000000000000000000000000009"; // nextprime(10^45)
// nextprime(10^54 + 12345) · nextprime(3 · 10^54 + 777): über dem Bereich unseres Siebs (bis 100 Ziffern
// siebt es im Prozess, ohne Kinder) suchen nur GMP-ECM-Kinder, minutenlang.
const char* const halbprimzahl109 =
    "3000000000000000000000000000000000000000000000000037976000000000000000000000000000000000000000000000009658821";

std::string Primzahl600() {
    // nextprime(10^599) = 10^599 + 2161 (gp): der Beweis mit ECPP dauert Sekunden.
    std::string p = "1" + std::string(599, '0');
    p.replace(p.size() - 4, 4, "2161");
    return p;
}

struct TErgebnis {
    int status = -1; ///< Rückgabewert, oder 128 + Signal
    bool signalTod = false;
    bool zeitUeberschritten = false;
    std::string aus, fehler;
    std::vector<pid_t> kinder; ///< die Kinder von primzahltest, die während des Laufs gesehen wurden
};

// Die Kinder des Prozesses pid (aus /proc).
std::vector<pid_t> KinderVon(pid_t pid) {
    std::vector<pid_t> kinder;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return kinder;
    while (const dirent* e = readdir(proc)) {
        const pid_t kandidat = static_cast<pid_t>(std::atoi(e->d_name));
        if (kandidat <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(kandidat) + "/stat");
        std::string zeile;
        if (!std::getline(stat, zeile)) continue;
        const std::size_t ende = zeile.rfind(')');
        if (ende == std::string::npos) continue;
        char zustand = 0;
        long eltern = 0;
        if (std::sscanf(zeile.c_str() + ende + 1, " %c %ld", &zustand, &eltern) == 2 && eltern == pid)
            kinder.push_back(kandidat);
    }
    closedir(proc);
    return kinder;
}

// Lebt der Prozess noch (ein Zombie zählt als beendet)?
bool Lebt(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string zeile;
    if (!std::getline(stat, zeile)) return false;
    const std::size_t ende = zeile.rfind(')');
    return ende != std::string::npos && ende + 2 < zeile.size() && zeile[ende + 2] != 'Z';
}

// Ein leeres Verzeichnis als $TMPDIR des Laufs, am Ende entfernt.
struct TTemp {
    std::string pfad;
    TTemp() {
        char muster[] = "/tmp/primzahltest-fehlerfall-XXXXXX";
        if (mkdtemp(muster) == nullptr) throw std::runtime_error("mkdtemp");
        pfad = muster;
        chmod(pfad.c_str(), 0777); // auch für nobody
    }
    ~TTemp() { std::system(("rm -rf '" + pfad + "'").c_str()); }
    std::vector<std::string> Inhalt() const {
        std::vector<std::string> namen;
        if (DIR* d = opendir(pfad.c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) namen.push_back(e->d_name);
            closedir(d);
        }
        return namen;
    }
};

struct TAufruf {
    std::vector<std::string> argv; ///< argv[0] ist das Programm (mit Pfad)
    std::string tmpdir;
    /// Nach dem Start so lange warten; mitKind: erst zählen, wenn primzahltest ein Kind hat.
    std::optional<std::chrono::milliseconds> signalNach;
    bool mitKind = false;
    int signal = SIGTERM;
    std::chrono::seconds frist = 120s; ///< danach gilt der Lauf als hängend und wird beendet
};

TErgebnis Starte(const TAufruf& a) {
    int aus[2], fehler[2];
    if (pipe2(aus, O_CLOEXEC) != 0 || pipe2(fehler, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
    posix_spawn_file_actions_adddup2(&aktionen, fehler[1], 2);
    std::vector<std::string> umgebung;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) umgebung.emplace_back(*e);
    umgebung.push_back("TMPDIR=" + a.tmpdir);
    std::vector<char*> env, argv;
    for (std::string& e : umgebung) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argumente = a.argv;
    for (std::string& s : argumente) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&aktionen);
    close(aus[1]);
    close(fehler[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn " + a.argv[0]);

    TErgebnis e;
    const auto beginn = TUhr::now();
    std::optional<TUhr::time_point> ab;
    bool gesendet = false;
    pollfd fds[2] = {{aus[0], POLLIN, 0}, {fehler[0], POLLIN, 0}};
    for (int offen = 2; offen > 0;) {
        const auto jetzt = TUhr::now();
        if (a.signalNach && !gesendet) {
            if (!a.mitKind) ab = beginn;
            if (!ab) {
                const std::vector<pid_t> kinder = KinderVon(pid);
                if (!kinder.empty()) ab = jetzt;
            }
            if (ab && jetzt - *ab >= *a.signalNach) {
                e.kinder = KinderVon(pid);
                kill(pid, a.signal);
                gesendet = true;
            }
        }
        if (jetzt - beginn > a.frist) {
            e.zeitUeberschritten = true;
            kill(pid, SIGKILL);
        }
        if (poll(fds, 2, 10) < 0) break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            char puffer[4096];
            const ssize_t n = read(p.fd, puffer, sizeof puffer);
            if (n <= 0) {
                close(p.fd);
                p.fd = -1;
                --offen;
            } else {
                (&p == &fds[0] ? e.aus : e.fehler).append(puffer, static_cast<std::size_t>(n));
            }
        }
        // Nach SIGKILL halten Kinder, die ihn überleben, die Röhren offen: nicht auf sie warten.
        if (gesendet && a.signal == SIGKILL && waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        e.signalTod = WIFSIGNALED(status);
        e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        e.signalTod = true;
        e.status = 128 + SIGKILL;
    }
    return e;
}

// Die Meldung eines Laufs, der mit 3 endet: ein deutscher Satz mit dem Grund, kein Text einer Bibliothek.
void PruefeMeldung(const TErgebnis& e) {
    EXPECT_FALSE(e.fehler.empty());
    const std::size_t beginn = e.fehler.rfind('\n', e.fehler.size() >= 2 ? e.fehler.size() - 2 : 0);
    const std::string letzte = e.fehler.substr(beginn == std::string::npos ? 0 : beginn + 1);
    EXPECT_EQ(letzte.rfind("Unerwarteter Fehler", 0), std::string::npos) << letzte;
    for (const char* fremd : {"terminate", "GNU MP", "Exception", "Resource temporarily", "Cannot allocate", "FLINT memory"})
        EXPECT_EQ(e.fehler.find(fremd), std::string::npos) << e.fehler;
}

// Wie ein Fall mit der Grenze der Prozesse laufen kann: als root über setpriv als nobody (root
// unterliegt der Grenze nicht); leer mit Grund in wieso, wenn das nicht geht.
std::vector<std::string> AlsUnprivilegierter(std::string& wieso) {
    if (geteuid() != 0) return {};
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        wieso = "als root ohne setpriv: kein unprivilegierter Benutzer für ulimit -u";
        return {};
    }
    const std::vector<std::string> vorsatz{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // Kann nobody das Programm ausführen (Rechte auf dem Weg zum Bauverzeichnis)? Geprüft auf demselben
    // Weg wie die Fälle, über prlimit: setpriv allein kam in einem Ordner mit 0700 noch durch, prlimit
    // danach nicht mehr.
    std::vector<std::string> probe = vorsatz;
    probe.insert(probe.end(), {"/usr/bin/prlimit", "--nproc=4096", PRIMZAHLTEST_PROGRAMM, "--version"});
    TTemp temp;
    if (Starte({probe, temp.pfad, std::nullopt, false, SIGTERM, 60s}).status != 0) {
        wieso = "nobody kann " PRIMZAHLTEST_PROGRAMM " nicht ausführen";
        return {};
    }
    return vorsatz;
}

struct TGrenze {
    const char* prlimit; ///< Argument für prlimit
    bool prozesse;       ///< die Grenze der Prozesse (braucht einen unprivilegierten Benutzer)
};

// Grenzen des Adressraums und der Prozesse für kurze Zahlen: das richtige Ergebnis, oder Status 3 mit
// einer deutschen Meldung, die den Grund nennt; nie der Tod durch ein Signal, nie ein Lauf, der hängt.
// Die Stufen sind die, an denen früher ein Thread den Prozess abbrach (16000 KiB, nproc 2), ein
// gescheiterter Start als Probedivision über Jahre erschien (nproc 1) oder FLINT englisch schrieb (51200 KiB).
TEST(Fehlerfaelle, GrenzenGebenAntwortOderMeldung) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Address- und ThreadSanitizer brauchen einen Adressraum weit über den Grenzen";
#endif
    std::string wieso;
    const std::vector<std::string> unprivilegiert = AlsUnprivilegierter(wieso);
    const TGrenze grenzen[] = {{"--as=16384000", false}, {"--as=52428800", false},
                               {"--nproc=1", true},      {"--nproc=2", true},     {"--nproc=3", true}};
    struct TZahl {
        const char* n;
        const char* teiler; ///< "D K" oder "" für eine Primzahl
    };
    const TZahl zahlen[] = {{halbprimzahl25, "2000000000003 2000000000123\n"},
                            {halbprimzahl31, "1000000000000037 3000000000000037\n"},
                            {primzahl45, ""}};
    for (const TGrenze& g : grenzen) {
        if (g.prozesse && geteuid() == 0 && unprivilegiert.empty()) {
            std::printf("übersprungen %s: %s\n", g.prlimit, wieso.c_str());
            continue;
        }
        for (const TZahl& z : zahlen) {
            SCOPED_TRACE(std::string(g.prlimit) + " " + z.n);
            TTemp temp;
            std::vector<std::string> argv = g.prozesse ? unprivilegiert : std::vector<std::string>{};
            argv.insert(argv.end(), {"/usr/bin/prlimit", g.prlimit, PRIMZAHLTEST_PROGRAMM, "--threads", "4", "--teiler", z.n});
            const TErgebnis e = Starte({argv, temp.pfad, std::nullopt, false, SIGTERM, 60s});
            EXPECT_FALSE(e.zeitUeberschritten) << "hängt: " << e.fehler;
            EXPECT_FALSE(e.signalTod) << e.fehler;
            if (e.status == 3) {
                PruefeMeldung(e);
                EXPECT_EQ(e.aus, "");
            } else {
                EXPECT_EQ(e.status, *z.teiler == '\0' ? 0 : 1) << e.fehler;
                EXPECT_EQ(e.aus, z.teiler);
            }
            EXPECT_TRUE(temp.Inhalt().empty());
        }
    }
}

// Lässt die Grenze der Prozesse im Kind des Beweises keinen Thread zu, rechnet es allein, und der Lauf
// sagt es: "nur 1 Thread verfügbar" vor dem Urteil.
TEST(Fehlerfaelle, WenigerThreadsAlsHinweis) {
    std::string wieso;
    const std::vector<std::string> unprivilegiert = AlsUnprivilegierter(wieso);
    if (geteuid() == 0 && unprivilegiert.empty()) GTEST_SKIP() << wieso;
    std::string p300 = "1" + std::string(299, '0'); // nextprime(10^299) = 10^299 + 669 (gp)
    p300.replace(p300.size() - 3, 3, "669");
    TTemp temp;
    std::vector<std::string> argv = unprivilegiert;
    argv.insert(argv.end(), {"/usr/bin/prlimit", "--nproc=2", PRIMZAHLTEST_PROGRAMM, "--threads", "8", p300});
    const TErgebnis e = Starte({argv, temp.pfad, std::nullopt, false, SIGTERM, 120s});
    ASSERT_FALSE(e.signalTod) << e.fehler;
    if (e.status == 3) {
        PruefeMeldung(e);
    } else {
        EXPECT_EQ(e.status, 0) << e.fehler;
        EXPECT_NE(e.fehler.find("nur 1 Thread verfügbar"), std::string::npos) << e.fehler;
    }
}

// --teiler unter einer Grenze des Speichers: auf der Standardausgabe nur "D K" oder nichts (früher
// stand FLINTs englische Meldung davor: die Kinder teilten unsere Ausgaben).
TEST(Fehlerfaelle, TeilerUnterSpeichergrenzeNurDK) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Address- und ThreadSanitizer brauchen einen Adressraum weit über der Grenze";
#endif
    TTemp temp;
    const TErgebnis e = Starte({{"/usr/bin/prlimit", "--as=52428800", PRIMZAHLTEST_PROGRAMM, "--threads", "3", "--teiler",
                                 "100000000000000000510000000000000000001210000000000000006171"},
                                temp.pfad, std::nullopt, false, SIGTERM, 300s});
    EXPECT_FALSE(e.signalTod);
    EXPECT_TRUE(e.aus.empty() || e.aus == "10000000000000000051 10000000000000000000000000000000000000121\n") << e.aus;
    EXPECT_TRUE(e.status == 1 || e.status == 3) << e.status;
}

// Stirbt primzahltest durch SIGKILL, während die Kinder Kurven rechnen, lebt 2 s später keines mehr (der
// Beweis startet keine Kinder: ECPP rechnet im Prozess).
TEST(Fehlerfaelle, KeinKindUeberlebtSIGKILL) {
    for (const std::string& n : {std::string(halbprimzahl109)}) {
        SCOPED_TRACE(n.substr(0, 20) + "… (" + std::to_string(n.size()) + " Ziffern)");
        TTemp temp;
        const TErgebnis e =
            Starte({{PRIMZAHLTEST_PROGRAMM, "--threads", "2", n}, temp.pfad, 500ms, true, SIGKILL, 60s});
        ASSERT_FALSE(e.kinder.empty()) << "kein Kind gesehen";
        std::this_thread::sleep_for(2s);
        for (const pid_t k : e.kinder) EXPECT_FALSE(Lebt(k)) << "Kind " << k << " lebt";
    }
}

// SIGTERM und SIGHUP in jeder Phase: in der Probedivision (wörtliche Schleife), in der Teilersuche mit
// ECM-Kindern, im Beweis mit ECPP im Prozess. Jedes Mal "Abgebrochen.", 143 oder 129, kein
// Kind lebt danach, kein Verzeichnis bleibt in $TMPDIR.
TEST(Fehlerfaelle, SigtermUndSighupWieStrgC) {
    struct TPhase {
        const char* name;
        std::vector<std::string> argumente;
        bool mitKind;
    };
    const TPhase phasen[] = {
        {"Probedivision", {"--verfahren", "referenz", "1000000000000000009"}, false},
        {"Teilersuche mit ECM-Kindern", {"--threads", "2", halbprimzahl109}, true},
        {"Beweis", {"--threads", "2", Primzahl600()}, false},
    };
    for (const TPhase& phase : phasen) {
        for (const int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(phase.name) + (signal == SIGTERM ? ", SIGTERM" : ", SIGHUP"));
            TTemp temp;
            std::vector<std::string> argv{PRIMZAHLTEST_PROGRAMM};
            argv.insert(argv.end(), phase.argumente.begin(), phase.argumente.end());
            const TErgebnis e = Starte({argv, temp.pfad, phase.mitKind ? 700ms : 300ms, phase.mitKind, signal, 60s});
            EXPECT_EQ(e.status, 128 + signal) << e.fehler;
            // Auf der Standardausgabe höchstens die Auflistung von N und W, nie ein Urteil.
            EXPECT_EQ(e.aus.find("Primzahl!"), std::string::npos) << e.aus;
            EXPECT_EQ(e.aus.find("Teiler sind:"), std::string::npos) << e.aus;
            EXPECT_GE(e.fehler.size(), 13u);
            EXPECT_EQ(e.fehler.substr(e.fehler.size() >= 13 ? e.fehler.size() - 13 : 0), "Abgebrochen.\n") << e.fehler;
            if (phase.mitKind) {
                EXPECT_FALSE(e.kinder.empty()) << "kein Kind gesehen";
            }
            for (const pid_t k : e.kinder) EXPECT_FALSE(Lebt(k)) << "Kind " << k << " lebt";
            EXPECT_TRUE(temp.Inhalt().empty()) << temp.Inhalt().front();
        }
    }
}

// Das Fenster: SIGTERM und SIGHUP schließen es wie sein Schließknopf; es endet selbst mit 143 und 129
// (nicht durch das Signal). 3 s nach dem Start, damit es seine Signale schon fängt.
TEST(Fehlerfaelle, FensterSchliesstBeiSigtermUndSighup) {
#ifndef PRIMZAHLTEST_FENSTER_PROGRAMM
    GTEST_SKIP() << "ohne das Fenster gebaut";
#else
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        TTemp temp;
        const TErgebnis e = Starte({{PRIMZAHLTEST_FENSTER_PROGRAMM, "-platform", "offscreen"}, temp.pfad, 3000ms, false,
                                    signal, 60s});
        EXPECT_FALSE(e.signalTod) << "durch das Signal beendet statt selbst: " << e.fehler;
        EXPECT_EQ(e.status, 128 + signal) << e.fehler;
    }
#endif
}

} // namespace
