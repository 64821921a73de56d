#include "run/schnell/beweis/Flint.h"

#include "run/GmpSpeicher.h"

#include "run/schnell/ablauf/Kindprozess.h"

// Nur die Typen und Signaturen: gebunden wird libflint nicht, die Funktionen kommen aus dlsym.
#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/qsieve.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>
#include <string_view>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Funktionen, die wir aus libflint.so.17 brauchen. fmpz_init ist inline (setzt 0); fmpz_clear
// braucht das Hilfsprogramm nicht, es endet nach der einen Rechnung.
struct TFlint {
    bool geladen = false;
    decltype(&::qsieve_factor) qsieveFaktor = nullptr;
    decltype(&::fmpz_set_str) setzeText = nullptr;
    decltype(&::fmpz_get_str) holeText = nullptr;
    decltype(&::fmpz_factor_init) faktorInit = nullptr;
    decltype(&::flint_set_num_threads) setzeThreads = nullptr;
};

template <typename TZeiger> bool Hole(void* griff, const char* name, TZeiger& zeiger) {
    zeiger = reinterpret_cast<TZeiger>(dlsym(griff, name));
    return zeiger != nullptr;
}

TFlint LadeFlint() {
    TFlint f;
    if (const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT"); aus != nullptr && std::string_view(aus) == "1")
        return f;
    // RTLD_LOCAL: FLINTs Symbole (und die seines GMP) bleiben unter sich und verdecken nichts von uns.
    void* griff = dlopen("libflint.so.17", RTLD_NOW | RTLD_LOCAL);
    if (griff == nullptr) return f;
    f.geladen = Hole(griff, "qsieve_factor", f.qsieveFaktor) &&
                Hole(griff, "fmpz_set_str", f.setzeText) && Hole(griff, "fmpz_get_str", f.holeText) &&
                Hole(griff, "fmpz_factor_init", f.faktorInit) &&
                Hole(griff, "flint_set_num_threads", f.setzeThreads);
    // Die Bibliothek bleibt geladen, solange der Prozess läuft (kein dlclose).
    return f;
}

const TFlint& Flint() {
    static const TFlint flint = LadeFlint();
    return flint;
}

// Liest den Dezimaltext in die FLINT-Zahl (im Kind).
bool SetzeZahl(const TFlint& f, fmpz_t z, const std::string& text) {
    fmpz_init(z);
    return f.setzeText(z, text.c_str(), 10) == 0;
}

// Die Speicherhaken für FLINT und sein GMP: ohne Speicher endet der Prozess, wie BeendeBeiGmpSpeichermangel
// es festlegte (das Hilfsprogramm mit seinem Rückgabewert dafür, primzahltest und das Fenster mit ihrer
// Meldung); FLINT und GMP brächen sonst mit einer englischen Meldung und SIGABRT ab.
using PrimzahlLauf::EndeOhneSpeicher;
void* SpeicherOderEnde(std::size_t groesse) {
    void* p = std::malloc(groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* SpeicherNullOderEnde(std::size_t zahl, std::size_t groesse) {
    void* p = std::calloc(zahl, groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* SpeicherNeuOderEnde(void* alt, std::size_t groesse) {
    void* p = std::realloc(alt, groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* GmpSpeicherNeuOderEnde(void* alt, std::size_t, std::size_t groesse) { return SpeicherNeuOderEnde(alt, groesse); }
void GmpSpeicherFrei(void* p, std::size_t) { std::free(p); }

} // namespace

namespace {

// Lädt FLINT: 'J' geladen, 'N' fehlt (oder PRIMZAHLTEST_OHNE_FLINT=1, oder es fehlen Funktionen), 'S' das
// Laden scheiterte am Speicher (ulimit -v): dann fehlt FLINT nicht.
char LadeFlintMitGrund() {
    if (Flint().geladen) return 'J';
    if (const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT"); aus != nullptr && std::string_view(aus) == "1")
        return 'N';
    if (dlopen("libflint.so.17", RTLD_NOW | RTLD_LOCAL) != nullptr) return 'N';
    const char* fehler = dlerror();
    const std::string text = fehler != nullptr ? fehler : "";
    return text.find("memory") != std::string::npos || text.find("map segment") != std::string::npos ? 'S' : 'N';
}

} // namespace

bool FlintVerfuegbar() {
    const char geladen = LadeFlintMitGrund();
    if (geladen == 'S') throw std::bad_alloc();
    return geladen == 'J';
}

std::optional<std::string> SiebImProzess(const mpz_class& n, unsigned threads) {
    const TFlint& f = Flint();
    if (!f.geladen) return std::nullopt;
    fmpz_t z;
    if (!SetzeZahl(f, z, n.get_str())) return std::nullopt;
    f.setzeThreads(threads == 0 ? 1 : static_cast<int>(threads));
    fmpz_factor_t faktoren;
    f.faktorInit(faktoren);
    f.qsieveFaktor(faktoren, z);
    std::string zeilen;
    for (slong i = 0; i < faktoren->num; ++i) {
        char* p = f.holeText(nullptr, 10, faktoren->p + i);
        zeilen += p;
        zeilen += ' ';
        zeilen += std::to_string(faktoren->exp[i]);
        zeilen += '\n';
    }
    return zeilen;
}

void BeendeFlintBeiSpeichermangel() {
    if (!Flint().geladen) return;
    using TSetze = void (*)(void* (*)(std::size_t), void* (*)(std::size_t, std::size_t),
                            void* (*)(void*, std::size_t), void (*)(void*));
    using TSetzeGmp = void (*)(void* (*)(std::size_t), void* (*)(void*, std::size_t, std::size_t),
                               void (*)(void*, std::size_t));
    // FLINT hat seine eigenen Haken, sein GMP (libgmp.so, von FLINT geladen) andere als unser gebundenes.
    if (void* griff = dlopen("libflint.so.17", RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto setze = reinterpret_cast<TSetze>(dlsym(griff, "__flint_set_memory_functions")))
            setze(SpeicherOderEnde, SpeicherNullOderEnde, SpeicherNeuOderEnde, std::free);
    }
    if (void* griff = dlopen("libgmp.so.10", RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto setze = reinterpret_cast<TSetzeGmp>(dlsym(griff, "__gmp_set_memory_functions")))
            setze(SpeicherOderEnde, GmpSpeicherNeuOderEnde, GmpSpeicherFrei);
    }
}

std::string SiebAuftrag(const mpz_class& n, unsigned threads, const std::string& verzeichnis) {
    // Das Verzeichnis zuletzt: der Rest der Zeile, auch mit Leerzeichen ($TMPDIR).
    return "sieb " + std::to_string(ThreadZahl(threads)) + ' ' + n.get_str() + ' ' + verzeichnis;
}

std::optional<std::vector<mpz_class>> LeseSiebAntwort(const std::string& antwort, const mpz_class& n) {
    // Nur eine Antwort, deren Produkt n ist, gilt: alles andere hieße, FLINT versagte.
    std::vector<mpz_class> ergebnis;
    mpz_class produkt = 1;
    std::size_t anfang = 0;
    while (anfang < antwort.size()) {
        const std::size_t ende = antwort.find('\n', anfang);
        const std::size_t leer = antwort.find(' ', anfang);
        if (ende == std::string::npos || leer == std::string::npos || leer > ende) return std::nullopt;
        mpz_class p;
        if (p.set_str(antwort.substr(anfang, leer - anfang), 10) != 0 || p < 2) return std::nullopt;
        const unsigned long e = std::strtoul(antwort.c_str() + leer + 1, nullptr, 10);
        if (e == 0 || e > 100000) return std::nullopt;
        for (unsigned long i = 0; i < e; ++i) {
            ergebnis.push_back(p);
            produkt *= p;
        }
        anfang = ende + 1;
    }
    if (produkt != n) return std::nullopt;
    return ergebnis;
}

std::optional<std::vector<mpz_class>> QuadratischesSieb(const mpz_class& n, unsigned threads,
                                                        const TSteuerung& steuerung) {
    if (!FlintVerfuegbar()) return std::nullopt;
    // Das Verzeichnis vor dem Kind: es wird erst entfernt, wenn das Kind beendet und abgeholt ist.
    const TArbeitsverzeichnis verzeichnis;
    const auto antwort = RechneImKind(SiebAuftrag(n, threads, verzeichnis.Pfad()), steuerung);
    if (!antwort) return std::nullopt;
    return LeseSiebAntwort(*antwort, n);
}

} // namespace PrimzahlLauf::Schnell
