#include "run/Schnell.h"

#include "run/schnell/Gross.h"
#include "run/schnell/Kandidaten.h"
#include "run/schnell/Primtests.h"
#include "run/schnell/Rho.h"
#include "run/schnell/Zahlen.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace PrimzahlLauf {

using LangZahlRechnen::TFeld;
using namespace Schnell;

namespace {

// Über so vielen Gruppen zu 64 Bit kein BPSW: 4 · 6400 Bits · (100² · 2 Produkte) dauern schon
// über eine halbe Sekunde, und die Probedivision danach endet ohnehin nicht.
constexpr std::size_t bpswGrenze = 100;
// Über 128 Bit zerlegt ECM nur bis grossGrenze Gruppen (das Budget steht in TZerlegeBudget).
constexpr std::size_t grossGrenze = 16;
// Ist ein bewiesener Primfaktor so klein, lohnt weiteres ECM nicht: die Probedivision bis unter ihn
// bzw. die Kandidatensuche (2ke + 1 bis zu diesem k) ist billiger.
constexpr u128 genugProbedivision = u128{1} << 26;
constexpr u64 genugKandidaten = u64{1} << 22;
// Vor dem Lucas-Lehmer-Test werden die Kandidaten 2kp + 1 bis zu einem k geprüft, das etwa so viel
// kostet wie der Test selbst (p Quadrate zu (p/64)² Produkten; ein Kandidat etwa 16 Produkte, ein
// Zehntel übersteht das Sieb): kleine Teiler sind so vor einem langen Test bekannt, und ein kurzer
// Test wartet nicht auf die Suche.
u64 VorsucheK(unsigned p) {
    const double kosten = static_cast<double>(p) * (p / 64.0) * (p / 64.0);
    return static_cast<u64>(std::clamp(kosten / 2.0, 256.0, 4194304.0));
}

const char* const hinweisLucasLehmer = "zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht …";
const char* const hinweisBpswPrim = "wahrscheinlich prim (BPSW-Test), Beweis durch Probedivision läuft …";
const char* const hinweisBpswZusammengesetzt = "zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht …";
const char* const hinweisQuadrat = "zusammengesetzt (Quadratzahl), kleinster Teiler wird gesucht …";

long double Naeherung(const TLimbs& x) {
    long double wert = 0;
    for (std::size_t i = x.size(); i-- > 0;) wert = wert * 18446744073709551616.0L + static_cast<long double>(x[i]);
    return wert;
}

class TSuche {
public:
    TSuche(const TFeld& N, const TFeld& W, const TSteuerung& steuerung, unsigned threads, TZerlegeBudget budget)
        : N(N), W(W), steuerung(steuerung), threads(threads), budget(budget), stopp([&steuerung] { steuerung.PruefeStop(); }) {}

    TTeilerErgebnis Fuehre() {
        n = FeldZuLimbs(N, stopp);
        w = FeldZuLimbs(W, stopp);
        wurzelAnzeige = Naeherung(w);

        // 1. Kleine Primzahlen: der kleinste ungerade Teiler ist der kleinste Primfaktor. Bis 128 Bit
        //    zerlegen rho und ECM vollständig (Primfaktoren bis 2^16 in einigen hundert Schritten):
        //    dort lohnen nur die ersten Primzahlen.
        const u64 kleinGrenze = n.size() <= 2 ? (u64{1} << 8) : n.size() <= 64 ? (u64{1} << 16) : (u64{1} << 10);
        const bool wKlein = w.size() <= 1 && (w.empty() || w[0] <= kleinGrenze);
        const u64 schranke = wKlein ? (w.empty() ? 0 : w[0]) : kleinGrenze;
        const auto primzahlen = KleinePrimzahlen();
        const auto inverse = KleinePrimzahlenInverse();
        for (std::size_t i = 0; i < primzahlen.size(); ++i) {
            const u64 p = primzahlen[i];
            if (p > schranke) break;
            if (TeiltKlein(n, p, inverse[i])) return Teiler(p);
            if (i % 64 == 63) steuerung.PruefeStop();
        }
        if (wKlein) return Prim(); // jeder ungerade Teiler bis W geprüft
        untere = schranke + 1;     // jeder Primfaktor von N ist größer als schranke

        const unsigned e = MersenneExponent(n);
        const bool unterSchranke = n.size() <= 2 && U128AusLimbs(n) < MillerRabinSchranke;
        if (e != 0 && !unterSchranke) return Mersenne(e);
        if (n.size() <= 2) return Bis128Bit();
        return Gross();
    }

private:
    TTeilerErgebnis Prim() const { return {}; }

    TTeilerErgebnis Teiler(u128 d) const { return Teiler(LimbsAusU128(d)); }
    TTeilerErgebnis Teiler(const TLimbs& d) const {
        // D ≤ W gilt für jeden kleinsten Teiler einer zusammengesetzten Zahl; die Probe hält den Vertrag
        // auch für ein W, das kleiner wäre.
        if (Vergleiche(d, w) > 0) return Prim();
        TTeilerErgebnis e;
        e.prim = false;
        e.teiler = FeldAusLimbs(d);
        return e;
    }

