#pragma once
// Die Laufzeit-Dienste, auf die sich die Rechnung verlässt: Umwandlung eines Zeichens in eine
// Ganzzahl, Zahlenformate und Uhr. Ohne Qt; die Fensterdienste stehen in PlattformQt.h.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Plattform {

/// Umwandlungsfehler; what() ist der Text des Systems in UTF-8, etwa "'a' ist kein gültiger Integerwert".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Division durch null in der Arithmetik der langen Zahlen; what() ist "Division durch Null".
class EDivisionDurchNull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Der Rechner gibt nicht her, was ein Lauf braucht (Threads, Prozesse, Speicher), oder ein Teil der
/// Installation fehlt; what() ist der deutsche Satz mit dem Grund, ohne Punkt am Ende.
class ESystemGrenze : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Wirft EDivisionDurchNull mit "Division durch Null".
[[noreturn]] void DivisionDurchNull();

/// Der deutsche Text zu einem Fehler, der einen Lauf beendet: die Meldung des Systems für dessen eigene
/// Fehler und für ESystemGrenze, "Nicht genug Speicher für diese Rechnung" für std::bad_alloc, sonst "Unerwarteter Fehler: "
/// und what() (ungültige Bytes als U+FFFD). Ohne Punkt am Ende, wie die Meldungen des Systems.
std::string FehlerText(const std::exception& fehler);

/// Wandelt einen Text aus genau einem Zeichen in eine Ganzzahl: "0" … "9" ergeben 0 … 9.
/// Jeder andere Text (auch der leere, andere Ziffernschriften, ungültiges UTF-8) wirft EConvertError
/// mit "'%s' ist kein gültiger Integerwert"; ungültige Bytes und NUL (what() endete sonst dort)
/// erscheinen dort als U+FFFD.
int ZeichenZuZahl(std::string_view text);

/// Länge des UTF-8-Zeichens, das bei text[pos] beginnt (1 bis 4), oder 0, wenn dort kein gültiges
/// Zeichen beginnt (das Byte zählt dann als ein Zeichen U+FFFD). Voraussetzung: pos < text.size().
std::size_t Utf8ZeichenLaenge(std::string_view text, std::size_t pos);

/// Macht aus beliebigen Bytes gültiges UTF-8: jedes ungültige Byte wird U+FFFD.
std::string GueltigesUtf8(std::string_view text);

/// "%10.0f": ganze Zahl in Festkomma ohne Nachkommastellen, rechtsbündig in 10 Zeichen.
/// Unabhängig vom Gebietsschema.
std::string Format10_0f(long double wert);

/// "%10s": Text rechtsbündig in 10 Zeichen (längere Texte bleiben ganz).
std::string Format10s(std::string_view text);

/// Der Text einer ganzen Zahl in Dezimalziffern, mit "-" davor, wenn sie negativ ist.
std::string GanzzahlText(long double wert);

/// Festkomma mit zwei Nachkommastellen aus ganzen Millisekunden, Hälften von der Null weg gerundet,
/// Punkt als Dezimaltrenner, mindestens eine Ziffer vor dem Punkt: 125 ergibt "0.13".
std::string SekundenText(std::int64_t millisekunden);

/// Monotone Uhr in Millisekunden, unabhängig von Zeitumstellung und Mitternacht.
std::int64_t MonotoneMillisekunden();

/// Eine ganze Zahl mit Punkten zwischen den Tausendern, unabhängig vom Gebietsschema: "12.000".
std::string MitTausenderPunkten(long long wert);

/// Eine geschätzte Dauer in Worten, so grob, wie eine Schätzung es verdient: "etwa 40 s", "etwa 3 min",
/// "etwa 5 h", "etwa 2 Tage", "etwa 40 Jahre", "etwa 1.200 Jahre", ab einer Million Jahre "mehr als
/// 10^20 Jahre"; "unabsehbar lange" für unendlich oder NaN. Nie eine lange Ziffernfolge.
std::string DauerWorte(long double sekunden);

/// Eine vergangene Zeit, genau auf die Sekunde: "0 s", "12 s", "1 min 12 s", "2 h 5 min", "3 Tage 4 h".
std::string VergangenText(std::int64_t millisekunden);

/// Eine Zahl für eine Fortschrittszeile: bis zwölf Ziffern ausgeschrieben, darüber gerundet mit
/// Zehnerpotenz und deutschem Dezimalkomma ("3,2·10^75"); "über 10^4932" für unendlich.
std::string KurzeZahl(long double wert);

/// Ein Anteil 0 … 1 als Prozent mit einer Nachkommastelle und Dezimalkomma: 0.4213 gibt "42,1 %".
/// Abgerundet: 100 % erst, wenn alles erledigt ist.
std::string ProzentText(long double anteil);

} // namespace Plattform

namespace Plattform {

/// Der Text des Fehlerkastens zu einer Fehlermeldung: ein Punkt wird angehängt, wenn das letzte Zeichen
/// in der Zeichenordnung nach "." kommt ("'a' ist kein gültiger Integerwert" wird so zum Satz).
std::string FehlerkastenText(std::string_view meldung);

} // namespace Plattform
