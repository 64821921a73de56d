// Die Fortschrittszeile von primzahltest auf einem Terminal (ein Pseudoterminal als Standardfehlerausgabe):
// während der Wurzel zeigt sie den erledigten Anteil in Prozent und die geschätzte Restzeit.

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TTerminalLauf {
    int status = -1;
    std::string terminal; ///< alles, was auf dem Terminal erschien (Standardfehlerausgabe)
};

// Startet primzahltest mit einem Pseudoterminal als Ein- und Fehlerausgabe; die Standardausgabe (die
// Liste) geht nach /dev/null.
TTerminalLauf StarteAmTerminal(std::vector<std::string> argumente) {
    argumente.insert(argumente.begin(), PRIMZAHLTEST_PROGRAMM);
    std::vector<char*> argv;
    for (std::string& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    int haupt = -1;
    const pid_t pid = forkpty(&haupt, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        const int leer = open("/dev/null", O_WRONLY);
        if (leer >= 0) dup2(leer, 1);
        execv(argv[0], argv.data());
        _exit(127);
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
    lauf.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return lauf;
}

// Eine gerade Zahl mit 40.000 Ziffern: die Wurzel braucht einige Sekunden, die Teilersuche keine Zeit.
TEST(FortschrittsZeile, WurzelZeigtAnteilUndRestzeit) {
    std::mt19937_64 zufall(40000);
    std::string zahl(40000, '0');
    for (char& c : zahl) c = static_cast<char>('0' + zufall() % 10);
    zahl.front() = '7';
    zahl.back() = '8';
    const TTerminalLauf lauf = StarteAmTerminal({zahl});
    EXPECT_EQ(lauf.status, 1) << lauf.terminal;

    // Jede Zeile "Wurzel wird berechnet: 42.0 %" mit oder ohne ", noch etwa 13 s" (s, min oder h).
    const std::string anfang = "Wurzel wird berechnet: ";
    std::vector<double> prozente;
    int mitRestzeit = 0;
    for (std::size_t pos = lauf.terminal.find(anfang); pos != std::string::npos;
         pos = lauf.terminal.find(anfang, pos + 1)) {
        const std::size_t von = pos + anfang.size();
        const std::size_t ende = lauf.terminal.find('\r', von);
        const std::string zeile = lauf.terminal.substr(von, ende == std::string::npos ? ende : ende - von);
        std::size_t gelesen = 0;
        prozente.push_back(std::stod(zeile, &gelesen));
        const std::string rest = zeile.substr(gelesen);
        if (rest.rfind(" %, noch etwa ", 0) == 0) {
            ++mitRestzeit;
            EXPECT_TRUE(rest.ends_with(" s\033[K") || rest.ends_with(" min\033[K") || rest.ends_with(" h\033[K"))
                << rest;
        } else {
            EXPECT_EQ(rest, " %\033[K");
        }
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
    // Am Ende löscht primzahltest die Zeile wieder.
    EXPECT_NE(lauf.terminal.rfind("\r\033[K"), std::string::npos);
}

} // namespace