    // Zerlegung beliebiger Länge mit Budget: der kleinste bewiesene Primfaktor (leer: keiner) und das
    // Produkt der übrigen Faktoren.
    struct TStandGross {
        TLimbs kleinster;
        TLimbs offen{1};
    };
    TStandGross ZerlegungGross(const TLimbs& zahl, const TLimbs& genug) {
        steuerung.PruefeStop();
        TStandGross stand;
        for (const TFaktorGross& f : ZerlegeGross(zahl, TUhr::now() + budget.gross, steuerung, threads, genug)) {
            if (f.status == TFaktor::TStatus::Prim) {
                if (stand.kleinster.empty() || Vergleiche(f.wert, stand.kleinster) < 0) stand.kleinster = f.wert;
            } else {
                stand.offen = Multipliziere(stand.offen, f.wert);
            }
        }
        return stand;
    }

    // Nach der Zerlegung: D ist der kleinste bewiesene Primfaktor, wenn die Probedivision der offenen
    // Faktoren bis unter ihn nichts findet.
    TTeilerErgebnis NachZerlegung(const TStandGross& stand) {
        if (stand.offen == TLimbs{1}) return Teiler(stand.kleinster);
        TFeld bis = W;
        if (!stand.kleinster.empty() && Vergleiche(MinusEins(stand.kleinster), w) < 0) {
            bis = FeldAusLimbs(MinusEins(stand.kleinster));
        }
        TTeilerErgebnis r = Probedivision(FeldAusLimbs(stand.offen), bis);
        if (r.prim && !stand.kleinster.empty()) return Teiler(stand.kleinster);
        return r;
    }

    // W als u128, höchstens 2^127 (weiter reicht keine Kandidatensuche).
    u128 WKappe(bool& gekappt) const {
        gekappt = w.size() > 2 || (w.size() == 2 && (w[1] >> 63) != 0);
        return gekappt ? static_cast<u128>(1) << 127 : U128AusLimbs(w);
    }

    // Probedivision des Produkts der offenen Faktoren bis zur Schranke (beides als TFeld).
    TTeilerErgebnis Probedivision(const TFeld& zahl, const TFeld& bis) {
        std::unique_ptr<TVerfahren> probe = ErzeugeVerfahren("probedivision", threads);
        if (!probe) probe = std::make_unique<TReferenz>();
        return probe->SucheTeiler(zahl, bis, steuerung);
    }

    // Faktoren bis 128 Bit: bewiesene Primfaktoren geben eine Schranke, der Rest wird durchsucht.
    struct TStand {
        u128 kleinsterPrimfaktor = 0; // 0: keiner bewiesen
        u128 offen = 1;               // Produkt der nicht bewiesenen Faktoren
        bool nurWahrscheinlichPrim = false;
    };
    TStand Zerlegung(u128 zahl) {
        const auto frist = TUhr::now() + budget.bis128Bit;
        TStand stand;
        bool zusammengesetztOffen = false;
        for (const TFaktor& f : Zerlege(zahl, frist, steuerung, threads)) {
            if (f.status == TFaktor::TStatus::Prim) {
                if (stand.kleinsterPrimfaktor == 0 || f.wert < stand.kleinsterPrimfaktor) stand.kleinsterPrimfaktor = f.wert;
            } else {
                stand.offen *= f.wert;
                if (f.status == TFaktor::TStatus::Zusammengesetzt) zusammengesetztOffen = true;
            }
        }
        stand.nurWahrscheinlichPrim = stand.offen == zahl && !zusammengesetztOffen;
        return stand;
    }

    TTeilerErgebnis Bis128Bit() {
        const u128 zahl = U128AusLimbs(n);
        const TStand stand = Zerlegung(zahl);
        if (stand.offen == 1) return stand.kleinsterPrimfaktor == 0 ? Prim() : Teiler(stand.kleinsterPrimfaktor);
        steuerung.MeldeHinweis(stand.nurWahrscheinlichPrim ? hinweisBpswPrim : hinweisBpswZusammengesetzt);
        // Der kleinste Primfaktor der offenen Faktoren, wenn er unter dem kleinsten bewiesenen liegt.
        TFeld bis = W;
        if (stand.kleinsterPrimfaktor != 0 && Vergleiche(LimbsAusU128(stand.kleinsterPrimfaktor - 1), w) < 0) {
            bis = FeldAusU128(stand.kleinsterPrimfaktor - 1);
        }
        TTeilerErgebnis r = Probedivision(FeldAusU128(stand.offen), bis);
        if (r.prim && stand.kleinsterPrimfaktor != 0) return Teiler(stand.kleinsterPrimfaktor);
        return r;
    }

