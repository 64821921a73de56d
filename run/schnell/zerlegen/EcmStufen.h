#pragma once
// Die eine Tafel der ECM-Schranken: für unsere Kurven (Ecm.cpp) und für GMP-ECM (Zerleger.cpp).

#include "run/schnell/kern/Zahlen.h"

#include <array>
#include <cstdint>
#include <span>

namespace PrimzahlLauf::Schnell {

/// Eine Stufe der Kurvenfolge: die Schranke B1 und die Zahl Kurven, nach der ein Primfaktor mit
/// ziffern Ziffern mit guter Wahrscheinlichkeit gefunden ist. Kurve i (ab 0) liegt in der Stufe, deren
/// Kurven sie erreicht; die letzte Stufe (kurven = 0) gilt unbegrenzt weiter.
struct TEcmStufe {
    u64 b1;
    std::uint64_t kurven;
    unsigned ziffern;
};

/// Ab 15 Ziffern die übliche Tafel, nach oben fortgesetzt; darunter die Stufen, mit denen unsere
/// Kurven kleine Teiler finden, ehe sich größere Schranken lohnen.
inline constexpr std::array<TEcmStufe, 15> ecmStufen = {{
    {150, 8, 10},          {400, 16, 12},        {1000, 24, 13},        {2000, 25, 15},
    {11000, 90, 20},       {50000, 300, 25},     {250000, 700, 30},     {1000000, 1800, 35},
    {3000000, 5100, 40},   {11000000, 10600, 45}, {43000000, 19300, 50}, {110000000, 49000, 55},
    {260000000, 124000, 60}, {850000000, 210000, 65}, {2900000000, 0, 70},
}};

/// Die Stufen ab der ersten für Teiler mit mindestens ziffern Ziffern (GMP-ECM beginnt bei 15).
constexpr std::span<const TEcmStufe> EcmStufenAb(unsigned ziffern) {
    std::size_t i = 0;
    while (i + 1 < ecmStufen.size() && ecmStufen[i].ziffern < ziffern) ++i;
    return std::span<const TEcmStufe>(ecmStufen).subspan(i);
}

/// Die Stufen bis zur letzten für Teiler mit höchstens ziffern Ziffern.
constexpr std::span<const TEcmStufe> EcmStufenBis(unsigned ziffern) {
    std::size_t i = 0;
    while (i + 1 < ecmStufen.size() && ecmStufen[i + 1].ziffern <= ziffern) ++i;
    return std::span<const TEcmStufe>(ecmStufen).first(i + 1);
}

/// Die Stufe der Kurve kurve (ab 0) in den Stufen stufen; hinter der letzten bleibt es bei ihr. (ab 0) in den Stufen stufen.
constexpr const TEcmStufe& EcmStufeDerKurve(std::span<const TEcmStufe> stufen, std::uint64_t kurve) {
    for (const TEcmStufe& s : stufen) {
        if (s.kurven == 0 || kurve < s.kurven) return s;
        kurve -= s.kurven;
    }
    return stufen.back();
}

} // namespace PrimzahlLauf::Schnell
