#pragma once
// Zertifikate, die ein Nutzer behalten und mit einem anderen Werkzeug prüfen kann: der Beweis einer
// Primzahl als Text in der Form, die PARI/GP mit primecertisvalid(read(DATEI)) annimmt, und die eigene,
// vollständige Prüfung eines solchen Texts.

#include "run/PrimzahlLauf.h"
#include "run/Steuerung.h"

#include <optional>
#include <string>

namespace PrimzahlLauf {

/// Das Zertifikat der Zahl der Eingaben (2^e − 1 oder der Zahltext, nur Ziffern), wenn sie prim ist:
/// unter 2^64 die bloße Zahl, darüber [N, [p1, …]] nach Pocklington, wo n − 1 sich zerlegen lässt, sonst
/// der Vektor der Schritte des ECPP-Beweises [N, t, s, a4, [x, y]] (das des Laufs, wenn er die Zahl
/// mit ECPP bewies), vorneweg Kommentarzeilen mit der Zahl und dem Programm. nullopt, wenn die Zahl nicht prim ist (oder
/// kleiner als 2). Wirft EAbbruch nach dem Stoppwunsch. threads: 0 heißt alle Kerne.
std::optional<std::string> ZertifikatDerZahl(const TEingaben& eingaben, const TSteuerung& steuerung,
                                             unsigned threads = 0);

/// Ist die Zahl der Eingaben mindestens 2^64? Darunter ist die Zahl ihr eigenes Zertifikat, und das
/// Fenster bietet keines an.
bool IstUeber2Hoch64(const TEingaben& eingaben);

/// Was die Prüfung eines Zertifikats ergab.
struct TZertifikatBefund {
    enum class TUrteil { Gueltig, Ungueltig, Unlesbar };
    TUrteil urteil = TUrteil::Unlesbar;
    std::string text; ///< ein deutscher Satz: welche Zahl bewiesen ist, oder welcher Schritt fehlt
};

/// Prüft einen Zertifikatstext vollständig (jeder Schritt, die Kette, das letzte q direkt bewiesen).
/// Wirft EAbbruch nach dem Stoppwunsch.
TZertifikatBefund PruefeZertifikatText(const std::string& text, const TSteuerung& steuerung, unsigned threads = 0);

} // namespace PrimzahlLauf
