#pragma once
// Primzahlbeweise für GMP-Zahlen: nach BPSW als Vorprüfung (Primtests.h) der billigste Beweis, der
// greift (Miller-Rabin unter seiner Schranke, Lucas-Lehmer für 2^p − 1, Pocklington, wo n − 1 sich
// billig zerlegen lässt, sonst unser ECPP). "Primzahl!" heißt bewiesen. Dazu die Zertifikate nach
// Pocklington und die gemerkten des ECPP-Beweises.

#include "run/Steuerung.h"
#include "run/schnell/Politik.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace PrimzahlLauf::Schnell {

/// Was ein Beweis ergab.
enum class TBeweis {
    Prim,            ///< bewiesen prim
    Zusammengesetzt, ///< bewiesen zusammengesetzt (ein Test unterwegs fiel durch)
    Offen,           ///< kein Beweis in Reichweite (ECPP fand keinen Abstieg, n − 1 lässt sich nicht zerlegen)
};

/// Ergebnis von BeweisePrim mit dem Verfahren, das entschied (für die Hinweise), z. B. "ECPP".
struct TBeweisErgebnis {
    TBeweis urteil = TBeweis::Offen;
    std::string verfahren;
};

/// Beweist die BPSW-wahrscheinliche Primzahl n > 2 (ungerade): Miller-Rabin zu den Primbasen bis 41
/// unter 3,3 · 10^24, Lucas-Lehmer für n = 2^p − 1, Pocklington, wenn n − 1 aus Primzahlen unter 2^16
/// und einem Rest besteht, der rekursiv beweisbar ist oder bis 128 Bit von rho und ECM zerlegt wird
/// (Millisekunden), sonst ECPP im Prozess (bis Politik::ecppEinThreadBisBits auf einem Thread, darüber
/// auf threads, 0: alle Kerne); dessen Zertifikat merkt sich der Prozess (GemerktesZertifikat). Wirft
/// EAbbruch binnen einer Sekunde nach dem Stoppwunsch. beginne(verfahren) wird vor jedem
/// Beweisversuch mit seinem Namen aufgerufen.
TBeweisErgebnis BeweisePrim(const mpz_class& n, const TSteuerung& steuerung,
                            const std::function<void(const std::string&)>& beginne = {}, unsigned threads = 0);

/// Nur Pocklington (für Tests): Prim, wenn bewiesen; Offen, wenn n − 1 sich nicht weit genug zerlegen
/// ließ.
/// restFrist: wie lange der Rest von n − 1 bis 128 Bit zerlegt werden darf (die Schwelle der Politik;
/// Tests geben mehr, damit ein belasteter Rechner das Urteil nicht ändert).
TBeweis BeweisePocklington(const mpz_class& n, const TSteuerung& steuerung,
                           std::chrono::milliseconds restFrist = Politik::pocklingtonRestFrist);

/// Das Zertifikat der Form N − 1 für die Primzahl n über 2^64, mit demselben Beweis wie
/// BeweisePocklington; jeder Primteiler von n − 1 über 2^64 bekommt seinen Zeugen und sein eigenes
/// Zertifikat dieser Form (gp nimmt darin kein ECPP an). nullopt, wenn n − 1 sich nicht weit genug
/// zerlegen ließ, ein Primteiler kein solches Zertifikat bekam oder n nicht prim ist. Kosten wie
/// BeweisePocklington (Millisekunden) je Stufe.
std::optional<TZertifikat> PocklingtonZertifikat(const mpz_class& n, const TSteuerung& steuerung,
                                                 std::chrono::milliseconds restFrist = Politik::pocklingtonRestFrist);

/// Merkt sich das Zertifikat eines Beweises (die letzten wenigen, threadsicher), damit ein Zertifikat
/// nach dem Lauf den Beweis nicht wiederholt.
void MerkeZertifikat(TZertifikat zertifikat);

/// Das gemerkte Zertifikat der Zahl n, sonst nullopt.
std::optional<TZertifikat> GemerktesZertifikat(const mpz_class& n);

} // namespace PrimzahlLauf::Schnell
