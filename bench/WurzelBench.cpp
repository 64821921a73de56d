// Die Wurzel W nebeneinander, im selben Prozess auf derselben Zahl:
//   woertlich  Wurzel der Einheit auf TFeld (bricht nach der Zeitgrenze ab)
//   binaer     WurzelBinaer, die Folge mit Abkürzungen, wie sie die schnellen Verfahren nehmen
//   schlicht   ein schlichtes GMP-Programm derselben Folge: je Schritt mpz_tdiv_q, Summe, Halbierung
// Aufruf: WurzelBench [--grenze SEKUNDEN] [--saat S] ZIFFERN …   (z. B. WurzelBench 1000 10000 100000)
//         WurzelBench --verlauf [--grenze SEKUNDEN] ZIFFERN   die Meldungen der Phase Wurzel (Anteil,
//         geschätzte Restzeit, daraus die geschätzte Gesamtzeit) gegen die wirkliche Zeit
//         WurzelBench --rest ZIFFERN   der Rest eines riesigen Laufs ohne die Wurzel: Umwandlung aus dem
//         Text, Auflisten, die Brücke zu GMP hin und zurück, die Antwort für eine gerade Zahl und für eine
//         mit dem Teiler 3 (Verfahren schnell), je einzeln und als ganzer Lauf
// Ausgabe: je Zahl eine Zeile der Tabelle in Sekunden; "> G" heißt nach G Sekunden abgebrochen. Wo zwei
// Wege fertig werden, vergleicht das Programm W und meldet jede Abweichung (Rückgabe 1).

#include "run/GrossZahl.h"
#include "run/PrimzahlLauf.h"
#include "run/Schnell.h"
#include "run/Verfahren.h"
#include "run/WurzelBinaer.h"

#include "longnum/LangZahlRechnen.h"

#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

struct TZeitUm : std::runtime_error {
    TZeitUm() : std::runtime_error("Zeitgrenze") {}
};

struct TMessung {
    double sekunden = 0;
    std::optional<mpz_class> w; ///< leer: abgebrochen
    std::uint64_t schritte = 0;
};

double Seit(Uhr::time_point beginn) { return std::chrono::duration<double>(Uhr::now() - beginn).count(); }

// Die Folge der Einheit in ihrer schlichtesten Form auf GMP: w = x div 2, dann y = (x div w + w) div 2,
// bis |y − w| < 2. (0 div 0 und 1 div 0 der Einheit kommen bei den Zahlen hier nicht vor.)
TMessung Schlicht(const mpz_class& x, double grenze) {
    const Uhr::time_point beginn = Uhr::now();
    mpz_class w = x / 2;
    mpz_class y;
    mpz_class d;
    TMessung m;
    for (;;) {
        ++m.schritte;
        y = x / w;
        y += w;
        y /= 2;
        d = y - w;
        if (abs(d) < 2) break;
        swap(w, y);
        if ((m.schritte & 63) == 0 && Seit(beginn) > grenze) {
            m.sekunden = Seit(beginn);
            return m;
        }
    }
    m.sekunden = Seit(beginn);
    m.w = y;
    return m;
}

// Bricht nach der Zeitgrenze ab; anteil hält dann den zuletzt gemeldeten Anteil der Arbeit.
TMessung Binaer(const mpz_class& x, double grenze, long double& anteil) {
    const Uhr::time_point beginn = Uhr::now();
    TMessung m;
    try {
        m.w = PrimzahlLauf::WurzelBinaer(x, &m.schritte, [&](const PrimzahlLauf::TWurzelStand& stand) {
            anteil = stand.anteil;
            if ((stand.schritt & 15) == 0 && Seit(beginn) > grenze) throw TZeitUm();
        });
    } catch (const TZeitUm&) {
        m.w.reset();
    }
    m.sekunden = Seit(beginn);
    return m;
}

TMessung Woertlich(const mpz_class& x, double grenze) {
    const LangZahlRechnen::TFeld feld = PrimzahlLauf::GrossZuFeld(x);
    const Uhr::time_point beginn = Uhr::now();
    TMessung m;
    LangZahlRechnen::TFeld w;
    try {
        LangZahlRechnen::Wurzel(w, feld, [&] {
            if (Seit(beginn) > grenze) throw TZeitUm();
        });
    } catch (const TZeitUm&) {
        m.sekunden = Seit(beginn);
        return m;
    }
    m.sekunden = Seit(beginn);
    m.w = PrimzahlLauf::FeldZuGross(w);
    return m;
}

