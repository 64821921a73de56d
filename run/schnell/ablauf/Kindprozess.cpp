#include "run/schnell/ablauf/Kindprozess.h"

#include "platform/Plattform.h"
#include "run/schnell/ablauf/Team.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

extern char** environ;

namespace PrimzahlLauf::Schnell {

namespace {

std::atomic<unsigned> fehlendeKinder{0};

constexpr const char* kindName = "primzahltest-kind";
// Vom Ordner der Programme zu dem des Hilfsprogramms in der Installation (CMake setzt ihn aus
// GNUInstallDirs, etwa "../libexec/primzahltest").
#ifndef PRIMZAHLTEST_KIND_RELATIV
#define PRIMZAHLTEST_KIND_RELATIV "../libexec/primzahltest"
#endif

bool IstAusfuehrbar(const std::string& pfad) { return !pfad.empty() && access(pfad.c_str(), X_OK) == 0; }

// Die Röhren und Sockets eines Starts, geschlossen, wenn sie nicht übergeben wurden.
struct TDateien {
    int fd[6] = {-1, -1, -1, -1, -1, -1};
    ~TDateien() {
        for (int& d : fd)
            if (d >= 0) close(d);
    }
    int Nimm(int i) {
        const int d = fd[i];
        fd[i] = -1;
        return d;
    }
};

[[noreturn]] void WirfStartfehler(int fehler) {
    fehlendeKinder.fetch_add(1, std::memory_order_relaxed);
    if (fehler == ENOMEM) throw Plattform::ESystemGrenze("Nicht genug Speicher, um einen Rechenprozess zu starten");
    if (fehler == EMFILE || fehler == ENFILE)
        throw Plattform::ESystemGrenze(
            "Das System lässt keine weiteren offenen Dateien zu: ein Rechenprozess ließ sich nicht starten");
    if (fehler == ENOENT || fehler == EACCES || fehler == ENOEXEC)
        throw Plattform::ESystemGrenze("Das Hilfsprogramm primzahltest-kind lässt sich nicht ausführen (" +
                                       std::string(std::strerror(fehler)) + "): die Installation ist unvollständig");
    // EAGAIN: die Grenze der Prozesse des Benutzers (ulimit -u) oder des Systems.
    throw Plattform::ESystemGrenze("Das System lässt keinen weiteren Prozess zu (Grenze der Prozesse erreicht): ein "
                                   "Rechenprozess ließ sich nicht starten");
}

// Liest, was an fd da ist, an text an (höchstens bis grenze Bytes, der Rest wird verworfen); false am
// Ende der Datei oder bei einem Fehler.
bool LiesVerfuegbar(int fd, std::string& text, std::size_t grenze) {
    char block[4096];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0) return false;
        const std::size_t platz = text.size() < grenze ? grenze - text.size() : 0;
        text.append(block, std::min(platz, static_cast<std::size_t>(n)));
    }
}

// Die Meldungen, mit denen GMP und GMP-ECM enden, wenn ihnen der Speicher ausgeht.
bool MeldetSpeichermangel(const std::string& text) {
    for (const char* muster : {"allocate memory", "Cannot allocate", "not enough memory", "out of memory",
                               "bad_alloc"})
        if (text.find(muster) != std::string::npos) return true;
    return false;
}

} // namespace

std::string KindProgramm() {
    if (const char* pfad = std::getenv("PRIMZAHLTEST_KIND"); pfad != nullptr && *pfad != '\0')
        return IstAusfuehrbar(pfad) ? std::string(pfad) : std::string();
    std::error_code fehler;
    const std::filesystem::path programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (fehler) return {};
    const std::filesystem::path ordner = programm.parent_path();
    for (const std::filesystem::path& kandidat :
         {ordner / kindName, (ordner / PRIMZAHLTEST_KIND_RELATIV / kindName).lexically_normal()}) {
        if (IstAusfuehrbar(kandidat.string())) return kandidat.string();
    }
#if defined(PRIMZAHLTEST_BAUVERZEICHNIS) && defined(PRIMZAHLTEST_KIND_IM_BAU)
    // Tests und Programme im Bauverzeichnis nehmen das dort gebaute; ein installiertes Programm nie.
    const std::string bau = PRIMZAHLTEST_BAUVERZEICHNIS "/";
    if (programm.string().compare(0, bau.size(), bau) == 0 && IstAusfuehrbar(PRIMZAHLTEST_KIND_IM_BAU))
        return PRIMZAHLTEST_KIND_IM_BAU;
#endif
    return {};
}

