#include "run/schnell/Teilersuche.h"

#include "run/GrossZahl.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Flint.h"
#include "run/schnell/zerlegen/Kandidaten.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/ablauf/Rennen.h"
#include "run/schnell/zerlegen/Rho.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/schnell/zerlegen/Zerleger.h"
#include "run/Probedivision.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Eine Schranke gilt als in Reichweite, wenn ihr Ausschluss geschätzt höchstens so lange dauert.
constexpr double reichweiteSekunden = 120.0;

// Bis zu dieser geschätzten Dauer schließt die Suche kleinere Teiler aus, statt eine wahrscheinliche
// Primzahl über 2^81 zu beweisen (APR-CL braucht für 60 Ziffern schon einige Millisekunden).
constexpr double ausschlussStattBeweisSekunden = 0.005;

unsigned Ziffern(const mpz_class& x) {
    // mpz_sizeinbase zählt höchstens eine Ziffer zu viel
    const std::size_t z = mpz_sizeinbase(x.get_mpz_t(), 10);
    mpz_class zehn;
    mpz_ui_pow_ui(zehn.get_mpz_t(), 10, z - 1);
    return static_cast<unsigned>(x < zehn ? z - 1 : z);
}

// Eine Zahl für den Hinweis: ganz bis 20 Ziffern, sonst als Zehnerpotenz mit drei Stellen.
std::string Kurz(const mpz_class& x) {
    if (Ziffern(x) <= 20) return x.get_str();
    long exp2 = 0;
    const double mant = mpz_get_d_2exp(&exp2, x.get_mpz_t());
    const double lg = std::log10(mant) + static_cast<double>(exp2) * std::log10(2.0);
    const double ganz = std::floor(lg);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f·10^%.0f", std::pow(10.0, lg - ganz), ganz);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string Dauer(double sekunden) {
    char text[64];
    if (sekunden < 120)
        std::snprintf(text, sizeof text, "%.0f s", std::max(1.0, sekunden));
    else if (sekunden < 7200)
        std::snprintf(text, sizeof text, "%.0f min", sekunden / 60);
    else if (sekunden < 3 * 86400.0)
        std::snprintf(text, sizeof text, "%.0f h", sekunden / 3600);
    else if (sekunden < 3 * 31557600.0)
        std::snprintf(text, sizeof text, "%.0f Tage", sekunden / 86400);
    else
        std::snprintf(text, sizeof text, "%.1e Jahre", sekunden / 31557600);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

class TKette {
public:
    TKette(const TAuftrag& auftrag, const TSteuerung& steuerung, unsigned threads)
        : a(auftrag), steuerung(steuerung), threads(ThreadZahl(threads)), untere(auftrag.untere) {}

    mpz_class Fuehre() {
        const auto [basis, k] = ZerlegePotenz(a.n);
        if (k > 1) {
            urteil = k == 2 ? "zusammengesetzt (Quadratzahl)"
                            : "zusammengesetzt (" + std::to_string(k) + ". Potenz)";
            offen.push_back({basis, TArt::Neu});
            return ZerlegeOffene();
        }
        if (a.exponent != 0) return Mersenne();
        if (mpz_sizeinbase(a.n.get_mpz_t(), 2) > 4096) Melde("BPSW-Test läuft", false);
        if (!IstBpswWahrscheinlichPrim(a.n, steuerung)) {
            urteil = "zusammengesetzt (BPSW-Test)";
            offen.push_back({a.n, TArt::Zusammengesetzt});
            return ZerlegeOffene();
        }
        urteil = "wahrscheinlich prim (BPSW-Test)";
        const TBeweisErgebnis b = Beweise(a.n, "Beweis");
        if (b.urteil == TBeweis::Prim) return 0;
        if (b.urteil == TBeweis::Zusammengesetzt) {
            // BPSW-Pseudoprimzahl: kein Beispiel bekannt, aber die Antwort bleibt richtig
            urteil = "zusammengesetzt (" + b.verfahren + ")";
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

    // Der Hinweis: was bewiesen ist, dann was läuft. suche: Text des laufenden Verfahrens.
    void Melde(const std::string& suche, bool teilerSuche = true) {
        std::string text = urteil.empty() ? suche + " …" : urteil;
        if (!urteil.empty()) {
            if (!prim.empty()) {
                const mpz_class& p = *std::min_element(prim.begin(), prim.end());
                text += ", Primfaktor " + Kurz(p) + " bewiesen";
            }
            text += teilerSuche ? (prim.empty() ? ", kleinster Teiler wird gesucht: "
                                                : ", kleinere Teiler werden ausgeschlossen: ")
                                : ", ";
            text += suche;
        }
        if (text != gemeldet) {
            gemeldet = text;
            steuerung.MeldeHinweis(text);
        }
    }

    TBeweisErgebnis Beweise(const mpz_class& x, const std::string& was) {
        return BeweisePrim(
            x, steuerung,
            [&](const std::string& verfahren) {
                Melde(was +
                          (x == a.n ? "" : " eines Faktors mit " + std::to_string(Ziffern(x)) + " Ziffern") +
                          " durch " + verfahren + " läuft …",
                      false);
            },
            threads);
    }

    mpz_class Mersenne() {
        const unsigned e = a.exponent; // ungerade: sonst teilt 3 die Zahl
        std::vector<u64> r = Primteiler(e);
        const bool ePrim = r.front() == e;
        const bool wKlein = mpz_sizeinbase(a.wurzel.get_mpz_t(), 2) <= 126;
        mpz_class vorsucheBis = U128ZuGmp(VorsucheBis(e, r.front()));
        if (wKlein && a.wurzel < vorsucheBis) vorsucheBis = a.wurzel;
        if (vorsucheBis > untere) {
            const u128 q = SucheMersenneTeiler(e, GmpZuU128(untere + 1), GmpZuU128(vorsucheBis), steuerung,
                                               static_cast<long double>(a.wurzel.get_d()));
            if (q != 0) return U128ZuGmp(q);
            if (vorsucheBis >= a.wurzel) return 0;
            untere = vorsucheBis;
        }
        if (ePrim) {
            if (e > 4096) Melde("Lucas-Lehmer-Test läuft", false);
            if (IstMersennePrim(e, steuerung)) return 0;
            urteil = "zusammengesetzt (Lucas-Lehmer-Test)";
            // Vor dem Zerlegen noch etwa 2 ms Kandidaten: über 170 Bit kostet es mehr, Kurven, Kinder und
            // Sieb zu starten, als einen Teiler bis etwa 8·10^5·e zu finden (2^241 − 1: 22000409, 2^269 − 1:
            // 13822297); darunter finden rho und unsere Kurven solche Teiler schneller.
            if (e > nachsucheAbExponent) {
                mpz_class nachsucheBis = U128ZuGmp(2 * static_cast<u128>(r.front()) * nachsucheK + 1);
                if (wKlein && a.wurzel < nachsucheBis) nachsucheBis = a.wurzel;
                if (nachsucheBis > untere) {
                    Melde("Suche unter 2kp + 1 bis " + Kurz(nachsucheBis));
                    const u128 q = SucheMersenneTeiler(e, GmpZuU128(untere + 1), GmpZuU128(nachsucheBis),
                                                       steuerung, static_cast<long double>(a.wurzel.get_d()));
                    if (q != 0) return U128ZuGmp(q);
                    if (nachsucheBis >= a.wurzel) return 0;
                    untere = nachsucheBis;
                }
            }
            offen.push_back({a.n, TArt::Zusammengesetzt});
        } else {
            // die algebraischen Teile Φ_d(2), d | e, jeder für sich
            urteil = "zusammengesetzt (2^" + std::to_string(r.front()) + " − 1 teilt die Zahl)";
            for (const mpz_class& teil : MersenneTeile(e)) offen.push_back({teil, TArt::Neu});
        }
        return ZerlegeOffene();
    }

    // So viele k nach dem Lucas-Lehmer-Test (gemessen etwa 2 · 10^8 je Sekunde: 2 ms).
    static constexpr u64 nachsucheK = 400000;
    static constexpr unsigned nachsucheAbExponent = 170;

    // Die Kandidaten 2kr + 1 bis zu einem k, das etwa so viel kostet wie der Lucas-Lehmer-Test
    // (e Quadrate zu (e/64)² Produkten; ein Kandidat etwa 16 Produkte, ein Zehntel übersteht das Sieb).
    static u128 VorsucheBis(unsigned e, u64 r) {
        const double kosten = static_cast<double>(e) * (e / 64.0) * (e / 64.0);
        const u64 k = static_cast<u64>(std::clamp(kosten / 2.0, 256.0, 4194304.0));
        return 2 * static_cast<u128>(r) * k + 1;
    }

    // Jeder neue Faktor wird bewiesen prim, bewiesen zusammengesetzt oder bleibt wahrscheinlich prim
    // ohne Beweis. Potenzen werden an der Wurzel geteilt.
    void Klassifiziere() {
        wahrscheinlich.clear();
        for (std::size_t i = 0; i < offen.size();) {
            if (offen[i].art != TArt::Neu) {
                ++i;
                continue;
            }
            const mpz_class t = offen[i].wert;
            offen.erase(offen.begin() + static_cast<std::ptrdiff_t>(i));
            if (t == 1) continue;
            if (mpz_sizeinbase(t.get_mpz_t(), 2) <= 82 && GmpZuU128(t) < MillerRabinSchranke) {
                // unter der Schranke zerlegen rho und ECM vollständig in bewiesene Primfaktoren
                for (const TFaktor& f : Schnell::Zerlege(GmpZuU128(t), TUhr::now(), steuerung, threads))
                    prim.push_back(U128ZuGmp(f.wert));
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
        // Die wahrscheinlichen Primzahlen erst, wenn alle kleinen Faktoren bekannt sind: ist unter dem
        // kleinsten bewiesenen Primfaktor schnell ausgeschlossen, dass das Produkt der offenen Teile
        // einen kleineren hat, braucht keiner von ihnen einen Beweis (2^241 − 1: Teiler 22000409, dann
        // APR-CL für 66 Ziffern gegen eine Suche unter 45.644 Kandidaten).
        mpz_class produkt; // der offenen und wahrscheinlichen Teile, erst wenn gebraucht
        for (const mpz_class& t : wahrscheinlich) {
            if (!prim.empty()) {
                if (produkt == 0) {
                    produkt = Produkt();
                    for (const mpz_class& w : wahrscheinlich) produkt *= w;
                }
                const mpz_class bis = AusschlussBis(*std::min_element(prim.begin(), prim.end()));
                if (SchaetzeAusschluss(produkt, bis, threads) <= ausschlussStattBeweisSekunden) {
                    offen.push_back({t, TArt::Unbewiesen});
                    continue;
                }
            }
            const TBeweisErgebnis b2 = Beweise(t, "Beweis");
            if (b2.urteil == TBeweis::Prim)
                prim.push_back(t);
            else
                offen.push_back(
                    {t, b2.urteil == TBeweis::Zusammengesetzt ? TArt::Zusammengesetzt : TArt::Unbewiesen});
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
        return a.exponent != 0 && mpz_sizeinbase(bis.get_mpz_t(), 2) <= 126;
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

    mpz_class ZerlegeOffene() {
        for (;;) {
            Klassifiziere();
            const mpz_class* beste = prim.empty() ? nullptr : &*std::min_element(prim.begin(), prim.end());
            if (offen.empty()) {
                // alle Faktoren bewiesen prim: D ist der kleinste (n ist zusammengesetzt, oder a.n prim
                // nach Zerlegung in einen Faktor, was Fuehre schon entschieden hätte)
                return *beste == a.n ? mpz_class(0) : *beste;
            }
            if (beste != nullptr && untere + 1 >= *beste) return *beste;

            // Der Ausschluss: kein Primfaktor der offenen Faktoren unter dem kleinsten bewiesenen (ohne
            // ihn: bis zur Wurzel ihres Produkts, dann ist es prim).
            const mpz_class produkt = Produkt();
            mpz_class bis = beste != nullptr ? AusschlussBis(*beste) : mpz_class(sqrt(produkt));
            if (bis > a.wurzel) bis = a.wurzel;
            const bool kandidaten = MitKandidaten(bis);
            auto it = std::find_if(offen.begin(), offen.end(),
                                   [](const TTeil& t) { return t.art == TArt::Zusammengesetzt; });
            for (auto j = it; j != offen.end(); ++j) {
                if (j->art == TArt::Zusammengesetzt && j->wert < it->wert) it = j;
            }
            const bool zerlegbar = it != offen.end();
            const unsigned threadsAus = zerlegbar ? std::max(1u, threads / 4) : threads;
            const double schaetzung = SchaetzeAusschluss(produkt, bis, threadsAus);
            const bool ausschliessen = !zerlegbar || schaetzung <= reichweiteSekunden;

            std::vector<TAufgabe> aufgaben;
            mpz_class teiler;
            std::optional<mpz_class> gefunden; // Ergebnis des Ausschlusses: 0 heißt keiner bis bis
            std::string zerlegeStand, ausStand;
            if (zerlegbar) {
                const mpz_class zahl = it->wert;
                const unsigned t = ausschliessen ? std::max(1u, threads - threadsAus) : threads;
                aufgaben.push_back([&, zahl, t](const TSteuerung& s, const TStand& stand) {
                    teiler = FindeEchtenTeiler(zahl, s, t, stand);
                });
            }
            if (ausschliessen) {
                // Ohne zerlegbaren Faktor sind alle offenen wahrscheinlich prim ohne Beweis (ohne FLINT
                // kein APR-CL): dann ist der Ausschluss selbst der Beweis.
                const std::string was = kandidaten ? "Suche unter 2kp + 1 bis " : "Probedivision bis ";
                ausStand = (zerlegbar ? "" : "Beweis durch ") + was + Kurz(bis) +
                           (schaetzung > 10 ? " (geschätzt " + Dauer(schaetzung) + ")" : "");
                if (!zerlegbar && schaetzung > reichweiteSekunden) {
                    ausStand += FlintVerfuegbar() ? ", kein anderes Verfahren in Reichweite"
                                                  : ", ohne FLINT kein anderer Beweis in Reichweite";
                }
                aufgaben.push_back([&, bis, produkt](const TSteuerung& s, const TStand&) {
                    if (kandidaten) {
                        const u128 q = SucheMersenneTeiler(a.exponent, GmpZuU128(untere + 1), GmpZuU128(bis),
                                                           s, static_cast<long double>(a.wurzel.get_d()));
                        gefunden = U128ZuGmp(q);
                    } else {
                        TProbedivision probe(threadsAus);
                        if (mpz_fits_ulong_p(bis.get_mpz_t())) {
                            gefunden = mpz_class(probe.SucheTeilerBinaer(GmpZuLimbs(produkt), bis.get_ui(), s));
                        } else {
                            // Jenseits von 2^64 setzt die Probedivision wörtlich fort (praktisch nie erreicht).
                            const TTeilerErgebnis r = probe.SucheTeiler(GrossZuFeld(produkt), GrossZuFeld(bis), s);
                            gefunden = r.prim ? mpz_class(0) : FeldZuGross(r.teiler);
                        }
                    }
                });
            }
            auto melde = [&](const std::string& text) {
                // Stand des Zerlegens (der Ausschluss meldet Fortschritt, keinen Stand)
                zerlegeStand = text;
                Melde(ausschliessen ? ausStand + "; " + zerlegeStand : zerlegeStand);
            };
            if (zerlegbar)
                Melde(ausschliessen ? ausStand + "; ECM" : "ECM");
            else
                Melde(ausStand + " …", false);
            const std::size_t sieger = Rennen(steuerung, aufgaben, melde);
            if (zerlegbar && sieger == 0) {
                const mpz_class rest = it->wert / teiler;
                it->wert = teiler;
                it->art = TArt::Neu;
                offen.push_back({rest, TArt::Neu});
                continue;
            }
            // Ausschluss fertig
            if (*gefunden != 0) return *gefunden;
            if (beste != nullptr) return *beste;
            // Kein Teiler bis zur Wurzel des Produkts: es ist eine Primzahl.
            return produkt == a.n ? mpz_class(0) : produkt;
        }
    }

    const TAuftrag& a;
    const TSteuerung& steuerung;
    unsigned threads;
    mpz_class untere;
    std::vector<TTeil> offen;
    std::vector<mpz_class> prim;
    std::vector<mpz_class> wahrscheinlich; // je Runde von Klassifiziere: BPSW-Primzahlen ohne Beweis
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
    TKette kette(auftrag, steuerung, threads);
    return kette.Fuehre();
}

} // namespace PrimzahlLauf::Schnell
