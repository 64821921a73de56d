#include "run/schnell/beweis/ecpp/Kette.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Kurve.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Primzahlen bis 2^20 und ihre Produkte zu Gruppen unter 2^64 für die Probedivision der Ordnungen.
struct TKleinePrimzahlen {
    std::vector<std::uint32_t> primzahlen;
    std::vector<size_t> gruppenAnfang; // Gruppe g: primzahlen[gruppenAnfang[g] … gruppenAnfang[g + 1])
    std::vector<u64> gruppenProdukt;
    std::vector<u64> inverse;        // p⁻¹ mod 2^64: p | r ⇔ r·p⁻¹ mod 2^64 ≤ ⌊(2^64 − 1)/p⌋
    std::vector<u64> teilbarBis;
};

const TKleinePrimzahlen& KleinePrimzahlenBis2Hoch20() {
    static const TKleinePrimzahlen tabelle = [] {
        constexpr std::uint32_t grenze = 1u << 20;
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
        for (std::uint32_t p : t.primzahlen) {
            u64 inv = p; // Newton: jeder Schritt verdoppelt die richtigen Bits (p·p ≡ 1 mod 8)
            for (int i = 0; i < 5; ++i) inv *= 2 - p * inv;
            t.inverse.push_back(inv);
            t.teilbarBis.push_back(UINT64_MAX / p);
        }
        return t;
    }();
    return tabelle;
}

// Bis wohin die Ordnungen von kleinen Faktoren befreit werden: größere Schranken lassen mehr
// Ordnungen zu und nehmen je Schritt mehr Bits ab (weniger Schritte, weniger Kurven), kosten aber je
// Ordnung mehr Divisionen; über 2^20 überwiegen die Divisionen auch bei 500 Ziffern.
std::uint32_t ProbeSchranke(const mpz_class& N) {
    const size_t bits = mpz_sizeinbase(N.get_mpz_t(), 2);
    if (bits < 256) return 1u << 14;
    if (bits < 512) return 1u << 16;
    if (bits < 800) return 1u << 17;
    return 1u << 20;
}

// Die Probedivision der Ordnungen m = N + 1 − t eines Schritts: N + 1 modulo der Gruppenprodukte
// einmal je N, je Ordnung nur noch t (etwa halb so lang wie N) und je Primzahl ein Produkt statt einer
// Division.
class TProbeTeiler {
public:
    TProbeTeiler(const mpz_class& N, std::uint32_t schranke) : tabelle(KleinePrimzahlenBis2Hoch20()), n1(N + 1) {
        for (size_t g = 0; g < tabelle.gruppenProdukt.size(); ++g) {
            if (tabelle.primzahlen[tabelle.gruppenAnfang[g]] > schranke) break;
            restN1.push_back(mpz_fdiv_ui(n1.get_mpz_t(), tabelle.gruppenProdukt[g]));
        }
    }

    // s = der Teil von m = N + 1 − t aus 2 und den Primzahlen bis zur Schranke, rest = m/s.
    void Teile(const mpz_class& t, mpz_class& s, mpz_class& rest) const {
        rest = n1 - t;
        const auto zweien = mpz_scan1(rest.get_mpz_t(), 0);
        rest >>= zweien;
        s = 1;
        s <<= zweien;
        mpz_class betragT;
        mpz_abs(betragT.get_mpz_t(), t.get_mpz_t());
        const bool negativ = t < 0;
        for (size_t g = 0; g < restN1.size(); ++g) {
            const u64 produkt = tabelle.gruppenProdukt[g];
            const u64 tg = mpz_fdiv_ui(betragT.get_mpz_t(), produkt);
            // r = (N + 1 − t) mod produkt aus a = restN1, b = tg < produkt, modulo 2^64 gerechnet
            const u64 a = restN1[g];
            u64 r;
            if (negativ) {
                r = a + tg;
                if (r < a || r >= produkt) r -= produkt; // a + b < 2·produkt
            } else {
                r = a >= tg ? a - tg : a - tg + produkt;
            }
            for (size_t i = tabelle.gruppenAnfang[g]; i < tabelle.gruppenAnfang[g + 1]; ++i) {
                if (r * tabelle.inverse[i] > tabelle.teilbarBis[i]) continue;
                const std::uint32_t p = tabelle.primzahlen[i];
                while (mpz_divisible_ui_p(rest.get_mpz_t(), p) != 0) {
                    mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), p);
                    s *= p;
                }
            }
        }
    }

