#include "run/PrimzahlLauf.h"

#include "platform/Plattform.h"
#include "run/schnell/zerlegen/Zerleger.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace PrimzahlLauf {

using namespace LangZahlRechnen;

namespace {

// Der Wert von x ist v (führende Nullgruppen zählen nicht).
bool HatWert(const TFeld& x, long double v) {
    if (x.size() < 2 || x[1] != v) return false;
    for (std::size_t i = 2; i < x.size(); ++i) {
        if (x[i] != 0.0L) return false;
    }
    return true;
}

// Gerade, wenn Gruppe 1 gerade ist: 10^9 ist gerade.
bool IstGerade(const TFeld& x) {
    const long double g = x.size() > 1 ? x[1] : 0.0L;
    return static_cast<unsigned long long>(g) % 2 == 0;
}

// Über so viel Restzeit ist die Probedivision kein Weg zur Antwort mehr, sondern ein Hinweis zum Abbrechen.
constexpr long double aussichtslosAbSekunden = 86400;

// So lange gilt eine Probedivision nach ihrer letzten Meldung als laufend (sie meldet alle 200 ms).
constexpr std::int64_t probeLaeuftMs = 1500;

bool Enthaelt(const std::string& text, std::string_view teil) { return text.find(teil) != std::string::npos; }

// Die Zahl hinter marke in text, oder -1.
long long ZahlHinter(const std::string& text, std::string_view marke) {
    const std::size_t pos = text.find(marke);
    if (pos == std::string::npos) return -1;
    const char* anfang = text.c_str() + pos + marke.size();
    char* ende = nullptr;
    const long long wert = std::strtoll(anfang, &ende, 10);
    return ende == anfang ? -1 : wert;
}

// Der Stand von ECM aus dem Hinweis "… ECM, Kurve 444, B1 = 250000 …": welche Stufe der üblichen Tafel
// die Kurve erreicht und welche Teilerlänge die ganz gerechneten Stufen wahrscheinlich abdecken.
void EcmStand(const std::string& text, std::string& verfahren, std::string& erwartung) {
    const long long kurve = ZahlHinter(text, "Kurve ");
    const long long b1 = ZahlHinter(text, "B1 = ");
    if (kurve < 1) {
        verfahren = Enthaelt(text, "eigene Kurven") ? "ECM (eigene Kurven)" : "ECM";
        erwartung = "wann ECM einen Teiler trifft, ist offen";
        return;
    }
    verfahren = "ECM: Kurve " + Plattform::MitTausenderPunkten(kurve);
    if (b1 > 0) verfahren += ", B1 = " + Plattform::MitTausenderPunkten(b1);
    auto fertig = static_cast<std::uint64_t>(kurve - 1);
    unsigned abgedeckt = 0;
    for (const Schnell::TEcmStufe& stufe : Schnell::EcmStufen()) {
        const std::uint64_t kurven = stufe.kurvenGmpEcm; // die Folge der Kinder, die "Kurve N" melden
        if (kurven == 0) continue;                        // keine Stufe dieser Folge
        const bool ohneEnde = kurven == Schnell::ohneEnde;
        if (ohneEnde || fertig < kurven) {
            verfahren += " (" + std::to_string(fertig + 1) +
                         (ohneEnde ? "" : " von " + Plattform::MitTausenderPunkten(static_cast<long long>(kurven))) +
                         " für " + std::to_string(stufe.ziffern) + " Ziffern)";
            break;
        }
        fertig -= kurven;
        abgedeckt = stufe.ziffern;
    }
    // Eine ganz gerechnete Stufe findet einen Teiler ihrer Länge nur wahrscheinlich: "deckt ab", nicht
    // "schließt aus".
    erwartung = abgedeckt == 0 ? std::string("wann ECM einen Teiler trifft, ist offen")
                               : "deckt Teiler bis etwa " + std::to_string(abgedeckt) +
                                     " Ziffern ab; wann ECM trifft, ist offen";
}

} // namespace

