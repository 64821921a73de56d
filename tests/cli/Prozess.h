#pragma once
// Testhilfe: primzahltest als ganzer Prozess, mit Standardeingabe, Ausgaben, Rückgabewert und Strg-C.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Prozess {

struct TProzess {
    int status = -1; ///< Rückgabewert, oder 128 + Signal
    std::string aus;
    std::string fehler;
    /// Vom SIGINT bis zum Ende des Prozesses; nur gesetzt, wenn unterbrochen wurde.
    std::chrono::steady_clock::duration nachSignal{};
    /// true, wenn unterbrechenBeiAusgabe auf der Standardausgabe stand, solange der Prozess noch lief.
    bool ausgabeWaehrendDesLaufs = false;
};

struct TAufruf {
    std::vector<std::string> argumente;
    /// Was primzahltest auf der Standardeingabe liest (danach Dateiende); ohne: /dev/null.
    std::optional<std::string> eingabe;
    /// Nach dieser Zeit (vom Start an) bekommt der Prozess SIGINT.
    std::optional<std::chrono::milliseconds> unterbrechenNach;
    /// Sobald die Standardausgabe diesen Text enthält, bekommt der Prozess SIGINT.
    std::optional<std::string> unterbrechenBeiAusgabe = std::nullopt;
    /// Die Standardfehlerausgabe geht in diese Datei statt in eine Pipe; TProzess::fehler ist dann ihr
    /// Inhalt nach dem Ende.
    std::optional<std::string> fehlerDatei = std::nullopt;
};

/// Startet das Programm, schreibt die Eingabe, sammelt beide Ausgaben und wartet auf das Ende.
inline TProzess Starte(const char* programm, const TAufruf& aufruf) {
    int aus[2];
    int fehler[2];
    int ein[2];
    if (pipe(aus) != 0 || pipe(fehler) != 0 || pipe(ein) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    if (aufruf.eingabe) {
        posix_spawn_file_actions_adddup2(&aktionen, ein[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
    if (aufruf.fehlerDatei) {
        posix_spawn_file_actions_addopen(&aktionen, 2, aufruf.fehlerDatei->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        posix_spawn_file_actions_adddup2(&aktionen, fehler[1], 2);
    }
    for (int fd : {aus[0], fehler[0], ein[1]}) posix_spawn_file_actions_addclose(&aktionen, fd);
    std::vector<std::string> alle{programm};
    alle.insert(alle.end(), aufruf.argumente.begin(), aufruf.argumente.end());
    std::vector<char*> argv;
    for (std::string& a : alle) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, programm, &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    close(aus[1]);
    close(fehler[1]);
    close(ein[0]);
    if (rc != 0) throw std::runtime_error("posix_spawn");
    // Die Eingabe geht stückweise hinein, während die Ausgaben gelesen werden: sonst stünden beide
    // Seiten bei vollen Puffern still.
    int schreiben = ein[1];
    std::size_t geschrieben = 0;
    if (!aufruf.eingabe || aufruf.eingabe->empty()) {
        close(schreiben);
        schreiben = -1;
    } else {
        fcntl(schreiben, F_SETFL, O_NONBLOCK);
    }
    // Liest primzahltest die Eingabe nicht zu Ende, soll das Schreiben scheitern statt den Test zu beenden.
    std::signal(SIGPIPE, SIG_IGN);

    TProzess p;
    int endStatus = 0;
    bool beendet = false; // schon abgeholt
    const auto beginn = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> unterbrochen;
    pollfd fds[3] = {{aus[0], POLLIN, 0}, {fehler[0], POLLIN, 0}, {schreiben, POLLOUT, 0}};
    int offen = 2;
    if (aufruf.fehlerDatei) {
        close(fds[1].fd);
        fds[1].fd = -1;
        offen = 1;
    }
    while (offen > 0) {
        if (aufruf.unterbrechenNach && !unterbrochen &&
            std::chrono::steady_clock::now() - beginn >= *aufruf.unterbrechenNach) {
            kill(pid, SIGINT);
            unterbrochen = std::chrono::steady_clock::now();
        }
        if (aufruf.unterbrechenBeiAusgabe && !unterbrochen && p.aus.find(*aufruf.unterbrechenBeiAusgabe) != std::string::npos) {
            const pid_t r = waitpid(pid, &endStatus, WNOHANG);
            p.ausgabeWaehrendDesLaufs = r == 0;
            if (r == pid) beendet = true;
            if (r == 0) kill(pid, SIGINT);
            unterbrochen = std::chrono::steady_clock::now();
        }
        if (poll(fds, 3, 5) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char puffer[1 << 16];
            const ssize_t n = read(fds[i].fd, puffer, sizeof puffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --offen;
            } else {
                (i == 0 ? p.aus : p.fehler).append(puffer, static_cast<std::size_t>(n));
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(fds[2].fd, aufruf.eingabe->data() + geschrieben, aufruf.eingabe->size() - geschrieben);
            if (n > 0) geschrieben += static_cast<std::size_t>(n);
            if (n < 0 || geschrieben == aufruf.eingabe->size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) close(fds[2].fd);
    int status = endStatus;
    if (!beendet) waitpid(pid, &status, 0);
    if (aufruf.fehlerDatei) {
        const int fd = open(aufruf.fehlerDatei->c_str(), O_RDONLY);
        char puffer[1 << 16];
        for (ssize_t n; fd >= 0 && (n = read(fd, puffer, sizeof puffer)) > 0;) p.fehler.append(puffer, static_cast<std::size_t>(n));
        if (fd >= 0) close(fd);
    }
    if (unterbrochen) p.nachSignal = std::chrono::steady_clock::now() - *unterbrochen;
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return p;
}

} // namespace Prozess