private:
    const TKleinePrimzahlen& tabelle;
    mpz_class n1;
    std::vector<u64> restN1;
};

// Fermat zur Basis 2 über mpz_powm (Montgomery-Reduktion, Fenster): verwirft die meisten
// zusammengesetzten q mit einer Potenz, bevor BPSW die übrigen prüft.
bool IstFermatPseudoprimzahlBasis2(const mpz_class& q) {
    static const mpz_class zwei = 2;
    const mpz_class q1 = q - 1;
    mpz_class x;
    mpz_powm(x.get_mpz_t(), zwei.get_mpz_t(), q1.get_mpz_t(), q.get_mpz_t());
    return x == 1;
}

// Wie viele Diskriminanten ein Bündel hat: genug für alle Threads, wenige genug, dass kleine h zuerst
// zum Zug kommen.
size_t BuendelGroesse(unsigned threads) { return std::max<size_t>(16, 4 * static_cast<size_t>(threads)); }

} // namespace

std::optional<TEcppAbstieg> SteigeAb(const mpz_class& N, const TSteuerung& steuerung, unsigned threads,
                                     TEcppUrteil& urteil, const std::vector<mpz_class>& verboten) {
    urteil = TEcppUrteil::Offen;
    const std::vector<TDiskriminante>& liste = EcppDiskriminanten();
    const std::uint32_t schranke = ProbeSchranke(N);
    const unsigned zahl = ThreadZahl(threads);
    std::mutex mx;
    std::optional<TEcppAbstieg> bester;
    std::atomic<bool> zusammengesetzt{false};
    const TWurzelZiehen wurzeln(N);
    const TProbeTeiler probeteiler(N, schranke);
    for (size_t anfang = 0; anfang < liste.size(); anfang += BuendelGroesse(zahl)) {
        const size_t ende = std::min(liste.size(), anfang + BuendelGroesse(zahl));
        std::atomic<size_t> naechste{anfang};
        std::atomic<bool> halt{false};
        Parallel(zahl, [&](unsigned) {
            mpz_class s, q;
            for (size_t i; !halt.load(std::memory_order_relaxed) && (i = naechste.fetch_add(1)) < ende;) {
                steuerung.PruefeStop();
                const long D = liste[i].D;
                // das Hauptgeschlecht vor der Wurzel: es verwirft die meisten D ohne Potenz
                const int k = PruefeHauptgeschlecht(liste[i], N);
                if (k == 0) { // gemeinsamer Teiler mit |D| < N
                    zusammengesetzt.store(true);
                    halt.store(true);
                    return;
                }
                if (k != 1) continue;
                const std::optional<mpz_class> wurzel = wurzeln.Wurzel(D);
                if (!wurzel) {
                    zusammengesetzt.store(true);
                    halt.store(true);
                    return;
                }
                const auto uv = Cornacchia(D, N, *wurzel);
                if (!uv) continue;
                for (const mpz_class& t : Spuren(D, uv->first, uv->second)) {
                    probeteiler.Teile(t, s, q);
                    if (s == 1 || !IstUeberHasseSchranke(q, N)) continue;
                    if (std::find(verboten.begin(), verboten.end(), q) != verboten.end()) continue;
                    {
                        const std::lock_guard<std::mutex> l(mx);
                        if (bester && bester->q <= q) continue;
                    }
                    if (!IstFermatPseudoprimzahlBasis2(q) || !IstBpswWahrscheinlichPrim(q, steuerung)) continue;
                    const std::lock_guard<std::mutex> l(mx);
                    if (!bester || q < bester->q) bester = TEcppAbstieg{N, D, t, s, q};
                }
            }
        }, halt);
        steuerung.PruefeStop();
        if (zusammengesetzt.load()) {
            urteil = TEcppUrteil::Zusammengesetzt;
            return std::nullopt;
        }
        if (bester) return bester;
    }
    return std::nullopt;
}

