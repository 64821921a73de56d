#pragma once
// Testhilfe: was ein Lauf zeigen muss, unabhängig von LangZahlRechnen und den Verfahren ausgerechnet
// (GMP für Wurzel, Primzahltest und Kofaktor, die Auflistung aus den Dezimalziffern).

#include <gmpxx.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Erwartung {

/// Versprochen ist: ein Abbruch hält den Lauf binnen einer Sekunde an (gemessen wenige Millisekunden).
/// Die Tests lassen dem Sanitizer-Bau auf zwei belasteten Kernen das Fünffache; ein Abbruch, der nicht
/// wirkt, hielte erst nach Minuten oder gar nicht.
constexpr long haltGrenzeMs = 5000;

/// Die Auflistung der Dezimalziffern, wie der Lauf sie schreibt: Gruppen zu neun Ziffern von rechts,
/// die höchste rechtsbündig in zehn Zeichen ohne führende Nullen, jede weitere als " " und neun Ziffern.
inline std::vector<std::string> Liste(const std::string& ziffern) {
    std::vector<std::string> zeilen;
    const std::size_t kopf = ziffern.size() % 9 == 0 ? 9 : ziffern.size() % 9;
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "%10lu", std::stoul(ziffern.substr(0, kopf)));
    zeilen.emplace_back(puffer);
    for (std::size_t i = kopf; i < ziffern.size(); i += 9) zeilen.push_back(" " + ziffern.substr(i, 9));
    return zeilen;
}

inline std::vector<std::string> Liste(const mpz_class& x) { return Liste(x.get_str()); }

/// Das Urteil des Laufs über N: der kleinste Teiler, den die Probedivision 2 (nur für gerade N), 3, 5, 7, …
/// findet, oder prim. Für zusammengesetzte ungerade N wird der Teiler bis grenze gesucht; gibt es dort
/// keinen, bleibt die Antwort offen (nullopt) und der Aufrufer wählt eine andere Zahl.
struct TUrteil {
    bool prim = false;
    bool teilerpaar = false; ///< die 1 ist keine Primzahl und hat kein Teilerpaar
    mpz_class teiler;
    mpz_class kofaktor;
};

inline std::optional<TUrteil> Urteil(const mpz_class& N, unsigned long grenze = 2000000) {
    TUrteil u;
    if (N == 1) return u;
    if (N == 2) {
        u.prim = true;
        return u;
    }
    u.teilerpaar = true;
    if (mpz_even_p(N.get_mpz_t())) {
        u.teiler = 2;
    } else if (mpz_probab_prime_p(N.get_mpz_t(), 30) > 0) {
        u.prim = true;
        u.teilerpaar = false;
        return u;
    } else {
        unsigned long d = 3;
        while (d <= grenze && !mpz_divisible_ui_p(N.get_mpz_t(), d)) d += 2;
        if (d > grenze) return std::nullopt;
        u.teiler = d;
    }
    u.kofaktor = N / u.teiler;
    return u;
}

/// Die ganzen Zeilen eines fertigen Laufs; W ist ⌊√N⌋ oder ⌊√N⌋ + 1 (je nachdem, wo Newton endet).
inline std::vector<std::string> Zeilen(const std::vector<std::string>& listeN, const mpz_class& W, const TUrteil& u) {
    std::vector<std::string> z = listeN;
    z.emplace_back();
    z.emplace_back("Wurzel=");
    for (const std::string& s : Liste(W)) z.push_back(s);
    if (u.teilerpaar) {
        z.emplace_back();
        z.emplace_back("Teiler sind:");
        for (const std::string& s : Liste(u.teiler)) z.push_back(s);
        z.emplace_back("und");
        for (const std::string& s : Liste(u.kofaktor)) z.push_back(s);
    }
    return z;
}

/// Passen die Zeilen zu einem fertigen Lauf über N mit der Auflistung listeN?
inline bool PasstZuFertigemLauf(const std::vector<std::string>& zeilen, const std::vector<std::string>& listeN,
                                const mpz_class& N, const TUrteil& u) {
    const mpz_class s = sqrt(N);
    return zeilen == Zeilen(listeN, s, u) || zeilen == Zeilen(listeN, s + 1, u);
}

/// Passen die Zeilen zu einem abgebrochenen Lauf: bis zur Zahl oder bis zur Wurzel aufgelistet?
inline bool PasstZuAbgebrochenemLauf(const std::vector<std::string>& zeilen, const std::vector<std::string>& listeN,
                                     const mpz_class& N) {
    if (zeilen == listeN) return true;
    const mpz_class s = sqrt(N);
    const TUrteil ohnePaar;
    return zeilen == Zeilen(listeN, s, ohnePaar) || zeilen == Zeilen(listeN, s + 1, ohnePaar);
}

} // namespace Erwartung
