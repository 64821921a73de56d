// "Alle Kerne": die Kerne, die der Prozess nutzen darf (Affinitätsmaske und CPU-Quote der cgroup).
// Eine Fassung des Tests läuft unter taskset mit zwei Kernen (tests/run/CMakeLists.txt).

#include "run/Kerne.h"
#include "run/Probedivision.h"
#include "run/Verfahren.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;

unsigned KerneDerMaske() {
    cpu_set_t satz;
    CPU_ZERO(&satz);
    EXPECT_EQ(sched_getaffinity(0, sizeof satz, &satz), 0);
    return static_cast<unsigned>(CPU_COUNT(&satz));
}

TEST(Kerne, HoechstensDieDerMaske) {
    const unsigned kerne = VerfuegbareKerne();
    EXPECT_GE(kerne, 1u);
    EXPECT_LE(kerne, KerneDerMaske());
    EXPECT_EQ(ThreadZahl(0), kerne);
    EXPECT_EQ(ThreadZahl(3), 3u);
    EXPECT_EQ(TProbedivision(0).Threads(), kerne);
}

TEST(Kerne, UnterTaskset) {
    // Unter "taskset -c 0,1" (gesetzt von CTest) zählen nur diese zwei, nicht die der Maschine; eine
    // CPU-Quote darunter gälte zusätzlich.
    const char* erwartet = std::getenv("PRIMZAHLTEST_KERNE_DER_MASKE");
    if (erwartet == nullptr) GTEST_SKIP() << "nur unter taskset (ctest)";
    ASSERT_EQ(KerneDerMaske(), static_cast<unsigned>(std::atoi(erwartet))) << "taskset wirkte nicht";
    EXPECT_LE(VerfuegbareKerne(), static_cast<unsigned>(std::atoi(erwartet)));
    EXPECT_GE(VerfuegbareKerne(), 1u);
    const std::optional<unsigned> quote = [] {
        std::ifstream datei("/proc/self/cgroup");
        std::string text((std::istreambuf_iterator<char>(datei)), std::istreambuf_iterator<char>());
        return detail::KerneDerQuote(text, "/sys/fs/cgroup");
    }();
    if (!quote || *quote >= 2) {
        EXPECT_EQ(VerfuegbareKerne(), 2u);
        EXPECT_EQ(TProbedivision(0).Threads(), 2u);
    }
}

TEST(Kerne, FolgtDerMaskeZurLaufzeit) {
    // Ein Kern aus der eigenen Maske: danach zählt nur er; dann die alte Maske zurück.
    cpu_set_t vorher;
    CPU_ZERO(&vorher);
    ASSERT_EQ(sched_getaffinity(0, sizeof vorher, &vorher), 0);
    int erster = 0;
    while (!CPU_ISSET(erster, &vorher)) ++erster;
    cpu_set_t einer;
    CPU_ZERO(&einer);
    CPU_SET(erster, &einer);
    ASSERT_EQ(sched_setaffinity(0, sizeof einer, &einer), 0);
    const unsigned kerne = VerfuegbareKerne();
    const unsigned threads = TProbedivision(0).Threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof vorher, &vorher), 0);
    EXPECT_EQ(kerne, 1u);
    EXPECT_EQ(threads, 1u);
}

// Ein Verzeichnis mit den Dateien einer erfundenen cgroup-Hierarchie.
class TCgroupBaum {
public:
    TCgroupBaum() {
        wurzel = std::filesystem::temp_directory_path() / ("kerne-" + std::to_string(::getpid()));
        std::filesystem::remove_all(wurzel);
    }
    ~TCgroupBaum() { std::filesystem::remove_all(wurzel); }
    void Schreibe(const std::string& pfad, const std::string& inhalt) {
        const std::filesystem::path datei = wurzel / pfad;
        std::filesystem::create_directories(datei.parent_path());
        std::ofstream(datei) << inhalt;
    }
    std::string Wurzel() const { return wurzel.string(); }

private:
    std::filesystem::path wurzel;
};

TEST(Kerne, QuoteDerCgroup) {
    struct TFall {
        const char* warum;
        std::vector<std::pair<std::string, std::string>> dateien;
        std::string cgroup; ///< Inhalt von /proc/self/cgroup
        std::optional<unsigned> kerne;
    };
    const std::vector<TFall> faelle = {
        {"v2 ohne Quote", {{"cpu.max", "max 100000\n"}, {"a/cpu.max", "max 100000\n"}}, "0::/a\n", std::nullopt},
        {"v2 zwei Kerne", {{"a/cpu.max", "200000 100000\n"}}, "0::/a\n", 2u},
        {"v2 aufgerundet", {{"a/cpu.max", "150000 100000\n"}}, "0::/a\n", 2u},
        {"v2 halber Kern gibt einen", {{"a/cpu.max", "50000 100000\n"}}, "0::/a\n", 1u},
        // Die Quote einer übergeordneten Gruppe gilt auch für die eigene.
        {"v2 engere Quote weiter oben", {{"a/cpu.max", "100000 100000\n"}, {"a/b/cpu.max", "400000 100000\n"}},
         "0::/a/b\n", 1u},
        {"v2 in der Wurzel", {{"cpu.max", "300000 100000\n"}}, "0::/\n", 3u},
        {"v1 ohne Quote", {{"cpu/x/cpu.cfs_quota_us", "-1\n"}, {"cpu/x/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/x\n1:cpu:/x\n", std::nullopt},
        {"v1 vier Kerne unter cpu,cpuacct",
         {{"cpu,cpuacct/x/cpu.cfs_quota_us", "400000\n"}, {"cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}},
         "3:cpu,cpuacct:/x\n", 4u},
        // Im Behälter ist der eigene Pfad oft schon die Wurzel des Einhängepunkts.
        {"v1 im Behälter", {{"cpu/cpu.cfs_quota_us", "250000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/fremd/pfad\n", 3u},
        {"keine Dateien", {}, "0::/a\n1:cpu:/\n", std::nullopt},
        {"unlesbarer Inhalt", {{"a/cpu.max", "viel 100000\n"}}, "0::/a\n", std::nullopt},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        TCgroupBaum baum;
        for (const auto& [pfad, inhalt] : fall.dateien) baum.Schreibe(pfad, inhalt);
        EXPECT_EQ(detail::KerneDerQuote(fall.cgroup, baum.Wurzel()), fall.kerne);
    }
}

} // namespace
