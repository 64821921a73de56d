#include "run/schnell/beweis/ecpp/Ordnungen.h"

#include "run/schnell/ablauf/Team.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace PrimzahlLauf::Schnell {

namespace {

// Ein Gruppenprodukt d (ungerade) mit d⁻¹ mod 2^64 für die Reduktion nach Montgomery.
struct TGruppe {
    u64 d = 0, inverse = 0;
};

TGruppe Gruppe(u64 d) {
    assert(d % 2 == 1);
    u64 inv = d; // Newton: jeder Schritt verdoppelt die richtigen Bits (d·d ≡ 1 mod 8)
    for (int i = 0; i < 5; ++i) inv *= 2 - d * inv;
    return {d, inv};
}

// (r + z)·2^−64 mod d für r < d: m = (r + z)·d⁻¹ mod 2^64 macht r + z − m·d durch 2^64 teilbar, und
// (r + z − m·d)/2^64 = übertrag(r + z) − ⌊m·d/2^64⌋ liegt in (−d, 1]. Zwei Produkte, keine Division,
// kein Sprung.
inline u64 Schritt(u64 r, u64 z, const TGruppe& g) {
    u64 summe;
    const u64 uebertrag = __builtin_add_overflow(r, z, &summe) ? 1 : 0;
    const u64 m = summe * g.inverse;
    const u64 oben = static_cast<u64>((static_cast<u128>(m) * g.d) >> 64); // < d
    const u64 x = uebertrag - oben;
    return x + (uebertrag < oben ? g.d : 0);
}

// z·2^(−64·laenge) mod d für K Gruppen in einem Durchgang (K unabhängige Ketten, damit die Produkte
// einander nicht abwarten); z hat n ≤ laenge Gruppen, darüber Nullen.
template <unsigned K> void Reste(const u64* z, size_t n, size_t laenge, const TGruppe* g, u64* rest) {
    u64 r[K] = {};
    for (size_t j = 0; j < laenge; ++j) {
        const u64 zj = j < n ? z[j] : 0;
        for (unsigned k = 0; k < K; ++k) r[k] = Schritt(r[k], zj, g[k]);
    }
    for (unsigned k = 0; k < K; ++k) rest[k] = r[k];
}

} // namespace

// Die Primzahlen bis zu einer Grenze und ihre Produkte zu Gruppen unter 2^64.
struct TProbeTeiler::TKleinePrimzahlen {
    std::vector<std::uint32_t> primzahlen;
    std::vector<size_t> gruppenAnfang; // Gruppe g: primzahlen[gruppenAnfang[g] … gruppenAnfang[g + 1])
    std::vector<u64> gruppenProdukt;
    std::vector<TGruppe> gruppen;
    std::vector<u64> inverse; // p⁻¹ mod 2^64: p | r ⇔ r·p⁻¹ mod 2^64 ≤ ⌊(2^64 − 1)/p⌋
    std::vector<u64> teilbarBis;
};

namespace {

using TKleinePrimzahlen = TProbeTeiler::TKleinePrimzahlen;

TKleinePrimzahlen BaueKleinePrimzahlen(std::uint32_t grenze) {
    std::vector<bool> zusammengesetzt(grenze, false);
    TKleinePrimzahlen t;
    for (std::uint32_t p = 3; p < grenze; p += 2) {
        if (zusammengesetzt[p]) continue;
        t.primzahlen.push_back(p);
        for (u64 v = static_cast<u64>(p) * p; v < grenze; v += 2 * p) zusammengesetzt[v] = true;
    }
    u64 produkt = 1;
    t.gruppenAnfang.push_back(0);
    for (size_t i = 0; i < t.primzahlen.size(); ++i) {
        if (produkt > UINT64_MAX / t.primzahlen[i]) {
            t.gruppenProdukt.push_back(produkt);
            t.gruppenAnfang.push_back(i);
            produkt = 1;
        }
        produkt *= t.primzahlen[i];
    }
    t.gruppenProdukt.push_back(produkt);
    t.gruppenAnfang.push_back(t.primzahlen.size());
    for (u64 d : t.gruppenProdukt) t.gruppen.push_back(Gruppe(d));
    for (std::uint32_t p : t.primzahlen) {
        u64 inv = p; // Newton: jeder Schritt verdoppelt die richtigen Bits (p·p ≡ 1 mod 8)
        for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
        t.inverse.push_back(inv);
        t.teilbarBis.push_back(UINT64_MAX / p);
    }
    return t;
}

// Zwei Tafeln, jede erst beim ersten Bedarf angelegt: die lange (6 MB, etwa 15 ms) brauchen nur lange N.
const TKleinePrimzahlen& KleinePrimzahlen(std::uint32_t schranke) {
    if (schranke <= (1u << 20)) {
        static const TKleinePrimzahlen kurz = BaueKleinePrimzahlen(1u << 20);
        return kurz;
    }
    assert(schranke <= MaxProbeSchranke);
    static const TKleinePrimzahlen lang = BaueKleinePrimzahlen(MaxProbeSchranke);
    return lang;
}

// z·2^(−64·laenge) modulo der ersten gruppen Gruppenprodukte der Tafel, je vier in einem Durchgang.
void GruppenReste(const TKleinePrimzahlen& tabelle, const u64* z, size_t n, size_t laenge, size_t gruppen,
                  u64* rest) {
    size_t g = 0;
    for (; g + 4 <= gruppen; g += 4) Reste<4>(z, n, laenge, &tabelle.gruppen[g], rest + g);
    for (; g < gruppen; ++g) Reste<1>(z, n, laenge, &tabelle.gruppen[g], rest + g);
}

const u64* Gruppen(const mpz_class& z) {
    static_assert(sizeof(mp_limb_t) == sizeof(u64));
    return reinterpret_cast<const u64*>(mpz_limbs_read(z.get_mpz_t()));
}

} // namespace

