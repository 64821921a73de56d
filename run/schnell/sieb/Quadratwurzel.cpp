#include "run/schnell/sieb/Quadratwurzel.h"

#include <algorithm>
#include <cassert>

namespace PrimzahlLauf::Schnell::Sieb {

std::optional<mpz_class>
TeilerAusAbhaengigkeiten(const TFaktorBasis& basis, const std::vector<TRelation>& relationen,
                         const std::vector<std::vector<std::size_t>>& abhaengigkeiten) {
    const mpz_class& n = basis.n;
    std::vector<u32> exponent(basis.prim.size() + 1);
    for (const std::vector<std::size_t>& menge : abhaengigkeiten) {
        std::fill(exponent.begin(), exponent.end(), 0);
        mpz_class x = 1, y = 1;
        bool voll = true;
        for (std::size_t i : menge) {
            const TRelation& r = relationen[i];
            voll = voll && r.IstVoll();
            x = x * r.x % n;
            y = y * r.grossWurzel % n;
            for (u32 c : r.faktoren) ++exponent[c];
        }
        bool gerade = true;
        for (std::size_t c = 1; c < exponent.size(); ++c) {
            if (exponent[c] % 2 != 0) gerade = false;
            if (exponent[c] < 2) continue;
            mpz_class pe;
            mpz_powm_ui(pe.get_mpz_t(), mpz_class(basis.prim[c - 1]).get_mpz_t(), exponent[c] / 2,
                        n.get_mpz_t());
            y = y * pe % n;
        }
        assert(voll && gerade && exponent[0] % 2 == 0);
        if (!voll || !gerade || exponent[0] % 2 != 0) continue;
        // X² ≢ Y²: eine falsche Relation in der Menge, ihr ggT hieße nichts
        if ((x * x - y * y) % n != 0) continue;
        // X − Y und X + Y: je ein ggT, nur ein echter Teiler 1 < g < n ist ein Ergebnis
        for (const mpz_class& d : {mpz_class(x - y), mpz_class(x + y)}) {
            mpz_class g;
            mpz_gcd(g.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
            if (g > 1 && g < n) return g;
        }
    }
    return std::nullopt;
}

} // namespace PrimzahlLauf::Schnell::Sieb
