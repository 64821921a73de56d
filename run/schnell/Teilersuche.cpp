#include "run/schnell/Teilersuche.h"

#include "run/schnell/Politik.h"
#include "run/GrossZahl.h"
#include "run/Probedivision.h"
#include "run/schnell/Hinweise.h"
#include "run/schnell/Kerne.h"
#include "run/schnell/ablauf/Rennen.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/schnell/zerlegen/Kandidaten.h"
#include "run/schnell/zerlegen/Zerleger.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Kandidaten 2kr + 1 bis zu einem k, das etwa so viel kostet wie der Lucas-Lehmer-Test
// (e Quadrate zu (e/64)² Produkten; ein Kandidat etwa 16 Produkte, ein Zehntel übersteht das Sieb).
u128 VorsucheBis(unsigned e, u64 r) {
    const double kosten = static_cast<double>(e) * (e / 64.0) * (e / 64.0);
    const u64 k = static_cast<u64>(std::clamp(kosten / 2.0, 256.0, 4194304.0));
    return 2 * static_cast<u128>(r) * k + 1;
}

// Die eine Kette: jeder Teil von n wird eingeordnet (bewiesen prim, bewiesen zusammengesetzt oder
// wahrscheinlich prim ohne Beweis), eine wahrscheinliche Primzahl bewiesen, ein zusammengesetzter Teil
// geteilt, die Teile wieder eingeordnet, bis D feststeht. Die Kerne wählt sie nach der Größe: unter der
// Miller-Rabin-Schranke entscheiden Miller-Rabin und TeileKlein auf 128 Bit, darüber BPSW, BeweisePrim
// und FindeEchtenTeiler im Rennen mit dem Ausschluss kleinerer Primfaktoren.
class TKette {
public:
    TKette(const TAuftrag& auftrag, const TSteuerung& steuerung, unsigned threads)
        : a(auftrag), steuerung(steuerung), threads(ThreadZahl(threads)), untere(auftrag.untere) {}

    mpz_class Fuehre() {
        if (IstUnterMillerRabinSchranke(a.n)) {
            // ohne Urteil und ohne Hinweis: das Zerlegen dauert dort Millisekunden
            offen.push_back({a.n, TArt::Neu});
            return ZerlegeOffene();
        }
        const auto [basis, k] = ZerlegePotenz(a.n);
        if (k > 1) {
            urteil = Hinweis::Potenz(k);
            offen.push_back({basis, TArt::Neu});
            return ZerlegeOffene();
        }
        if (a.exponent != 0) return Mersenne();
        if (mpz_sizeinbase(a.n.get_mpz_t(), 2) > Politik::langBits) Melde(Hinweis::BpswLaeuft(), false);
        if (!IstBpswWahrscheinlichPrim(a.n, steuerung)) {
            urteil = Hinweis::BpswZusammengesetzt();
            offen.push_back({a.n, TArt::Zusammengesetzt});
            return ZerlegeOffene();
        }
        urteil = Hinweis::BpswWahrscheinlichPrim();
        const TBeweisErgebnis b = Beweise(a.n);
        if (b.urteil == TBeweis::Prim) return 0;
        if (b.urteil == TBeweis::Zusammengesetzt) {
            // BPSW-Pseudoprimzahl: kein Beispiel bekannt, aber die Antwort bleibt richtig
            urteil = Hinweis::ZusammengesetztDurch(b.verfahren);
            offen.push_back({a.n, TArt::Zusammengesetzt});
        } else {
            offen.push_back({a.n, TArt::Unbewiesen});
        }
        return ZerlegeOffene();
    }

private:
    enum class TArt { Neu, Zusammengesetzt, Unbewiesen };
    struct TTeil {
        mpz_class wert;
        TArt art = TArt::Neu;
    };