void TLaufStand::Fortschritt(const TFortschritt& f, std::int64_t jetzt) {
    if (f.phase == TFortschritt::TPhase::Beweis) {
        // Ein Beweis in Schritten: kein Teiler und keine Schranke der Probedivision.
        if (f.wurzel != beweisGesamt) beweisErledigt = 0; // ein anderer Beweis
        beweisErledigt = std::max(beweisErledigt, f.teiler);
        beweisGesamt = f.wurzel;
        beweisZeit = jetzt;
        return;
    }
    const bool nachWurzel = !hatFortschritt || letzter.phase == TFortschritt::TPhase::Wurzel;
    letzter = f;
    hatFortschritt = true;
    letzterFortschrittZeit = jetzt;
    if (f.phase == TFortschritt::TPhase::Wurzel) {
        if (f.anteil >= 0) wurzelAnteil = std::max(wurzelAnteil, f.anteil);
        return;
    }
    letzteProbeZeit = jetzt;
    if (f.wurzel != schranke || nachWurzel) {
        // Eine neue Suche (eine andere Schranke, oder die erste nach der Wurzel): Teiler, Anteil und Rate
        // beginnen neu.
        schranke = f.wurzel;
        teiler = f.teiler;
        anteil = -1;
        rateBeginnTeiler = f.teiler;
        rateBeginnZeit = jetzt;
    }
    teiler = std::max(teiler, f.teiler);
    rateLetzteZeit = jetzt;
    const long double a = f.anteil >= 0  ? f.anteil
                          : schranke > 0 ? std::clamp(teiler / schranke, 0.0L, 1.0L)
                                         : -1;
    if (a >= 0) anteil = std::max(anteil, a);
}

void TLaufStand::Hinweis(const std::string& text, std::int64_t jetzt) {
    if (text == hinweis) return;
    hinweis = text;
    hinweisZeit = jetzt;
    beweisErledigt = 0; // die Schritte gehören zum Beweis, den der Hinweis nennt
    beweisGesamt = 0;
}

TLaufStand::TArt TLaufStand::Art(std::int64_t jetzt) const {
    if (hatFortschritt && letzter.phase == TFortschritt::TPhase::Wurzel &&
        hinweisZeit <= letzterFortschrittZeit) {
        return TArt::Wurzel;
    }
    if (letzteProbeZeit >= 0 && jetzt - letzteProbeZeit <= probeLaeuftMs) return TArt::Probedivision;
    if (hinweis.empty())
        return hatFortschritt && letzter.phase == TFortschritt::TPhase::Wurzel ? TArt::Wurzel : TArt::Keine;
    if (Enthaelt(hinweis, "ECM")) return TArt::Ecm;
    if (Enthaelt(hinweis, "quadratisches Sieb")) return TArt::Sieb;
    if (Enthaelt(hinweis, "Beweis") && Enthaelt(hinweis, "läuft") && !Enthaelt(hinweis, "Probedivision")) {
        return TArt::Beweis;
    }
    return TArt::Sonst;
}

