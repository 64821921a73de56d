// Fuzz-Ziel: kleine N (unter 10^12) durch jedes Verfahren der Probedivision.
// Der ganze Lauf (FuehreLaufAus) mit jedem Namen aus VerfahrenNamen, mit einem oder zwei Threads;
// Urteil, Farbe, alle Zeilen (N, Wurzel, Teiler und Gegenteiler) müssen denen der wörtlichen Schleife
// (referenz) gleichen, und deren Urteil und Teiler einer eigenen Probedivision in 64 Bit.
// N kommt als Exponent (2^e − 1) oder als Text, auch mit führenden Nullen (führende Nullgruppen).
// Jede Abweichung bricht mit abort() ab.

#include "run/PrimzahlLauf.h"
#include "run/Verfahren.h"
#include "run/Register.h"
#include "run/Referenz.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;

constexpr std::uint64_t grenze = 1000000000000ull; // 10^12: höchstens 5·10^5 ungerade Teiler

class TLeser {
public:
    TLeser(const std::uint8_t* daten, std::size_t groesse) : p_(daten), ende_(daten + groesse) {}
    unsigned Byte() { return p_ < ende_ ? *p_++ : 0u; }
    std::uint64_t Zahl(int bytes) {
        std::uint64_t w = 0;
        for (int i = 0; i < bytes; ++i) w = (w << 8) | Byte();
        return w;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* ende_;
};

// N aus den Bytes: beliebig, Produkt zweier Zahlen um die Wurzel, Quadrat oder nahe 2^k.
std::uint64_t ZahlN(TLeser& l) {
    switch (l.Byte() % 4) {
    case 0: return l.Zahl(5) % grenze;
    case 1: { // zwei Faktoren bis 10^6: der kleinste Teiler liegt weit oben
        const std::uint64_t p = l.Zahl(3) % 1000000u, q = l.Zahl(3) % 1000000u;
        return p * q;
    }
    case 2: {
        const std::uint64_t p = l.Zahl(3) % 1000000u;
        return p * p + l.Byte() % 5;
    }
    default: {
        const unsigned k = l.Byte() % 40;
        return ((std::uint64_t{1} << k) + l.Byte() % 9 - 4) % grenze;
    }
    }
}

// Kleinster ungerader Teiler 3 ≤ d ≤ ⌊√n⌋ oder 0: ganz ohne die lange Arithmetik.
std::uint64_t KleinsterTeiler(std::uint64_t n) {
    for (std::uint64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return d;
    return 0;
}

[[noreturn]] void Abweichung(const char* was, const std::string& verfahren, const TEingaben& e,
                             const TLaufErgebnis& ist, const TLaufErgebnis& soll) {
    std::fprintf(stderr, "Abweichung (%s): %s\nModus %d, Exponent %d, Text \"%s\"\n", verfahren.c_str(), was,
                 e.modus, e.exponent, e.zahlText.c_str());
    std::fprintf(stderr, "ist: %s\n", ist.urteil.c_str());
    for (const auto& z : ist.zeilen) std::fprintf(stderr, "  [%s]\n", z.c_str());
    std::fprintf(stderr, "soll: %s\n", soll.urteil.c_str());
    for (const auto& z : soll.zeilen) std::fprintf(stderr, "  [%s]\n", z.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    TLeser l(daten, groesse);
    TEingaben eingaben;
    std::uint64_t n;
    const unsigned art = l.Byte();
    if (art % 4 == 0) {
        eingaben.modus = 1;
        eingaben.exponent = 1 + static_cast<int>(l.Byte() % 39); // 2^39 − 1 < 10^12
        n = (std::uint64_t{1} << eingaben.exponent) - 1;
    } else {
        eingaben.modus = 0;
        n = ZahlN(l);
        eingaben.zahlText = std::string(l.Byte() % 24, '0') + std::to_string(n);
    }
    const unsigned threads = 1 + l.Byte() % 2;

    const TSteuerung steuerung;
    TReferenz referenz;
    TLaufErgebnis soll;
    FuehreLaufAus(eingaben, referenz, steuerung, soll);

    // Die wörtliche Schleife gegen die eigene Probedivision (die Sonderfälle 0, 1, 2 und gerade N
    // entscheidet der Lauf vor jedem Verfahren).
    {
        bool prim;
        std::uint64_t d = 0;
        if (n == 1) {
            prim = false;
        } else if (n == 2) {
            prim = true;
        } else if (n % 2 == 0) {
            prim = false;
            d = 2;
        } else {
            d = KleinsterTeiler(n);
            prim = d == 0;
        }
        if (!soll.fertig || soll.prim != prim) Abweichung("Urteil der wörtlichen Schleife", "referenz", eingaben, soll, soll);
        if (d != 0) {
            char zeile[32];
            std::snprintf(zeile, sizeof zeile, "%10llu", static_cast<unsigned long long>(d));
            std::size_t i = 0;
            while (i < soll.zeilen.size() && soll.zeilen[i] != "Teiler sind:") ++i;
            if (i + 1 >= soll.zeilen.size() || soll.zeilen[i + 1] != zeile)
                Abweichung("Teiler der wörtlichen Schleife", "referenz", eingaben, soll, soll);
        }
    }

    for (const std::string& name : VerfahrenNamen()) {
        if (name == "referenz") continue;
        std::unique_ptr<TVerfahren> verfahren = ErzeugeVerfahren(name, threads);
        if (!verfahren) Abweichung("Verfahren nicht erzeugt", name, eingaben, soll, soll);
        TLaufErgebnis ist;
        FuehreLaufAus(eingaben, *verfahren, steuerung, ist);
        if (ist.fertig != soll.fertig || ist.prim != soll.prim || ist.urteil != soll.urteil ||
            !(ist.farbe == soll.farbe))
            Abweichung("Urteil", name, eingaben, ist, soll);
        if (ist.zeilen != soll.zeilen) Abweichung("Zeilen", name, eingaben, ist, soll);
    }
    return 0;
}