    // Eine Runde des Zerlegens: der kleinste zusammengesetzte Teil neben dem Ausschluss kleinerer
    // Primfaktoren bis bis (wo der in Reichweite ist), und was jede Seite fand.
    struct TRunde {
        mpz_class produkt; // der offenen Teile
        mpz_class bis;
        bool kandidaten = false;
        std::vector<TTeil>::iterator zerlegen; // offen.end(): kein zusammengesetzter Teil
        unsigned threadsAus = 1;
        double schaetzung = 0;
        bool ausschliessen = false;
        mpz_class teiler;                  // Ergebnis des Zerlegens
        std::optional<mpz_class> gefunden; // Ergebnis des Ausschlusses: 0 heißt keiner bis bis
        std::string ausStand;
    };

    const mpz_class* KleinsterPrim() const {
        return prim.empty() ? nullptr : &*std::min_element(prim.begin(), prim.end());
    }

    // Der Hinweis: was bewiesen ist, dann was läuft. suche: Text des laufenden Verfahrens.
    void Melde(const std::string& suche, bool teilerSuche = true) {
        const std::string text = Hinweis::Stand(urteil, KleinsterPrim(), suche, teilerSuche);
        if (text != gemeldet) {
            gemeldet = text;
            steuerung.MeldeHinweis(text);
        }
    }

    TBeweisErgebnis Beweise(const mpz_class& x) {
        return BeweisePrim(
            x, steuerung,
            [&](const std::string& verfahren) {
                Melde(Hinweis::BeweisLaeuft(x == a.n ? 0 : Hinweis::Ziffern(x), verfahren), false);
            },
            threads);
    }

    // Ein Teiler von 2^e − 1 unter den Kandidaten 2kr + 1 in (untere, bis], oder 0.
    mpz_class SucheKandidaten(const mpz_class& bis, const TSteuerung& s) const {
        return U128ZuGmp(SucheMersenneTeiler(a.exponent, GmpZuU128(untere + 1), GmpZuU128(bis), s,
                                             static_cast<long double>(a.wurzel.get_d())));
    }

    mpz_class Mersenne() {
        const unsigned e = a.exponent; // ungerade: sonst teilt 3 die Zahl
        const std::vector<u64> r = Primteiler(e);
        const bool wKlein = mpz_sizeinbase(a.wurzel.get_mpz_t(), 2) <= Politik::kandidatenBisBits;
        mpz_class vorsucheBis = U128ZuGmp(VorsucheBis(e, r.front()));
        if (wKlein && a.wurzel < vorsucheBis) vorsucheBis = a.wurzel;
        if (vorsucheBis > untere) {
            const mpz_class q = SucheKandidaten(vorsucheBis, steuerung);
            if (q != 0) return q;
            if (vorsucheBis >= a.wurzel) return 0;
            untere = vorsucheBis;
        }
        if (r.front() != e) {
            // die algebraischen Teile Φ_d(2), d | e, jeder für sich
            urteil = Hinweis::MersenneTeilerTeilt(r.front());
            for (const mpz_class& teil : MersenneTeile(e)) offen.push_back({teil, TArt::Neu});
            return ZerlegeOffene();
        }
        if (e > Politik::langBits) Melde(Hinweis::LucasLehmerLaeuft(), false);
        if (IstMersennePrim(e, steuerung)) return 0;
        urteil = Hinweis::LucasLehmerZusammengesetzt();
        // Vor dem Zerlegen noch etwa 2 ms Kandidaten: über 170 Bit kostet es mehr, Kurven, Kinder und
        // Sieb zu starten, als einen Teiler bis etwa 8·10^5·e zu finden (2^241 − 1: 22000409, 2^269 − 1:
        // 13822297); darunter finden rho und unsere Kurven solche Teiler schneller.
        if (e > Politik::nachsucheAbExponent) {
            mpz_class nachsucheBis = U128ZuGmp(2 * static_cast<u128>(r.front()) * Politik::nachsucheK + 1);
            if (wKlein && a.wurzel < nachsucheBis) nachsucheBis = a.wurzel;
            if (nachsucheBis > untere) {
                Melde(Hinweis::KandidatenBis(nachsucheBis));
                const mpz_class q = SucheKandidaten(nachsucheBis, steuerung);
                if (q != 0) return q;
                if (nachsucheBis >= a.wurzel) return 0;
                untere = nachsucheBis;
            }
        }
        offen.push_back({a.n, TArt::Zusammengesetzt});
        return ZerlegeOffene();
    }

