// Die gemeinsamen Bausteine der Vektorwege der Probedivision.

#include "run/detail/Teilbarkeit.h"

#include <gtest/gtest.h>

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
