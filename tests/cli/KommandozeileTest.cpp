// primzahltest als ganzer Prozess: Ausgabe, Fehlertexte und Rückgabewerte.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TProzess {
    int status = -1; ///< Rückgabewert, oder 128 + Signal
    std::string aus;
    std::string fehler;
};

// Startet primzahltest mit den Argumenten; nach unterbrechenNach wird SIGINT geschickt.
TProzess Starte(const std::vector<std::string>& argumente,
                std::optional<std::chrono::milliseconds> unterbrechenNach = std::nullopt) {
    int aus[2];
    int fehler[2];
    if (pipe(aus) != 0 || pipe(fehler) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
    posix_spawn_file_actions_adddup2(&aktionen, fehler[1], 2);
    posix_spawn_file_actions_addclose(&aktionen, aus[0]);
    posix_spawn_file_actions_addclose(&aktionen, fehler[0]);
    std::vector<std::string> alle{PRIMZAHLTEST_PROGRAMM};
    alle.insert(alle.end(), argumente.begin(), argumente.end());
    std::vector<char*> argv;
    for (std::string& a : alle) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, PRIMZAHLTEST_PROGRAMM, &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    close(aus[1]);
    close(fehler[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn");

    TProzess p;
    const auto beginn = std::chrono::steady_clock::now();
    bool unterbrochen = false;
    pollfd fds[2] = {{aus[0], POLLIN, 0}, {fehler[0], POLLIN, 0}};
    int offen = 2;
    while (offen > 0) {
        if (unterbrechenNach && !unterbrochen && std::chrono::steady_clock::now() - beginn >= *unterbrechenNach) {
            kill(pid, SIGINT);
            unterbrochen = true;
        }
        if (poll(fds, 2, 20) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char puffer[4096];
            const ssize_t n = read(fds[i].fd, puffer, sizeof puffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --offen;
            } else {
                (i == 0 ? p.aus : p.fehler).append(puffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return p;
}

TEST(Kommandozeile, PrimzahlUndZusammengesetzt) {
    const TProzess prim = Starte({"-e", "13"});
    EXPECT_EQ(prim.status, 0);
    EXPECT_EQ(prim.aus.substr(0, prim.aus.rfind("Rechenzeit=")),
              "      8191\n\nWurzel=\n        90\nPrimzahl!\n");
    EXPECT_EQ(prim.fehler, "") << "ohne Terminal keine Fortschrittszeile";

    const TProzess nicht = Starte({"25"});
    EXPECT_EQ(nicht.status, 1);
    EXPECT_EQ(nicht.aus.substr(0, nicht.aus.rfind("Rechenzeit=")),
              "        25\n\nWurzel=\n         5\n\nTeiler sind:\n         5\nund\n         5\nkeine Primzahl!\n");

    const TProzess lang = Starte({"--exponent", "29", "--verfahren", "referenz"});
    EXPECT_EQ(lang.status, 1);
    EXPECT_NE(lang.aus.find("Teiler sind:\n       233\nund\n   2304167\nkeine Primzahl!\nRechenzeit="),
              std::string::npos);
    // Die letzte Zeile ist die Rechenzeit.
    ASSERT_GE(lang.aus.size(), 6u);
    const std::string letzte = lang.aus.substr(lang.aus.rfind('\n', lang.aus.size() - 2) + 1);
    EXPECT_EQ(letzte.rfind("Rechenzeit=", 0), 0u);
    EXPECT_EQ(letzte.substr(letzte.size() - 6), " Sek.\n");
}

TEST(Kommandozeile, FehlerMitStatusZwei) {
    struct TFall {
        std::vector<std::string> argumente;
        std::string fehler;
    };
    const std::vector<TFall> faelle = {
        {{"12a4"}, "'a' ist kein gültiger Integerwert.\n"},
        {{"1ä"}, "'ä' ist kein gültiger Integerwert.\n"},
        {{""}, "'' ist kein gültiger Integerwert.\n"},
        {{" 7"}, "' ' ist kein gültiger Integerwert.\n"},
        {{"-5"}, "'-' ist kein gültiger Integerwert.\n"},
        {{"--", "--7"}, "'-' ist kein gültiger Integerwert.\n"},
        {{"-e", "0"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"-e", "1000"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"--exponent", "x"}, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.\n"},
        {{"--exponent"}, "Die Option --exponent braucht einen Wert.\n"},
        {{"--verfahren", "raten", "7"}, "Unbekanntes Verfahren raten (primzahltest --help nennt die Verfahren).\n"},
        {{"--unsinn"}, "Unbekannte Option --unsinn (primzahltest --help zeigt die Optionen).\n"},
        {{}, "Keine Zahl angegeben (primzahltest --help zeigt den Aufruf).\n"},
        {{"7", "11"}, "Bitte nur eine Zahl angeben.\n"},
        {{"7", "-e", "5"}, "Bitte entweder eine Zahl oder --exponent angeben, nicht beides.\n"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.argumente.empty() ? std::string("(keine)") : fall.argumente.front());
        const TProzess p = Starte(fall.argumente);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.fehler, fall.fehler);
        EXPECT_EQ(p.aus, "");
    }
}

TEST(Kommandozeile, HilfeUndVersionAufDeutsch) {
    const TProzess hilfe = Starte({"--help"});
    EXPECT_EQ(hilfe.status, 0);
    EXPECT_EQ(hilfe.aus.rfind("Aufruf: primzahltest", 0), 0u);
    EXPECT_NE(hilfe.aus.find("--verfahren"), std::string::npos);
    EXPECT_NE(hilfe.aus.find("referenz"), std::string::npos);
    const TProzess version = Starte({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.aus.find("Primzahltest für lange Zahlen"), std::string::npos);
}

TEST(Kommandozeile, StrgCHaeltDenLaufAn) {
    // 10^18 + 9 ist prim: die wörtliche Schleife bräuchte eine halbe Milliarde Divisionen.
    const auto beginn = std::chrono::steady_clock::now();
    const TProzess p = Starte({"--verfahren", "referenz", "1000000000000000009"}, std::chrono::milliseconds(300));
    const auto dauer = std::chrono::steady_clock::now() - beginn;
    EXPECT_EQ(p.status, 130);
    EXPECT_EQ(p.aus, "");
    EXPECT_EQ(p.fehler, "Abgebrochen.\n");
    EXPECT_LT(dauer, std::chrono::seconds(20)) << "der Lauf hielt nicht an";
}

} // namespace