TEcppErgebnis BeweiseEcpp(const mpz_class& n, const TSteuerung& steuerung, unsigned threads, bool vorpruefen) {
    TEcppErgebnis ergebnis;
    const unsigned zahl = ThreadZahl(threads);
    if (n < 2) {
        ergebnis.urteil = TEcppUrteil::Zusammengesetzt;
        return ergebnis;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 64) {
        ergebnis.urteil = IstPrimBewiesen(GmpZuU128(n)) ? TEcppUrteil::Prim : TEcppUrteil::Zusammengesetzt;
        if (ergebnis.urteil == TEcppUrteil::Prim) ergebnis.zertifikat = TZertifikat{n, {}};
        return ergebnis;
    }
    if (mpz_gcd_ui(nullptr, n.get_mpz_t(), 6) != 1 || (vorpruefen && !IstBpswWahrscheinlichPrim(n, steuerung))) {
        ergebnis.urteil = TEcppUrteil::Zusammengesetzt;
        return ergebnis;
    }
    // Der Abstieg; eine Stufe ohne Ordnung nimmt die vorige zurück (höchstens rueckschritteGrenze
    // Mal), deren q dann verboten ist.
    constexpr int rueckschritteGrenze = 32;
    std::vector<TEcppAbstieg> kette;
    std::vector<mpz_class> verboten;
    int rueckschritte = 0;
    for (mpz_class N = n; mpz_sizeinbase(N.get_mpz_t(), 2) > 64;) {
        TEcppUrteil urteil = TEcppUrteil::Offen;
        std::optional<TEcppAbstieg> stufe = SteigeAb(N, steuerung, zahl, urteil, verboten);
        if (!stufe) {
            if (kette.empty()) { // n selbst: zusammengesetzt oder ohne passende Diskriminante
                ergebnis.urteil = urteil;
                return ergebnis;
            }
            // Ein zusammengesetztes q weiter unten widerlegt n nicht: zurück zur vorigen Stufe.
            if (++rueckschritte > rueckschritteGrenze) return ergebnis; // Offen
            verboten.push_back(N);
            N = kette.back().N;
            kette.pop_back();
            continue;
        }
        N = stufe->q;
        kette.push_back(std::move(*stufe));
    }

    // Kurven und Punkte: jede Stufe für sich, über einen gemeinsamen Zähler verteilt.
    std::vector<std::optional<TEcppSchritt>> schritte(kette.size());
    std::atomic<size_t> naechste{0};
    std::atomic<bool> halt{false};
    Parallel(std::min<unsigned>(zahl, static_cast<unsigned>(kette.size())), [&](unsigned) {
        for (size_t i; !halt.load(std::memory_order_relaxed) && (i = naechste.fetch_add(1)) < kette.size();) {
            const TEcppAbstieg& a = kette[i];
            schritte[i] = BaueEcppSchritt(a.N, a.D, a.t, a.s, 1000003ul * (i + 1), steuerung);
            if (!schritte[i]) halt.store(true);
        }
    }, halt);
    steuerung.PruefeStop();
    TZertifikat zertifikat{n, {}};
    for (auto& s : schritte) {
        if (!s) return ergebnis; // Offen
        zertifikat.schritte.push_back(std::move(*s));
    }
    // Jeder Schritt ist geprüft; hier noch die Kette und das letzte q, wie PruefeZertifikat sie prüft.
    for (size_t i = 0; i < kette.size(); ++i) {
        const TEcppSchritt& s = zertifikat.schritte[i];
        const mpz_class q = (s.N + 1 - s.t) / s.s;
        const mpz_class& weiter = i + 1 < kette.size() ? zertifikat.schritte[i + 1].N : q;
        if (q != weiter) return ergebnis;
    }
    const mpz_class& letztes = kette.back().q;
    if (mpz_sizeinbase(letztes.get_mpz_t(), 2) > 64 || !IstPrimBewiesen(GmpZuU128(letztes))) return ergebnis;
    ergebnis.urteil = TEcppUrteil::Prim;
    ergebnis.zertifikat = std::move(zertifikat);
    return ergebnis;
}

} // namespace PrimzahlLauf::Schnell