// Größere Schranken lassen mehr Ordnungen zu und nehmen je Schritt mehr Bits ab (weniger Schritte,
// weniger Kurven, weniger Fermat-Tests je Fund), kosten aber je Ordnung mehr Divisionen. Gemessen mit je
// 15 Primzahlen, jede auf einem Thread (bench/ECPP.md): 300 Ziffern 2^19 vor 2^20 (5 %), 500 und 700
// Ziffern 2^20 (2^22 5 % langsamer), 1000 Ziffern 2^22 (2^20 23 %, 2^21 18 %, 2^23 16 % langsamer).
std::uint32_t ProbeSchranke(const mpz_class& N) {
    const size_t bits = mpz_sizeinbase(N.get_mpz_t(), 2);
    if (bits < 256) return 1u << 14;
    if (bits < 512) return 1u << 16;
    if (bits < 800) return 1u << 17;
    if (bits < 1200) return 1u << 19;
    if (bits < 2800) return 1u << 20;
    return 1u << 22;
}

u64 RestMontgomery(const u64* z, size_t n, u64 d) {
    const TGruppe g = Gruppe(d);
    u64 r = 0;
    Reste<1>(z, n, n, &g, &r);
    return r;
}

TProbeTeiler::TProbeTeiler(const mpz_class& N, std::uint32_t schranke, unsigned threads)
    : n1(N + 1), tafel(&KleinePrimzahlen(schranke)) {
    const TKleinePrimzahlen& tabelle = *tafel;
    while (gruppen < tabelle.gruppenProdukt.size() &&
           tabelle.primzahlen[tabelle.gruppenAnfang[gruppen]] <= schranke) {
        ++gruppen;
    }
    // |t| ≤ 2√N + 1 < 2^(bits/2 + 2)
    laenge = (mpz_sizeinbase(N.get_mpz_t(), 2) / 2 + 2) / 64 + 1;
    // (N + 1) mod d über GMP, dann wie jedes t mit 2^(−64·laenge) skaliert; bei der langen Tafel
    // (bei 1000 Ziffern etwa 10 ms) in Stücken auf mehreren Threads: die nächste Stufe wartet darauf
    restN1.resize(gruppen);
    auto rechne = [&](size_t von, size_t bis) {
        for (size_t g = von; g < bis; ++g) {
            const u64 rest = mpz_fdiv_ui(n1.get_mpz_t(), tabelle.gruppenProdukt[g]);
            Reste<1>(&rest, 1, laenge, &tabelle.gruppen[g], &restN1[g]);
        }
    };
    constexpr size_t stueck = 4096;
    if (threads <= 1 || gruppen <= 4 * stueck) {
        rechne(0, gruppen);
        return;
    }
    std::atomic<size_t> naechstes{0};
    std::atomic<bool> halt{false};
    Parallel(
        std::min<unsigned>(threads, 8),
        [&](unsigned) {
            for (size_t von; (von = naechstes.fetch_add(stueck)) < gruppen;)
                rechne(von, std::min(gruppen, von + stueck));
        },
        halt);
}

std::vector<u64> TProbeTeiler::UnskaliertN1() const {
    const TKleinePrimzahlen& tabelle = *tafel;
    std::vector<u64> rest(gruppen);
    for (size_t g = 0; g < gruppen; ++g) rest[g] = mpz_fdiv_ui(n1.get_mpz_t(), tabelle.gruppenProdukt[g]);
    return rest;
}

