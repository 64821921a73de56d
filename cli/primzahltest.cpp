// primzahltest: der Primzahltest-Lauf auf der Kommandozeile, für Skripte und Messungen.

#include "platform/Plattform.h"
#include "run/PrimzahlLauf.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace PrimzahlLauf;

// Ein Fehler in der Bedienung; what() ist der deutsche Satz für die Standardfehlerausgabe.
class EBedienung : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#if !defined(PRIMZAHLTEST_VERSION) || !defined(PRIMZAHLTEST_BESCHREIBUNG)
#error "Version und Beschreibung kommen aus project() in CMakeLists.txt (cli/CMakeLists.txt setzt sie)"
#endif

constexpr int statusPrim = 0;
constexpr int statusNichtPrim = 1;
constexpr int statusFehler = 2;
constexpr int statusAbgebrochen = 130;
constexpr int statusUnerwartet = 3; // zu wenig Speicher oder ein anderer Fehler, den kein Aufrufer erwartet

TSteuerung* laufendeSteuerung = nullptr;

extern "C" void BeiStrgC(int) {
    if (laufendeSteuerung != nullptr) laufendeSteuerung->Stoppe();
}

std::string Hilfe() {
    std::string verfahren;
    for (const std::string& name : VerfahrenNamen()) verfahren += (verfahren.empty() ? "" : ", ") + name;
    return "Aufruf: primzahltest [OPTIONEN] ZAHL\n"
           "       primzahltest [OPTIONEN] -\n"
           "       primzahltest [OPTIONEN] --exponent E\n"
           "\n"
           "Prüft, ob eine lange ganze Zahl eine Primzahl ist: listet die Zahl in Gruppen zu neun Ziffern,\n"
           "ihre ganzzahlige Wurzel und, wenn sie keine Primzahl ist, den kleinsten Teiler und seinen\n"
           "Kofaktor; danach das Urteil und die Rechenzeit.\n"
           "\n"
           "  ZAHL                die Dezimalzahl, genau so, wie sie dasteht (nur Ziffern 0 bis 9)\n"
           "  -                   die ZAHL aus der Standardeingabe lesen, genau so, wie sie dasteht,\n"
           "                      ohne den einen Zeilenumbruch am Ende (\\n oder \\r\\n); für Zahlen\n"
           "                      über 128 KiB, die als Argument zu lang sind\n"
           "  -e, --exponent E    statt ZAHL die Zahl 2^E - 1 prüfen, E von 1 bis 999\n"
           "  --verfahren NAME    das Verfahren der Probedivision: " + verfahren + "\n"
           "                      (voreingestellt: " + VerfahrenNamen().front() + ")\n"
           "  --threads N         Zahl der Threads (voreingestellt: alle Kerne)\n"
           "  --ohne-tabelle      2^E - 1 ohne die Tabelle bekannter Zerlegungen rechnen (sonst nimmt\n"
           "                      schnell für E von 82 bis 999 deren Faktoren, jeden im Lauf\n"
           "                      bewiesen)\n"
           "  --teiler            statt der Auflistung nur den Teiler und seinen Kofaktor als bloße\n"
           "                      Ziffern in einer Zeile: \"D K\"; ohne Teiler keine Ausgabe\n"
           "  -h, --help          diese Hilfe zeigen\n"
           "  --version           die Version zeigen\n"
           "  --                  alles Weitere ist die ZAHL, auch wenn sie mit - beginnt (ein - danach\n"
           "                      ist der Text \"-\", nicht die Standardeingabe)\n"
           "\n"
           "Rückgabewert: 0 Primzahl, 1 keine Primzahl, 2 falsche Eingabe oder Bedienung,\n"
           "              3 unerwarteter Fehler (etwa zu wenig Speicher), 130 abgebrochen.\n";
}

int LeseGanzzahl(std::string_view text, int kleinste, int groesste, const std::string& fehler) {
    if (text.empty() || text.size() > 9) throw EBedienung(fehler);
    int wert = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw EBedienung(fehler);
        wert = wert * 10 + (c - '0');
    }
    if (wert < kleinste || wert > groesste) throw EBedienung(fehler);
    return wert;
}

// Die ganze Standardeingabe als Bytes, ohne den einen Zeilenumbruch am Ende: "\n" oder "\r\n" (ein
// Zeilenumbruch unter Windows). Alles andere bleibt, wie es ist, und geht durch dieselbe Umwandlung wie
// ein Argument: ein zweiter Umbruch, ein einzelnes "\r" oder Leerzeichen sind Fehler der Zahl.
std::string LeseStandardeingabe() {
    std::string text;
    char puffer[1 << 16];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, puffer, sizeof puffer);
        if (n > 0) {
            text.append(puffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            throw EBedienung(std::string("Die Standardeingabe lässt sich nicht lesen: ") + std::strerror(errno) + ".");
        }
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return text;
}

struct TOptionen {
    TEingaben eingaben;
    std::string verfahren;
    unsigned threads = 0;
    bool nurTeiler = false;
    bool ohneTabelle = false;
    bool hilfe = false;
    bool version = false;
};