mpz_class Zufallszahl(std::mt19937_64& zufall, std::size_t ziffern) {
    std::string s(ziffern, '0');
    for (char& c : s) c = static_cast<char>('0' + zufall() % 10);
    if (s[0] == '0') s[0] = '1';
    return mpz_class(s);
}

std::string Zelle(const TMessung& m, double grenze) {
    char text[64];
    if (!m.w) {
        std::snprintf(text, sizeof text, "> %g", grenze);
    } else if (m.sekunden < 0.01) {
        std::snprintf(text, sizeof text, "%.5f", m.sekunden);
    } else {
        std::snprintf(text, sizeof text, "%.3f", m.sekunden);
    }
    return text;
}

// Die Schätzung der Restzeit gegen die Wirklichkeit: je Meldung (höchstens eine je Sekunde gedruckt)
// die vergangene Zeit, der Anteil, die Restzeit und die Summe beider; am Ende die wirkliche Gesamtzeit.
int Verlauf(const mpz_class& x, double grenze) {
    const LangZahlRechnen::TFeld feld = PrimzahlLauf::GrossZuFeld(x);
    PrimzahlLauf::TSteuerung steuerung;
    const Uhr::time_point beginn = Uhr::now();
    double gedruckt = -1;
    std::printf("| vergangen (s) | Anteil | Restzeit (s) | geschätzt gesamt (s) |\n| ---: | ---: | ---: | ---: |\n");
    steuerung.fortschritt = [&](const PrimzahlLauf::TFortschritt& f) {
        const double t = Seit(beginn);
        if (t > grenze) steuerung.Stoppe();
        if (t - gedruckt < 1 || f.restSekunden < 0) return;
        gedruckt = t;
        std::printf("| %.1f | %.4f | %.1f | %.1f |\n", t, static_cast<double>(f.anteil),
                    static_cast<double>(f.restSekunden), t + static_cast<double>(f.restSekunden));
        std::fflush(stdout);
    };
    LangZahlRechnen::TFeld w;
    try {
        PrimzahlLauf::BerechneWurzelBinaer(w, feld, steuerung);
    } catch (const PrimzahlLauf::EAbbruch&) {
        std::printf("abgebrochen nach %.3f s (Grenze %.0f s)\n", Seit(beginn), grenze);
        return 0;
    }
    std::printf("wirklich gesamt: %.3f s\n", Seit(beginn));
    return 0;
}

// Für --rest: das voreingestellte Verfahren, nur die Wurzel kommt von mpz_sqrt (⌊√N⌋, nicht immer die
// der Folge, für die Zeit des übrigen Laufs einerlei).
class TOhneFolge final : public PrimzahlLauf::TVerfahren {
public:
    std::string Name() const override { return "schnell ohne Folge"; }
    PrimzahlLauf::TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld& N, const LangZahlRechnen::TFeld& W,
                                              const PrimzahlLauf::TSteuerung& steuerung) override {
        return schnell.SucheTeiler(N, W, steuerung);
    }
    void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                        const PrimzahlLauf::TSteuerung&) override {
        W = PrimzahlLauf::GrossZuFeld(sqrt(PrimzahlLauf::FeldZuGross(N)));
    }

private:
    PrimzahlLauf::TSchnell schnell;
};