    // Ein Teil unter der Miller-Rabin-Schranke: bewiesen prim, oder an der Wurzel bzw. durch TeileKlein
    // geteilt, die Teile wieder neu.
    void NimmKlein(const mpz_class& t) {
        const u128 wert = GmpZuU128(t);
        const u128 wurzel = GanzeWurzel(wert);
        if (wurzel * wurzel == wert) {
            offen.push_back({U128ZuGmp(wurzel), TArt::Neu});
            offen.push_back({U128ZuGmp(wurzel), TArt::Neu});
        } else if (IstPrimBewiesen(wert)) {
            prim.push_back(t);
        } else {
            const u128 teiler = TeileKlein(wert, TUhr::time_point::max(), steuerung, threads);
            assert(teiler != 0); // unter der Schranke ohne Frist
            offen.push_back({U128ZuGmp(teiler), TArt::Neu});
            offen.push_back({U128ZuGmp(wert / teiler), TArt::Neu});
        }
    }

    // Jeder neue Teil wird bewiesen prim, bewiesen zusammengesetzt oder bleibt wahrscheinlich prim
    // (in wahrscheinlich). Potenzen werden an der Wurzel geteilt.
    void OrdneEin() {
        wahrscheinlich.clear();
        for (std::size_t i = 0; i < offen.size();) {
            if (offen[i].art != TArt::Neu) {
                ++i;
                continue;
            }
            const mpz_class t = offen[i].wert;
            offen.erase(offen.begin() + static_cast<std::ptrdiff_t>(i));
            if (t == 1) continue;
            if (IstUnterMillerRabinSchranke(t)) {
                NimmKlein(t);
                continue;
            }
            const auto [b, k] = ZerlegePotenz(t);
            if (k > 1) {
                for (unsigned j = 0; j < k; ++j) offen.push_back({b, TArt::Neu});
                continue;
            }
            steuerung.PruefeStop();
            if (!IstBpswWahrscheinlichPrim(t, steuerung)) {
                offen.push_back({t, TArt::Zusammengesetzt});
                continue;
            }
            wahrscheinlich.push_back(t);
        }
    }

    // Die wahrscheinlichen Primzahlen erst, wenn alle kleinen Faktoren bekannt sind: ist unter dem
    // kleinsten bewiesenen Primfaktor schnell ausgeschlossen, dass das Produkt der offenen Teile einen
    // kleineren hat, braucht keiner von ihnen einen Beweis (2^241 − 1: Teiler 22000409, dann ECPP für
    // 66 Ziffern gegen eine Suche unter 45.644 Kandidaten).
    void BeweiseWahrscheinliche() {
        mpz_class produkt; // der offenen und wahrscheinlichen Teile, erst wenn gebraucht
        for (const mpz_class& t : wahrscheinlich) {
            if (!prim.empty()) {
                if (produkt == 0) {
                    produkt = Produkt();
                    for (const mpz_class& w : wahrscheinlich) produkt *= w;
                }
                const mpz_class bis = AusschlussBis(*KleinsterPrim());
                if (SchaetzeAusschluss(produkt, bis, threads) <= Politik::ausschlussStattBeweisSekunden) {
                    offen.push_back({t, TArt::Unbewiesen});
                    continue;
                }
            }
            const TBeweisErgebnis b = Beweise(t);
            if (b.urteil == TBeweis::Prim)
                prim.push_back(t);
            else
                offen.push_back({t, b.urteil == TBeweis::Zusammengesetzt ? TArt::Zusammengesetzt : TArt::Unbewiesen});
        }
    }

    // Die Schranke des Ausschlusses: unter dem kleinsten bewiesenen Primfaktor, höchstens die Wurzel von n.
    mpz_class AusschlussBis(const mpz_class& beste) const {
        mpz_class bis = beste - 1;
        if (bis > a.wurzel) bis = a.wurzel;
        return bis;
    }

