// primzahltest: der Primzahltest-Lauf auf der Kommandozeile, für Skripte und Messungen.

#include "platform/Plattform.h"
#include "run/GmpSpeicher.h"
#include "run/PrimzahlLauf.h"
#include "run/Register.h"
#include "run/Zertifikat.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <fstream>
#include <sstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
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
constexpr int statusAbgebrochen = 130; // Strg-C; SIGTERM und SIGHUP wie die Shell: 128 + Signal
constexpr int statusUnerwartet = 3; // zu wenig Speicher oder ein anderer Fehler, den kein Aufrufer erwartet

TSteuerung* laufendeSteuerung = nullptr;
volatile std::sig_atomic_t haltSignal = 0;

// Strg-C, SIGTERM und SIGHUP: der Stoppwunsch; der Lauf beendet seine Kinder, entfernt seine Dateien
// und endet mit "Abgebrochen.".
extern "C" void BeiHaltSignal(int signal) {
    if (haltSignal == 0) haltSignal = signal;
    if (laufendeSteuerung != nullptr) laufendeSteuerung->Stoppe();
}

void FangeHaltSignale() {
    struct sigaction aktion{};
    aktion.sa_handler = BeiHaltSignal;
    sigemptyset(&aktion.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &aktion, nullptr);
}

int StatusAbgebrochen() { return haltSignal == SIGINT || haltSignal == 0 ? statusAbgebrochen : 128 + haltSignal; }

