#pragma once
// Die Probedivision der Kurvenordnungen im ECPP-Abstieg: je Stufe N viele Ordnungen m = N + 1 − t mit
// |t| ≤ 2√N, von denen jede in den kleinen Teil s (Primzahlen bis zur Schranke) und den Rest q = m/s
// zerlegt wird. N + 1 wird einmal je Stufe modulo der Gruppenprodukte (Primzahlen zu Produkten unter
// 2^64) reduziert, je Ordnung nur noch t (halb so lang wie N): nach Montgomery, Gruppe für Gruppe von
// unten, vier Gruppenprodukte in einem Durchgang, ohne Division. Beide Reste tragen denselben Faktor
// 2^(−64·L), der an der Teilbarkeit durch eine ungerade Primzahl nichts ändert.

#include "run/detail/Ganzzahl.h"

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace PrimzahlLauf::Schnell {

/// Die größte Schranke der Probedivision.
inline constexpr std::uint32_t MaxProbeSchranke = 1u << 22;

/// Bis wohin die Ordnungen zu N von kleinen Faktoren befreit werden (2^14 … 2^22, nach der Länge).
std::uint32_t ProbeSchranke(const mpz_class& N);

/// Die Probedivision der Ordnungen einer Stufe. Threadsicher (nur lesend nach dem Anlegen). Kosten des
/// Anlegens etwa die einer Ordnung mit |t| = N.
class TProbeTeiler {
public:
    /// schranke ≤ MaxProbeSchranke; die Primzahlen der letzten Gruppe dürfen sie etwas überschreiten.
    /// Die Reste von N + 1 rechnen bei großer Schranke bis zu threads Threads.
    TProbeTeiler(const mpz_class& N, std::uint32_t schranke, unsigned threads = 1);

    /// s = der Teil von m = N + 1 − t aus 2 und den Primzahlen bis zur Schranke, rest = m/s. m > 0.
    void Teile(const mpz_class& t, mpz_class& s, mpz_class& rest) const;
    /// Teile für t und für −t zugleich: die Reste von |t| modulo der kleinen Primzahlen, der teure Teil,
    /// nur einmal (die Spuren einer Diskriminante kommen paarweise, ±u).
    void TeilePaar(const mpz_class& t, mpz_class& s, mpz_class& rest, mpz_class& sGegen,
                   mpz_class& restGegen) const;

    struct TKleinePrimzahlen;

private:
    const std::vector<u64>& ResteVon(const mpz_class& t, std::vector<u64>& restT,
                                     std::vector<u64>& unskaliert) const;
    struct TZiel {
        const mpz_class* t;
        mpz_class* s;
        mpz_class* rest;
    };
    void Ziehe(TZiel* ziele, size_t zahl, const std::vector<u64>& restT,
               const std::vector<u64>& restN1Jetzt) const;
    std::vector<u64> UnskaliertN1() const;
    mpz_class n1;                   ///< N + 1
    const TKleinePrimzahlen* tafel; ///< die Primzahlen bis (mindestens) zur Schranke
    size_t gruppen = 0;             ///< wie viele Gruppen der Tabelle bis zur Schranke reichen
    size_t laenge = 0;              ///< L: 64-Bit-Gruppen jedes |t| ≤ 2√N + 1
    std::vector<u64> restN1;        ///< (N + 1)·2^(−64·L) mod Gruppenprodukt
};

/// z·2^(−64·n) mod d für die Zahl z mit den Gruppen z[0 … n − 1] (niedrigste zuerst) und ungerades
/// d > 1, wie TProbeTeiler es rechnet (für Tests gegen GMP).
u64 RestMontgomery(const u64* z, size_t n, u64 d);

} // namespace PrimzahlLauf::Schnell