TLaufStand::TAnzeige TLaufStand::Stand(std::int64_t jetzt) {
    TAnzeige a;
    a.seit = "läuft seit " + Plattform::VergangenText(jetzt - beginn);
    const TArt art = Art(jetzt);
    a.phasenwechsel = art != gezeigt;
    gezeigt = art;
    switch (art) {
    case TArt::Keine:
        break;
    case TArt::Wurzel:
        a.verfahren = "Wurzel wird berechnet …";
        a.anteil = wurzelAnteil;
        if (letzter.restSekunden >= 0)
            a.erwartung = "Restzeit " + Plattform::DauerWorte(letzter.restSekunden);
        break;
    case TArt::Probedivision: {
        // Was das Verfahren selbst schätzt, gilt; sonst die gemessene Rate des erreichten Teilers.
        long double rest = letzter.restSekunden;
        if (rest < 0 && rateLetzteZeit > rateBeginnZeit && teiler > rateBeginnTeiler && schranke > 0) {
            const long double jeMs =
                (teiler - rateBeginnTeiler) / static_cast<long double>(rateLetzteZeit - rateBeginnZeit);
            rest = std::max(0.0L, schranke - teiler) / jeMs / 1000.0L;
        }
        const bool kandidaten = letzter.phase == TFortschritt::TPhase::Kandidaten ||
                                (Enthaelt(hinweis, "2kp + 1") && !Enthaelt(hinweis, "Probedivision"));
        const std::string name = kandidaten ? "Suche unter 2kp + 1" : "Probedivision";
        if (rest > aussichtslosAbSekunden) {
            // Ein Anteil, der bei 0 % stehen bleibt, sagt nichts; die Dauer sagt, woran man ist, und was
            // man tun kann, hängt davon ab, was das Verfahren schon weiß.
            std::string tun;
            if (Enthaelt(hinweis, "ECM")) {
                tun = "ECM sucht weiter: warten oder abbrechen.";
            } else if (hinweis.rfind("zusammengesetzt", 0) == 0) {
                tun = "Keine Primzahl, das steht fest; den Teiler abwarten oder abbrechen.";
            } else if (hinweis.rfind("wahrscheinlich prim", 0) == 0) {
                tun = "Wahrscheinlich prim; den Beweis abwarten oder abbrechen.";
            } else {
                tun = "Warten oder abbrechen.";
            }
            a.verfahren = "Die " + name + " bis " + Plattform::KurzeZahl(schranke) + " würde " +
                          Plattform::DauerWorte(rest) + " dauern. " + tun;
            a.anteil = -1;
        } else {
            a.verfahren = name + ": Teiler " + Plattform::KurzeZahl(teiler);
            if (schranke > 0) a.verfahren += " von " + Plattform::KurzeZahl(schranke);
            a.erwartung = rest >= 0 ? "Restzeit " + Plattform::DauerWorte(rest)
                                    : std::string("Restzeit wird geschätzt …");
            a.anteil = anteil;
        }
        if (Enthaelt(hinweis, "ECM") && rest <= aussichtslosAbSekunden) { // sonst sagt es "ECM sucht weiter"
            std::string ecm, erwartung;
            EcmStand(hinweis, ecm, erwartung);
            a.daneben = "daneben " + ecm;
        }
        break;
    }
    case TArt::Ecm:
        EcmStand(hinweis, a.verfahren, a.erwartung);
        // Die Kurven vor dem Sieb enden nach ihren Stufen: was dann kommt, ist gewiss, wann ECM trifft, nicht.
        if (Enthaelt(hinweis, "vor dem Sieb")) a.erwartung = "danach das quadratische Sieb auf allen Threads";
        if (Enthaelt(hinweis, "quadratisches Sieb")) {
            // Unser Sieb meldet seine Relationen ("…, 1234 von 5000 Relationen").
            long long gefunden = 0, noetig = 0;
            const std::size_t stelle = hinweis.find("Sieb, ");
            if (stelle != std::string::npos &&
                std::sscanf(hinweis.c_str() + stelle + 6, "%lld von %lld", &gefunden, &noetig) == 2 && noetig > 0)
                a.daneben = "daneben das quadratische Sieb: " + Plattform::MitTausenderPunkten(gefunden) + " von " +
                            Plattform::MitTausenderPunkten(noetig) + " Relationen";
            else
                a.daneben = "daneben das quadratische Sieb (ohne Zwischenstand)";
        }
        break;
    case TArt::Sieb: {
        // Unser Sieb allein: seine Relationen sind der Anteil ("quadratisches Sieb, 1234 von 5070 Relationen").
        a.verfahren = "Quadratisches Sieb";
        long long gefunden = 0, noetig = 0;
        const std::size_t stelle = hinweis.find("Sieb, ");
        if (stelle != std::string::npos &&
            std::sscanf(hinweis.c_str() + stelle + 6, "%lld von %lld", &gefunden, &noetig) == 2 && noetig > 0) {
            a.erwartung = Plattform::MitTausenderPunkten(gefunden) + " von " + Plattform::MitTausenderPunkten(noetig) +
                          " Relationen";
            a.anteil = std::clamp(static_cast<long double>(gefunden) / static_cast<long double>(noetig), 0.0L, 1.0L);
        } else {
            a.erwartung = "sammelt Relationen …";
        }
        break;
    }
    case TArt::Beweis:
        a.verfahren = hinweis.substr(hinweis.find("Beweis"));
        if (beweisZeit >= hinweisZeit && beweisGesamt > 0) {
            // Ein Beweis, der Schritte meldet, zeigt Schritt und Anteil.
            a.erwartung = "Schritt " + Plattform::MitTausenderPunkten(static_cast<long long>(beweisErledigt)) + " von " +
                          Plattform::MitTausenderPunkten(static_cast<long long>(beweisGesamt));
            a.anteil = beweisErledigt / beweisGesamt;
        } else {
            a.erwartung = "meldet keinen Zwischenstand";
        }
        break;
    case TArt::Sonst: {
        // Der laufende Teil des Hinweises: hinter dem letzten Doppelpunkt oder Komma.
        std::size_t schnitt = hinweis.rfind(": ");
        if (schnitt == std::string::npos) schnitt = hinweis.rfind(", ");
        a.verfahren = schnitt == std::string::npos ? hinweis : hinweis.substr(schnitt + 2);
        break;
    }
    }
    return a;
}