std::string Hilfe() {
    std::string verfahren;
    for (const std::string& name : VerfahrenNamen()) verfahren += (verfahren.empty() ? "" : ", ") + name;
    return "Aufruf: primzahltest [OPTIONEN] ZAHL\n"
           "       primzahltest [OPTIONEN] -\n"
           "       primzahltest [OPTIONEN] --exponent E\n"
           "\n"
           "Prüft, ob eine lange ganze Zahl eine Primzahl ist: listet die Zahl in Gruppen zu neun Ziffern,\n"
           "ihre ganzzahlige Wurzel und, wenn sie keine Primzahl ist, den kleinsten Teiler und seinen\n"
           "Kofaktor; danach das Urteil und die Rechenzeit. Die Auflistung der Zahl und der Wurzel\n"
           "erscheint, sobald sie feststeht. Auf einem Terminal zeigt die Standardfehlerausgabe eine\n"
           "Statuszeile (Verfahren, Fortschritt, Laufzeit); sonst eine Zeile je Wechsel des Verfahrens.\n"
           "\n"
           "  ZAHL                die Dezimalzahl, genau so, wie sie dasteht (nur Ziffern 0 bis 9)\n"
           "  -                   die ZAHL aus der Standardeingabe lesen, genau so, wie sie dasteht,\n"
           "                      ohne den einen Zeilenumbruch am Ende (\\n oder \\r\\n); für Zahlen\n"
           "                      über 128 KiB, die als Argument zu lang sind\n"
           "  -e, --exponent E    statt ZAHL die Zahl 2^E - 1 prüfen, E von 1 bis 999\n"
           "  --verfahren NAME    das Verfahren der Probedivision: " + verfahren + "\n"
           "                      (voreingestellt: " + VerfahrenNamen().front() + ")\n"
           "  --threads N         Zahl der Threads (voreingestellt: alle Kerne, die der Prozess nutzen\n"
           "                      darf: Affinitätsmaske und CPU-Quote)\n"
           "  --ohne-tabelle      2^E - 1 ohne die Tabelle bekannter Zerlegungen rechnen (sonst nimmt\n"
           "                      schnell für E von 82 bis 999 deren Faktoren, jeden im Lauf\n"
           "                      bewiesen)\n"
           "  --teiler            statt der Auflistung nur den Teiler und seinen Kofaktor als bloße\n"
           "                      Ziffern in einer Zeile: \"D K\"; ohne Teiler keine Ausgabe\n"
           "  --leise             keine Statuszeile auf der Standardfehlerausgabe\n"
           "  --zertifikat DATEI  nach \"Primzahl!\" den Beweis als Zertifikat nach DATEI schreiben, in der\n"
           "                      Form, die PARI/GP mit primecertisvalid(read(\"DATEI\")) prüft\n"
           "  --pruefe-zertifikat DATEI\n"
           "                      statt einer Zahl ein solches Zertifikat prüfen: 0 gültig, 1 ungültig\n"
           "                      (die Meldung nennt den Schritt oder Primteiler), 2 unlesbar\n"
           "  -h, --help          diese Hilfe zeigen\n"
           "  --version           die Version zeigen\n"
           "  --                  alles Weitere ist die ZAHL, auch wenn sie mit - beginnt (ein - danach\n"
           "                      ist der Text \"-\", nicht die Standardeingabe)\n"
           "\n"
           "Rückgabewert: 0 Primzahl, 1 keine Primzahl, 2 falsche Eingabe oder Bedienung,\n"
           "              3 unerwarteter Fehler oder eine Grenze des Systems (zu wenig Speicher,\n"
           "              Threads oder Prozesse), 130 abgebrochen (Strg-C), 143 beendet (SIGTERM),\n"
           "              129 beendet (SIGHUP).\n";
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
    bool leise = false;
    bool ohneTabelle = false;
    std::string zertifikat;       ///< --zertifikat DATEI
    std::string pruefeZertifikat; ///< --pruefe-zertifikat DATEI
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
        } else if (!nurNochZahl && arg == "--leise") {
            o.leise = true;
        } else if (!nurNochZahl && arg == "--zertifikat") {
            o.zertifikat = wert();
            if (o.zertifikat.empty()) throw EBedienung("Die Option --zertifikat braucht einen Dateinamen.");
        } else if (!nurNochZahl && arg == "--pruefe-zertifikat") {
            o.pruefeZertifikat = wert();
            if (o.pruefeZertifikat.empty())
                throw EBedienung("Die Option --pruefe-zertifikat braucht einen Dateinamen.");
        } else if (!nurNochZahl && arg == "--") {
            nurNochZahl = true;
        } else if (!nurNochZahl && arg == "-") {
            if (zahl) throw EBedienung("Bitte nur eine Zahl angeben.");
            zahl = std::string();
            ausStandardeingabe = true;
        } else if (!nurNochZahl && arg.size() >= 2 && arg[0] == '-' && (arg[1] < '0' || arg[1] > '9')) {
            // Kurze und lange Optionen gleich; "-5" ist eine Zahl (mit einem Zeichen, das keine Ziffer ist).
            throw EBedienung("Unbekannte Option " + Plattform::GueltigesUtf8(arg) +
                             " (primzahltest --help zeigt die Optionen).");
        } else {
            if (zahl) throw EBedienung("Bitte nur eine Zahl angeben.");
            zahl = std::string(arg);
        }
    }
    if (o.hilfe || o.version) return o;
    if (!o.pruefeZertifikat.empty()) {
        if (zahl || exponent || !o.zertifikat.empty())
            throw EBedienung("--pruefe-zertifikat prüft eine Datei: bitte ohne Zahl, --exponent und --zertifikat.");
        return o;
    }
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

// Steuerzeichen sichtbar: ein Zeilenumbruch in einer Meldung hieße sonst, sie bricht in zwei. "\n",
// "\r", "\t", sonst "\x1b"; alles andere bleibt.
std::string Sichtbar(std::string_view text) {
    std::string ergebnis;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            ergebnis += "\\n";
        } else if (c == '\r') {
            ergebnis += "\\r";
        } else if (c == '\t') {
            ergebnis += "\\t";
        } else if (b < 0x20 || b == 0x7f) {
            const char ziffern[] = "0123456789abcdef";
            ergebnis += "\\x";
            ergebnis += ziffern[b >> 4];
            ergebnis += ziffern[b & 15];
        } else {
            ergebnis += c;
        }
    }
    return ergebnis;
}

// Text auf höchstens breite Zeichen (UTF-8-Zeichen, nicht Bytes) gekürzt.
std::string Gekuerzt(const std::string& text, std::size_t breite) {
    std::size_t zeichen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue; // Folgebyte
        if (zeichen++ == breite) return text.substr(0, i);
    }
    return text;
}

