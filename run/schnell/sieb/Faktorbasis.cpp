#include "run/schnell/sieb/Faktorbasis.h"

#include "run/schnell/sieb/Parameter.h"

#include <primesieve.hpp>

#include <cmath>

namespace PrimzahlLauf::Schnell::Sieb {

std::optional<mpz_class> BaueFaktorBasis(TFaktorBasis& basis, const mpz_class& n, std::size_t groesse) {
    std::vector<u32> primzahlen;
    // genug Primzahlen: etwa die Hälfte ist quadratischer Rest
    const double grenze = 3.0 * groesse * std::log(3.0 * groesse + 10) + 1000;
    primesieve::generate_primes(static_cast<u32>(grenze), &primzahlen);
    std::vector<u32> nModP(primzahlen.size());
    for (std::size_t i = 0; i < primzahlen.size(); ++i) {
        nModP[i] = static_cast<u32>(mpz_fdiv_ui(n.get_mpz_t(), primzahlen[i]));
        if (nModP[i] == 0 && n != primzahlen[i]) return mpz_class(primzahlen[i]);
    }
    basis.n = n;
    basis.k = WaehleMultiplikator(n, primzahlen, nModP);
    basis.kN = n * basis.k;
    basis.prim.push_back(2);
    basis.wurzel.push_back(1);
    for (std::size_t i = 1; i < primzahlen.size() && basis.prim.size() < groesse; ++i) {
        const u32 p = primzahlen[i];
        const u32 knp = static_cast<u32>(static_cast<u64>(nModP[i]) * (basis.k % p) % p);
        if (Legendre(knp, p) < 0) continue;
        basis.prim.push_back(p);
        basis.wurzel.push_back(WurzelMod(knp, p));
    }
    for (std::size_t j = 0; j < basis.prim.size(); ++j) {
        const u32 p = basis.prim[j];
        basis.logp.push_back(static_cast<u8>(std::lround(std::log2(static_cast<double>(p)))));
        basis.magie.push_back(UINT64_MAX / p + 1);
        basis.direkt.push_back(p == 2 || basis.k % p == 0 ? 1 : 0);
        if (p < kleinsteSiebPrimzahl) basis.ersterGesiebt = static_cast<u32>(j + 1);
    }
    return std::nullopt;
}

} // namespace PrimzahlLauf::Schnell::Sieb
