// primzahltest-kind: das Hilfsprogramm, in dem die schnelle Engine GMP-ECM rechnen lässt
// (run/schnell/ablauf/Kindprozess.h). Gestartet von primzahltest oder dem Fenster, nie von Hand: das
// einzige Argument ist die Prozessnummer des Elternprozesses. Liest einen Auftrag aus einer Zeile von
// der Standardeingabe, rechnet und schreibt die Antwort auf die Standardausgabe:
//   ecm SAAT NUMMER ANZAHL MAXMEM N   GMP-ECM-Kurven NUMMER, NUMMER + ANZAHL, …: je Kurve "K i",
//                                     der Treffer "F i f" (endet erst mit ihm)
//   echo TEXT                         TEXT zurück (für die Tests des Protokolls)
//   schlafe                           wartet, bis es beendet wird (ebenso)
//   speicher BYTES                    begrenzt den Adressraum auf BYTES und legt mit GMP Speicher an,
//                                     bis keiner mehr da ist (ebenso: das Ende ohne Speicher)
// Rückgabewert 0 mit Antwort, kindStatusSpeicher ohne Speicher, kindStatusAuftrag bei einem
// unverständlichen Auftrag; jedes andere Ende gilt dem Elternprozess als Fehlschlag.

#include "run/GmpSpeicher.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/ablauf/Team.h"
#include "run/schnell/zerlegen/Zerleger.h"

#include <gmpxx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf::Schnell;

[[noreturn]] void EndeOhneSpeicher() { _exit(kindStatusSpeicher); }

std::string LiesAuftrag() {
    std::string text;
    char puffer[1 << 16];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, puffer, sizeof puffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(puffer, static_cast<std::size_t>(n));
        if (text.back() == '\n') break; // der Auftrag ist eine Zeile
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool LiesZahl(std::istringstream& ein, mpz_class& n) {
    std::string text;
    return static_cast<bool>(ein >> text) && n.set_str(text, 10) == 0 && n > 0;
}

int FuehreAus(const std::string& auftrag) {
    std::istringstream ein(auftrag);
    std::string art;
    ein >> art;
    mpz_class n;
    if (art == "ecm") {
        std::uint64_t saat = 0, nummer = 0, anzahl = 0;
        double maxmem = 0;
        if (!(ein >> saat >> nummer >> anzahl >> maxmem) || !LiesZahl(ein, n)) return kindStatusAuftrag;
        return RechneEcmKurven(STDOUT_FILENO, n, saat, nummer, anzahl, maxmem) ? 0 : 1;
    }
    if (art == "echo") {
        const std::size_t anfang = auftrag.find(' ');
        return SchreibeAlles(STDOUT_FILENO, anfang == std::string::npos ? "" : auftrag.substr(anfang + 1)) ? 0 : 1;
    }
    if (art == "schlafe") {
        for (;;) pause();
    }
    if (art == "speicher") {
        std::uint64_t bytes = 0;
        if (!(ein >> bytes)) return kindStatusAuftrag;
        rlimit grenze{};
        if (getrlimit(RLIMIT_AS, &grenze) != 0) return 1;
        grenze.rlim_cur = std::min<rlim_t>(bytes, grenze.rlim_max);
        if (setrlimit(RLIMIT_AS, &grenze) != 0) return 1;
        std::vector<mpz_class> zahlen;
        for (;;) zahlen.emplace_back(mpz_class(1) << (1u << 24)); // je 2 MiB, bis GMP keinen Speicher mehr bekommt
    }
    return kindStatusAuftrag;
}

} // namespace

int main(int argc, char** argv) {
    // Stirbt mit dem Elternprozess (genauer: mit dem Thread, der es startete); war der schon fort, bevor
    // das galt, ist der Elternprozess nicht mehr der, der startete.
    if (argc != 2) {
        static const char text[] = "primzahltest-kind wird von primzahltest gestartet, nicht von Hand.\n";
        if (write(STDERR_FILENO, text, sizeof text - 1) < 0) return 2;
        return 2;
    }
    const long eltern = std::strtol(argv[1], nullptr, 10);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(eltern)) return 1;
    // Strg-C und das Auflegen des Terminals treffen die ganze Prozessgruppe: das Kind endet dann erst,
    // wenn der Elternprozess es beendet (oder mit ihm).
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    PrimzahlLauf::BeendeBeiGmpSpeichermangel({}, kindStatusSpeicher);
    std::set_new_handler(EndeOhneSpeicher);
    try {
        return FuehreAus(LiesAuftrag());
    } catch (const std::bad_alloc&) {
        return kindStatusSpeicher;
    } catch (...) {
        return 1;
    }
}
