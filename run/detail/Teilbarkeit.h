#pragma once
// Bausteine der schnellen Probedivision: N als Binärzahl, das Rad zu 2·3·5·7·11·13 = 30030 und die
// Teilbarkeitstests ohne Hardware-Division (Hensel: Inverse des Teilers modulo 2^64 bzw. 2^32).

#include "longnum/LangZahlRechnen.h"
#include "run/detail/Ganzzahl.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace PrimzahlLauf::detail {

using TU128 = u128;

/// Die Radperiode und die Zahl der zu ihr teilerfremden Reste (φ(30030) = 5760).
inline constexpr std::uint32_t radPeriode = 30030;
inline constexpr std::size_t radReste = 5760;

/// Die zu 30030 teilerfremden Reste 1 … 30029, aufsteigend.
const std::array<std::uint32_t, radReste>& RadReste();

/// Dieselben Reste als 64-Bit-Zahlen (für die Wege, die Kandidaten in 64-Bit-Spuren rechnen).
const std::uint64_t* RadReste64();

/// Die ungeraden Primteiler der Radperiode: Kandidaten, die das Rad selbst nicht liefert.
inline constexpr std::array<std::uint32_t, 5> radPrimzahlen{3, 5, 7, 11, 13};

/// N als Binärzahl für die Teilbarkeitstests.
struct TBinaerZahl {
    std::vector<std::uint64_t> limbs; ///< 64-Bit-Limbs, niedrigstes zuerst, ohne führende Null-Limbs
    std::vector<std::uint64_t> halbe; ///< dieselbe Zahl in 32-Bit-Limbs, jedes in einem uint64
};

/// Wandelt N (Gruppen zur Basis 10^9, führende Nullgruppen erlaubt) einmal um: Horner von oben,
/// Kosten (Gruppen)·(Limbs). Die Gruppen sind ganze Zahlen 0 … 999.999.999 und als Extended exakt.
TBinaerZahl ZuBinaer(const LangZahlRechnen::TFeld& N);

/// Dieselbe Zahl aus ihren 64-Bit-Limbs (niedrigstes zuerst, ohne führende Null-Limbs).
TBinaerZahl ZuBinaer(std::vector<std::uint64_t> limbs);

/// Der Wert von x, wenn er kleiner als 2^64 ist (führende Nullgruppen zählen nicht), sonst nichts.
std::optional<std::uint64_t> ZuUint64(const LangZahlRechnen::TFeld& x);

/// Die Zahl x als TFeld in Normalform (Element 0 ist 0).
LangZahlRechnen::TFeld ZuFeld(TU128 x);

/// d teilt N, für ungerades d (Hensel über die 64-Bit-Limbs, ohne Division).
bool Teilt(const TBinaerZahl& N, std::uint64_t d);

/// Der kleinste Kandidat d mit erster ≤ d ≤ letzter unter den Zahlen p·30030 + r der Radperioden
/// periodeVon ≤ p < periodeBis (r aus RadReste), der N teilt; 0, wenn keiner. Teilt den Bereich nach
/// der Größe der Kandidaten und wählt zur Laufzeit je Teil den schnellsten Weg, den der Prozessor kann:
/// unter 2^52 AVX-512 mit IFMA (Hensel zur Basis 2^52); wo das fehlt, unter 2^32 AVX2 (Hensel auf
/// 32-Bit-Limbs) und zwischen 2^32 und 2^52 AVX2 mit FMA (Reste in double); zwischen 2^52 und 2^64 AVX2
/// mit Hensel auf 64-Bit-Limbs (Produkte aus 32-Bit-Teilen); sonst und für die letzte Periode vor 2^64
/// den skalaren Weg.
std::uint64_t SucheInPerioden(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                              std::uint64_t erster, std::uint64_t letzter);

/// Dasselbe, immer auf dem skalaren Weg (für Tests und Prozessoren ohne AVX2).
std::uint64_t SucheInPeriodenSkalar(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                    std::uint64_t erster, std::uint64_t letzter);

/// Dasselbe auf dem AVX2-Weg; nur aufrufen, wenn HatAvx2() und (periodeBis·30030 ≤ 2^32).
std::uint64_t SucheInPeriodenAvx2(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                  std::uint64_t erster, std::uint64_t letzter);

/// Dasselbe auf dem FMA-Weg; nur aufrufen, wenn HatFma() und alle Kandidaten der Perioden über 2^32
/// und unter 2^52 liegen (periodeVon ≥ periodeAb2Hoch32, periodeBis ≤ periodeBis2Hoch52).
std::uint64_t SucheInPeriodenFma(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                 std::uint64_t erster, std::uint64_t letzter);

