#pragma once
// Die Tabelle bekannter Zerlegungen: alle 2^e − 1 mit e ≤ 999 sind vollständig in Primzahlen zerlegt
// (data/README.md nennt die Herkunft). Die Datei hält je d die Primfaktoren des primitiven Teils
// Φ_d(2); 2^e − 1 ist das Produkt der Φ_d(2) über die Teiler d > 1 von e. Nichts aus der Datei gilt
// ungeprüft: ein Lauf übernimmt einen Eintrag nur, wenn jeder Faktor die Zahl teilt, ihr Produkt die
// Zahl ist und jeder Faktor in diesem Lauf von unseren eigenen Beweisen (BeweisePrim) als prim
// bewiesen wird. Dann ist der kleinste Faktor der kleinste Teiler.

#include "run/Verfahren.h"
#include "run/schnell/beweis/Beweis.h"

#include <gmpxx.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Der größte Exponent der Tabelle.
inline constexpr unsigned tabelleBisExponent = 999;


/// Der Name der Datei (im Quellbaum unter data/, installiert unter share/primzahltest/).
inline constexpr std::string_view tabellenDateiName = "zerlegungen-2hoch-e-minus-1.txt";

/// Wo die Tabelle liegt: share/primzahltest/<Name> neben dem Ordner des laufenden Programms
/// (/usr/bin/primzahltest → /usr/share/primzahltest/, im Bauordner build/cli/primzahltest →
/// build/share/primzahltest/, wohin CMake die Datei kopiert). Die Umgebungsvariable
/// PRIMZAHLTEST_TABELLE nennt eine andere Datei (für Tests mit beschädigten Kopien). Leer, wenn sich
/// der Ordner des Programms nicht bestimmen lässt.
std::filesystem::path StandardTabellenPfad();

/// Geworfen, wenn die Datei fehlt, sich nicht lesen lässt oder nicht die Form der Tabelle hat; what()
/// ist der deutsche Grund ("Zeile 17: …").
class ETabelle : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Die gelesene Tabelle, noch ungeprüft: nur die Form ist sicher (je d von 2 bis 999 genau eine Zeile
/// "d: p1 p2 …", jedes p eine Dezimalzahl ≥ 2 ohne führende Null, aufsteigend).
class TTabelle {
public:
    /// Liest die ganze Datei (etwa 100 KB, einige Millisekunden). Wirft ETabelle.
    static TTabelle Lies(const std::filesystem::path& pfad);
    /// Wie Lies, aus dem Text der Datei.
    static TTabelle AusText(std::string_view text);

    /// Die gelisteten Faktoren von 2^e − 1 (2 ≤ e ≤ 999), aufsteigend, mit Wiederholung.
    std::vector<mpz_class> Faktoren(unsigned e) const;

private:
    std::vector<std::vector<mpz_class>> teile; // teile[d]: die Primfaktoren von Φ_d(2)
};

/// e, wenn n = 2^e − 1 mit Politik::tabelleAbExponent ≤ e ≤ tabelleBisExponent, sonst 0.
unsigned TabellenExponent(const mpz_class& n);

/// Was BeweiseFaktoren ergab: alle bewiesen prim, oder ein Faktor, für den das nicht gelang, mit dem
/// Urteil seines Beweises (nach dem ersten Scheitern beginnt kein weiterer Beweis).
struct TFaktorenBeweis {
    bool alleBewiesen = false;
    mpz_class faktor;      ///< der Faktor ohne Beweis (wenn nicht alleBewiesen)
    TBeweisErgebnis beweis; ///< sein Urteil: Zusammengesetzt oder Offen
};

/// Beweist jeden Faktor ≥ 2 (Wiederholungen einmal) mit BeweisePrim, vorab BPSW.
/// Die Beweise laufen nebeneinander auf threads Threads (0: alle Kerne): die teuersten zuerst, und
/// solange weniger Faktoren offen sind als Threads, bekommt jeder Beweis mehrere (ECPP verteilt
/// seine Diskriminanten und Kurven). Wirft EAbbruch binnen einer Sekunde nach dem Stoppwunsch.
TFaktorenBeweis BeweiseFaktoren(const std::vector<mpz_class>& faktoren, const TSteuerung& steuerung,
                                unsigned threads);

/// Was die Tabelle zu n sagt.
struct TTabellenAntwort {
    bool gilt = false;     ///< geprüft und bewiesen: kleinster ist der kleinste Primfaktor von n
    mpz_class kleinster;   ///< der kleinste Faktor; gleich n, wenn n prim ist
    std::string hinweis;   ///< deutscher Satz: woher die Antwort kommt oder warum die Tabelle nicht gilt
};

/// Der kleinste Primfaktor von n = 2^e − 1 (2 ≤ e ≤ 999) aus der Tabelle in pfad, geprüft wie oben. Gilt er nicht
/// (Datei fehlt, beschädigt, ein Faktor teilt n nicht, das Produkt ist nicht n, ein Faktor ist nicht
/// bewiesen prim), sagt hinweis warum; der Aufrufer rechnet dann wie ohne Tabelle. Meldet vor den
/// Beweisen über steuerung.MeldeHinweis, was läuft. Wirft EAbbruch binnen einer Sekunde nach dem
/// Stoppwunsch, sonst nichts.
TTabellenAntwort TeilerAusTabelle(const std::filesystem::path& pfad, const mpz_class& n, unsigned e,
                                  const TSteuerung& steuerung, unsigned threads);

} // namespace PrimzahlLauf::Schnell