TOptionen LeseOptionen(int argc, char** argv) {
    TOptionen o;
    std::optional<std::string> zahl;
    std::optional<int> exponent;
    bool nurNochZahl = false;
    bool ausStandardeingabe = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto wert = [&]() -> std::string_view {
            if (i + 1 >= argc) throw EBedienung("Die Option " + std::string(arg) + " braucht einen Wert.");
            return argv[++i];
        };
        if (!nurNochZahl && (arg == "-h" || arg == "--help")) {
            o.hilfe = true;
        } else if (!nurNochZahl && arg == "--version") {
            o.version = true;
        } else if (!nurNochZahl && (arg == "-e" || arg == "--exponent")) {
            exponent = LeseGanzzahl(wert(), 1, 999, "Der Exponent muss eine ganze Zahl von 1 bis 999 sein.");
        } else if (!nurNochZahl && arg == "--verfahren") {
            o.verfahren = wert();
        } else if (!nurNochZahl && arg == "--threads") {
            o.threads = static_cast<unsigned>(
                LeseGanzzahl(wert(), 1, 4096, "Die Zahl der Threads muss eine ganze Zahl von 1 bis 4096 sein."));
        } else if (!nurNochZahl && arg == "--ohne-tabelle") {
            o.ohneTabelle = true;
        } else if (!nurNochZahl && arg == "--teiler") {
            o.nurTeiler = true;
        } else if (!nurNochZahl && arg == "--") {
            nurNochZahl = true;
        } else if (!nurNochZahl && arg == "-") {
            if (zahl) throw EBedienung("Bitte nur eine Zahl angeben.");
            zahl = std::string();
            ausStandardeingabe = true;
        } else if (!nurNochZahl && arg.size() > 2 && arg.substr(0, 2) == "--") {
            throw EBedienung("Unbekannte Option " + Plattform::GueltigesUtf8(arg) +
                             " (primzahltest --help zeigt die Optionen).");
        } else {
            if (zahl) throw EBedienung("Bitte nur eine Zahl angeben.");
            zahl = std::string(arg);
        }
    }
    if (o.hilfe || o.version) return o;
    if (zahl && exponent) throw EBedienung("Bitte entweder eine Zahl oder --exponent angeben, nicht beides.");
    if (!zahl && !exponent) throw EBedienung("Keine Zahl angegeben (primzahltest --help zeigt den Aufruf).");
    if (exponent) {
        o.eingaben.modus = 1;
        o.eingaben.exponent = *exponent;
    } else {
        o.eingaben.modus = 0;
        o.eingaben.zahlText = ausStandardeingabe ? LeseStandardeingabe() : *zahl;
    }
    return o;
}

// Die Ziffern einer Auflistung (Zeilen zu zehn Zeichen, höchste Gruppe zuerst) als eine Dezimalzahl
// ohne Leerzeichen und führende Nullen; "0" für den Wert null.
std::string Ziffern(const std::vector<std::string>& zeilen, std::size_t von, std::size_t bis) {
    std::string ziffern;
    for (std::size_t i = von; i < bis; ++i) {
        for (char c : zeilen[i]) {
            if (c != ' ') ziffern += c;
        }
    }
    const std::size_t erste = ziffern.find_first_not_of('0');
    return erste == std::string::npos ? "0" : ziffern.substr(erste);
}

// "D K" aus den Zeilen zwischen "Teiler sind:" und "und" und denen danach; leer ohne Teiler.
std::string TeilerPaar(const std::vector<std::string>& zeilen) {
    std::size_t teiler = 0;
    while (teiler < zeilen.size() && zeilen[teiler] != "Teiler sind:") ++teiler;
    std::size_t und = teiler + 1;
    while (und < zeilen.size() && zeilen[und] != "und") ++und;
    if (und >= zeilen.size() || und == teiler + 1 || und + 1 >= zeilen.size()) return {};
    return Ziffern(zeilen, teiler + 1, und) + " " + Ziffern(zeilen, und + 1, zeilen.size());
}