// Die Reste von |t| modulo der Gruppenprodukte, mit 2^(−64·L) skaliert wie restN1; |t| über 2√N + 1
// (kommt im Abstieg nicht vor) ohne Skalierung; zurück die Reste von N + 1, die dazu passen (restN1
// oder, unskaliert, in unskaliert).
const std::vector<u64>& TProbeTeiler::ResteVon(const mpz_class& t, std::vector<u64>& restT,
                                               std::vector<u64>& unskaliert) const {
    const TKleinePrimzahlen& tabelle = *tafel;
    mpz_class betragT;
    mpz_abs(betragT.get_mpz_t(), t.get_mpz_t());
    restT.resize(gruppen);
    const size_t n = mpz_size(betragT.get_mpz_t());
    if (n <= laenge) {
        GruppenReste(tabelle, Gruppen(betragT), n, laenge, gruppen, restT.data());
        return restN1;
    }
    for (size_t g = 0; g < gruppen; ++g)
        restT[g] = mpz_fdiv_ui(betragT.get_mpz_t(), tabelle.gruppenProdukt[g]);
    unskaliert = UnskaliertN1();
    return unskaliert;
}

// Zieht aus m = N + 1 − t für jedes der zahl Ziele (t, s, rest) die 2 und die Primzahlen der Tafel:
// s der kleine Teil, rest = m/s. Ein Durchgang über die Tafel für alle Ziele.
void TProbeTeiler::Ziehe(TZiel* ziele, size_t zahl, const std::vector<u64>& restT,
                         const std::vector<u64>& restN1Jetzt) const {
    const TKleinePrimzahlen& tabelle = *tafel;
    for (size_t z = 0; z < zahl; ++z) {
        TZiel& ziel = ziele[z];
        *ziel.rest = n1 - *ziel.t;
        assert(*ziel.rest > 0);
        const auto zweien = mpz_scan1(ziel.rest->get_mpz_t(), 0);
        *ziel.rest >>= zweien;
        *ziel.s = 1;
        *ziel.s <<= zweien;
    }
    auto zieheAb = [&](TZiel& ziel, std::uint32_t p) {
        while (mpz_divisible_ui_p(ziel.rest->get_mpz_t(), p) != 0) {
            mpz_divexact_ui(ziel.rest->get_mpz_t(), ziel.rest->get_mpz_t(), p);
            *ziel.s *= p;
        }
    };
    const bool negativ0 = *ziele[0].t < 0;
    const bool zwei = zahl == 2;
    for (size_t g = 0; g < gruppen; ++g) {
        const u64 produkt = tabelle.gruppenProdukt[g];
        const u64 tg = restT[g];
        // r = (N + 1 ∓ |t|)·2^(−64·laenge) mod produkt aus a = restN1, b = tg < produkt (2^−64 ist zu
        // jeder Primzahl teilerfremd: p | r ⇔ p | m), modulo 2^64 gerechnet
        const u64 a = restN1Jetzt[g];
        u64 plus = a + tg;
        if (plus < a || plus >= produkt) plus -= produkt; // a + b < 2·produkt
        const u64 minus = a >= tg ? a - tg : a - tg + produkt;
        const u64 r0 = negativ0 ? plus : minus;
        const u64 r1 = negativ0 ? minus : plus;
        for (size_t i = tabelle.gruppenAnfang[g]; i < tabelle.gruppenAnfang[g + 1]; ++i) {
            const u64 inverse = tabelle.inverse[i], bis = tabelle.teilbarBis[i];
            if (r0 * inverse <= bis) zieheAb(ziele[0], tabelle.primzahlen[i]);
            if (zwei && r1 * inverse <= bis) zieheAb(ziele[1], tabelle.primzahlen[i]);
        }
    }
}

void TProbeTeiler::Teile(const mpz_class& t, mpz_class& s, mpz_class& rest) const {
    thread_local std::vector<u64> restT, unskaliert;
    const std::vector<u64>& restN1Jetzt = ResteVon(t, restT, unskaliert);
    TZiel ziel{&t, &s, &rest};
    Ziehe(&ziel, 1, restT, restN1Jetzt);
}

void TProbeTeiler::TeilePaar(const mpz_class& t, mpz_class& s, mpz_class& rest, mpz_class& sGegen,
                             mpz_class& restGegen) const {
    thread_local std::vector<u64> restT, unskaliert;
    const std::vector<u64>& restN1Jetzt = ResteVon(t, restT, unskaliert);
    const mpz_class gegen = -t;
    TZiel ziele[2] = {{&t, &s, &rest}, {&gegen, &sGegen, &restGegen}};
    Ziehe(ziele, 2, restT, restN1Jetzt);
}

} // namespace PrimzahlLauf::Schnell