// Die Breite des Terminals der Standardfehlerausgabe, 80, wenn es keine nennt.
std::size_t TerminalBreite() {
    winsize groesse{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &groesse) == 0 && groesse.ws_col > 0) return groesse.ws_col;
    return 80;
}

// Was die Standardfehlerausgabe während des Laufs zeigt. Auf einem Terminal eine Statuszeile, an Ort und
// Stelle erneuert: Verfahren und Fortschritt, Laufzeit, dann der Hinweis, auf die Breite gekürzt (ein
// Zeichen frei, sonst bricht das Terminal in der letzten Spalte um). Sonst (Datei, Pipe) eine Zeile je
// Wechsel des Verfahrens, ohne Fortschritt; mit --leise nichts.
class TStatus {
public:
    enum class TArt { Terminal, Zeilen, Leise };
    TStatus(TArt art, std::int64_t beginn) : art(art), beginn(beginn), stand(beginn) {}

    void Fortschritt(const TFortschritt& f, std::int64_t jetzt) { stand.Fortschritt(f, jetzt); }
    void Hinweis(const std::string& text, std::int64_t jetzt) {
        stand.Hinweis(text, jetzt);
        hinweis = text;
        // Eine beschädigte oder fehlende Tabelle bekannter Zerlegungen ist eine Warnung über die Installation:
        // ohne Terminal steht sie sofort als eigene Zeile da, auch in einem kurzen Lauf.
        if (art == TArt::Zeilen && text.starts_with("Tabelle bekannter Zerlegungen nicht benutzt")) {
            std::fprintf(stderr, "%s\n", Sichtbar(text).c_str());
            std::fflush(stderr);
            geschrieben = text;
        }
    }

    // Einige Male je Sekunde gerufen.
    void Zeige(std::int64_t jetzt) {
        // Ein kurzer Lauf bleibt still: ein Skript, das viele Zahlen prüft, bekommt keine Zeilen.
        if (art == TArt::Leise || jetzt - beginn < (art == TArt::Zeilen ? stilleZeilenMs : stilleTerminalMs))
            return;
        const TLaufStand::TAnzeige a = stand.Stand(jetzt);
        if (a.verfahren.empty() && hinweis.empty()) return;
        if (art == TArt::Zeilen) {
            // Was feststeht und welches Verfahren arbeitet, bei jedem Wechsel des Verfahrens; Zwischenstände
            // gehören nicht in ein Protokoll. Ohne Hinweis (die Probedivision allein) bleibt es still.
            if (a.phasenwechsel) wechselOffen = true;
            if (!wechselOffen || hinweis.empty()) return;
            wechselOffen = false;
            std::string zeile = Sichtbar(hinweis);
            if (!a.verfahren.empty()) zeile += " | " + a.verfahren;
            std::fprintf(stderr, "%s\n", zeile.c_str());
            std::fflush(stderr);
            geschrieben = hinweis;
            return;
        }
        std::string zeile = a.verfahren;
        if (a.anteil >= 0) {
            const bool punkte = zeile.size() >= 4 && zeile.compare(zeile.size() - 4, 4, " …") == 0;
            zeile = punkte ? zeile.substr(0, zeile.size() - 4) + ": " : zeile + ", ";
            zeile += Plattform::ProzentText(a.anteil);
        }
        for (const std::string* teil : {&a.erwartung, &a.daneben, &a.seit}) {
            if (teil->empty()) continue;
            // Nach einem ganzen Satz ohne Komma weiter.
            zeile += zeile.empty() ? "" : zeile.back() == '.' ? " " : ", ";
            zeile += *teil;
        }
        if (!hinweis.empty()) zeile += " | " + Sichtbar(hinweis);
        zeile = Gekuerzt(zeile, TerminalBreite() - 1);
        std::fprintf(stderr, "\r%s\033[K", zeile.c_str());
        std::fflush(stderr);
        sichtbar = true;
    }

