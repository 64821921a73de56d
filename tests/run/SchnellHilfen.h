#pragma once
// Gemeinsame Testhilfen der Tests des Verfahrens Schnell: die Saat, die Umrechnungen zwischen GMP,
// TFeld und Binärgruppen, Zahlen mit bekannter Zusammensetzung aus GMP und ein Lauf von TSchnell mit
// GMP-Wurzel als W. Ein Test holt alles mit `using namespace SchnellHilfen`.

#include "tests/longnum/GmpFeld.h"
#include "tests/run/GmpLimbs.h"
#include "tests/run/Helferthread.h"
#include "tests/run/Zufallszahlen.h"

#include "run/Schnell.h"

#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace SchnellHilfen {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using LangZahlRechnen::TFeld;

using Zufallszahlen::saat;

using GmpFeld::ZuFeld;
inline mpz_class AusFeld(const TFeld& x) { return GmpFeld::ZuMpz(x); }

using GmpLimbs::AusLimbs;
using GmpLimbs::AusU128;
using GmpLimbs::ZuLimbs;
using GmpLimbs::ZuU128;

inline mpz_class Mersenne(unsigned e) { return (mpz_class(1) << e) - 1; }

inline bool IstPrimGmp(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) != 0; }

/// Die nächste Primzahl ab einer Zufallszahl mit genau bits Bits.
inline mpz_class ZufallsPrimzahl(gmp_randclass& zufall, unsigned long bits) {
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(),
                  mpz_class(zufall.get_z_bits(bits) | (mpz_class(1) << (bits - 1))).get_mpz_t());
    return p;
}

/// Eine Primzahl mit mindestens bits Bits (einige darüber), deren Beweis nach Pocklington sicher
/// gelingt: eine Kette r → 2kr + 1 mit k < r aus Primzahlen unter 160, beginnend bei einer Primzahl
/// von 60 Bits (unter der Miller-Rabin-Schranke). n − 1 zerfällt dann über die kleinen Primzahlen in
/// 2k und den bewiesenen r.
inline mpz_class BeweisbarePrimzahl(gmp_randclass& zufall, unsigned long bits) {
    static const unsigned long klein[] = {3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,
                                          43,  47,  53,  59,  61,  67,  71,  73,  79,  83,  89,  97,
                                          101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157};
    mpz_class r = ZufallsPrimzahl(zufall, 60);
    while (mpz_sizeinbase(r.get_mpz_t(), 2) < bits) {
        const unsigned long fehlt = bits - mpz_sizeinbase(r.get_mpz_t(), 2);
        for (;;) {
            // k mit etwa min(fehlt, Bits(r) − 2) Bits
            const unsigned long ziel = std::min<unsigned long>(fehlt, mpz_sizeinbase(r.get_mpz_t(), 2) - 2);
            mpz_class k = 1;
            do {
                k *= klein[mpz_class(zufall.get_z_range(36)).get_ui()];
            } while (mpz_sizeinbase(k.get_mpz_t(), 2) < ziel || zufall.get_z_bits(1) == 0); // k vielfältig
            if (k >= r) continue;
            const mpz_class n = 2 * k * r + 1;
            if (IstPrimGmp(n)) {
                r = n;
                break;
            }
        }
    }
    return r;
}

/// Was die wörtliche Schleife bei N anhält.
struct TAntwort {
    bool prim = true;
    mpz_class teiler = 0;
};

/// Ein Lauf von TSchnell mit W = ⌊√n⌋ (bzw. w) auf 2 (bzw. threads) Threads.
inline TAntwort FrageSchnell(const mpz_class& n, TSteuerung& steuerung, const mpz_class& w,
                             unsigned threads = 2) {
    TSchnell schnell(threads);
    const TTeilerErgebnis e = schnell.SucheTeiler(GmpFeld::ZuFeld(n), GmpFeld::ZuFeld(w), steuerung);
    TAntwort a;
    a.prim = e.prim;
    if (!e.prim) a.teiler = GmpFeld::ZuMpz(e.teiler);
    return a;
}
inline TAntwort FrageSchnell(const mpz_class& n, TSteuerung& steuerung) {
    return FrageSchnell(n, steuerung, sqrt(n));
}
inline TAntwort FrageSchnell(const mpz_class& n) {
    TSteuerung steuerung;
    return FrageSchnell(n, steuerung);
}

/// Ein Lauf, der nach limit angehalten wird (dann wirft er EAbbruch und der Test scheitert dort).
inline TAntwort FrageMitFrist(const mpz_class& n, std::chrono::seconds limit, const mpz_class& w,
                              unsigned threads = 2) {
    TSteuerung steuerung;
    std::atomic<bool> fertig{false};
    std::thread wache = Helferthread::StarteHelfer([&] {
        const auto ende = std::chrono::steady_clock::now() + limit;
        while (!fertig && std::chrono::steady_clock::now() < ende)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        steuerung.Stoppe();
    });
    struct TWarte {
        std::atomic<bool>& fertig;
        std::thread& wache;
        ~TWarte() {
            fertig = true;
            wache.join();
        }
    } warte{fertig, wache};
    return FrageSchnell(n, steuerung, w, threads);
}
inline TAntwort FrageMitFrist(const mpz_class& n, std::chrono::seconds limit) {
    return FrageMitFrist(n, limit, sqrt(n));
}

} // namespace SchnellHilfen
