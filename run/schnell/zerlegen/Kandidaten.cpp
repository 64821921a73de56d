#include "run/schnell/zerlegen/Kandidaten.h"

#include "run/schnell/kern/Montgomery.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// 2^e mod q für ungerades q < 2^64 mit der Montgomery-Reduktion zu R = 2^64, nur Quadrate und
// Verdopplungen. Ergebnis in Montgomery-Darstellung: 2^e ≡ 1 genau dann, wenn es R mod q ist.
bool TeiltMersenne64(u64 q, unsigned e) {
    const u64 qinv = InversesModulo2Hoch64(q); // q · qinv ≡ 1 (mod 2^64)
    const u64 eins = (0 - q) % q;              // R mod q = (2^64 − q) mod q
    u64 x = eins;
    for (int i = 31 - __builtin_clz(e); i >= 0; --i) {
        x = detail::MontMul64(x, x, q, qinv); // x² · R⁻¹
        if ((e >> i) & 1u) {
            // x ← 2x mod q ohne Überlauf: x < q < 2^64
            x = x >= q - x ? x - (q - x) : x + x;
        }
    }
    return x == eins;
}

// Dieselbe Leiter im Ring zu 128 Bit, für q über 2^64: erst nach Jahren einer Suche erreicht, die bis
// über 2^64 reicht (der Ausschluss als Beweis läuft bis zum Stoppwunsch). Nicht eingebettet, damit der
// Weg zu 64 Bit in der heißen Schleife schlank bleibt.
[[gnu::noinline]] bool TeiltMersenne128(u128 q, unsigned e) {
    const TMont128 m(q);
    u128 x = m.Eins();
    for (int i = 31 - __builtin_clz(e); i >= 0; --i) {
        x = m.Mul(x, x);
        if ((e >> i) & 1u) x = m.Add(x, x);
    }
    return x == m.Eins();
}

} // namespace

bool TeiltMersenne(u128 q, unsigned e) {
    assert(q > 1 && (q & 1u) != 0);
    if ((q >> 64) == 0) return TeiltMersenne64(static_cast<u64>(q), e);
    return TeiltMersenne128(q, e);
}

namespace {

// Je Primteiler r und Siebprimzahl s: q = 2kr + 1 ≡ 0 (mod s) genau für k ≡ −(2r)⁻¹ (mod s); UINT32_MAX,
// wo s = r (dann ist q ≡ 1 (mod s), nie durch s teilbar).
std::vector<std::vector<std::uint32_t>> StreichReste(const std::vector<u64>& r, const std::vector<std::uint32_t>& sieb) {
    std::vector<std::vector<std::uint32_t>> streichRest(r.size(), std::vector<std::uint32_t>(sieb.size()));
    for (std::size_t a = 0; a < r.size(); ++a) {
        for (std::size_t b = 0; b < sieb.size(); ++b) {
            const u64 s = sieb[b];
            const u64 zweiR = (2 * r[a]) % s;
            if (zweiR == 0) {
                streichRest[a][b] = UINT32_MAX; // s = r: q ≡ 1 (mod s), nie durch s teilbar
                continue;
            }
            // (2r)⁻¹ mod s nach Euklid: x · 2r ≡ alt (mod s) bleibt in jedem Schritt erhalten.
            std::int64_t alt = static_cast<std::int64_t>(s), neu = static_cast<std::int64_t>(zweiR);
            std::int64_t xAlt = 0, xNeu = 1;
            while (neu != 0) {
                const std::int64_t q = alt / neu;
                alt -= q * neu;
                std::swap(alt, neu);
                xAlt -= q * xNeu;
                std::swap(xAlt, xNeu);
            }
            const u64 inv = static_cast<u64>((xAlt % static_cast<std::int64_t>(s) + static_cast<std::int64_t>(s)) %
                                             static_cast<std::int64_t>(s));
            streichRest[a][b] = static_cast<std::uint32_t>((s - inv) % s);
        }
    }
    return streichRest;
}

} // namespace