    TTeilerErgebnis Mersenne(unsigned e) {
        bool gekappt = false;
        const u128 wKappe = WKappe(gekappt);
        u128 vorsucheBis = 0;
        if (!IstPrimKlein(e)) {
            // 2^r − 1 teilt N für jeden Primteiler r von e: zusammengesetzt. e ist ungerade (sonst 3 | N).
            const u64 r = Primteiler(e).front();
            steuerung.MeldeHinweis("zusammengesetzt (2^" + std::to_string(r) + " − 1 teilt die Zahl), kleinster Teiler wird gesucht …");
            if (n.size() > grossGrenze) {
                const u128 q = SucheMersenneTeiler(e, untere, wKappe, steuerung, wurzelAnzeige);
                if (q != 0) return Teiler(q);
                return gekappt ? Probedivision(N, W) : Prim();
            }
            // erst die billigen Kandidaten, dann zerlegen
            vorsucheBis = std::min<u128>(wKappe, 2 * static_cast<u128>(r) * VorsucheK(e) + 1);
            const u128 q = SucheMersenneTeiler(e, untere, vorsucheBis, steuerung, wurzelAnzeige);
            if (q != 0) return Teiler(q);
            if (vorsucheBis == wKappe && !gekappt) return Prim();
        } else {
            // e prim: erst die billigen Kandidaten, dann Lucas-Lehmer.
            vorsucheBis = std::min<u128>(wKappe, 2 * static_cast<u128>(e) * VorsucheK(e) + 1);
            const u128 q = SucheMersenneTeiler(e, untere, vorsucheBis, steuerung, wurzelAnzeige);
            if (q != 0) return Teiler(q);
            if (vorsucheBis == wKappe && !gekappt) return Prim();
            if (IstMersennePrim(e, stopp)) return Prim();
            if (n.size() > 2) steuerung.MeldeHinweis(hinweisLucasLehmer);
        }

        // Zerlegen (bis 128 Bit wie Bis128Bit, darüber mit Budget): bewiesene Primfaktoren begrenzen die
        // Suche.
        TLimbs kleinster;
        if (n.size() <= 2) {
            const TStand stand = Zerlegung(U128AusLimbs(n));
            if (stand.offen == 1) return Teiler(stand.kleinsterPrimfaktor);
            if (stand.kleinsterPrimfaktor != 0) kleinster = LimbsAusU128(stand.kleinsterPrimfaktor);
            if (IstPrimKlein(e)) steuerung.MeldeHinweis(hinweisLucasLehmer);
        } else if (n.size() <= grossGrenze) {
            const TStandGross stand = ZerlegungGross(n, LimbsAusU128(2 * static_cast<u128>(e) * genugKandidaten + 1));
            if (stand.offen == TLimbs{1}) return Teiler(stand.kleinster);
            kleinster = stand.kleinster;
        }
        u128 bis = wKappe;
        bool bisGekappt = gekappt;
        if (!kleinster.empty()) {
            const TLimbs k1 = MinusEins(kleinster);
            if (Vergleiche(k1, LimbsAusU128(wKappe)) <= 0) {
                bis = U128AusLimbs(k1);
                bisGekappt = false;
            }
        }
        const u128 q = SucheMersenneTeiler(e, vorsucheBis + 1, bis, steuerung, wurzelAnzeige);
        if (q != 0) return Teiler(q);
        if (!kleinster.empty() && !bisGekappt) return Teiler(kleinster);
        if (!bisGekappt) return Prim();
        // Die Kandidatensuche endet bei 2^127: den Rest prüft die Probedivision.
        TStandGross stand;
        stand.kleinster = kleinster;
        stand.offen = n;
        return NachZerlegung(stand);
    }

    TTeilerErgebnis Gross() {
        const TLimbs w1 = MinusEins(w);
        const bool istQuadrat = Vergleiche(Multipliziere(w, w), n) == 0 || Vergleiche(Multipliziere(w1, w1), n) == 0;
        bool wahrscheinlichPrim = false;
        if (istQuadrat) {
            steuerung.MeldeHinweis(hinweisQuadrat);
        } else if (n.size() <= bpswGrenze) {
            wahrscheinlichPrim = IstBpswWahrscheinlichPrim(n, false, stopp);
            steuerung.MeldeHinweis(wahrscheinlichPrim ? hinweisBpswPrim : hinweisBpswZusammengesetzt);
        }
        if (n.size() <= grossGrenze && (istQuadrat || n.size() <= bpswGrenze)) {
            if (wahrscheinlichPrim) {
                steuerung.PruefeStop();
                if (BeweisePrimGross(n, TUhr::now() + budget.gross, steuerung, threads)) return Prim();
            } else {
                return NachZerlegung(ZerlegungGross(n, LimbsAusU128(genugProbedivision)));
            }
        }
        return Probedivision(N, W);
    }

    const TFeld& N;
    const TFeld& W;
    const TSteuerung& steuerung;
    unsigned threads;
    TZerlegeBudget budget;
    std::function<void()> stopp;
    TLimbs n;
    TLimbs w;
    long double wurzelAnzeige = 0;
    u64 untere = 3;
};

} // namespace

TTeilerErgebnis TSchnell::SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung& steuerung) {
    TSuche suche(N, W, steuerung, threads, budget);
    return suche.Fuehre();
}

} // namespace PrimzahlLauf
