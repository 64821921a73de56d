#pragma once
// Testhilfe (auch für bench/): zufällige Primzahlen fester Dezimallänge aus einer festen Saat, damit
// jeder Lauf dieselben Zahlen sieht und ein Fehlschlag sich wiederholen lässt.

#include <gmpxx.h>

namespace Zufallszahlen {

/// Die gemeinsame Saat; einzelne Fälle nehmen saat + k.
constexpr unsigned long saat = 20261230;

/// Die nächste Primzahl über einer Zufallszahl mit ziffern Ziffern.
inline mpz_class ZufallsPrimzahl(gmp_randclass& zufall, unsigned long ziffern) {
    mpz_class unten;
    mpz_ui_pow_ui(unten.get_mpz_t(), 10, ziffern - 1);
    const mpz_class start = unten + zufall.get_z_range(unten * 8);
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(), start.get_mpz_t());
    return p;
}

} // namespace Zufallszahlen