/// Dasselbe auf dem breiten AVX2-Weg (Hensel über die 64-Bit-Limbs, vier Kandidaten je Vektor): für
/// jede Größe der Kandidaten richtig; nur aufrufen, wenn HatAvx2() und periodeBis ≤ periodeBis2Hoch64.
std::uint64_t SucheInPeriodenAvx2Breit(const TBinaerZahl& N, std::uint64_t periodeVon,
                                       std::uint64_t periodeBis, std::uint64_t erster, std::uint64_t letzter);

/// Dasselbe auf dem AVX-512-Weg mit IFMA (Hensel zur Basis 2^52, acht Kandidaten je Vektor); nur
/// aufrufen, wenn HatIfma() und periodeBis ≤ periodeBis2Hoch52.
std::uint64_t SucheInPeriodenIfma(const TBinaerZahl& N, std::uint64_t periodeVon, std::uint64_t periodeBis,
                                  std::uint64_t erster, std::uint64_t letzter);

/// Die Perioden, deren Kandidaten alle unter 2^32 liegen, sind p < periodeBis2Hoch32; ab
/// periodeAb2Hoch32 liegen alle darüber (dazwischen eine Periode, die 2^32 enthält). Unter 2^52 liegen
/// die Kandidaten aller p < periodeBis2Hoch52.
inline constexpr std::uint64_t periodeBis2Hoch32 = (std::uint64_t{1} << 32) / radPeriode;
inline constexpr std::uint64_t periodeAb2Hoch32 = periodeBis2Hoch32 + 1;
inline constexpr std::uint64_t periodeBis2Hoch52 = (std::uint64_t{1} << 52) / radPeriode;
/// Alle Kandidaten p·30030 + r der Perioden p < periodeBis2Hoch64 liegen unter 2^64 − 1.
inline constexpr std::uint64_t periodeBis2Hoch64 = ~std::uint64_t{0} / radPeriode;

/// Der erste Kandidat der aufsteigenden Liste ungerader Zahlen 3 ≤ liste[i] < 2^32, der N teilt;
/// 0, wenn keiner. AVX-512 mit IFMA oder AVX2, wo der Prozessor es kann, sonst skalar.
std::uint64_t SucheInListe(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n);

/// Dasselbe auf dem AVX2-Weg; nur aufrufen, wenn HatAvx2().
std::uint64_t SucheInListeAvx2(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n);

/// Dasselbe auf dem AVX-512-Weg mit IFMA; nur aufrufen, wenn HatIfma().
std::uint64_t SucheInListeIfma(const TBinaerZahl& N, const std::uint32_t* liste, std::size_t n);

/// Ab so vielen 32-Bit-Limbs prüft die Probedivision nur Primzahlen (von primesieve) statt der
/// Radkandidaten: ein Test kostet dann mehr, als eine Primzahl aufzuzählen, und das Rad prüft etwa
/// viermal so viele Zahlen, wie es Primzahlen gibt.
inline constexpr std::size_t primzahlListeAbLimbs = 5;

/// So viele Primzahlen (mindestens; aufgefüllt bis zum Ende einer Ausgabe von primesieve) prüft die
/// Probedivision für lange N auf einmal, bevor sie die nächsten holt: ein Stück bleibt im Cache.
inline constexpr std::size_t primzahlenJeStueck = 8192;

/// Radperioden je Block der Probedivision für ein N mit so vielen 32-Bit-Limbs: etwa 2^20
/// Limb-Schritte je Block (mit der Primzahlliste 2^22 Schritte über die Radkandidaten gerechnet, aber bis
/// zu 64 Perioden, solange es höchstens 2^26 Schritte sind: primesieve setzt je Block neu an), also
/// Bruchteile einer Millisekunde bis einige Millisekunden, auch für sehr lange N. Mindestens 1.
std::uint64_t PeriodenJeBlock(std::size_t halbLimbs);

// Gemeinsame Stücke der Vektorwege. Sie enthalten keine Befehle eines Zielattributs: jeder Weg
// übersetzt sie mit seinem eigenen, und keines liegt in der inneren Schleife über die Limbs.