    // Am Ende eines fertigen Laufs ohne Terminal: der letzte Hinweis, wenn er noch nicht dasteht. Er sagt,
    // worauf die Antwort steht (etwa die Tabelle bekannter Zerlegungen), auch nach einem kurzen Lauf.
    void SchreibeLetztenHinweis() {
        // Ein Hinweis auf "…" sagt, was gerade läuft: nach dem Ende nicht mehr wahr.
        if (art != TArt::Zeilen || hinweis.empty() || hinweis == geschrieben || hinweis.ends_with("…")) return;
        std::fprintf(stderr, "%s\n", Sichtbar(hinweis).c_str());
        std::fflush(stderr);
        geschrieben = hinweis;
    }

    // Vor jeder anderen Ausgabe auf dasselbe Terminal und am Ende.
    void Loesche() {
        if (sichtbar) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        }
        sichtbar = false;
    }

private:
    static constexpr std::int64_t stilleTerminalMs = 250;
    static constexpr std::int64_t stilleZeilenMs = 1000;
    TArt art;
    std::int64_t beginn;
    TLaufStand stand;
    std::string hinweis;
    std::string geschrieben; // der zuletzt als Zeile geschriebene Hinweis
    bool wechselOffen = false; // das Verfahren wechselte, die Zeile dazu steht noch aus
    bool sichtbar = false;
};

// Der Lauf arbeitet in einem eigenen Thread; seine Rückmeldungen sammeln sich hier, und der Hauptthread
// schreibt alles: so stehen Auflistung und Statuszeile nie ineinander.
struct TPost {
    std::mutex riegel;
    std::condition_variable neu;
    std::vector<std::string> zeilen; ///< aufgelistet, noch nicht geschrieben
    std::size_t gesehen = 0;         ///< so viele Zeilen des Laufs sind übernommen
    std::optional<TFortschritt> fortschritt;
    std::int64_t fortschrittZeit = 0;
    std::vector<std::pair<std::string, std::int64_t>> hinweise;
    bool fertig = false;
};

} // namespace

// --pruefe-zertifikat DATEI: 0 gültig, 1 ungültig, 2 unlesbar (auch eine Datei, die sich nicht lesen lässt).
int PruefeZertifikatDatei(const TOptionen& optionen) {
    std::ifstream datei(optionen.pruefeZertifikat, std::ios::binary);
    std::ostringstream inhalt;
    if (!datei || !(inhalt << datei.rdbuf())) {
        std::fprintf(stderr, "Die Datei %s lässt sich nicht lesen.\n",
                     Sichtbar(Plattform::GueltigesUtf8(optionen.pruefeZertifikat)).c_str());
        return statusFehler;
    }
    TSteuerung steuerung;
    laufendeSteuerung = &steuerung;
    FangeHaltSignale();
    TZertifikatBefund befund;
    try {
        befund = PruefeZertifikatText(inhalt.str(), steuerung, optionen.threads);
    } catch (const EAbbruch&) {
        laufendeSteuerung = nullptr;
        std::fprintf(stderr, "Abgebrochen.\n");
        return StatusAbgebrochen();
    }
    laufendeSteuerung = nullptr;
    std::printf("%s\n", befund.text.c_str());
    switch (befund.urteil) {
    case TZertifikatBefund::TUrteil::Gueltig: return 0;
    case TZertifikatBefund::TUrteil::Ungueltig: return 1;
    case TZertifikatBefund::TUrteil::Unlesbar: break;
    }
    return statusFehler;
}

