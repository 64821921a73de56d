#pragma once
// Testhilfe (auch für bench/): zufällige Relationen in der Gestalt einer Matrix des Siebs, aus einer
// festen Saat. Die kleinen Spalten sind dicht besetzt (Spalte c mit Wahrscheinlichkeit etwa 1/(c + 1)
// je Eintrag, wie 1/p bei den Primzahlen der Faktorbasis), jede Zeile hat 20 bis 60 Einträge mit
// Wiederholung (doppelte heben sich wie gerade Exponenten auf), jedes x ist verschieden.

#include "run/schnell/sieb/Relationen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace SiebMatrizen {

using PrimzahlLauf::Schnell::Sieb::TRelation;
using PrimzahlLauf::Schnell::Sieb::u32;

inline std::vector<TRelation> SiebartigeRelationen(std::size_t spalten, std::size_t zeilen, unsigned long saat,
                                                   unsigned wenigste = 20, unsigned meiste = 60) {
    std::mt19937_64 zufall(saat);
    std::uniform_real_distribution<double> gleich(0.0, 1.0);
    const double logSpalten = std::log(static_cast<double>(spalten));
    std::vector<TRelation> relationen(zeilen);
    for (std::size_t i = 0; i < zeilen; ++i) {
        TRelation& r = relationen[i];
        r.x = static_cast<unsigned long>(i + 2);
        const unsigned eintraege = wenigste + static_cast<unsigned>(zufall() % (meiste - wenigste + 1));
        for (unsigned t = 0; t < eintraege; ++t) {
            const double c = std::exp(gleich(zufall) * logSpalten) - 1.0;
            r.faktoren.push_back(static_cast<u32>(std::min<double>(c, static_cast<double>(spalten - 1))));
        }
        std::sort(r.faktoren.begin(), r.faktoren.end());
    }
    return relationen;
}

} // namespace SiebMatrizen