u128 SucheMersenneTeiler(unsigned e, u128 von, u128 bis, const TSteuerung& steuerung, long double wurzel) {
    assert(e >= 3 && e % 2 == 1 && von >= 3);
    const std::vector<u64> r = Primteiler(e);
    // Eine Siebprimzahl s kostet eine Inverse und spart einen Test je s Kandidaten: für eine kurze
    // Suche lohnen nur die kleinen.
    const u128 kGesamt = (bis - std::min(bis, von)) / (2 * r.front()) + 1;
    const u64 siebGrenze = static_cast<u64>(std::clamp<u128>(kGesamt / 16, 1024, 65536));
    const std::span<const std::uint32_t> allePrimzahlen = KleinePrimzahlen();
    const std::vector<std::uint32_t> sieb(
        allePrimzahlen.begin(), std::upper_bound(allePrimzahlen.begin(), allePrimzahlen.end(), siebGrenze));

    const std::vector<std::vector<std::uint32_t>> streichRest = StreichReste(r, sieb);

    constexpr u64 kJeBlock = u64{1} << 16;
    const u128 blockBreite = 2 * static_cast<u128>(r.front()) * kJeBlock;
    std::vector<std::uint8_t> gestrichen(static_cast<std::size_t>(std::min<u128>(kJeBlock, kGesamt)) + 1);
    std::vector<u128> kandidaten;
    auto zuletzt = std::chrono::steady_clock::now();

    for (u128 q0 = von; q0 <= bis;) {
        const u128 q1 = bis - q0 < blockBreite ? bis : q0 + blockBreite - 1; // Block [q0, q1]
        kandidaten.clear();
        for (std::size_t a = 0; a < r.size(); ++a) {
            const u128 zweiR = 2 * static_cast<u128>(r[a]);
            const u128 ka = (q0 - 1 + zweiR - 1) / zweiR; // kleinstes k mit 2kr + 1 ≥ q0
            const u128 kb = (q1 - 1) / zweiR;             // größtes k mit 2kr + 1 ≤ q1
            if (kb < ka) continue;
            const std::size_t anzahl = static_cast<std::size_t>(kb - ka + 1);
            std::fill(gestrichen.begin(), gestrichen.begin() + static_cast<std::ptrdiff_t>(anzahl), 0);
            for (std::size_t b = 0; b < sieb.size(); ++b) {
                const std::uint32_t rest = streichRest[a][b];
                if (rest == UINT32_MAX) continue;
                const u64 s = sieb[b];
                std::size_t i = static_cast<std::size_t>((rest + s - static_cast<u64>(ka % s)) % s);
                if (i < anzahl && zweiR * (ka + i) + 1 == s) i += s; // s selbst ist ein Kandidat
                for (; i < anzahl; i += s) gestrichen[i] = 1;
            }
            for (std::size_t i = 0; i < anzahl; ++i) {
                if (gestrichen[i] != 0) continue;
                const u128 q = zweiR * (ka + i) + 1;
                const unsigned mod8 = static_cast<unsigned>(q & 7u);
                if (mod8 == 1 || mod8 == 7) kandidaten.push_back(q);
            }
        }
        if (r.size() > 1) {
            std::sort(kandidaten.begin(), kandidaten.end());
            kandidaten.erase(std::unique(kandidaten.begin(), kandidaten.end()), kandidaten.end());
        }
        for (u128 q : kandidaten) {
            if (TeiltMersenne(q, e)) return q;
        }
        steuerung.PruefeStop();
        const auto jetzt = std::chrono::steady_clock::now();
        if (jetzt - zuletzt > std::chrono::milliseconds(200)) {
            zuletzt = jetzt;
            steuerung.MeldeFortschritt({TFortschritt::TPhase::Kandidaten, static_cast<long double>(q1), wurzel});
        }
        if (q1 == bis) break;
        q0 = q1 + 1;
    }
    return 0;
}

} // namespace PrimzahlLauf::Schnell
