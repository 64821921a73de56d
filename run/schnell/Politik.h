#pragma once
// Die Schwellen des Verfahrens Schnell an einer Stelle: wo welcher Weg beginnt, wie lange ein Versuch
// dauern darf und wie sich die Threads aufteilen. Je Schwelle eine Zeile, warum; die Messungen, aus denen
// sie stammen, stehen in bench/SCHWELLEN.md (und werden mit bench/schnell_vergleich.sh nachgeprüft). Der
// Code wählt nur über diese Namen.

#include <chrono>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define PRIMZAHLTEST_MIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRIMZAHLTEST_MIT_ASAN 1
#endif
#endif

namespace PrimzahlLauf::Schnell::Politik {

using namespace std::chrono_literals;

// ---- Kleine Primzahlen vor der Kette (Schnell.cpp) ----
/// Bis zu dieser Länge zerlegen rho und ECM jeden Primfaktor unter 2^16 in einigen hundert Schritten:
/// direkt geprüft werden nur die Primzahlen bis kleinePrimzahlenKurz.
inline constexpr std::size_t kurzBits = 128;
inline constexpr unsigned long kleinePrimzahlenKurz = 1ul << 8;
/// Bis zu dieser Länge kostet eine Probe wenig: alle Primzahlen unter 2^16.
inline constexpr std::size_t mittelBits = 4096;
inline constexpr unsigned long kleinePrimzahlenMittel = 1ul << 16;
/// Darüber kostet jede Probe eine Division über alle Gruppen: nur die ersten.
inline constexpr unsigned long kleinePrimzahlenLang = 1ul << 10;

// ---- Die Kette (Teilersuche.cpp) ----
/// Eine Schranke gilt als in Reichweite, wenn ihr Ausschluss geschätzt höchstens so lange dauert.
inline constexpr double reichweiteSekunden = 120.0;
/// Bis zu dieser geschätzten Dauer schließt die Kette kleinere Teiler aus, statt eine wahrscheinliche
/// Primzahl zu beweisen (ein Beweis über der Miller-Rabin-Schranke kostet schon Millisekunden).
inline constexpr double ausschlussStattBeweisSekunden = 0.005;
/// So viele k der Kandidaten 2kp + 1 nach dem Lucas-Lehmer-Test (etwa 2 ms), ab diesem Exponenten
/// (darunter sind rho und unsere Kurven schneller).
inline constexpr std::uint64_t nachsucheK = 400000;
inline constexpr unsigned nachsucheAbExponent = 170;
/// Die Schranke der Kandidatensuche 2kr + 1 passt in so viele Bits (sonst die Probedivision).
inline constexpr std::size_t kandidatenBisBits = 126;
/// Über so vielen Bits meldet die Kette den BPSW- bzw. Lucas-Lehmer-Test, der dann merklich dauert.
inline constexpr std::size_t langBits = 4096;
/// Neben dem Zerlegen bekommt der Ausschluss diesen Teil der Threads (mindestens einen): er ist meist
/// der kürzere Weg nur, wenn er ohnehin schnell fertig ist.
inline constexpr unsigned ausschlussTeilDerThreads = 4;

// ---- Die Kerne unter 2^128 (Kerne.cpp) ----
/// Blöcke zu 128 Schritten rho vor den Kurven (Teiler bis etwa 2^22): größere finden die Kurven schneller.
inline constexpr std::uint64_t rhoKurzBloecke = 16;
/// p − 1 für die Teiler q ≡ 1 (mod 2e) von 2^e − 1: findet q, wenn (q − 1)/2e aus Primzahlpotenzen bis
/// zu dieser Schranke besteht.
inline constexpr std::uint64_t pMinus1B1 = 10000;
/// Die ersten Kurven (B1 bis 1000, Faktoren bis etwa 12 Ziffern) laufen allein: ein Thread zu starten
/// kostet dort mehr, als er spart.
inline constexpr std::uint64_t ecmParallelAb = 48;
/// Unter der Miller-Rabin-Schranke wird ohne Frist zerlegt: ECM so lange, dann rho bis zum Ende.
inline constexpr auto ecmUnterSchranke = 1s;
/// Pocklington zerlegt n − 1 rekursiv mit demselben Beweis für die Faktoren, höchstens so tief.
inline constexpr int pocklingtonTiefe = 3;

/// Gebaut mit AddressSanitizer? Dort rechnen die eigenen Kerne einige Male langsamer (für Fristen).
#ifdef PRIMZAHLTEST_MIT_ASAN
inline constexpr bool mitAddressSanitizer = true;
#else
inline constexpr bool mitAddressSanitizer = false;
#endif

// ---- Die Beweise (Primtests.cpp, Beweis.cpp) ----
/// BPSW bis zu so vielen Gruppen zu 64 Bit (640 Bit) im Montgomery-Ring fester Länge, darüber auf GMP
/// (bench/BEWEISE.md: dort schneller als GMP, darüber nicht mehr).
inline constexpr std::size_t bpswMontgomeryBisGruppen = 10;
/// So lange darf Pocklington den Rest von n − 1 bis 128 Bit zerlegen (unter AddressSanitizer länger).
inline constexpr auto pocklingtonRestFrist = mitAddressSanitizer ? 50ms : 5ms;

/// Bis zu dieser Länge (etwa 120 Ziffern) beweist ECPP auf einem Thread: jede Stufe startet ihre Threads
/// neu und wartet auf den langsamsten, und bei kurzen Zahlen kostet das mehr, als sie abnehmen
/// (bench/SCHWELLEN.md: 102 Ziffern 27 gegen 45 ms auf allen Threads, 150 Ziffern 77 gegen 44 ms auf vier).
inline constexpr std::size_t ecppEinThreadBisBits = 400;
/// Von bis zu diesen Längen des Moduls rechnet PotenzKleineBasis (Fermat zur Basis 2, Wurzeln kleiner
/// Zahlen) selbst nach Montgomery, ohne die Multiplikationen des Fensters von mpz_powm: von 1660 bis 4600
/// Bits 7 bis 12 % schneller, bei 1400 Bits gleich, bei 5000 Bits 15 % langsamer (dort quadriert GMP
/// schneller; bench/PotenzBench, bench/ECPP.md).
inline constexpr std::size_t potenzKleinAbBits = 1500;
inline constexpr std::size_t potenzKleinBisBits = 4600;
/// Ab dieser Länge wählt der ECPP-Abstieg sein q auch nach der Aussicht der nächsten Stufe: was die
/// Diskriminanten am Anfang ihrer Reihenfolge im Mittel an Ordnungen geben (Kette.cpp). Bei 1000 Ziffern
/// fand der Anfang unter einer Aussicht von 60 in 62 % der Stufen nichts, von 60 bis 100 in 35 %, von
/// 100 bis 150 in 23 %, von 150 bis 300 in 9 %, darüber in 2 % (367 Stufen über sechs Primzahlen). Hat
/// kein Fund des Bündels die Aussicht ecppAussichtMindestens, prüft die Stufe bis zu ecppAussichtBuendel
/// weitere Bündel. Bei 1000 Ziffern (13 Primzahlen, je ein Thread) 5 bis 9 % schneller, bei 300 bis 700
/// Ziffern gleich, bei 100 und 200 Ziffern 4 bis 9 % langsamer (die Aussicht kostet Jacobi-Symbole
/// und eine Ordnung je Fund): darum erst ab etwa 270 Ziffern. Und nur auf bis zu ecppAussichtBisThreads
/// Threads: bei 1000 Ziffern auf zwei Threads 5 % schneller, auf sechs gleich, auf 15 (das Bündel hat
/// dort 60 Stellen, jede Verlängerung kostet so viel Wartezeit) 16 % langsamer (bench/ECPP.md).
inline constexpr std::size_t ecppAussichtAbBits = 900;
inline constexpr unsigned ecppAussichtBisThreads = 8;
inline constexpr double ecppAussichtMindestens = 100;
inline constexpr unsigned ecppAussichtBuendel = 2;

// ---- Der Zerleger (Zerleger.cpp) ----
/// Unser Sieb neben unseren Kurven von bis Ziffern (zwei gleich lange Faktoren findet das Sieb in
/// absehbarer Zeit, einen kleineren früher die Kurven).
inline constexpr std::size_t eigenesSiebAbZiffern = 20;
inline constexpr std::size_t siebNebenKurvenBisZiffern = 49;
/// Von ecmVorSiebAbZiffern bis siebBisZiffern zuerst kurz GMP-ECM auf allen Threads, für Faktoren bis
/// zu ecmVorSiebZaehler / ecmVorSiebNenner der Ziffern (knapp ein Drittel, die Stufen von EcmStufen.h,
/// wie die Werkzeuge des Fachs vor dem Sieb), dann unser Sieb auf allen Threads: es teilt sich fast ohne
/// Verlust, die Kurven daneben kosten es bei zwei gleich langen Faktoren fast die Hälfte. Darüber
/// braucht das Sieb Stunden: GMP-ECM allein mit steigender Schranke.
inline constexpr std::size_t ecmVorSiebAbZiffern = 50;
inline constexpr std::size_t siebBisZiffern = 100;
inline constexpr unsigned ecmVorSiebZaehler = 4;
inline constexpr unsigned ecmVorSiebNenner = 13;
/// Unser Sieb neben unseren Kurven: das Sieb bekommt diesen Teil der Threads, die Kurven den Rest.
inline constexpr unsigned siebTeilNebenKurven = 2;
/// Über 128 Bit zuerst unsere Kurven im Prozess, ohne die festen Kosten der Kinder: bis
/// eigeneKurvenLangBisBits so lange, bis eigeneKurvenBisBits kürzer (darüber trägt ihre einfache
/// zweite Stufe nicht), bis eigeneKurvenKurzBisBits nur für kleine Faktoren.
inline constexpr std::size_t eigeneKurvenLangBisBits = 145;
inline constexpr auto eigeneKurvenFristLang = 80ms;
inline constexpr std::size_t eigeneKurvenBisBits = 170;
inline constexpr auto eigeneKurvenFrist = 30ms;
inline constexpr std::size_t eigeneKurvenKurzBisBits = 1024; // die Kerne mit fester Limbzahl
inline constexpr auto eigeneKurvenFristKurz = 5ms;
/// Unter 2^128 rho so lange vor unseren Kurven (Faktoren bis etwa 2^36).
inline constexpr auto rhoFristVorKurven = 2ms;
/// Ab dieser Kurve rechnen unsere Kurven auf allen Threads (davor B1 = 150, Faktoren bis etwa 10 Ziffern).
inline constexpr std::uint64_t eigeneKurvenParallelAb = 8;

// ---- Die Tabelle bekannter Zerlegungen (Tabelle.cpp) ----
/// Ab diesem Exponenten fragt die Kette die Tabelle: darunter liegt 2^e − 1 unter der Miller-Rabin-
/// Schranke und wird in Mikrosekunden ganz in bewiesene Primfaktoren zerlegt.
inline constexpr unsigned tabelleAbExponent = 82;

} // namespace PrimzahlLauf::Schnell::Politik
