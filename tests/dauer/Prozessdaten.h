#pragma once
// Testhilfe: Speicher und Threads des eigenen Prozesses aus /proc/self.

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Prozessdaten {

/// So viel darf der belegte Speicher vom Einlaufen bis zum Ende eines Dauerlaufs wachsen: der
/// Allokator behält Freigegebenes, ein Leck aber wüchse mit jedem Lauf weiter.
inline constexpr long erlaubterZuwachsKiB = 16 * 1024;

/// Unter AddressSanitizer hält die Quarantäne freigegebenen Speicher fest, der belegte Speicher wächst
/// also ohne Leck; dort sucht LeakSanitizer die Lecks.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool speicherAussagekraeftig = false;
#else
inline constexpr bool speicherAussagekraeftig = true;
#endif

struct TStand {
    long residentKiB = 0;
    long threads = 0;

    std::string Text() const {
        return std::to_string(residentKiB) + " KiB belegt, " + std::to_string(threads) + " Threads";
    }
};

inline TStand Lies() {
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
        if (zeile.rfind("Threads:", 0) == 0) s.threads = std::stol(zeile.substr(8));
    }
    return s;
}

} // namespace Prozessdaten
