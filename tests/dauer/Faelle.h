#pragma once
// Testhilfe: zufällige Läufe für die Dauertests, jeder mit der Antwort, die er geben muss (GMP).
// Zweierpotenzen, getippte Zahlen (zufällig, Teilerpaare, Primzahlen, kleine), falsche und leere Texte
// und lange Läufe, die nur ein Abbruch beendet.

#include "tests/dauer/Erwartung.h"

#include "platform/Plattform.h"
#include "run/PrimzahlLauf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Faelle {

using PrimzahlLauf::TEingaben;

// Die Verfahren mit der Zahl der Probedivisionen, die ein Lauf hier höchstens kosten darf.
struct TVerfahrenArt {
    const char* name;
    double hoechstensSchritte;
};
inline constexpr TVerfahrenArt verfahrenArten[] = {{"referenz", 2e5}, {"probedivision", 1e8}, {"schnell", 1e30}};

// Zahlen, an denen jedes Verfahren lange rechnet: Primzahlen, die die Probedivision bis zur Wurzel
// prüfen muss, ein Produkt zweier großer Primzahlen und eine Primzahl mit 1.000 Ziffern, deren Wurzel
// schon einen Augenblick dauert.
struct TLangeZahlen {
    std::vector<mpz_class> zahlen;
    TLangeZahlen() {
        const auto Naechste = [](const mpz_class& ab) {
            mpz_class p;
            mpz_nextprime(p.get_mpz_t(), ab.get_mpz_t());
            return p;
        };
        mpz_class zehnHoch;
        mpz_ui_pow_ui(zehnHoch.get_mpz_t(), 10, 18);
        zahlen.push_back(Naechste(zehnHoch)); // die wörtliche Schleife: Minuten
        mpz_ui_pow_ui(zehnHoch.get_mpz_t(), 10, 26);
        zahlen.push_back(Naechste(zehnHoch)); // die schnelle Probedivision: Stunden
        // Zwei Primfaktoren zu 60 Stellen, weit auseinander: weder Probedivision noch rho, p − 1 oder
        // Fermat finden einen in absehbarer Zeit.
        mpz_ui_pow_ui(zehnHoch.get_mpz_t(), 10, 59);
        const mpz_class p = Naechste(3 * zehnHoch);
        zahlen.push_back(p * Naechste(70 * zehnHoch + 12345));
        mpz_ui_pow_ui(zehnHoch.get_mpz_t(), 10, 999);
        zahlen.push_back(Naechste(zehnHoch));
    }
};

/// Die Zahl der Läufe aus PRIMZAHLTEST_DAUER_LAEUFE, sonst vorgabe.
inline std::size_t AnzahlLaeufe(std::size_t vorgabe) {
    const char* wert = std::getenv("PRIMZAHLTEST_DAUER_LAEUFE");
    return wert != nullptr ? std::strtoull(wert, nullptr, 10) : vorgabe;
}

/// Ein Lauf mit allem, was zum Prüfen seiner Antwort nötig ist.
struct TFall {
    std::string art;
    TEingaben eingaben;
    std::size_t verfahren = 0;
    // Für Zahlen: der Wert und, wenn bekannt, das Urteil. Für falsche Texte: die erwartete Meldung.
    mpz_class N;
    std::optional<Erwartung::TUrteil> urteil;
    std::string meldung;
    // Abbruch: nie (-2), vor dem Lauf (-1), nach so vielen Mikrosekunden aus einem anderen Thread, oder
    // in der wievielten Rückmeldung (rueckmeldungStopp > 0).
    long abbruchNachUs = -2;
    int rueckmeldungStopp = 0;

    std::string Beschreibung() const {
        std::string s = art + " mit " + verfahrenArten[verfahren].name + ": ";
        if (eingaben.modus == 1) return s + "2^" + std::to_string(eingaben.exponent) + " - 1";
        const std::string& t = eingaben.zahlText;
        return s + "\"" + (t.size() > 60 ? t.substr(0, 30) + "…(" + std::to_string(t.size()) + " Zeichen)" : t) + "\"";
    }
};

class TFallErzeuger {
public:
    explicit TFallErzeuger(std::uint64_t saat) : zufall(saat) {}

