#pragma once
// Zerlegen langer Zahlen auf GMP: Potenzen, die algebraischen Teile von 2^e − 1 und ein echter Teiler
// einer zusammengesetzten Zahl durch Verfahren, die ohne Zeitbudget so lange laufen, bis sie treffen:
// bis etwa 50 Ziffern unser quadratisches Sieb neben unseren Kurven, bis 100 Ziffern kurz GMP-ECM
// (libecm) und dann unser Sieb auf allen Threads, darüber GMP-ECM mit steigender Schranke B1 auf allen
// Kernen. Unter 2^128 rechnen unsere eigenen Kerne (rho, ECM), darüber zuerst unsere Kurven auf allen
// Threads mit einer Frist.
//
// GMP-ECM läuft in Kindprozessen (dem Hilfsprogramm primzahltest-kind), einem je Thread: sein Haken
// params->stop_asap wird in der schnellen Stufe 1 nur einmal je Kurve gefragt und hält einen Lauf erst
// nach Sekunden bis Minuten an; ein Kind lässt sich dagegen sofort beenden, und jedes hat seinen eigenen
// Speicher (die zweite Stufe braucht viel davon). Wo welche Kurven rechnen und warum: run/schnell/Politik.h,
// die Messungen dazu in bench/SCHWELLEN.md.

#include "run/Verfahren.h"
#include "run/schnell/zerlegen/EcmStufen.h"

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// n = b^k mit dem größten k (k = 1, wenn n keine echte Potenz ist, ebenso für n < 2).
/// Wirft std::invalid_argument für n < 0.
std::pair<mpz_class, unsigned> ZerlegePotenz(const mpz_class& n);

/// Die algebraischen Teile von 2^e − 1 (e ≥ 1): Φ_d(2) für jeden Teiler d > 1 von e, aufsteigend nach d;
/// ihr Produkt ist 2^e − 1 (für e = 1 die leere Liste, Produkt 1). Jeder Teil ist größer als 1, aber
/// nicht unbedingt prim, und zwei Teile können einen Primfaktor teilen (3 teilt Φ_2(2) = 3 und
/// Φ_6(2) = 3; allgemein teilt p den Teil Φ_{d·p^j}(2), wenn p | Φ_d(2)).
std::vector<mpz_class> MersenneTeile(unsigned e);

/// Die Schranken der ECM-Suche: die Tafel ecmStufen (EcmStufen.h); B1 der Kurve i von GMP-ECM.
std::span<const TEcmStufe> EcmStufen();
double EcmB1(std::uint64_t kurve);

/// Eine einzelne GMP-ECM-Kurve im aufrufenden Prozess (für Tests und Messungen): der Zufall der Kurve
/// kommt allein aus (saat, kurve). Gibt den gefundenen Faktor (1 < f ≤ n) oder nullopt und schreibt
/// den gewählten Parameter σ nach sigma, wenn nicht nullptr. GMP-ECM 7.0.5 lässt je Kurve einige Dutzend
/// Bytes liegen (ell_curve_init); der Zerleger selbst rechnet Kurven deshalb nur in Kindprozessen.
std::optional<mpz_class> EcmEineKurve(const mpz_class& n, double b1, std::uint64_t saat, std::uint64_t kurve,
                                      mpz_class* sigma = nullptr);

/// Die Zufallssaat der ECM-Kurven, wenn FindeEchtenTeiler keine bekommt: PRIMZAHLTEST_ECM_SAAT aus der
/// Umgebung (zum Nachstellen eines Laufs), sonst zufällig.
std::uint64_t EcmSaat();

/// Ein echter Teiler 1 < f < n der zusammengesetzten Zahl n. Läuft, bis einer gefunden ist:
/// - kleine Primfaktoren (unter 2^16) durch Probedivision, eine echte Potenz b^k gibt b;
/// - von 20 bis Politik::siebNebenKurvenBisZiffern Ziffern unser Sieb neben unseren Kurven, wer zuerst
///   trifft, gewinnt;
/// - n < 2^128: unsere Kerne (rho, dann ECM, auf threads Threads);
/// - sonst kurz unsere Kurven im Prozess, dann GMP-ECM auf threads Kindprozessen (0: alle Kerne) mit
///   steigender Schranke B1 (EcmStufen); von Politik::ecmVorSiebAbZiffern bis Politik::siebBisZiffern
///   Ziffern endet diese Suche nach den Stufen für Faktoren bis knapp einem Drittel der Ziffern, dann siebt
///   unser Sieb auf allen Threads (findet es nichts, geht GMP-ECM mit der nächsten Kurve weiter).
/// stand bekommt einen kurzen deutschen Stand, wenn er sich ändert (höchstens einige Male je Sekunde),
/// etwa "ECM, Kurve 412, B1 = 250000" oder "quadratisches Sieb, 1234 von 5070 Relationen"; aus dem
/// aufrufenden Thread oder, während unser Sieb allein rechnet, aus einem seiner Threads (nie zwei
/// zugleich). Ein Stoppwunsch beendet alles binnen einer Sekunde (EAbbruch; die Kinder binnen 0,1 s,
/// das Sieb nach seinem laufenden Polynom).
/// Startet kein Kind, wirft es Plattform::ESystemGrenze mit dem Grund; enden alle ohne Teiler, ebenso
/// (oder std::bad_alloc, wenn ihnen der Speicher ausging).
/// saat: der Zufall der Kurven (nullopt: EcmSaat()). Wirft std::invalid_argument, wenn n < 4 oder
/// wahrscheinlich prim ist (dort gibt es keinen echten Teiler, die Suche endete nie).
mpz_class FindeEchtenTeiler(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                            const std::function<void(const std::string&)>& stand,
                            std::optional<std::uint64_t> saat = std::nullopt);

/// Im Hilfsprogramm: rechnet die GMP-ECM-Kurven nummer, nummer + anzahl, … von n (Zufall wie
/// EcmEineKurve aus (saat, kurve), B1 nach EcmB1, höchstens maxmem Bytes für die zweite Stufe) und
/// schreibt nach jeder Kurve eine Zeile "K i" nach fd, einen Treffer als "F i f". Kehrt erst mit dem
/// Treffer zurück (true, wenn er geschrieben ist) oder wenn fd nicht mehr geschrieben werden kann (false).
bool RechneEcmKurven(int fd, const mpz_class& n, std::uint64_t saat, std::uint64_t nummer, std::uint64_t anzahl,
                     double maxmem);


} // namespace PrimzahlLauf::Schnell
