#pragma once
// Das Primzahlzertifikat des ECPP-Beweises als Text, den PARI/GP mit primecertisvalid(read(DATEI))
// annimmt: ein Vektor von Schritten [N, t, s, a4, [x, y]], vorneweg Kommentarzeilen "\\ …". Schreiben,
// Lesen und die eigene, vollständige Prüfung jedes Schritts.

#include "run/Steuerung.h"
#include "run/schnell/beweis/ecpp/Kurve.h"

#include <gmpxx.h>

#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Ein Beweis, dass zahl prim ist: die Schritte von zahl abwärts, jeder beginnt mit dem q seines
/// Vorgängers; das q des letzten liegt unter 2^64 und ist durch Miller-Rabin zu den Basen bis 41
/// bewiesen. Ohne Schritte ist zahl selbst < 2^64 und direkt bewiesen (gp: die bloße Zahl).
struct TZertifikat {
    mpz_class zahl;
    std::vector<TEcppSchritt> schritte;
};

/// Was die Prüfung eines einzelnen Schritts fand.
enum class TSchrittPruefung {
    Gueltig,
    NichtTeilerfremdZu6,   ///< N ≤ 1 oder N durch 2 oder 3 teilbar
    STeiltNicht,           ///< s < 1, m = N + 1 − t ≤ 0 oder s teilt m nicht
    QZuKlein,              ///< q ≤ (N^(1/4) + 1)²
    Singulaer,             ///< 4·a4³ + 27·a6² nicht teilerfremd zu N
    NichtInvertierbar,     ///< unterwegs ein Nenner ohne Inverses modulo N
    SPunktUnendlich,       ///< s·P = O
    QPunktNichtUnendlich,  ///< q·(s·P) ≠ O
};

/// Der Grund als deutscher Satzteil, z. B. "q·(s·P) ist nicht O".
std::string SchrittPruefungText(TSchrittPruefung pruefung);

/// Prüft die Arithmetik eines Schritts (nicht, ob q prim ist): N teilerfremd zu 6, s | m, q über der
/// Schranke (ganzzahlig exakt), die Kurve nicht singulär modulo N, s·P ≠ O und q·(s·P) = O in der
/// Rechnung von TKurve. a4, x und y werden modulo N genommen. Kosten etwa 1,5·log2(m) Inversionen.
TSchrittPruefung PruefeEcppSchritt(const TEcppSchritt& schritt, const TSteuerung& steuerung);

/// Ist q > (N^(1/4) + 1)²? Exakt in ganzen Zahlen.
bool IstUeberHasseSchranke(const mpz_class& q, const mpz_class& N);

/// Das Zertifikat als gp-Ausdruck: Kommentarzeilen mit der Zahl (name, falls angegeben, sonst die
/// Ziffern) und dem Programm, dann ein Schritt je Zeile (Zeilen mit " \" fortgesetzt, wie gp es in
/// Dateien verlangt).
std::string ZertifikatText(const TZertifikat& zertifikat, const std::string& name = {});

/// Liest einen Text in der Form von ZertifikatText (Kommentare "\\ …" bis zum Zeilenende, beliebige
/// Leerräume, Fortsetzungen " \"). Leer, wenn der Text keine solche Form hat; fehler nennt dann den
/// Grund, falls nicht nullptr.
std::optional<TZertifikat> LiesZertifikat(const std::string& text, std::string* fehler = nullptr);

enum class TZertifikatUrteil {
    Gueltig,   ///< beweist zahl prim
    Ungueltig, ///< lesbar, beweist aber nichts: grund nennt den Schritt
    Unlesbar,  ///< kein Zertifikat dieser Form
};

struct TZertifikatPruefung {
    TZertifikatUrteil urteil = TZertifikatUrteil::Unlesbar;
    mpz_class zahl;   ///< die Zahl, die das Zertifikat beweisen soll (das N des ersten Schritts)
    std::string grund; ///< bei Ungueltig und Unlesbar ein deutscher Satz
};

/// Prüft das Zertifikat vollständig: jeden Schritt mit PruefeEcppSchritt (die Schritte nebeneinander
/// auf threads Threads, 0: alle Kerne), die Kette (N des Schritts i + 1 = q des Schritts i) und das
/// letzte q (unter 2^64 und prim). Der Grund nennt den ersten fehlerhaften Schritt (von 1 an
/// gezählt). Wirft EAbbruch nach dem Stoppwunsch.
TZertifikatPruefung PruefeZertifikat(const TZertifikat& zertifikat, const TSteuerung& steuerung, unsigned threads = 0);

/// LiesZertifikat, dann PruefeZertifikat: für "--pruefe-zertifikat DATEI" und das Fenster.
TZertifikatPruefung PruefeZertifikatText(const std::string& text, const TSteuerung& steuerung, unsigned threads = 0);

} // namespace PrimzahlLauf::Schnell
