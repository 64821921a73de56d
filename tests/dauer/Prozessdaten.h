#pragma once
// Testhilfe: Speicher und Threads des eigenen Prozesses aus /proc/self.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace Prozessdaten {

/// So viel darf der belegte Speicher in der zweiten Hälfte eines Dauerlaufs wachsen: der
/// Allokator behält Freigegebenes, ein Leck aber wüchse mit jedem Lauf weiter.
inline constexpr long erlaubterZuwachsKiB = 8 * 1024;

/// Unter AddressSanitizer hält die Quarantäne freigegebenen Speicher fest, der belegte Speicher wächst
/// also ohne Leck; dort sucht LeakSanitizer die Lecks.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool speicherAussagekraeftig = false;
#else
inline constexpr bool speicherAussagekraeftig = true;
#endif

struct TStand {
    long residentKiB = 0;
    long spitzeKiB = 0; ///< der höchste belegte Speicher seit dem Start (VmHWM)
    long threads = 0;
    /// Davon Qts gemeinsamer Thread-Pool ("Thread (pooled)"): er wächst nach Bedarf bis zu seiner Grenze
    /// und beendet seine Threads erst nach 30 s Ruhe.
    long poolThreads = 0;

    std::string Text() const {
        return std::to_string(residentKiB) + " KiB belegt (Spitze " + std::to_string(spitzeKiB) + " KiB), " + std::to_string(threads) + " Threads (" +
               std::to_string(poolThreads) + " im Pool von Qt)";
    }
};

/// Liest den Stand, nachdem der Allokator freien Speicher zurückgegeben hat (sonst zählte mit, was
/// er für spätere Anforderungen behält).
inline TStand Lies() {
    malloc_trim(0);
    TStand s;
    long seiten = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &seiten, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    s.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    std::ifstream status("/proc/self/status");
    for (std::string zeile; std::getline(status, zeile);) {
        if (zeile.rfind("VmHWM:", 0) == 0) s.spitzeKiB = std::stol(zeile.substr(6));
    }
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream name(eintrag.path() / "comm");
        std::string zeile;
        std::getline(name, zeile);
        ++s.threads;
        if (zeile == "Thread (pooled)") ++s.poolThreads;
    }
    return s;
}

} // namespace Prozessdaten
