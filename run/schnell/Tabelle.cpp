#include "run/schnell/Tabelle.h"

#include "run/schnell/Kerne.h"
#include "run/schnell/Politik.h"
#include "run/schnell/ablauf/Team.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/beweis/Primtests.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Zeilennummer für die Meldung, 1 für die erste.
std::string ZeilenFehler(std::size_t zeile, const std::string& grund) {
    return "Zeile " + std::to_string(zeile) + ": " + grund;
}

// Eine Zahl für den Hinweis: ganz bis 24 Ziffern, sonst Anfang, Ende und die Zahl der Ziffern.
std::string Kurz(const mpz_class& x) {
    const std::string text = x.get_str();
    if (text.size() <= 24) return text;
    return text.substr(0, 8) + "…" + text.substr(text.size() - 8) + " (" + std::to_string(text.size()) +
           " Ziffern)";
}

std::string Potenz(unsigned e) { return "2^" + std::to_string(e) + " − 1"; }

static_assert((static_cast<u128>(1) << (Politik::tabelleAbExponent - 1)) - 1 < MillerRabinSchranke &&
                  (static_cast<u128>(1) << Politik::tabelleAbExponent) - 1 >= MillerRabinSchranke,
              "die Tabelle beginnt beim ersten 2^e − 1 über der Miller-Rabin-Schranke");

} // namespace

std::filesystem::path StandardTabellenPfad() {
    if (const char* pfad = std::getenv("PRIMZAHLTEST_TABELLE"); pfad != nullptr && *pfad != '\0') return pfad;
    std::error_code fehler;
    const std::filesystem::path programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (fehler || programm.empty()) return {};
    return programm.parent_path().parent_path() / "share" / "primzahltest" / tabellenDateiName;
}

TTabelle TTabelle::Lies(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    if (!datei) throw ETabelle("die Datei " + pfad.string() + " fehlt oder lässt sich nicht lesen");
    std::ostringstream text;
    text << datei.rdbuf();
    if (datei.bad()) throw ETabelle("die Datei " + pfad.string() + " lässt sich nicht lesen");
    try {
        return AusText(text.str());
    } catch (const ETabelle& e) {
        throw ETabelle(pfad.string() + ", " + e.what());
    }
}

TTabelle TTabelle::AusText(std::string_view text) {
    TTabelle t;
    t.teile.resize(tabelleBisExponent + 1);
    unsigned naechstes = 2; // das d, das die nächste Zeile tragen muss
    std::size_t nummer = 0;
    while (!text.empty()) {
        const std::size_t ende = std::min(text.find('\n'), text.size());
        std::string_view zeile = text.substr(0, ende);
        text.remove_prefix(std::min(ende + 1, text.size()));
        ++nummer;
        if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
        if (zeile.empty() || zeile.front() == '#') continue;
        // "d:" und die Faktoren, getrennt durch Leerzeichen
        const std::size_t doppelpunkt = zeile.find(':');
        if (doppelpunkt == std::string_view::npos) throw ETabelle(ZeilenFehler(nummer, "ohne \"d:\""));
        const std::string_view kopf = zeile.substr(0, doppelpunkt);
        if (kopf.empty() || kopf.size() > 4 || kopf.find_first_not_of("0123456789") != std::string_view::npos)
            throw ETabelle(ZeilenFehler(nummer, "\"" + std::string(kopf) + "\" ist kein Exponent"));
        const unsigned d = static_cast<unsigned>(std::stoul(std::string(kopf)));
        if (d > tabelleBisExponent)
            throw ETabelle(ZeilenFehler(nummer, "Zeile für d = " + std::to_string(d) + " zu viel"));
        if (d != naechstes)
            throw ETabelle(ZeilenFehler(nummer, "die Zeile für d = " + std::to_string(naechstes) + " fehlt"));
        ++naechstes;
        std::string_view rest = zeile.substr(doppelpunkt + 1);
        std::vector<mpz_class>& faktoren = t.teile[d];
        while (!rest.empty()) {
            const std::size_t anfang = rest.find_first_not_of(' ');
            if (anfang == std::string_view::npos) break;
            rest.remove_prefix(anfang);
            const std::string_view wort = rest.substr(0, std::min(rest.find(' '), rest.size()));
            rest.remove_prefix(wort.size());
            if (wort.find_first_not_of("0123456789") != std::string_view::npos || wort.front() == '0')
                throw ETabelle(ZeilenFehler(nummer, "\"" + std::string(wort.substr(0, 30)) + "\" ist keine Zahl"));
            mpz_class p(std::string(wort), 10);
            if (p < 2) throw ETabelle(ZeilenFehler(nummer, "der Faktor " + p.get_str() + " ist kleiner als 2"));
            if (!faktoren.empty() && p < faktoren.back())
                throw ETabelle(ZeilenFehler(nummer, "die Faktoren stehen nicht aufsteigend"));
            faktoren.push_back(std::move(p));
        }
        if (faktoren.empty()) throw ETabelle(ZeilenFehler(nummer, "keine Faktoren für d = " + std::to_string(d)));
    }
    if (naechstes <= tabelleBisExponent) {
        throw ETabelle(naechstes == 2 ? std::string("keine Zeilen")
                                      : "die Zeilen ab d = " + std::to_string(naechstes) + " fehlen");
    }
    return t;
}

