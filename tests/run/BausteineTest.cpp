// Die gemeinsamen Bausteine der Vektorwege der Probedivision und der Kindprozesse der schnellen Engine.

#include "run/detail/Teilbarkeit.h"
#include "run/schnell/ablauf/Kindprozess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::detail;

TEST(Bausteine, ErsterTrefferImBereich) {
    const std::uint64_t reste[] = {1, 11, 13, 17, 19, 23, 29, 31};
    struct TFall {
        std::uint64_t maske, erster, letzter;
        std::optional<std::uint64_t> erwartet;
    };
    const TFall faelle[] = {
        {0, 0, ~0ULL, std::nullopt},
        {0b1000'0110, 0, ~0ULL, 1000 + 11},         // der kleinste gesetzte Treffer
        {0b1000'0110, 1012, ~0ULL, 1000 + 13},      // Treffer unter erster zählen nicht
        {0b0000'0110, 1014, ~0ULL, std::nullopt},   // keiner groß genug: weiter suchen
        {0b1000'0100, 1012, 1012, 0},               // der erste passende liegt über letzter: Ende
        {0b1000'0000, 1031, 1031, 1031},            // genau letzter
        {1ULL << 7 | 1, 1000, 1001, 1001},
    };
    for (const TFall& f : faelle)
        EXPECT_EQ(ErsterTreffer(f.maske, 1000, reste, f.erster, f.letzter), f.erwartet) << "Maske " << f.maske;
}

TEST(Bausteine, ListenRundeFuelltMitDemLetzten) {
    const std::vector<std::uint32_t> liste{3, 5, 7, 11, 13, 17};
    std::uint32_t rest[4];
    EXPECT_EQ(ListenRunde(liste.data(), 0, liste.size(), rest), liste.data());
    EXPECT_EQ(ListenRunde(liste.data(), 2, liste.size(), rest), liste.data() + 2);
    const std::uint32_t* teil = ListenRunde(liste.data(), 4, liste.size(), rest);
    EXPECT_EQ(teil, rest);
    EXPECT_EQ(std::vector<std::uint32_t>(teil, teil + 4), (std::vector<std::uint32_t>{13, 17, 17, 17}));
}

TEST(Bausteine, MitFesterLimbzahl) {
    for (std::size_t k = 0; k < 7; ++k) {
        const int fest = MitFesterLimbzahl<2, 4>(k, [](auto K) { return K.value; });
        EXPECT_EQ(fest, k >= 2 && k <= 4 ? static_cast<int>(k) : 0) << k;
    }
}

// Ein Kind behält nur seine Röhre: die Leseseite einer zweiten Röhre sieht ihr Ende, obwohl das Kind
// noch läuft, und der lange Text (größer als der Puffer der Röhre) kommt ganz an.
TEST(Bausteine, KindBehaeltNurSeineRoehre) {
    int roehre[2];
    int andere[2];
    ASSERT_EQ(pipe(roehre), 0);
    ASSERT_EQ(pipe(andere), 0);
    const std::string text(200000, 'x');
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    struct TEnde {
        pid_t pid;
        ~TEnde() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    };
    if (pid == 0) {
        Schnell::BehalteNurDatei(roehre[1]);
        if (!Schnell::SchreibeAlles(roehre[1], text)) _exit(1);
        for (;;) pause(); // läuft weiter, bis der Test es beendet
    }
    const TEnde ende{pid};
    close(roehre[1]);
    close(andere[1]);
    std::string gelesen;
    char puffer[4096];
    while (gelesen.size() < text.size()) {
        const ssize_t n = read(roehre[0], puffer, sizeof puffer);
        if (n <= 0) break;
        gelesen.append(puffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(gelesen, text);
    // Das Kind hat BehalteNurDatei hinter sich: hielte es die Schreibseite der anderen Röhre noch, käme
    // kein Ende, und poll liefe ab.
    pollfd p{andere[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1) << "das Kind hält eine fremde Röhre offen";
    char c;
    EXPECT_EQ(read(andere[0], &c, 1), 0);
    close(roehre[0]);
    close(andere[0]);
}
