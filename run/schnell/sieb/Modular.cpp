#include "run/schnell/sieb/Modular.h"

#include <tuple>
#include <utility>

namespace PrimzahlLauf::Schnell::Sieb {

u32 PotenzMod(u32 basis, u32 exponent, u32 p) {
    u64 r = 1, b = basis % p; // r, b < p < 2^32: Produkte < 2^64
    while (exponent != 0) {
        if ((exponent & 1u) != 0) r = r * b % p;
        b = b * b % p;
        exponent >>= 1;
    }
    return static_cast<u32>(r);
}

u32 InversMod(u32 a, u32 p) {
    i64 r0 = p, r1 = a % p, s0 = 0, s1 = 1;
    while (r1 != 0) {
        const i64 q = r0 / r1;
        std::tie(r0, r1) = std::pair(r1, r0 - q * r1);
        std::tie(s0, s1) = std::pair(s1, s0 - q * s1);
    }
    return static_cast<u32>(s0 < 0 ? s0 + p : s0);
}

int Legendre(u32 a, u32 p) {
    int t = 1;
    a %= p;
    while (a != 0) {
        while ((a & 1u) == 0) {
            a >>= 1;
            if ((p & 7u) == 3 || (p & 7u) == 5) t = -t;
        }
        std::swap(a, p);
        if ((a & 3u) == 3 && (p & 3u) == 3) t = -t;
        a %= p;
    }
    return p == 1 ? t : 0;
}

u32 WurzelMod(u32 a, u32 p) {
    a %= p;
    if (a == 0) return 0;
    if (p % 4 == 3) return PotenzMod(a, (p + 1) / 4, p);
    u32 q = p - 1, e = 0;
    while ((q & 1u) == 0) q >>= 1, ++e;
    u32 z = 2;
    while (Legendre(z, p) != -1) ++z; // ein Nichtrest
    u64 c = PotenzMod(z, q, p), t = PotenzMod(a, q, p), r = PotenzMod(a, (q + 1) / 2, p);
    u32 m = e;
    while (t != 1) {
        u32 i = 0;
        for (u64 t2 = t; t2 != 1; t2 = t2 * t2 % p) ++i;
        u64 b = c;
        for (u32 j = 0; j + 1 < m - i; ++j) b = b * b % p;
        m = i;
        c = b * b % p;
        t = t * c % p;
        r = r * b % p;
    }
    return static_cast<u32>(r);
}

} // namespace PrimzahlLauf::Schnell::Sieb