std::vector<mpz_class> TTabelle::Faktoren(unsigned e) const {
    std::vector<mpz_class> alle;
    if (e < 2 || e > tabelleBisExponent) return alle;
    for (unsigned d = 2; d <= e; ++d) {
        if (e % d == 0) alle.insert(alle.end(), teile[d].begin(), teile[d].end());
    }
    std::sort(alle.begin(), alle.end());
    return alle;
}

unsigned TabellenExponent(const mpz_class& n) {
    const mpz_class n1 = n + 1;
    if (n < 1 || mpz_popcount(n1.get_mpz_t()) != 1) return 0;
    const auto e = static_cast<unsigned long>(mpz_scan1(n1.get_mpz_t(), 0));
    return e >= Politik::tabelleAbExponent && e <= tabelleBisExponent ? static_cast<unsigned>(e) : 0;
}

TFaktorenBeweis BeweiseFaktoren(const std::vector<mpz_class>& faktoren, const TSteuerung& steuerung,
                                unsigned threads) {
    TFaktorenBeweis ergebnis;
    std::vector<mpz_class> gross = faktoren;
    std::sort(gross.begin(), gross.end());
    gross.erase(std::unique(gross.begin(), gross.end()), gross.end());
    // Die teuersten Beweise zuerst, damit am Ende nicht einer allein rechnet: absteigend nach dem Wert,
    // nicht nur nach der Länge, damit alle über der Miller-Rabin-Schranke vor allen darunter stehen
    // (zwei Zahlen mit 82 Bit können auf beiden Seiten liegen).
    std::sort(gross.begin(), gross.end(), [](const mpz_class& a, const mpz_class& b) { return a > b; });
    // Unter der Schranke entscheidet Miller-Rabin in Mikrosekunden: gleich hier.
    std::vector<TBeweisErgebnis> urteile(gross.size());
    std::size_t teuer = 0;
    while (teuer < gross.size() && !IstUnterMillerRabinSchranke(gross[teuer])) ++teuer;
    for (std::size_t i = teuer; i < gross.size(); ++i) {
        const bool prim = gross[i] > 1 && IstPrimBewiesen(GmpZuU128(gross[i]));
        urteile[i] = {prim ? TBeweis::Prim : TBeweis::Zusammengesetzt, "Miller-Rabin-Test"};
    }
    const unsigned budget = ThreadZahl(threads);
    std::atomic<std::size_t> naechster{0};
    std::atomic<bool> gescheitert{false};
    std::mutex mutex;
    std::exception_ptr fehler;
    const auto arbeite = [&] {
        try {
            for (std::size_t i; !gescheitert.load() && (i = naechster.fetch_add(1)) < teuer;) {
                const mpz_class& p = gross[i];
                if (mpz_even_p(p.get_mpz_t())) {
                    urteile[i] = {TBeweis::Zusammengesetzt, "gerade"};
                } else if (!IstBpswWahrscheinlichPrim(p, steuerung)) {
                    urteile[i] = {TBeweis::Zusammengesetzt, "BPSW-Test"};
                } else {
                    // Sind weniger Beweise offen als Threads, rechnet ECPP für jeden auf mehreren.
                    const std::size_t offen = teuer - i;
                    const unsigned anteil =
                        offen >= budget ? 1u : static_cast<unsigned>(budget / offen);
                    urteile[i] = BeweisePrim(p, steuerung, {}, anteil);
                }
                if (urteile[i].urteil != TBeweis::Prim) gescheitert.store(true);
            }
        } catch (...) {
            // EAbbruch sehen alle Arbeiter zugleich; geworfen wird unten einmal.
            const std::lock_guard<std::mutex> sperre(mutex);
            if (!fehler) fehler = std::current_exception();
            gescheitert.store(true);
        }
    };
    if (teuer > 0) {
        std::atomic<bool> halt{false}; // die Arbeiter fangen selbst und halten über gescheitert an
        Parallel(static_cast<unsigned>(std::min<std::size_t>(budget, teuer)), [&](unsigned) { arbeite(); }, halt);
    }
    steuerung.PruefeStop();
    if (fehler) std::rethrow_exception(fehler);
    for (std::size_t i = 0; i < gross.size(); ++i) {
        if (urteile[i].urteil != TBeweis::Prim) {
            ergebnis.faktor = gross[i];
            ergebnis.beweis = urteile[i];
            return ergebnis;
        }
    }
    ergebnis.alleBewiesen = true;
    return ergebnis;
}

