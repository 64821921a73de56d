#include "run/schnell/sieb/Kofaktor.h"

#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/zerlegen/Rho.h"

#include <algorithm>
#include <cassert>

namespace PrimzahlLauf::Schnell::Sieb {

u64 FindeTeiler64(u64 n, u64 schritte) {
    assert(n > 3 && (n & 1u) != 0);
    // Brent aus zerlegen/Rho im 64-Bit-Ring, nur die ersten Blöcke zu 128 Schritten
    return static_cast<u64>(FindeTeilerRhoKurz(n, std::max<u64>(1, (schritte + 127) / 128)));
}

bool IstWahrscheinlichPrim64(u64 n) {
    assert(n > 1 && (n & 1u) != 0);
    if (n < 9) return true; // 3, 5, 7
    const TMont64 m(n);
    u64 d = n - 1;
    unsigned s = 0;
    while ((d & 1u) == 0) d >>= 1, ++s;
    const u64 eins = m.Eins(), minusEins = m.Sub(m.Null(), eins);
    u64 basis = m.Darstellung(2), x = eins;
    for (u64 e = d; e != 0; e >>= 1) {
        if ((e & 1u) != 0) x = m.Mul(x, basis);
        basis = m.Mul(basis, basis);
    }
    if (x == eins || x == minusEins) return true;
    for (unsigned i = 1; i < s; ++i) {
        x = m.Mul(x, x);
        if (x == minusEins) return true;
    }
    return false;
}

std::optional<std::array<u32, 2>> TeileKofaktor(u64 q, u64 schranke, u64 doppelSchranke) {
    assert(q > 0 && schranke <= (u64{1} << 32));
    if (q < schranke) return std::array<u32, 2>{static_cast<u32>(q), 1};
    if (q >= doppelSchranke || IstWahrscheinlichPrim64(q)) return std::nullopt;
    // Beide Teile unter schranke: der kleinere unter √q. So viele Schritte reichen für ihn fast immer
    // (1,2 · √p erwartet); eine Zahl, die länger braucht, ist als Relation teurer als ihr Wert.
    const u64 kleinerHoechstens = static_cast<u64>(GanzeWurzel(q));
    if (kleinerHoechstens * kleinerHoechstens == q) {
        // p²: rho bräuchte hier länger (nur eine Primzahl, deren Folge sich schließen kann)
        if (kleinerHoechstens >= schranke) return std::nullopt;
        return std::array<u32, 2>{static_cast<u32>(kleinerHoechstens), static_cast<u32>(kleinerHoechstens)};
    }
    const u64 schritte = 8 * static_cast<u64>(GanzeWurzel(kleinerHoechstens)) + 256;
    const u64 p = FindeTeiler64(q, schritte);
    if (p == 0) return std::nullopt;
    const u64 p1 = std::min(p, q / p), p2 = std::max(p, q / p);
    if (p2 >= schranke) return std::nullopt;
    return std::array<u32, 2>{static_cast<u32>(p1), static_cast<u32>(p2)};
}

} // namespace PrimzahlLauf::Schnell::Sieb
