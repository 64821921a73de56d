#pragma once
// Die Fensterdienste über Qt: Fehlerkasten, Sanduhr und die Umwandlung der Texte zwischen dem Lauf
// (UTF-8) und dem Fenster (QString).

#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace Plattform {

/// Der Titel der Anwendung: der Name der Programmdatei, wie Qt ihn aus argv[0] nimmt.
QString AnwendungsTitel();

/// Zeigt den modalen Fehlerkasten: Stopp-Symbol, ein Knopf "OK", Text = FehlerkastenText(meldung),
/// Titel = AnwendungsTitel(). Kehrt zurück, wenn der Kasten geschlossen ist.
void ZeigeFehlerkasten(std::string_view meldung, QWidget* eltern = nullptr);

/// Die Sanduhr über der ganzen Anwendung, solange das Objekt lebt (auch beim Verlassen durch eine
/// Ausnahme). Darf nur im Thread des Fensters leben.
class TSanduhr {
public:
    TSanduhr();
    ~TSanduhr();
    TSanduhr(const TSanduhr&) = delete;
    TSanduhr& operator=(const TSanduhr&) = delete;
    /// Stellt den Mauszeiger vorzeitig wieder her; danach tut der Destruktor nichts mehr.
    void Beende();

private:
    bool aktiv = true;
};

/// UTF-8 nach QString und zurück (ungültige Bytes werden U+FFFD).
QString ZuQString(std::string_view text);
std::string ZuUtf8(const QString& text);

/// Sekunden als kurzer deutscher Text für die Restzeit, etwa "12 s", "3 min 20 s", "2 h 05 min".
/// Unabhängig vom Gebietsschema.
QString DauerText(double sekunden);

} // namespace Plattform