/// Die Trefferprüfung eines Blocks von Radkandidaten basis + reste[b]: Bit b der maske ist gesetzt, wo
/// der Kandidat N teilt. Der kleinste Treffer nicht unter erster ist das Ergebnis, wenn er nicht über
/// letzter liegt, sonst 0 (die Suche endet); nichts, wenn kein Treffer so groß ist (weiter suchen).
template <typename TRest>
inline std::optional<std::uint64_t> ErsterTreffer(std::uint64_t maske, std::uint64_t basis, const TRest* reste,
                                                  std::uint64_t erster, std::uint64_t letzter) {
    for (; maske != 0; maske &= maske - 1) {
        const std::uint64_t kandidat = basis + reste[__builtin_ctzll(maske)];
        if (kandidat < erster) continue;
        return kandidat <= letzter ? kandidat : 0;
    }
    return std::nullopt;
}

/// Die Runde Kandidaten einer Liste ab Index j: liste + j, wenn noch runde da sind; sonst rest, mit dem
/// Rest der Liste gefüllt und mit ihrem letzten Kandidaten aufgefüllt (er wiederholt nur dessen
/// Ergebnis). Voraussetzung j < n.
template <std::size_t Runde>
inline const std::uint32_t* ListenRunde(const std::uint32_t* liste, std::size_t j, std::size_t n,
                                        std::uint32_t (&rest)[Runde]) {
    if (n - j >= Runde) return liste + j;
    for (std::size_t i = 0; i < Runde; ++i) rest[i] = liste[std::min(j + i, n - 1)];
    return rest;
}

/// Ruft suche(std::integral_constant<int, K>{}) mit K = k, wenn von ≤ k ≤ bis, sonst mit K = 0: die
/// Wege übersetzen ihre Schleifen für kurze N mit fester Limbzahl.
template <int Von, int Bis, typename TSuche> inline auto MitFesterLimbzahl(std::size_t k, TSuche&& suche) {
    if constexpr (Von > Bis) {
        return suche(std::integral_constant<int, 0>{});
    } else {
        if (k == static_cast<std::size_t>(Von)) return suche(std::integral_constant<int, Von>{});
        return MitFesterLimbzahl<Von + 1, Bis>(k, suche);
    }
}

/// Die Suche über die Radperioden periodeVon ≤ p < periodeBis für ein N mit k ≥ 2 Limbs, oberstes t:
/// Das oberste Limb ohne Schritt: nach den k − 1 unteren ist N = Q·d + (t − c)·B^(k−1) mit 0 ≤ c < d
/// (c = d hieße Q ≥ B^(k−1), also einen negativen unteren Teil). Für t < d ist t − c in (−d, d): d | N
/// genau dann, wenn c = t. Das gilt ab der Periode, deren kleinster Kandidat p·30030 + 1 über t liegt;
/// darunter der volle Weg. suche(limbs, ziel, von, bis) sucht über die untersten limbs Limbs nach c = ziel.
template <typename TSuche>
inline std::uint64_t SucheUeberOberstesLimb(std::size_t k, std::uint64_t t, std::uint64_t periodeVon,
                                            std::uint64_t periodeBis, std::uint64_t letzter, TSuche&& suche) {
    const std::uint64_t ab = std::max(periodeVon, std::min(periodeBis, t / radPeriode + 1));
    if (periodeVon < ab) {
        if (const std::uint64_t d = suche(k, std::uint64_t{0}, periodeVon, ab)) return d;
        if (ab * radPeriode > letzter) return 0;
    }
    if (ab >= periodeBis) return 0;
    return suche(k - 1, t, ab, periodeBis);
}

/// Dasselbe für eine aufsteigende Liste von n Kandidaten: suche(limbs, ziel, liste, n) gibt den Index
/// des ersten Treffers oder n. Ergebnis: der Kandidat oder 0.
template <typename TSuche>
inline std::uint64_t SucheListeUeberOberstesLimb(std::size_t k, std::uint64_t t, const std::uint32_t* liste,
                                                 std::size_t n, TSuche&& suche) {
    const std::size_t ab =
        k < 2 ? n : static_cast<std::size_t>(std::upper_bound(liste, liste + n, t) - liste);
    if (ab > 0) {
        const std::size_t i = suche(k, std::uint64_t{0}, liste, ab);
        if (i < ab) return liste[i];
    }
    if (ab == n) return 0;
    const std::size_t i = suche(k - 1, t, liste + ab, n - ab);
    return i < n - ab ? liste[ab + i] : 0;
}

/// Der Prozessor kann AVX2.
bool HatAvx2();

/// Der Prozessor kann AVX2 und FMA.
bool HatFma();

/// Der Prozessor kann AVX-512 (F) mit IFMA.
bool HatIfma();

} // namespace PrimzahlLauf::detail
