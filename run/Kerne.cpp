#include "run/Kerne.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace PrimzahlLauf {

namespace {

std::optional<std::string> LiesDatei(const std::string& pfad) {
    std::ifstream datei(pfad);
    if (!datei) return std::nullopt;
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

// Kerne zu quote Mikrosekunden je periode: aufgerundet, eine halbe Quote gibt einen ganzen Thread.
std::optional<unsigned> KerneZu(long long quote, long long periode) {
    if (quote <= 0 || periode <= 0) return std::nullopt;
    return static_cast<unsigned>(std::max(1LL, (quote + periode - 1) / periode));
}

void NimmEngere(std::optional<unsigned>& bisher, std::optional<unsigned> neu) {
    if (neu && (!bisher || *neu < *bisher)) bisher = neu;
}

// v2: "max 100000" heißt ohne Quote, "200000 100000" zwei Kerne.
std::optional<unsigned> QuoteV2(const std::string& datei) {
    const std::optional<std::string> text = LiesDatei(datei);
    if (!text) return std::nullopt;
    std::istringstream zeile(*text);
    std::string quote;
    long long periode = 0;
    if (!(zeile >> quote >> periode) || quote == "max") return std::nullopt;
    char* ende = nullptr;
    const long long q = std::strtoll(quote.c_str(), &ende, 10);
    if (ende == quote.c_str() || *ende != '\0') return std::nullopt;
    return KerneZu(q, periode);
}

// v1: cpu.cfs_quota_us ist -1 ohne Quote.
std::optional<unsigned> QuoteV1(const std::string& ordner) {
    const std::optional<std::string> quote = LiesDatei(ordner + "/cpu.cfs_quota_us");
    const std::optional<std::string> periode = LiesDatei(ordner + "/cpu.cfs_period_us");
    if (!quote || !periode) return std::nullopt;
    return KerneZu(std::atoll(quote->c_str()), std::atoll(periode->c_str()));
}

// Die Ordner von pfad bis zur Wurzel: "/a/b" gibt "/a/b", "/a", "".
std::vector<std::string> OrdnerBisZurWurzel(std::string pfad) {
    while (!pfad.empty() && pfad.back() == '/') pfad.pop_back();
    std::vector<std::string> ordner;
    for (;;) {
        ordner.push_back(pfad);
        const std::size_t schnitt = pfad.rfind('/');
        if (pfad.empty() || schnitt == std::string::npos) break;
        pfad.erase(schnitt);
    }
    return ordner;
}

} // namespace

namespace detail {

std::optional<unsigned> KerneDerQuote(std::string_view cgroupText, const std::string& wurzel) {
    std::optional<unsigned> kerne;
    std::istringstream zeilen{std::string(cgroupText)};
    for (std::string zeile; std::getline(zeilen, zeile);) {
        // "hierarchie:controller,…:pfad"; v2 hat die Hierarchie 0 und keine Controller.
        const std::size_t erster = zeile.find(':');
        const std::size_t zweiter = erster == std::string::npos ? erster : zeile.find(':', erster + 1);
        if (zweiter == std::string::npos) continue;
        const std::string controller = zeile.substr(erster + 1, zweiter - erster - 1);
        const std::string pfad = zeile.substr(zweiter + 1);
        if (zeile.compare(0, erster, "0") == 0 && controller.empty()) {
            for (const std::string& ordner : OrdnerBisZurWurzel(pfad))
                NimmEngere(kerne, QuoteV2(wurzel + ordner + "/cpu.max"));
            continue;
        }
        std::istringstream liste(controller);
        for (std::string name; std::getline(liste, name, ',');) {
            if (name != "cpu") continue;
            // Die Hierarchie hängt je nach System unter cpu oder cpu,cpuacct; in einem Behälter ist der
            // eigene Pfad oft schon die Wurzel des Einhängepunkts.
            for (const char* einhaengung : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"}) {
                NimmEngere(kerne, QuoteV1(wurzel + einhaengung + pfad));
                NimmEngere(kerne, QuoteV1(wurzel + einhaengung));
            }
        }
    }
    return kerne;
}

} // namespace detail

unsigned VerfuegbareKerne() {
    unsigned kerne = 0;
    // Die Maske kann mehr Prozessoren nennen, als CPU_SETSIZE fasst: dann mit größerem Satz noch einmal.
    for (int groesse = CPU_SETSIZE; groesse <= (1 << 16) && kerne == 0; groesse *= 2) {
        cpu_set_t* satz = CPU_ALLOC(groesse);
        if (satz == nullptr) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(groesse);
        CPU_ZERO_S(bytes, satz);
        if (sched_getaffinity(0, bytes, satz) == 0) kerne = static_cast<unsigned>(CPU_COUNT_S(bytes, satz));
        CPU_FREE(satz);
        if (kerne == 0 && errno != EINVAL) break;
    }
    if (kerne == 0) kerne = std::thread::hardware_concurrency();
    if (const std::optional<std::string> cgroup = LiesDatei("/proc/self/cgroup")) {
        if (const std::optional<unsigned> quote = detail::KerneDerQuote(*cgroup, "/sys/fs/cgroup")) {
            kerne = kerne == 0 ? *quote : std::min(kerne, *quote);
        }
    }
    return std::max(1u, kerne);
}

} // namespace PrimzahlLauf