TKind::TKind(std::string_view auftrag) {
    const std::string programm = KindProgramm();
    if (programm.empty()) {
        fehlendeKinder.fetch_add(1, std::memory_order_relaxed);
        throw Plattform::ESystemGrenze("Das Hilfsprogramm primzahltest-kind fehlt (gesucht neben dem Programm und in " +
                                       std::string(PRIMZAHLTEST_KIND_RELATIV) + "): die Installation ist unvollständig");
    }
    // Die Eingabe ein Socket: send mit MSG_NOSIGNAL, falls das Kind schon fort ist (kein SIGPIPE für
    // uns). Alle mit O_CLOEXEC: ein gleichzeitig gestartetes Geschwister erbt keine davon.
    TDateien d; // 0/1 Eingabe (unsere, seine), 2/3 Ausgabe (unsere, seine), 4/5 Fehlertext
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, d.fd) != 0) WirfStartfehler(errno);
    int roehre[2];
    if (pipe2(roehre, O_CLOEXEC) != 0) WirfStartfehler(errno);
    d.fd[2] = roehre[0];
    d.fd[3] = roehre[1];
    if (pipe2(roehre, O_CLOEXEC) != 0) WirfStartfehler(errno);
    d.fd[4] = roehre[0];
    d.fd[5] = roehre[1];

    posix_spawn_file_actions_t aktionen;
    posix_spawnattr_t attribute;
    if (posix_spawn_file_actions_init(&aktionen) != 0) WirfStartfehler(ENOMEM);
    if (posix_spawnattr_init(&attribute) != 0) {
        posix_spawn_file_actions_destroy(&aktionen);
        WirfStartfehler(ENOMEM);
    }
    // dup2 löscht O_CLOEXEC auf 0 bis 2; jede andere Datei ab 3 schließt der Start.
    posix_spawn_file_actions_adddup2(&aktionen, d.fd[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&aktionen, d.fd[3], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&aktionen, d.fd[5], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
    // Keine geerbte Signalmaske und jedes Signal mit seiner Voreinstellung (der Lauf fängt SIGINT,
    // SIGTERM, SIGHUP; das Kind soll das nicht).
    sigset_t leer, alle;
    sigemptyset(&leer);
    sigfillset(&alle);
    posix_spawnattr_setsigmask(&attribute, &leer);
    posix_spawnattr_setsigdefault(&attribute, &alle);
    posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string eltern = std::to_string(getpid());
    char* argumente[] = {const_cast<char*>(kindName), const_cast<char*>(eltern.c_str()), nullptr};
    const int r = posix_spawn(&pid, programm.c_str(), &aktionen, &attribute, argumente, environ);
    posix_spawn_file_actions_destroy(&aktionen);
    posix_spawnattr_destroy(&attribute);
    if (r != 0) {
        pid = -1;
        WirfStartfehler(r);
    }
    close(d.Nimm(1));
    close(d.Nimm(3));
    close(d.Nimm(5));
    aus = d.Nimm(2);
    fehler = d.Nimm(4);
    fcntl(aus, F_SETFL, fcntl(aus, F_GETFL) | O_NONBLOCK);
    fcntl(fehler, F_SETFL, fcntl(fehler, F_GETFL) | O_NONBLOCK);
    // Der Auftrag ist kurz (eine Zahl und einige Angaben); das Kind liest ihn ganz, bevor es rechnet.
    // Gelingt das Schreiben nicht, endet das Kind ohne Antwort, und Ende() sagt es.
    std::string zeile(auftrag);
    zeile += '\n';
    std::string_view rest = zeile;
    while (!rest.empty()) {
        const ssize_t n = send(d.fd[0], rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

TKind::~TKind() {
    if (aus >= 0) close(aus);
    if (fehler >= 0) close(fehler);
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void TKind::MerkeZumWarten(std::vector<pollfd>& warte) const {
    if (aus >= 0) warte.push_back({aus, POLLIN, 0});
    if (fehler >= 0) warte.push_back({fehler, POLLIN, 0});
}

bool TKind::Lies() {
    if (fehler >= 0 && !LiesVerfuegbar(fehler, fehlerText, 4096)) {
        close(fehler);
        fehler = -1;
    }
    if (aus >= 0 && !LiesVerfuegbar(aus, antwort, std::string::npos)) {
        close(aus);
        aus = -1;
    }
    return aus >= 0;
}

bool TKind::WarteUndLies(int ms) {
    std::vector<pollfd> warte;
    MerkeZumWarten(warte);
    if (warte.empty()) return false;
    if (poll(warte.data(), warte.size(), ms) < 0 && errno != EINTR) {
        // poll selbst versagt nur ohne Speicher; das Kind gilt dann als beendet.
        close(aus);
        aus = -1;
        return false;
    }
    return Lies();
}

TKindEnde TKind::Ende() {
    if (pid <= 0) return TKindEnde::Fehler;
    // Nach dem Ende seiner Ausgabe endet das Kind; den Rest seines Fehlertexts noch lesen.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    if (fehler >= 0) {
        LiesVerfuegbar(fehler, fehlerText, 4096);
        close(fehler);
        fehler = -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return TKindEnde::Fertig;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kindStatusSpeicher) return TKindEnde::Speicher;
    return MeldetSpeichermangel(fehlerText) ? TKindEnde::Speicher : TKindEnde::Fehler;
}

std::optional<std::string> RechneImKind(std::string_view auftrag, const TSteuerung& steuerung,
                                        const std::function<void(std::string_view)>& zwischen) {
    steuerung.PruefeStop();
    TKind kind(auftrag);
    std::size_t gesehen = 0; // bis hier sind die Zeilen der Ausgabe weitergegeben
    const auto gibZwischen = [&] {
        if (!zwischen) return;
        const std::string& aus = kind.Antwort();
        for (std::size_t ende; (ende = aus.find('\n', gesehen)) != std::string::npos; gesehen = ende + 1) {
            const std::string_view zeile(aus.data() + gesehen, ende - gesehen);
            if (zeile.starts_with("S ")) zwischen(zeile);
        }
    };
    while (kind.WarteUndLies(50)) {
        steuerung.PruefeStop();
        gibZwischen();
    }
    const TKindEnde ende = kind.Ende();
    // Ein Strg-C am Terminal trifft auch das Kind: sein Ende ist dann der Abbruch, kein Fehler.
    steuerung.PruefeStop();
    if (ende == TKindEnde::Speicher) throw std::bad_alloc();
    if (ende != TKindEnde::Fertig) return std::nullopt;
    std::string& aus = kind.Antwort();
    if (zwischen) {
        // Die Antwort ist die letzte Zeile; davor standen die Zwischenstände.
        const std::size_t letzte = aus.rfind('\n');
        if (letzte != std::string::npos) aus.erase(0, letzte + 1);
    }
    return std::move(aus);
}

unsigned FehlendeKinder() noexcept { return fehlendeKinder.load(std::memory_order_relaxed); }

TEngpassHinweis::TEngpassHinweis(const TSteuerung& steuerung)
    : steuerung(steuerung), threadsVorher(FehlendeThreads()), kinderVorher(FehlendeKinder()),
      ausnahmenVorher(std::uncaught_exceptions()) {}

TEngpassHinweis::~TEngpassHinweis() {
    if (std::uncaught_exceptions() != ausnahmenVorher) return;
    try {
        if (FehlendeThreads() != threadsVorher) {
            const unsigned zahl = ThreadsBeiLetztemEngpass();
            steuerung.MeldeHinweis("Das System ließ nicht alle Threads zu (Grenze der Prozesse oder des Speichers): "
                                   "nur " + std::to_string(zahl) + (zahl == 1 ? " Thread" : " Threads") +
                                   " verfügbar, der Lauf rechnete mit weniger.");
        }
        if (FehlendeKinder() != kinderVorher) {
            steuerung.MeldeHinweis("Das System ließ nicht alle Rechenprozesse zu (Grenze der Prozesse oder des "
                                   "Speichers): die Teilersuche rechnete mit weniger.");
        }
    } catch (...) {
        // Ein Hinweis, der sich nicht zeigen lässt, ändert die Antwort nicht.
    }
}

TArbeitsverzeichnis::TArbeitsverzeichnis() {
    const char* tmp = std::getenv("TMPDIR");
    std::string muster =
        (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/primzahltest-sieb-XXXXXX";
    if (mkdtemp(muster.data()) == nullptr)
        throw Plattform::ESystemGrenze("Das Verzeichnis für die Dateien des Siebs lässt sich nicht anlegen (" +
                                       std::string(std::strerror(errno)) + ")");
    pfad = std::move(muster);
}

TArbeitsverzeichnis::~TArbeitsverzeichnis() {
    std::error_code fehler;
    std::filesystem::remove_all(pfad, fehler);
}

bool SchreibeAlles(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace PrimzahlLauf::Schnell
