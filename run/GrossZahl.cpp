#include "run/GrossZahl.h"

#include <cassert>
#include <cstdint>
#include <string>

namespace PrimzahlLauf {

using LangZahlRechnen::TFeld;

mpz_class FeldZuGross(const TFeld& x) {
    // Die oberste Gruppe ohne, jede weitere mit führenden Nullen auf neun Ziffern.
    std::size_t oben = x.size() - (x.empty() ? 0 : 1);
    while (oben > 1 && x[oben] == 0) --oben;
    if (oben == 0) return 0;
    std::string text;
    text.reserve(9 * oben);
    char puffer[16];
    for (std::size_t i = oben; i >= 1; --i) {
        // Jede Gruppe ist eine ganze Zahl 0 … 999.999.999 und als Extended exakt.
        const auto g = static_cast<std::uint32_t>(x[i]);
        assert(static_cast<long double>(g) == x[i]);
        char* ende = puffer + sizeof puffer;
        char* p = ende;
        std::uint32_t rest = g;
        do {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (i != oben)
            for (std::ptrdiff_t fehlend = 9 - (ende - p); fehlend > 0; --fehlend) text.push_back('0');
        text.append(p, ende);
    }
    mpz_class wert;
    const int ok = mpz_set_str(wert.get_mpz_t(), text.c_str(), 10);
    assert(ok == 0);
    (void)ok;
    return wert;
}

TFeld GrossZuFeld(const mpz_class& x) {
    assert(sgn(x) >= 0);
    const std::string text = x.get_str(10);
    TFeld feld(1, 0.0L);
    feld.reserve(text.size() / 9 + 2);
    // Von rechts in Gruppen zu neun Ziffern.
    for (std::size_t ende = text.size(); ende > 0;) {
        const std::size_t anfang = ende >= 9 ? ende - 9 : 0;
        std::uint32_t g = 0;
        for (std::size_t i = anfang; i < ende; ++i) g = g * 10 + static_cast<std::uint32_t>(text[i] - '0');
        feld.push_back(static_cast<long double>(g));
        ende = anfang;
    }
    return feld;
}

} // namespace PrimzahlLauf