    // Die Suche unter 2kr + 1, wo n = 2^e − 1 und die Schranke in 126 Bit passt; sonst die Probedivision.
    bool MitKandidaten(const mpz_class& bis) const {
        return a.exponent != 0 && mpz_sizeinbase(bis.get_mpz_t(), 2) <= Politik::kandidatenBisBits;
    }

    double SchaetzeAusschluss(const mpz_class& produkt, const mpz_class& bis, unsigned threadsAus) const {
        return MitKandidaten(bis) ? SchaetzeKandidaten(bis) / threadsAus
                                  : SchaetzeProbedivision(produkt, bis, threadsAus);
    }

    mpz_class Produkt() const {
        mpz_class p = 1;
        for (const TTeil& t : offen) p *= t.wert;
        return p;
    }

    // Schätzung für die Kandidatensuche 2kr + 1 (gemessen etwa 2 · 10^8 Kandidaten je Sekunde und
    // Thread nach dem Sieb, r der kleinste Primteiler von e).
    double SchaetzeKandidaten(const mpz_class& bis) const {
        const double kandidaten = bis.get_d() / (2.0 * static_cast<double>(Primteiler(a.exponent).front()));
        return kandidaten / 2e8;
    }

    // Der Ausschluss: kein Primfaktor der offenen Teile unter dem kleinsten bewiesenen (ohne ihn: bis
    // zur Wurzel ihres Produkts, dann ist es prim), neben dem Zerlegen des kleinsten zusammengesetzten
    // Teils, wo die Schranke in Reichweite ist; ohne zerlegbaren Teil der Ausschluss allein.
    TRunde PlaneRunde(const mpz_class* beste) {
        TRunde runde;
        runde.produkt = Produkt();
        runde.bis = beste != nullptr ? AusschlussBis(*beste) : mpz_class(sqrt(runde.produkt));
        if (runde.bis > a.wurzel) runde.bis = a.wurzel;
        runde.kandidaten = MitKandidaten(runde.bis);
        auto it = std::find_if(offen.begin(), offen.end(), [](const TTeil& t) { return t.art == TArt::Zusammengesetzt; });
        for (auto j = it; j != offen.end(); ++j) {
            if (j->art == TArt::Zusammengesetzt && j->wert < it->wert) it = j;
        }
        runde.zerlegen = it;
        const bool zerlegbar = it != offen.end();
        runde.threadsAus = zerlegbar ? std::max(1u, threads / Politik::ausschlussTeilDerThreads) : threads;
        runde.schaetzung = SchaetzeAusschluss(runde.produkt, runde.bis, runde.threadsAus);
        runde.ausschliessen = !zerlegbar || runde.schaetzung <= Politik::reichweiteSekunden;
        if (runde.ausschliessen) {
            // Ohne zerlegbaren Teil sind alle offenen wahrscheinlich prim ohne Beweis (ECPP fand keinen
            // Abstieg): dann ist der Ausschluss selbst der Beweis.
            const bool ausserReichweite = !zerlegbar && runde.schaetzung > Politik::reichweiteSekunden;
            runde.ausStand = Hinweis::Ausschluss(zerlegbar, runde.kandidaten, runde.bis, runde.schaetzung,
                                                 ausserReichweite);
        }
        return runde;
    }

    // Der Ausschluss selbst: der kleinste Primfaktor des Produkts der offenen Teile bis runde.bis, oder 0.
    mpz_class Ausschliessen(const TRunde& runde, const TSteuerung& s) const {
        if (runde.kandidaten) return SucheKandidaten(runde.bis, s);
        TProbedivision probe(runde.threadsAus);
        if (mpz_fits_ulong_p(runde.bis.get_mpz_t()))
            return mpz_class(probe.SucheTeilerBinaer(GmpZuLimbs(runde.produkt), runde.bis.get_ui(), s));
        // Jenseits von 2^64 setzt die Probedivision wörtlich fort (praktisch nie erreicht).
        const TTeilerErgebnis r = probe.SucheTeiler(GrossZuFeld(runde.produkt), GrossZuFeld(runde.bis), s);
        return r.prim ? mpz_class(0) : FeldZuGross(r.teiler);
    }

