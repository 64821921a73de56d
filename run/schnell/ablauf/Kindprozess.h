#pragma once
// Die Kindprozesse der schnellen Engine (GMP-ECM): unser
// Hilfsprogramm primzahltest-kind, gestartet mit posix_spawn. Nie fork: aus einem Prozess mit Threads
// darf ein geforktes Kind bis zum exec nur async-signal-sichere Aufrufe machen, GMP-ECM legt aber
// Speicher an und startet Threads.
//
// Ein Protokoll für jedes Kind: der Auftrag als eine Zeile auf seiner Standardeingabe, die Antwort auf
// seiner Standardausgabe, seine Standardfehlerausgabe in eine Röhre, die nur wir lesen (kein Text einer
// Bibliothek erreicht unsere Ausgaben); sonst erbt es keine Datei. Es stirbt mit dem Thread, der es
// startete (PR_SET_PDEATHSIG im Hilfsprogramm), und wird beim Verlassen des Bereichs beendet und abgeholt.

#include "run/Steuerung.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;

namespace PrimzahlLauf::Schnell {

/// Der Rückgabewert des Hilfsprogramms, wenn ihm der Speicher ausging (GMP, GMP-ECM oder new).
inline constexpr int kindStatusSpeicher = 3;
/// Der Rückgabewert des Hilfsprogramms bei einem Auftrag, den es nicht versteht.
inline constexpr int kindStatusAuftrag = 4;

/// Der Pfad des Hilfsprogramms primzahltest-kind: PRIMZAHLTEST_KIND aus der Umgebung, wenn gesetzt;
/// sonst neben dem laufenden Programm (/proc/self/exe), dann im libexec-Ordner der Installation
/// (bin/../libexec/primzahltest), zuletzt, wenn das Programm im Bauverzeichnis liegt, das dort gebaute.
/// Leer, wenn keines ausführbar ist.
std::string KindProgramm();

/// Wie ein Kind endete.
enum class TKindEnde {
    Fertig,   ///< Rückgabewert 0
    Speicher, ///< der Speicher ging aus (eigener Rückgabewert oder die Meldung einer Bibliothek)
    Fehler,   ///< jedes andere Ende, auch durch ein Signal
};

/// Ein laufendes Hilfsprogramm mit seinem Auftrag. Nicht kopierbar; der Destruktor beendet das Kind mit
/// SIGKILL, holt es ab und schließt die Röhren (sofort, ohne auf das Kind zu warten).
class TKind {
public:
    /// Startet primzahltest-kind und schreibt ihm auftrag (ohne Zeilenende) auf die Standardeingabe.
    /// Wirft Plattform::ESystemGrenze mit dem Grund, wenn das nicht geht: das Hilfsprogramm fehlt, das
    /// System lässt keinen weiteren Prozess oder keine weitere Datei zu, der Speicher reicht nicht.
    explicit TKind(std::string_view auftrag);
    ~TKind();
    TKind(const TKind&) = delete;
    TKind& operator=(const TKind&) = delete;

    /// Die offenen Leseseiten (Ausgabe, Fehlertext) für poll; hängt sie an warte an.
    void MerkeZumWarten(std::vector<pollfd>& warte) const;
    /// Liest, was auf Ausgabe und Fehlertext da ist, ohne zu warten. false, sobald die Ausgabe zu Ende
    /// ist (das Kind schließt sie, wenn es endet).
    bool Lies();
    /// Wartet höchstens ms Millisekunden auf Ausgabe und liest sie (Lies).
    bool WarteUndLies(int ms);
    /// Die bisher gelesene Ausgabe; der Aufrufer darf verbrauchte Zeilen vorne entfernen.
    std::string& Antwort() { return antwort; }
    /// Wartet, bis das Kind geendet hat (nach dem Ende seiner Ausgabe), und deutet sein Ende.
    TKindEnde Ende();

private:
    pid_t pid = -1;
    int aus = -1;    // Leseseite seiner Standardausgabe
    int fehler = -1; // Leseseite seiner Standardfehlerausgabe
    std::string antwort;
    std::string fehlerText; // die ersten Kilobytes, nur um ein Ende aus Speichermangel zu erkennen
};

/// Rechnet auftrag in einem Kind und gibt dessen ganze Ausgabe, wenn es mit 0 endet, nullopt bei jedem
/// anderen Ende. Wirft EAbbruch binnen 50 ms nach dem Stoppwunsch (das Kind ist dann beendet und
/// abgeholt), std::bad_alloc, wenn dem Kind der Speicher ausging, und wie TKind, wenn es nicht startet.
/// zwischen (optional) bekommt, während das Kind rechnet, jede fertige Zeile seiner Ausgabe, die mit
/// "S " beginnt (ein Zwischenstand), im aufrufenden Thread; die Antwort ist dann die letzte Zeile.
std::optional<std::string> RechneImKind(std::string_view auftrag, const TSteuerung& steuerung,
                                        const std::function<void(std::string_view)>& zwischen = {});

/// Wie viele Kinder seit dem Start des Prozesses nicht starten konnten.
unsigned FehlendeKinder() noexcept;

/// Meldet am Ende seines Bereichs einen Hinweis, wenn darin Threads oder Kinder nicht starten konnten
/// und der Lauf deshalb mit weniger rechnete ("nur 1 Thread verfügbar"); nicht, wenn der Bereich mit
/// einer Ausnahme endet (deren Meldung nennt dann den Grund).
class TEngpassHinweis {
public:
    explicit TEngpassHinweis(const TSteuerung& steuerung);
    ~TEngpassHinweis();
    TEngpassHinweis(const TEngpassHinweis&) = delete;
    TEngpassHinweis& operator=(const TEngpassHinweis&) = delete;

private:
    const TSteuerung& steuerung;
    unsigned threadsVorher;
    unsigned kinderVorher;
    int ausnahmenVorher;
};

/// Ein eigenes, leeres Verzeichnis für die Dateien eines Kindes (die Relationen des Siebs) unter $TMPDIR
/// (sonst /tmp), namens primzahltest-sieb-XXXXXX; am Ende des Bereichs samt Inhalt entfernt. Wirft
/// Plattform::ESystemGrenze, wenn es sich nicht anlegen lässt.
class TArbeitsverzeichnis {
public:
    TArbeitsverzeichnis();
    ~TArbeitsverzeichnis();
    TArbeitsverzeichnis(const TArbeitsverzeichnis&) = delete;
    TArbeitsverzeichnis& operator=(const TArbeitsverzeichnis&) = delete;
    const std::string& Pfad() const { return pfad; }

private:
    std::string pfad;
};

/// Schreibt den ganzen Text in fd (wiederholt nach EINTR und Teilschreiben); false, wenn das nicht
/// gelang (der Leser ist fort).
bool SchreibeAlles(int fd, std::string_view text);

} // namespace PrimzahlLauf::Schnell