    TFall Naechster() {
        for (;;) {
            TFall f;
            f.verfahren = Zahl(0, 2);
            const unsigned wurf = Zahl(0, 99);
            if (wurf < 15) {
                f.art = "Zweierpotenz";
                f.eingaben.modus = 1;
                f.eingaben.exponent = static_cast<int>(Zahl(1, 999));
                mpz_ui_pow_ui(f.N.get_mpz_t(), 2, f.eingaben.exponent);
                f.N -= 1;
                f.urteil = Erwartung::Urteil(f.N, 100000);
            } else if (wurf < 35) {
                f.art = "Zufallszahl";
                std::string t(Zahl(1, 13), '0');
                for (char& c : t) c = static_cast<char>('0' + Zahl(0, 9));
                // Manchmal mit führenden Nullen: sie bleiben in der Auflistung stehen.
                if (Zahl(0, 4) == 0) t = std::string(Zahl(1, 12), '0') + t;
                Getippt(f, t);
            } else if (wurf < 50) {
                f.art = "Teilerpaar";
                // p · q mit den Primzahlen p ≤ q: p ist der kleinste Teiler, auch für lange q.
                const mpz_class p = NaechstePrimzahl(Zufall(1, 6));
                const mpz_class q = NaechstePrimzahl(std::max<mpz_class>(p, Zufall(1, 40)));
                const mpz_class n = p * q;
                Getippt(f, n.get_str());
            } else if (wurf < 65) {
                f.art = "Primzahl";
                Getippt(f, NaechstePrimzahl(Zufall(1, 19)).get_str());
            } else if (wurf < 75) {
                f.art = "falscher Text";
                // Zeichen für Zeichen, damit kein fremdes mitten in ein anderes gerät.
                std::vector<std::string> zeichen(Zahl(0, 20));
                for (std::string& z : zeichen) z = std::string(1, static_cast<char>('0' + Zahl(0, 9)));
                static const char* const fremde[] = {"a", "x", " ", "-", "+", ".", "ä", "\n", "\xff", "٣"};
                for (unsigned i = Zahl(1, 3); i > 0; --i) {
                    const std::size_t stelle = Zahl(0, static_cast<unsigned>(zeichen.size()));
                    zeichen.insert(zeichen.begin() + static_cast<std::ptrdiff_t>(stelle), fremde[Zahl(0, 9)]);
                }
                // Die Meldung nennt das am weitesten rechts stehende fremde Zeichen.
                std::size_t rechts = zeichen.size() - 1;
                while (zeichen[rechts].size() == 1 && zeichen[rechts][0] >= '0' && zeichen[rechts][0] <= '9') --rechts;
                std::string t;
                for (const std::string& z : zeichen) t += z;
                f.eingaben.modus = 0;
                f.eingaben.zahlText = t;
                f.meldung = "'" + Plattform::GueltigesUtf8(zeichen[rechts]) + "' ist kein gültiger Integerwert";
            } else if (wurf < 78) {
                f.art = "leerer Text";
                f.eingaben.modus = 0;
                f.meldung = "'' ist kein gültiger Integerwert";
            } else if (wurf < 88) {
                f.art = "kleine Zahl";
                static const char* const kleine[] = {"0", "1", "2", "3", "4", "9", "15", "25", "49", "1000", "000000000001"};
                Getippt(f, kleine[Zahl(0, 10)]);
            } else {
                f.art = "Abbruch";
                const std::size_t welche = Zahl(0, 3);
                // Die erste ist nur für die wörtliche Schleife lang, die zweite auch für die Probedivision.
                f.verfahren = Zahl(0, static_cast<unsigned>(std::min<std::size_t>(welche, 2)));
                Getippt(f, lange.zahlen[welche].get_str());
                f.urteil.reset();
                const unsigned wie = Zahl(0, 9);
                if (wie == 0) {
                    f.abbruchNachUs = -1;
                } else if (wie <= 2) {
                    // Die schnelle Engine meldet sich bei der Primzahl mit 1.000 Ziffern nur zweimal (BPSW
                    // bestanden, Beweis läuft) und beweist sie dann in einer knappen Minute: ein Stopp nach
                    // der dritten Rückmeldung käme nie.
                    const bool wenigeMeldungen = f.verfahren == 2 && welche == 3;
                    f.rueckmeldungStopp = static_cast<int>(Zahl(1, wenigeMeldungen ? 2 : 5));
                } else {
                    f.abbruchNachUs = Zahl(0, 30000);
                }
                return f;
            }
            if (!f.meldung.empty()) return f;
            if (!f.urteil) continue; // unentschieden: eine andere Zahl
            // Nur, was das Verfahren hier in kurzer Zeit schafft.
            const mpz_class schritte = f.urteil->prim ? mpz_class(sqrt(f.N) / 2) : mpz_class(f.urteil->teiler / 2);
            if (schritte.get_d() > verfahrenArten[f.verfahren].hoechstensSchritte) continue;
            return f;
        }
    }

private:
    unsigned Zahl(unsigned von, unsigned bis) { return std::uniform_int_distribution<unsigned>(von, bis)(zufall); }
    // Eine Zufallszahl mit von bis bis Dezimalstellen.
    mpz_class Zufall(unsigned von, unsigned bis) {
        std::string t(Zahl(von, bis), '0');
        for (char& c : t) c = static_cast<char>('0' + Zahl(0, 9));
        t.front() = static_cast<char>('1' + Zahl(0, 8));
        return mpz_class(t, 10);
    }
    static mpz_class NaechstePrimzahl(const mpz_class& ab) {
        mpz_class p;
        mpz_nextprime(p.get_mpz_t(), ab.get_mpz_t());
        return p;
    }
    void Getippt(TFall& f, const std::string& text) {
        f.eingaben.modus = 0;
        f.eingaben.zahlText = text;
        f.N = mpz_class(text, 10);
        f.urteil = Erwartung::Urteil(f.N);
    }

    std::mt19937_64 zufall;
    TLangeZahlen lange;
};

// Die Auflistung der Zahl, wie der Lauf sie beginnt.
inline std::vector<std::string> ListeDerZahl(const TFall& f) {
    return f.eingaben.modus == 1 ? Erwartung::Liste(f.N) : Erwartung::Liste(f.eingaben.zahlText);
}

} // namespace Faelle