// --zertifikat DATEI nach "Primzahl!": der Beweis als Zertifikat in die Datei. false nach einem Abbruch
// (dann ist die Meldung geschrieben) oder wenn die Datei sich nicht schreiben lässt.
bool SchreibeZertifikat(const TOptionen& optionen, TSteuerung& steuerung, bool leise) {
    if (!leise) std::fprintf(stderr, "Zertifikat wird berechnet …\n");
    const std::optional<std::string> text = ZertifikatDerZahl(optionen.eingaben, steuerung, optionen.threads);
    if (!text) {
        std::fprintf(stderr, "Kein Zertifikat: der Beweis für ein Zertifikat fand keinen Abstieg.\n");
        return false;
    }
    std::ofstream datei(optionen.zertifikat, std::ios::binary | std::ios::trunc);
    if (!datei || !(datei << *text) || !(datei.flush())) {
        std::fprintf(stderr, "Das Zertifikat lässt sich nicht nach %s schreiben.\n",
                     Sichtbar(Plattform::GueltigesUtf8(optionen.zertifikat)).c_str());
        return false;
    }
    if (!leise)
        std::fprintf(stderr, "Zertifikat nach %s geschrieben.\n",
                     Sichtbar(Plattform::GueltigesUtf8(optionen.zertifikat)).c_str());
    return true;
}