TTabellenAntwort TeilerAusTabelle(const std::filesystem::path& pfad, const mpz_class& n, unsigned e,
                                  const TSteuerung& steuerung, unsigned threads) {
    TTabellenAntwort antwort;
    const auto verwirf = [&](const std::string& grund) {
        antwort.hinweis = "Tabelle bekannter Zerlegungen nicht benutzt (" + grund +
                          "); der kleinste Teiler wird berechnet";
        return antwort;
    };
    if (n != (mpz_class(1) << e) - 1 || e < 2 || e > tabelleBisExponent)
        return verwirf("die Zahl ist nicht " + Potenz(e));
    if (pfad.empty()) return verwirf("der Ordner des Programms ist unbekannt");
    std::vector<mpz_class> faktoren;
    try {
        faktoren = TTabelle::Lies(pfad).Faktoren(e);
    } catch (const ETabelle& fehler) {
        return verwirf(fehler.what());
    } catch (const std::bad_alloc&) {
        return verwirf("zu wenig Speicher für die Tabelle");
    }
    steuerung.PruefeStop();
    mpz_class produkt = 1;
    for (const mpz_class& p : faktoren) {
        if (!mpz_divisible_p(n.get_mpz_t(), p.get_mpz_t()))
            return verwirf("der Faktor " + Kurz(p) + " teilt " + Potenz(e) + " nicht");
        produkt *= p;
    }
    if (produkt != n) return verwirf("das Produkt der Faktoren ist nicht " + Potenz(e));

    steuerung.MeldeHinweis("Tabelle bekannter Zerlegungen: " + std::to_string(faktoren.size()) +
                           (faktoren.size() == 1 ? " Faktor wird" : " Faktoren werden") + " im Lauf bewiesen …");
    const TFaktorenBeweis beweis = BeweiseFaktoren(faktoren, steuerung, threads);
    if (!beweis.alleBewiesen) {
        return verwirf("der Faktor " + Kurz(beweis.faktor) +
                       (beweis.beweis.urteil == TBeweis::Zusammengesetzt
                            ? " ist nicht prim (" + beweis.beweis.verfahren + ")"
                            : " ließ sich nicht als prim beweisen"));
    }
    antwort.gilt = true;
    antwort.kleinster = faktoren.front();
    antwort.hinweis = faktoren.size() == 1
                          ? "Primzahl laut Tabelle bekannter Zerlegungen, im Lauf bewiesen"
                          : "kleinster Teiler aus der Tabelle bekannter Zerlegungen, jeder Faktor im Lauf bewiesen";
    return antwort;
}

} // namespace PrimzahlLauf::Schnell