int Rest(std::mt19937_64& zufall, std::size_t ziffern) {
    std::string text = Zufallszahl(zufall, ziffern).get_str();
    text.back() = '4';
    std::printf("| Schritt (%zu Ziffern) | Sekunden |\n| --- | ---: |\n", ziffern);
    const auto Zeile = [](const char* was, Uhr::time_point beginn) {
        std::printf("| %s | %.4f |\n", was, Seit(beginn));
        std::fflush(stdout);
    };
    Uhr::time_point t = Uhr::now();
    LangZahlRechnen::TFeld N;
    LangZahlRechnen::TextZuFeld(text, N);
    Zeile("TextZuFeld", t);
    std::vector<std::string> zeilen;
    t = Uhr::now();
    LangZahlRechnen::FeldAusgeben(zeilen, N);
    Zeile("FeldAusgeben (N)", t);
    t = Uhr::now();
    const mpz_class x = PrimzahlLauf::FeldZuGross(N);
    Zeile("FeldZuGross (N)", t);
    t = Uhr::now();
    const LangZahlRechnen::TFeld W = PrimzahlLauf::GrossZuFeld(sqrt(x));
    Zeile("GrossZuFeld (⌊√N⌋)", t);
    t = Uhr::now();
    LangZahlRechnen::FeldAusgeben(zeilen, W);
    Zeile("FeldAusgeben (W)", t);
    // Eine gerade Zahl und eine ungerade mit dem Teiler 3 (von drei aufeinanderfolgenden ungeraden
    // Endziffern ist eine durch 3 teilbar).
    std::string mitDrei = text;
    for (const char z : {'1', '3', '5'}) {
        mitDrei.back() = z;
        if (mpz_fdiv_ui(mpz_class(mitDrei).get_mpz_t(), 3) == 0) break;
    }
    for (const std::string& t2 : {text, mitDrei}) {
        PrimzahlLauf::TEingaben eingaben;
        eingaben.modus = 0;
        eingaben.zahlText = t2;
        TOhneFolge verfahren;
        PrimzahlLauf::TLaufErgebnis ergebnis;
        t = Uhr::now();
        PrimzahlLauf::FuehreLaufAus(eingaben, verfahren, PrimzahlLauf::TSteuerung{}, ergebnis);
        char was[160];
        std::snprintf(was, sizeof was, "ganzer Lauf mit Wurzel aus mpz_sqrt, Endziffer %c: %s, %zu Zeilen",
                      t2.back(), ergebnis.urteil.c_str(), ergebnis.zeilen.size());
        Zeile(was, t);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    double grenze = 60;
    std::uint64_t saat = 12;
    bool verlauf = false;
    bool rest = false;
    std::vector<std::size_t> ziffern;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verlauf") == 0) {
            verlauf = true;
        } else if (std::strcmp(argv[i], "--rest") == 0) {
            rest = true;
        } else if (std::strcmp(argv[i], "--grenze") == 0 && i + 1 < argc) {
            grenze = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--saat") == 0 && i + 1 < argc) {
            saat = std::strtoull(argv[++i], nullptr, 10);
        } else {
            const unsigned long long n = std::strtoull(argv[i], nullptr, 10);
            if (n == 0) {
                std::fprintf(stderr, "Aufruf: WurzelBench [--grenze SEKUNDEN] [--saat S] ZIFFERN …\n");
                return 2;
            }
            ziffern.push_back(static_cast<std::size_t>(n));
        }
    }
    std::mt19937_64 zufall(saat);
    if (rest) return ziffern.size() == 1 ? Rest(zufall, ziffern[0]) : 2;
    if (verlauf) return ziffern.size() == 1 ? Verlauf(Zufallszahl(zufall, ziffern[0]), grenze) : 2;
    int rueckgabe = 0;
    std::printf("| Ziffern | Iterationen | wörtlich (TFeld) | binär (WurzelBinaer) | schlicht (GMP) | "
                "schlicht / binär |\n| ---: | ---: | ---: | ---: | ---: | ---: |\n");
    for (const std::size_t n : ziffern) {
        const mpz_class x = Zufallszahl(zufall, n);
        long double anteil = 0;
        const TMessung b = Binaer(x, grenze, anteil);
        const TMessung s = Schlicht(x, grenze);
        const TMessung w = Woertlich(x, grenze);
        for (const TMessung* m : {&s, &w}) {
            if (b.w && m->w && *m->w != *b.w) {
                std::fprintf(stderr, "Abweichung bei %zu Ziffern\n", n);
                rueckgabe = 1;
            }
        }
        if (b.w && s.w && s.schritte != b.schritte) {
            std::fprintf(stderr, "Iterationen weichen ab bei %zu Ziffern: %llu gegen %llu\n", n,
                         static_cast<unsigned long long>(s.schritte),
                         static_cast<unsigned long long>(b.schritte));
            rueckgabe = 1;
        }
        char verhaeltnis[32] = "–";
        if (s.w && b.w) std::snprintf(verhaeltnis, sizeof verhaeltnis, "%.1f", s.sekunden / b.sekunden);
        std::string binaer = Zelle(b, grenze);
        if (!b.w && anteil > 0) {
            // Die Schätzung aus dem erreichten Anteil, wie sie die Fortschrittsanzeige gibt.
            char geschaetzt[64];
            std::snprintf(geschaetzt, sizeof geschaetzt, " (%.2f %%, geschätzt %.0f s)",
                          static_cast<double>(anteil * 100), b.sekunden / static_cast<double>(anteil));
            binaer += geschaetzt;
        }
        const std::string schritte =
            b.w ? std::to_string(b.schritte)
                : "≈ " + std::to_string(PrimzahlLauf::ErwarteteWurzelSchritte(mpz_sizeinbase(x.get_mpz_t(), 2)));
        std::printf("| %zu | %s | %s | %s | %s | %s |\n", n, schritte.c_str(),
                    Zelle(w, grenze).c_str(), binaer.c_str(), Zelle(s, grenze).c_str(), verhaeltnis);
        std::fflush(stdout);
    }
    return rueckgabe;
}
