#include "run/GmpSpeicher.h"

#include <gmp.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace PrimzahlLauf {

namespace {

// Im Haken nur noch write und _exit: der Speicher ist ja aus.
char meldungText[256];
std::size_t meldungLaenge = 0;
int endStatus = 3;

void* Hole(std::size_t groesse) {
    void* p = std::malloc(groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}

void* Vergroessere(void* alt, std::size_t, std::size_t groesse) {
    void* p = std::realloc(alt, groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}

void Gib(void* p, std::size_t) { std::free(p); }

} // namespace

void EndeOhneSpeicher() noexcept {
    if (meldungLaenge > 0 && write(STDERR_FILENO, meldungText, meldungLaenge) < 0) {
        // Nichts mehr zu tun: der Status sagt es auch.
    }
    _exit(endStatus);
}

void BeendeBeiGmpSpeichermangel(std::string_view meldung, int status) {
    meldungLaenge = std::min(meldung.size(), sizeof meldungText);
    if (meldungLaenge > 0) std::memcpy(meldungText, meldung.data(), meldungLaenge);
    endStatus = status;
    mp_set_memory_functions(Hole, Vergroessere, Gib);
}

} // namespace PrimzahlLauf