// Eine Fortschrittszeile auf dem Terminal, einige Male je Sekunde erneuert.
class TFortschrittsZeile {
public:
    void Zeige(const TFortschritt& f) {
        const std::int64_t jetzt = Plattform::MonotoneMillisekunden();
        // Die Restzeit der Teilersuche zählt ab ihrem Beginn, nicht ab dem der Wurzel.
        if (beginn < 0 || f.phase != phase) beginn = jetzt;
        phase = f.phase;
        if (jetzt - zuletzt < 250) return;
        zuletzt = jetzt;
        std::string zeile;
        if (f.phase == TFortschritt::TPhase::Wurzel) {
            zeile = WurzelZeile(f);
        } else {
            const long double anteil = f.wurzel > 0 ? f.teiler / f.wurzel : 0;
            char puffer[160];
            const double vergangen = static_cast<double>(jetzt - beginn) / 1000.0;
            const double rest = anteil > 0 ? vergangen * static_cast<double>((1 - anteil) / anteil) : 0;
            std::snprintf(puffer, sizeof puffer, "Teiler %.0Lf erreicht, %.1f %% bis zur Wurzel, noch etwa %.0f s",
                          f.teiler, static_cast<double>(anteil * 100), rest);
            zeile = puffer;
        }
        std::fprintf(stderr, "\r%s\033[K", zeile.c_str());
        std::fflush(stderr);
        sichtbar = true;
    }
    void Loesche() {
        if (sichtbar) std::fprintf(stderr, "\r\033[K");
        sichtbar = false;
    }

private:
    // "Wurzel wird berechnet: 42.0 %, noch etwa 13 s", soweit das Verfahren Anteil und Restzeit kennt.
    static std::string WurzelZeile(const TFortschritt& f) {
        if (f.anteil < 0) return "Wurzel wird berechnet …";
        char puffer[160];
        const int n = std::snprintf(puffer, sizeof puffer, "Wurzel wird berechnet: %.1f %%",
                                    static_cast<double>(f.anteil * 100));
        std::string zeile(puffer, static_cast<std::size_t>(n));
        if (f.restSekunden >= 0) {
            const double rest = static_cast<double>(f.restSekunden);
            if (rest < 120) {
                std::snprintf(puffer, sizeof puffer, ", noch etwa %.0f s", rest);
            } else if (rest < 7200) {
                std::snprintf(puffer, sizeof puffer, ", noch etwa %.0f min", rest / 60);
            } else {
                std::snprintf(puffer, sizeof puffer, ", noch etwa %.1f h", rest / 3600);
            }
            zeile += puffer;
        }
        return zeile;
    }

    TFortschritt::TPhase phase = TFortschritt::TPhase::Wurzel;
    std::int64_t beginn = -1;
    std::int64_t zuletzt = 0;
    bool sichtbar = false;
};

} // namespace

int main(int argc, char** argv) {
    try {
        const TOptionen optionen = LeseOptionen(argc, argv);
        if (optionen.hilfe) {
            std::cout << Hilfe();
            return 0;
        }
        if (optionen.version) {
            std::cout << "primzahltest (" PRIMZAHLTEST_BESCHREIBUNG ") " PRIMZAHLTEST_VERSION "\n";
            return 0;
        }
        std::unique_ptr<TVerfahren> verfahren = optionen.verfahren.empty()
                                                    ? ErzeugeStandardVerfahren(optionen.threads, !optionen.ohneTabelle)
                                                    : ErzeugeVerfahren(optionen.verfahren, optionen.threads,
                                                                       !optionen.ohneTabelle);
        if (!verfahren) {
            throw EBedienung("Unbekanntes Verfahren " + Plattform::GueltigesUtf8(optionen.verfahren) +
                             " (primzahltest --help nennt die Verfahren).");
        }

        TSteuerung steuerung;
        TFortschrittsZeile zeile;
        if (isatty(STDERR_FILENO)) {
            steuerung.fortschritt = [&](const TFortschritt& f) { zeile.Zeige(f); };
        }
        steuerung.hinweis = [&](const std::string& text) {
            zeile.Loesche();
            std::fprintf(stderr, "%s\n", text.c_str());
        };
        laufendeSteuerung = &steuerung;
        std::signal(SIGINT, BeiStrgC);

        TLaufErgebnis ergebnis;
        try {
            FuehreLaufAus(optionen.eingaben, *verfahren, steuerung, ergebnis);
        } catch (const EAbbruch&) {
            zeile.Loesche();
            std::fprintf(stderr, "Abgebrochen.\n");
            return statusAbgebrochen;
        }
        zeile.Loesche();
        std::string ausgabe;
        if (optionen.nurTeiler) {
            const std::string paar = TeilerPaar(ergebnis.zeilen);
            if (!paar.empty()) ausgabe = paar + "\n";
        } else {
            for (const std::string& z : ergebnis.zeilen) {
                ausgabe += z;
                ausgabe += '\n';
            }
            ausgabe += ergebnis.urteil + "\n" + ergebnis.rechenzeit + "\n";
        }
        std::fwrite(ausgabe.data(), 1, ausgabe.size(), stdout);
        std::fflush(stdout);
        return ergebnis.prim ? statusPrim : statusNichtPrim;
    } catch (const Plattform::EConvertError& fehler) {
        std::fprintf(stderr, "%s\n", Plattform::FehlerkastenText(fehler.what()).c_str());
        return statusFehler;
    } catch (const EBedienung& fehler) {
        std::fprintf(stderr, "%s\n", fehler.what());
        return statusFehler;
    } catch (const std::exception& fehler) {
        // Zuletzt alles Unvorhergesehene, etwa zu wenig Speicher für eine riesige Zahl: eine Meldung statt
        // eines Abbruchs des Prozesses.
        std::fprintf(stderr, "%s\n", Plattform::FehlerkastenText(Plattform::FehlerText(fehler)).c_str());
        return statusUnerwartet;
    } catch (...) {
        std::fprintf(stderr, "Unerwarteter Fehler.\n");
        return statusUnerwartet;
    }
}