    // Zerlegen und Ausschluss der Runde im Rennen; true, wenn das Zerlegen gewann.
    bool RenneRunde(TRunde& runde) {
        const bool zerlegbar = runde.zerlegen != offen.end();
        std::vector<TAufgabe> aufgaben;
        if (zerlegbar) {
            const mpz_class zahl = runde.zerlegen->wert;
            // Der Ausschluss nimmt seinen Teil aus dem Budget der Runde, das Zerlegen den Rest.
            TThreadBudget budget(threads);
            std::optional<TThreadAnteil> ausAnteil;
            if (runde.ausschliessen) ausAnteil.emplace(budget, runde.threadsAus);
            const unsigned t = TThreadAnteil(budget, threads).Zahl();
            aufgaben.push_back([&runde, zahl, t](const TSteuerung& s, const TStand& stand) {
                runde.teiler = FindeEchtenTeiler(zahl, s, t, stand);
            });
        }
        if (runde.ausschliessen) {
            aufgaben.push_back([this, &runde](const TSteuerung& s, const TStand&) { runde.gefunden = Ausschliessen(runde, s); });
        }
        auto melde = [&](const std::string& zerlegeStand) {
            // Stand des Zerlegens (der Ausschluss meldet Fortschritt, keinen Stand)
            Melde(runde.ausschliessen ? Hinweis::Nebeneinander(runde.ausStand, zerlegeStand) : zerlegeStand);
        };
        if (zerlegbar)
            melde(Hinweis::Zerlegen());
        else
            Melde(runde.ausStand + " …", false);
        return Rennen(steuerung, aufgaben, melde) == 0 && zerlegbar;
    }

    mpz_class ZerlegeOffene() {
        for (;;) {
            OrdneEin();
            BeweiseWahrscheinliche();
            const mpz_class* beste = KleinsterPrim();
            if (offen.empty()) {
                // alle Teile bewiesen prim: D ist der kleinste (n ist zusammengesetzt, oder a.n prim
                // nach Zerlegung in einen Teil)
                return *beste == a.n ? mpz_class(0) : *beste;
            }
            if (beste != nullptr && untere + 1 >= *beste) return *beste;

            TRunde runde = PlaneRunde(beste);
            if (RenneRunde(runde)) {
                const mpz_class rest = runde.zerlegen->wert / runde.teiler;
                runde.zerlegen->wert = runde.teiler;
                runde.zerlegen->art = TArt::Neu;
                offen.push_back({rest, TArt::Neu});
                continue;
            }
            // Ausschluss fertig
            if (*runde.gefunden != 0) return *runde.gefunden;
            if (beste != nullptr) return *beste;
            // Kein Teiler bis zur Wurzel des Produkts: es ist eine Primzahl.
            return runde.produkt == a.n ? mpz_class(0) : runde.produkt;
        }
    }

    const TAuftrag& a;
    const TSteuerung& steuerung;
    unsigned threads;
    mpz_class untere;
    std::vector<TTeil> offen;
    std::vector<mpz_class> prim;
    std::vector<mpz_class> wahrscheinlich; // je Runde von OrdneEin: BPSW-Primzahlen ohne Beweis
    std::string urteil;
    std::string gemeldet;
};

} // namespace

double SchaetzeProbedivision(const mpz_class& n, const mpz_class& bis, unsigned threads) {
    // Die Probedivision prüft etwa ein Viertel der ungeraden Zahlen (Rad), jede mit einer Division je
    // 64-Bit-Gruppe; gemessen etwa 1,5 · 10^9 Gruppen je Sekunde und Thread.
    const double gruppen = static_cast<double>((mpz_sizeinbase(n.get_mpz_t(), 2) + 63) / 64);
    return bis.get_d() / 8.0 * gruppen / 1.5e9 / std::max(1u, threads);
}

mpz_class KleinsterPrimfaktor(const TAuftrag& auftrag, const TSteuerung& steuerung, unsigned threads) {
    assert(auftrag.n > 1 && mpz_odd_p(auftrag.n.get_mpz_t()));
    TKette kette(auftrag, steuerung, threads);
    return kette.Fuehre();
}

} // namespace PrimzahlLauf::Schnell
