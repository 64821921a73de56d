#pragma once
// Die Einstellungen des Siebs je Länge von n und der Multiplikator k nach Knuth–Schroeppel.

#include "run/schnell/sieb/Modular.h"

#include <gmpxx.h>

#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Die Einheit der Intervall-Länge in der Tafel: M = bloecke · blockEinheit, auf jedem Rechner gleich.
constexpr u32 blockEinheit = 32768;

/// Die Länge eines Blocks des Siebs in Byte: die größte Zweierpotenz bis zur Größe des L1-Datencaches
/// (sysconf), zwischen 16 KiB und 64 KiB, ohne Angabe 32 KiB. Einmal je Prozess bestimmt.
u32 SiebBlockLaenge();

/// Primzahlen unter dieser Schranke werden nicht gesiebt (viele Zugriffe für wenig Logarithmus); die
/// Schwelle sinkt dafür um ihren mittleren Beitrag.
constexpr u32 kleinsteSiebPrimzahl = 100;

/// Die Parameter für eine Länge von n (Dezimalziffern). fb: Primzahlen der Faktorbasis; bloecke: Blöcke
/// je Seite zu 32 KiB, das Intervall ist [−M, M) mit M = bloecke · blockEinheit; grossFaktor: die große
/// Primzahl einer Teilrelation liegt unter grossFaktor · pmax; toleranz: so viele Bits unter
/// log2 max|Q(x)| beginnt ein Kandidat (ohne die Korrektur der kleinen Primzahlen, die nicht gesiebt
/// werden).
struct TSiebParameter {
    double ziffern;
    double fb;
    u32 bloecke;
    double grossFaktor;
    double toleranz;
};

/// Die Parameter für n mit ziffern Dezimalziffern: zwischen den Einträgen der Tafel linear gemittelt, die
/// Blöcke vom näheren Eintrag; unter 20 und über 100 Ziffern die Werte des Rands.
TSiebParameter WaehleParameter(double ziffern);

/// Der Multiplikator k ∈ {1, 3, …, 73} (quadratfrei, ungerade) nach Knuth–Schroeppel: der größte
/// erwartete Logarithmus, den die kleinen Primzahlen zu Q(x) beitragen, abzüglich der Vergrößerung von
/// Q um √k. primzahlen: die Primzahlen ab 2 aufsteigend, nModP[i] = n mod primzahlen[i]; gewertet werden
/// die ersten 300.
u32 WaehleMultiplikator(const mpz_class& n, const std::vector<u32>& primzahlen,
                        const std::vector<u32>& nModP);

} // namespace PrimzahlLauf::Schnell::Sieb
