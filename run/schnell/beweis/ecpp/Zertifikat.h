#pragma once
// Das Primzahlzertifikat als Text, den PARI/GP mit primecertisvalid(read(DATEI)) annimmt, vorneweg
// Kommentarzeilen "\\ …": der ECPP-Beweis als Vektor von Schritten [N, t, s, a4, [x, y]], der Beweis
// nach Pocklington als [N, [p1, …]] (die Primteiler von N − 1, große als [p, a, Zertifikat von p]), unter
// 2^64 die bloße Zahl. Schreiben, Lesen und die eigene, vollständige Prüfung jedes Felds.

#include "run/Steuerung.h"
#include "run/schnell/beweis/ecpp/Kurve.h"

#include <gmpxx.h>

#include <optional>
#include <string>
#include <vector>

namespace PrimzahlLauf::Schnell {

struct TZertifikat;

/// Ein Primteiler p von N − 1 im Zertifikat nach Pocklington. Unter 2^64 bloß (die Prüfung sucht den
/// Zeugen selbst, wie gp), sonst mit dem Zeugen a (a^(N−1) ≡ 1, ggT(a^((N−1)/p) − 1, N) = 1 modulo N)
/// und dem Zertifikat von p, wieder in der Form N − 1 (gp nimmt darin kein ECPP an).
struct TNMinus1Faktor {
    mpz_class p;
    mpz_class zeuge;                 ///< 0: bloß
    std::vector<TZertifikat> unter;  ///< bloß leer, sonst genau eines
};

/// Ein Beweis, dass zahl prim ist, in einer von drei Formen. ECPP: die Schritte von zahl abwärts, jeder
/// beginnt mit dem q seines Vorgängers; das q des letzten liegt unter 2^64 und ist durch Miller-Rabin zu
/// den Basen bis 41 bewiesen. N − 1 (faktoren nicht leer, keine Schritte): Primteiler von zahl − 1,
/// deren Anteil F (mit ihren Potenzen) F² > zahl erfüllt (Pocklington) oder F³ ≥ zahl (Brillhart,
/// Lehmer, Selfridge; so schreibt gp manche). Ohne beides ist zahl selbst < 2^64 und direkt bewiesen
/// (gp: die bloße Zahl).
struct TZertifikat {
    mpz_class zahl;
    std::vector<TEcppSchritt> schritte;
    std::vector<TNMinus1Faktor> faktoren = {};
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
/// Ziffern) und dem Programm, dann ein Schritt (ECPP) bzw. ein großer Primteiler (N − 1) je Zeile
/// (Zeilen mit " \" fortgesetzt, wie gp es in Dateien verlangt).
std::string ZertifikatText(const TZertifikat& zertifikat, const std::string& name = {});

/// Liest einen Text in einer der Formen von ZertifikatText (Kommentare "\\ …" bis zum Zeilenende,
/// beliebige Leerräume, Fortsetzungen " \"). Leer, wenn der Text keine solche Form hat; fehler nennt
/// dann den Grund, falls nicht nullptr.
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

/// Prüft das Zertifikat vollständig. ECPP: jeden Schritt mit PruefeEcppSchritt (die Schritte
/// nebeneinander auf threads Threads, 0: alle Kerne), die Kette (N des Schritts i + 1 = q des Schritts
/// i) und das letzte q (unter 2^64 und prim); der Grund nennt den ersten fehlerhaften Schritt (von 1 an
/// gezählt). N − 1: jeder Primteiler teilt N − 1 (keiner doppelt), bloße liegen unter 2^64 und sind
/// prim, jeder hat einen Zeugen (der angegebene oder einer der ersten, die die Prüfung selbst sucht),
/// die Zertifikate der großen rekursiv, und F reicht; der Grund nennt den Primteiler. Wirft EAbbruch
/// nach dem Stoppwunsch.
TZertifikatPruefung PruefeZertifikat(const TZertifikat& zertifikat, const TSteuerung& steuerung, unsigned threads = 0);

/// LiesZertifikat, dann PruefeZertifikat: für "--pruefe-zertifikat DATEI" und das Fenster.
TZertifikatPruefung PruefeZertifikatText(const std::string& text, const TSteuerung& steuerung, unsigned threads = 0);

} // namespace PrimzahlLauf::Schnell
