#pragma once
// Die eine Tafel der ECM-Schranken, für unsere Kurven (Ecm.cpp) und für GMP-ECM (Zerleger.cpp).

#include "run/schnell/kern/Zahlen.h"

#include <array>
#include <cstdint>

namespace PrimzahlLauf::Schnell {

/// Eine Stufe der Kurvenfolgen: die Schranke B1 für Primfaktoren mit etwa ziffern Ziffern und je
/// Rechner die Zahl Kurven, nach der ein solcher Faktor mit guter Wahrscheinlichkeit gefunden ist. Die
/// Zahlen unterscheiden sich, weil die zweiten Stufen verschieden weit reichen (unsere bis B2 = 50 · B1,
/// GMP-ECM bis zu seiner Voreinstellung, weit darüber). 0: die Stufe gehört nicht zur Folge dieses
/// Rechners; ohneEnde: die letzte Stufe, sie gilt unbegrenzt weiter.
struct TEcmStufe {
    u64 b1;
    unsigned ziffern;
    std::uint64_t kurvenGmpEcm;
    std::uint64_t kurvenEigene;
};

inline constexpr std::uint64_t ohneEnde = ~std::uint64_t{0};

/// Ab 15 Ziffern die übliche Tafel von GMP-ECM, nach oben fortgesetzt. Unsere Kurven beginnen kleiner
/// (Teiler ab 10 Ziffern, ehe sich größere Schranken lohnen), haben Zwischenstufen und enden bei der
/// Stufe für 35 Ziffern (die Primzahlen bis B2 liegen als Liste im Speicher, bei B1 = 10^6 12 MB).
inline constexpr std::array<TEcmStufe, 17> ecmStufen = {{
    {150, 10, 0, 8},
    {400, 12, 0, 16},
    {1000, 13, 0, 24},
    {2000, 15, 25, 30},
    {5000, 17, 0, 60},
    {11000, 20, 90, 90},
    {25000, 22, 0, 150},
    {50000, 25, 300, 300},
    {250000, 30, 700, 700},
    {1000000, 35, 1800, ohneEnde},
    {3000000, 40, 5100, 0},
    {11000000, 45, 10600, 0},
    {43000000, 50, 19300, 0},
    {110000000, 55, 49000, 0},
    {260000000, 60, 124000, 0},
    {850000000, 65, 210000, 0},
    {2900000000, 70, ohneEnde, 0},
}};

/// B1 der Kurve kurve (ab 0) in der Folge eines Rechners (anzahl: &TEcmStufe::kurvenGmpEcm oder
/// &TEcmStufe::kurvenEigene): die Kurve liegt in der Stufe, deren Kurven sie erreicht.
constexpr u64 EcmB1DerKurve(std::uint64_t TEcmStufe::*anzahl, std::uint64_t kurve) {
    for (const TEcmStufe& s : ecmStufen) {
        const std::uint64_t k = s.*anzahl;
        if (k == 0) continue;
        if (k == ohneEnde || kurve < k) return s.b1;
        kurve -= k;
    }
    return ecmStufen.back().b1; // nicht erreicht: jede Folge endet mit ohneEnde
}

static_assert(EcmB1DerKurve(&TEcmStufe::kurvenEigene, ~std::uint64_t{0}) == 1000000);
static_assert(EcmB1DerKurve(&TEcmStufe::kurvenGmpEcm, ~std::uint64_t{0}) == 2900000000);

} // namespace PrimzahlLauf::Schnell