int main(int argc, char** argv) {
    // GMP bräche ohne Speicher mit einer englischen Meldung und SIGABRT ab.
    BeendeBeiGmpSpeichermangel("Nicht genug Speicher für diese Rechnung.\n", statusUnerwartet);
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
        if (!optionen.pruefeZertifikat.empty()) return PruefeZertifikatDatei(optionen);
        std::unique_ptr<TVerfahren> verfahren = optionen.verfahren.empty()
                                                    ? ErzeugeStandardVerfahren(optionen.threads, !optionen.ohneTabelle)
                                                    : ErzeugeVerfahren(optionen.verfahren, optionen.threads,
                                                                       !optionen.ohneTabelle);
        if (!verfahren) {
            throw EBedienung("Unbekanntes Verfahren " + Plattform::GueltigesUtf8(optionen.verfahren) +
                             " (primzahltest --help nennt die Verfahren).");
        }

        TSteuerung steuerung;
        TPost post;
        steuerung.fortschritt = [&](const TFortschritt& f) {
            const std::lock_guard<std::mutex> sperre(post.riegel);
            post.fortschritt = f;
            post.fortschrittZeit = Plattform::MonotoneMillisekunden();
        };
        steuerung.hinweis = [&](const std::string& text) {
            const std::lock_guard<std::mutex> sperre(post.riegel);
            post.hinweise.emplace_back(text, Plattform::MonotoneMillisekunden());
            post.neu.notify_one();
        };
        const bool auflisten = !optionen.nurTeiler;
        const TZeilenFertig zeilenFertig = [&](const std::vector<std::string>& zeilen) {
            if (!auflisten) return;
            const std::lock_guard<std::mutex> sperre(post.riegel);
            post.zeilen.insert(post.zeilen.end(), zeilen.begin() + static_cast<std::ptrdiff_t>(post.gesehen),
                               zeilen.end());
            post.gesehen = zeilen.size();
            post.neu.notify_one();
        };
        laufendeSteuerung = &steuerung;
        FangeHaltSignale();

        const TStatus::TArt art = optionen.leise               ? TStatus::TArt::Leise
                                  : isatty(STDERR_FILENO) != 0 ? TStatus::TArt::Terminal
                                                               : TStatus::TArt::Zeilen;
        TStatus status(art, Plattform::MonotoneMillisekunden());
        TLaufErgebnis ergebnis;
        std::exception_ptr fehler;
        const auto arbeit = [&] {
            try {
                FuehreLaufAus(optionen.eingaben, *verfahren, steuerung, ergebnis, zeilenFertig);
            } catch (...) {
                fehler = std::current_exception();
            }
            const std::lock_guard<std::mutex> sperre(post.riegel);
            post.fertig = true;
            post.neu.notify_one();
        };
        // Lässt das System keinen Thread für den Lauf zu, rechnet der Hauptthread selbst: die Antwort
        // kommt dann erst am Ende, ohne Statuszeile, aber sie kommt.
        std::thread lauf;
        try {
            lauf = std::thread(arbeit);
        } catch (const std::system_error&) {
            arbeit();
        }

        // Schreibt die fertigen Zeilen sofort (und gibt sie mit fflush weiter, auch in eine Pipe), dann
        // den Stand.
        const bool amTerminal = art == TStatus::TArt::Terminal;
        for (bool fertig = false; !fertig;) {
            std::vector<std::string> zeilen;
            std::optional<TFortschritt> f;
            std::int64_t fZeit = 0;
            std::vector<std::pair<std::string, std::int64_t>> hinweise;
            {
                std::unique_lock<std::mutex> sperre(post.riegel);
                post.neu.wait_for(sperre, std::chrono::milliseconds(250), [&] {
                    return post.fertig || !post.zeilen.empty() || !post.hinweise.empty();
                });
                fertig = post.fertig;
                zeilen.swap(post.zeilen);
                f.swap(post.fortschritt);
                fZeit = post.fortschrittZeit;
                hinweise.swap(post.hinweise);
            }
            if (!zeilen.empty()) {
                if (amTerminal && isatty(STDOUT_FILENO) != 0) status.Loesche();
                std::string text;
                for (const std::string& z : zeilen) {
                    text += z;
                    text += '\n';
                }
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fflush(stdout);
            }
            if (f) status.Fortschritt(*f, fZeit);
            for (const auto& [text, zeit] : hinweise) status.Hinweis(text, zeit);
            if (!fertig) status.Zeige(Plattform::MonotoneMillisekunden());
        }
        if (lauf.joinable()) lauf.join();
        laufendeSteuerung = nullptr;
        status.Loesche();
        if (fehler) {
            try {
                std::rethrow_exception(fehler);
            } catch (const EAbbruch&) {
                std::fprintf(stderr, "Abgebrochen.\n");
                return StatusAbgebrochen();
            }
        }
        status.SchreibeLetztenHinweis();

        std::string ausgabe;
        if (optionen.nurTeiler) {
            const std::string paar = TeilerPaar(ergebnis.zeilen);
            if (!paar.empty()) ausgabe = paar + "\n";
        } else {
            // N und W stehen schon da; es folgen Teiler, Kofaktor, Urteil und Rechenzeit.
            for (std::size_t i = post.gesehen; i < ergebnis.zeilen.size(); ++i) {
                ausgabe += ergebnis.zeilen[i];
                ausgabe += '\n';
            }
            ausgabe += ergebnis.urteil + "\n" + ergebnis.rechenzeit + "\n";
        }
        std::fwrite(ausgabe.data(), 1, ausgabe.size(), stdout);
        std::fflush(stdout);
        if (!optionen.zertifikat.empty()) {
            if (!ergebnis.prim) {
                std::fprintf(stderr, "Kein Zertifikat: die Zahl ist keine Primzahl.\n");
                return statusNichtPrim;
            }
            laufendeSteuerung = &steuerung;
            try {
                if (!SchreibeZertifikat(optionen, steuerung, optionen.leise)) return statusFehler;
            } catch (const EAbbruch&) {
                std::fprintf(stderr, "Abgebrochen.\n");
                return StatusAbgebrochen();
            }
            laufendeSteuerung = nullptr;
        }
        return ergebnis.prim ? statusPrim : statusNichtPrim;
    } catch (const Plattform::EConvertError& fehler) {
        std::fprintf(stderr, "%s\n", Sichtbar(Plattform::FehlerkastenText(fehler.what())).c_str());
        return statusFehler;
    } catch (const EBedienung& fehler) {
        std::fprintf(stderr, "%s\n", Sichtbar(fehler.what()).c_str());
        return statusFehler;
    } catch (const std::exception& fehler) {
        // Ein Fehler, der nach einem Haltsignal kommt (ein Kind, das am Terminal mit getroffen wurde),
        // ist der Abbruch.
        if (haltSignal != 0) {
            std::fprintf(stderr, "Abgebrochen.\n");
            return StatusAbgebrochen();
        }
        // Zuletzt alles Unvorhergesehene, etwa zu wenig Speicher für eine riesige Zahl: eine Meldung statt
        // eines Abbruchs des Prozesses.
        std::fprintf(stderr, "%s\n",
                     Sichtbar(Plattform::FehlerkastenText(Plattform::FehlerText(fehler))).c_str());
        return statusUnerwartet;
    } catch (...) {
        std::fprintf(stderr, "Unerwarteter Fehler.\n");
        return statusUnerwartet;
    }
}
