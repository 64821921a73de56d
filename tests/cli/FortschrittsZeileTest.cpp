// Die Statuszeile von primzahltest auf einem Terminal (ein Pseudoterminal als Standardfehlerausgabe):
// eine Zeile, an Ort und Stelle erneuert, mit Verfahren, Anteil, Restzeit und Laufzeit, auf die Breite
// des Terminals gekürzt und am Ende gelöscht.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct TTerminalLauf {
    int status = -1;
    std::string terminal; ///< alles, was auf dem Terminal erschien (Standardfehlerausgabe)
};

// Startet primzahltest mit einem Pseudoterminal von spalten Spalten als Ein- und Fehlerausgabe; die
// Standardausgabe (die Liste) geht nach /dev/null. Nach unterbrechenNach bekommt es SIGINT.
TTerminalLauf StarteAmTerminal(std::vector<std::string> argumente, unsigned short spalten = 80,
                               std::optional<std::chrono::milliseconds> unterbrechenNach = std::nullopt) {
    argumente.insert(argumente.begin(), PRIMZAHLTEST_PROGRAMM);
    std::vector<char*> argv;
    for (std::string& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    int haupt = -1;
    winsize groesse{};
    groesse.ws_row = 24;
    groesse.ws_col = spalten;
    const pid_t pid = forkpty(&haupt, nullptr, nullptr, &groesse);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        const int leer = open("/dev/null", O_WRONLY);
        if (leer >= 0) dup2(leer, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::thread wecker;
    if (unterbrechenNach) {
        wecker = std::thread([pid, dauer = *unterbrechenNach] {
            std::this_thread::sleep_for(dauer);
            kill(pid, SIGINT);
        });
    }
    TTerminalLauf lauf;
    char puffer[4096];
    for (;;) {
        const ssize_t n = read(haupt, puffer, sizeof puffer);
        if (n > 0) {
            lauf.terminal.append(puffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO: die andere Seite ist zu
        }
    }
    close(haupt);
    int status = 0;
    waitpid(pid, &status, 0);
    if (wecker.joinable()) wecker.join();
    lauf.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return lauf;
}

// Die Stände der Statuszeile: was zwischen "\r" und "\033[K" stand (ohne die leeren Löschungen).
std::vector<std::string> Staende(const std::string& terminal) {
    std::vector<std::string> staende;
    for (std::size_t pos = terminal.find('\r'); pos != std::string::npos; pos = terminal.find('\r', pos + 1)) {
        const std::size_t ende = terminal.find("\033[K", pos);
        if (ende == std::string::npos) break;
        if (ende > pos + 1) staende.push_back(terminal.substr(pos + 1, ende - pos - 1));
    }
    return staende;
}

std::size_t Zeichen(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
}

// Der Anteil in Prozent hinter marke ("42,1 %"), oder -1.
double ProzentHinter(const std::string& stand, const std::string& marke) {
    const std::size_t pos = stand.find(marke);
    if (pos == std::string::npos) return -1;
    std::string zahl;
    for (std::size_t i = pos + marke.size(); i < stand.size() && (std::isdigit(static_cast<unsigned char>(stand[i])) || stand[i] == ','); ++i) {
        zahl += stand[i] == ',' ? '.' : stand[i];
    }
    return zahl.empty() ? -1 : std::stod(zahl);
}

// Was für jede Statuszeile gilt: eine Zeile, nicht breiter als das Terminal weniger eins; am Ende
// gelöscht, danach steht nichts mehr da (außer der Meldung des Abbruchs).
void PruefeStatuszeilen(const TTerminalLauf& lauf, const std::vector<std::string>& staende, std::size_t spalten) {
    ASSERT_FALSE(staende.empty()) << lauf.terminal;
    for (const std::string& stand : staende) {
        EXPECT_EQ(stand.find('\n'), std::string::npos) << stand;
        EXPECT_LE(Zeichen(stand), spalten - 1) << stand;
    }
    const std::size_t loeschen = lauf.terminal.rfind("\r\033[K");
    ASSERT_NE(loeschen, std::string::npos);
    const std::string danach = lauf.terminal.substr(loeschen + 4);
    EXPECT_TRUE(danach.empty() || danach == "Abgebrochen.\r\n") << danach;
}

// Eine gerade Zahl mit 40.000 Ziffern: die Wurzel braucht einige Sekunden, die Teilersuche keine Zeit.
TEST(FortschrittsZeile, WurzelZeigtAnteilUndRestzeit) {
    std::mt19937_64 zufall(40000);
    std::string zahl(40000, '0');
    for (char& c : zahl) c = static_cast<char>('0' + zufall() % 10);
    zahl.front() = '7';
    zahl.back() = '8';
    const TTerminalLauf lauf = StarteAmTerminal({zahl}, 200);
    EXPECT_EQ(lauf.status, 1) << lauf.terminal;

    // "Wurzel wird berechnet: 42,0 %", dahinter vielleicht ", Restzeit etwa 13 s" (s, min oder h), dann
    // ", läuft seit 2 s".
    const std::vector<std::string> staende = Staende(lauf.terminal);
    PruefeStatuszeilen(lauf, staende, 200);
    std::vector<double> prozente;
    int mitRestzeit = 0;
    for (const std::string& stand : staende) {
        if (stand.rfind("Wurzel wird berechnet: ", 0) != 0) continue;
        prozente.push_back(ProzentHinter(stand, "Wurzel wird berechnet: "));
        EXPECT_NE(stand.find(" %, "), std::string::npos) << stand;
        EXPECT_NE(stand.find(", läuft seit "), std::string::npos) << stand;
        if (stand.find(", Restzeit etwa ") != std::string::npos) ++mitRestzeit;
    }
    ASSERT_GE(prozente.size(), 2u) << lauf.terminal;
    EXPECT_GE(mitRestzeit, 1) << lauf.terminal;
    for (std::size_t i = 0; i < prozente.size(); ++i) {
        EXPECT_GE(prozente[i], 0.0);
        EXPECT_LT(prozente[i], 100.0);
        if (i > 0) {
            EXPECT_GE(prozente[i], prozente[i - 1]) << lauf.terminal;
        }
    }
}

TEST(FortschrittsZeile, ProbedivisionAufDieBreiteGekuerzt) {
    // 10^18 + 9 ist prim, die wörtliche Schleife rechnet Minuten: die Zeile nennt Teiler, Schranke und
    // Anteil, auf 40 Spalten gekürzt, und der Anteil geht nie zurück. Strg-C löscht sie, dann die Meldung.
    const TTerminalLauf lauf =
        StarteAmTerminal({"--verfahren", "referenz", "1000000000000000009"}, 40, std::chrono::milliseconds(2500));
    EXPECT_EQ(lauf.status, 130) << lauf.terminal;
    const std::vector<std::string> staende = Staende(lauf.terminal);
    PruefeStatuszeilen(lauf, staende, 40);
    int probe = 0;
    for (const std::string& stand : staende) {
        if (stand.rfind("Probedivision: Teiler ", 0) == 0) ++probe;
    }
    EXPECT_GE(probe, 2) << lauf.terminal;
    // Ungekürzt, auf 200 Spalten: Anteil und Laufzeit stehen mit da.
    const TTerminalLauf breit =
        StarteAmTerminal({"--verfahren", "referenz", "1000000000000000009"}, 200, std::chrono::milliseconds(2500));
    std::vector<double> prozente;
    for (const std::string& stand : Staende(breit.terminal)) {
        if (stand.rfind("Probedivision: Teiler ", 0) != 0) continue;
        EXPECT_NE(stand.find(" von 1000000000, "), std::string::npos) << stand;
        EXPECT_NE(stand.find(", läuft seit "), std::string::npos) << stand;
        prozente.push_back(ProzentHinter(stand, " von 1000000000, "));
        if (prozente.size() > 1) {
            EXPECT_GE(prozente.back(), prozente[prozente.size() - 2]) << stand;
        }
    }
    EXPECT_GE(prozente.size(), 2u) << breit.terminal;
}

} // namespace