std::string RechenzeitText(std::int64_t millisekunden) {
    return "Rechenzeit=" + Plattform::SekundenText(millisekunden) + " Sek.";
}

void FuehreLaufAus(const TEingaben& eingaben, TVerfahren& verfahren, const TSteuerung& steuerung,
                   TLaufErgebnis& ergebnis, const TZeilenFertig& zeilenFertig) {
    ergebnis = TLaufErgebnis{};

    TFeld N;
    if (eingaben.modus == 1) {
        TFeld P;
        TFeld T;
        KardinalZuFeld(P, 1);
        KardinalZuFeld(T, 2);
        for (int i = 0; i < eingaben.exponent; ++i) Multipliziere(P, P, T);
        KardinalZuFeld(T, 1);
        Subtrahiere(N, P, T);
    } else {
        // Ein leerer Text ist keine Zahl: derselbe Fehler wie die Umwandlung des leeren Textes.
        if (eingaben.zahlText.empty()) Plattform::ZeichenZuZahl("");
        TextZuFeld(eingaben.zahlText, N);
    }

    TFeld D;
    KardinalZuFeld(D, 3);
    FeldAusgeben(ergebnis.zeilen, N);
    if (zeilenFertig) zeilenFertig(ergebnis.zeilen);
    steuerung.PruefeStop();

    const std::int64_t start = Plattform::MonotoneMillisekunden();
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    TFeld W;
    steuerung.MeldeFortschritt({TFortschritt::TPhase::Wurzel, 0, 0});
    verfahren.BerechneWurzel(W, N, steuerung);
    ergebnis.zeilen.emplace_back();
    ergebnis.zeilen.emplace_back("Wurzel=");
    FeldAusgeben(ergebnis.zeilen, W);
    if (zeilenFertig) zeilenFertig(ergebnis.zeilen);
    steuerung.PruefeStop();

    // Die Probeteiler beginnen bei 3: Gerade Zahlen über 2 haben den Teiler 2, die 1 ist keine Primzahl.
    bool prim;
    bool teilerpaar = true;
    if (HatWert(N, 1)) {
        prim = false;
        teilerpaar = false;
    } else if (IstGerade(N) && !HatWert(N, 2)) {
        prim = false;
        KardinalZuFeld(D, 2);
    } else if (HatWert(N, 2)) {
        prim = true;
    } else {
        TTeilerErgebnis gefunden = verfahren.SucheTeiler(N, W, steuerung);
        prim = gefunden.prim;
        if (!prim) D = std::move(gefunden.teiler);
    }

    const std::int64_t dauer = Plattform::MonotoneMillisekunden() - start;
    ergebnis.rechenzeit = RechenzeitText(dauer);
    ergebnis.prim = prim;
    if (prim) {
        ergebnis.farbe = Limette;
        ergebnis.urteil = "Primzahl!";
    } else {
        ergebnis.farbe = Rot;
        ergebnis.urteil = "keine Primzahl!";
        if (teilerpaar) {
            ergebnis.zeilen.emplace_back();
            ergebnis.zeilen.emplace_back("Teiler sind:");
            FeldAusgeben(ergebnis.zeilen, D);
            TFeld Q;
            TFeld R;
            Dividiere(Q, R, N, D);
            ergebnis.zeilen.emplace_back("und");
            FeldAusgeben(ergebnis.zeilen, Q);
        }
    }
    ergebnis.fertig = true;
}

} // namespace PrimzahlLauf
