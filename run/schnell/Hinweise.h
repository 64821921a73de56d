#pragma once
// Die Hinweise der Kette an einer Stelle: was bewiesen ist und was gerade läuft, wie sie der Lauf über
// TSteuerung::MeldeHinweis zeigt. Der Wortlaut ist Teil des Verhaltens (Fenster, Kommandozeile, Tests).

#include "run/schnell/kern/Zahlen.h"

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace PrimzahlLauf::Schnell::Hinweis {

/// Die Zahl der Dezimalziffern von x > 0.
unsigned Ziffern(const mpz_class& x);

/// Eine Zahl kurz: ganz bis 20 Ziffern, sonst als Zehnerpotenz mit drei Stellen ("1,23·10^45").
std::string Kurz(const mpz_class& x);

/// Eine geschätzte Dauer grob: Sekunden (mindestens 1), Minuten, Stunden, Tage oder Jahre.
std::string Dauer(double sekunden);

/// Die Urteile über n, mit denen ein Hinweis beginnt.
std::string Potenz(unsigned k);                              ///< "zusammengesetzt (Quadratzahl)", "… (k. Potenz)"
std::string BpswZusammengesetzt();                           ///< "zusammengesetzt (BPSW-Test)"
std::string BpswWahrscheinlichPrim();                        ///< "wahrscheinlich prim (BPSW-Test)"
std::string ZusammengesetztDurch(const std::string& verfahren); ///< "zusammengesetzt (verfahren)"
std::string LucasLehmerZusammengesetzt();                    ///< "zusammengesetzt (Lucas-Lehmer-Test)"
std::string MersenneTeilerTeilt(u64 r);                      ///< "zusammengesetzt (2^r − 1 teilt die Zahl)"

/// Was läuft, bevor ein Urteil feststeht (sehr lange n).
std::string BpswLaeuft();        ///< "BPSW-Test läuft"
std::string LucasLehmerLaeuft(); ///< "Lucas-Lehmer-Test läuft"

/// Der Beweis von n selbst (ziffern 0) oder eines Faktors mit so vielen Ziffern durch das Verfahren.
std::string BeweisLaeuft(unsigned ziffern, const std::string& verfahren);

/// Die Suchen: "Suche unter 2kp + 1 bis …", "Probedivision bis …", das Zerlegen ("ECM").
std::string KandidatenBis(const mpz_class& bis);
std::string ProbedivisionBis(const mpz_class& bis);
std::string Zerlegen();

/// Der Ausschluss kleinerer Teiler bis bis mit seiner Schätzung (ab 10 s genannt). Ohne zerlegbaren
/// Faktor ist er der Beweis selbst; ist er dann außer Reichweite, sagt der Hinweis, was fehlt.
std::string Ausschluss(bool zerlegbar, bool kandidaten, const mpz_class& bis, double schaetzung,
                       bool ausserReichweite);

/// Ausschluss und Stand des Zerlegens nebeneinander.
std::string Nebeneinander(const std::string& ausschluss, const std::string& zerlegen);

/// Der ganze Hinweis: das Urteil (leer: noch keines), der kleinste bewiesene Primfaktor (nullptr:
/// keiner), dann was läuft; teilerSuche: es läuft die Suche nach dem kleinsten Teiler (sonst ein
/// Beweis oder Test).
std::string Stand(const std::string& urteil, const mpz_class* kleinsterPrimfaktor, const std::string& suche,
                  bool teilerSuche);

/// Der Stand des Zerlegers bis etwa 50 Ziffern: unser Sieb neben unseren Kurven, mit den Relationen
/// des Siebs, wenn es schon welche gemeldet hat (noetig 0: noch keine).
std::string SiebNebenKurven(std::size_t gefunden, std::size_t noetig);

/// Darüber unser Sieb allein auf allen Threads: "quadratisches Sieb", mit den Relationen wie oben.
std::string Sieb(std::size_t gefunden, std::size_t noetig);

/// Der Stand von GMP-ECM: "ECM, Kurve 412, B1 = 250000"; vorSieb: die kurze Suche vor dem Sieb
/// ("ECM vor dem Sieb, Kurve …").
std::string EcmKurve(std::uint64_t kurve, std::uint64_t b1, bool vorSieb);

} // namespace PrimzahlLauf::Schnell::Hinweis
