#pragma once
// Testhilfe: PARI/GP (Debian pari-gp) als Orakel. Schickt ein Skript an `gp -q -f` und gibt die
// ausgegebenen Zeilen zurück; leer, wenn gp fehlt oder nicht regulär endet.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace GpOrakel {

inline std::vector<std::string> Frage(const std::string& skript) {
    char pfad[] = "/tmp/primzahltest-gp-XXXXXX";
    const int fd = mkstemp(pfad);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream datei(pfad);
        datei << "default(parisizemax, 2^31);\n" << skript << "\n";
    }
    std::vector<std::string> zeilen;
    const std::string befehl = std::string("gp -q -f < ") + pfad + " 2>/dev/null";
    if (FILE* aus = popen(befehl.c_str(), "r")) {
        std::string zeile;
        for (int c; (c = std::fgetc(aus)) != EOF;) {
            if (c == '\n') {
                zeilen.push_back(zeile);
                zeile.clear();
            } else {
                zeile += static_cast<char>(c);
            }
        }
        if (pclose(aus) != 0) zeilen.clear();
    }
    std::remove(pfad);
    return zeilen;
}

// Sagt gp zum Zertifikatstext 1 (primecertisvalid(read(DATEI)))? Leer, wenn gp nicht antwortet.
inline std::string ZertifikatUrteil(const std::string& text) {
    char pfad[] = "/tmp/primzahltest-zertifikat-XXXXXX";
    const int fd = mkstemp(pfad);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream datei(pfad);
        datei << text;
    }
    const auto zeilen = Frage(std::string("print(primecertisvalid(read(\"") + pfad + "\")));");
    std::remove(pfad);
    return zeilen.empty() ? std::string() : zeilen.back();
}

} // namespace GpOrakel
