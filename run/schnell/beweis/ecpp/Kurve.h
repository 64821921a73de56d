#pragma once
// Elliptische Kurven y² = x³ + a4·x + a6 über Z/NZ in affinen Koordinaten, mit einer Inversion je
// Schritt. Jede Fallunterscheidung (gleiches x, entgegengesetztes y) wird modulo N entschieden und
// ein nicht invertierbarer Nenner bricht ab: so stimmt jedes Ergebnis modulo jedem Primteiler p von N
// mit der Rechnung auf der Kurve über F_p überein, auch wenn N zusammengesetzt ist. Darauf beruht die
// Prüfung eines Schritts im Zertifikat. Dazu der Bau eines Schritts: Kurve mit der j-Invariante
// einer Nullstelle des Klassenpolynoms und ein Punkt der verlangten Ordnung.

#include "run/Steuerung.h"

#include <gmpxx.h>

#include <optional>

namespace PrimzahlLauf::Schnell {

/// Ein Punkt der Kurve; unendlich ist das neutrale Element O.
struct TPunkt {
    mpz_class x, y;
    bool unendlich = false;
};

/// Ein Schritt des Zertifikats in der Form [N, t, s, a4, [x, y]]: die Kurve y² = x³ + a4·x + a6
/// modulo N (a6 = y² − x³ − a4·x folgt aus dem Punkt), m = N + 1 − t = s·q, und P = (x, y) mit
/// m·P = O und s·P ≠ O. Ist q prim und q > (N^(1/4) + 1)², so ist N prim; q ist das N des nächsten
/// Schritts.
struct TEcppSchritt {
    mpz_class N, t, s, a4, x, y;
};

/// Ein Punkt in Jacobi-Koordinaten (X : Y : Z) ↔ (X/Z², Y/Z³); Z ≡ 0 ist O.
struct TJacobiPunkt {
    mpz_class X, Y, Z;
};

/// Die Gruppe der Punkte modulo n (ungerade, zu 6 teilerfremd) zur Kurve mit dem Koeffizienten a4.
class TKurve {
public:
    TKurve(const mpz_class& n, const mpz_class& a4) : n(n), a4(a4) {}

    /// P + Q; leer, wenn ein Nenner modulo n nicht invertierbar ist (dann ist n zusammengesetzt) oder
    /// x gleich, y aber weder gleich noch entgegengesetzt ist (ebenso).
    std::optional<TPunkt> Addiere(const TPunkt& p, const TPunkt& q) const;
    /// 2·P; leer wie bei Addiere.
    std::optional<TPunkt> Verdopple(const TPunkt& p) const;
    /// k·P für k ≥ 0 von oben (Verdoppeln und Addieren); leer wie bei Addiere. Prüft den Stoppwunsch
    /// alle 64 Bits von k (wirft EAbbruch). Kosten etwa 1,5·log2(k) Inversionen modulo n.
    std::optional<TPunkt> Vervielfache(const TPunkt& p, const mpz_class& k, const TSteuerung& steuerung) const;

    /// k·P für k ≥ 1 und den affinen Punkt P in Jacobi-Koordinaten ohne Inversion, mit gemischten
    /// Additionen affiner Punkte (über 64 Bits die Nicht-benachbarte Form mit Fenster 5 bzw. 6 über
    /// ±P, ±3P, …). Ergebnis in [0, n). Die Formeln versagen modulo eines Primteilers p von n (P + P
    /// als Addition, O als Eingabe, ein Punkt der Ordnung 2) nur so, dass Z ≡ 0 (mod p) wird und bleibt: ist das
    /// Ergebnis-Z zu n teilerfremd, so stimmt das Ergebnis modulo jedem p und ist dort nicht O. Prüft
    /// den Stoppwunsch alle 64 Bits (wirft EAbbruch). Kosten etwa (10 + 11/(Fenster + 1))·log2(k) Produkte
    /// modulo n, dazu 8 bzw. 16 Inversionen für die Tafel.
    TJacobiPunkt VervielfacheJacobi(const TPunkt& p, const mpz_class& k, const TSteuerung& steuerung) const;

private:
    std::optional<TPunkt> MitSteigung(const TPunkt& p, const TPunkt& q, const mpz_class& zaehler,
                                      const mpz_class& nenner) const;
    const mpz_class& n;
    const mpz_class& a4;
};

/// Baut den Schritt für N mit der Diskriminante D und der Spur t, m = N + 1 − t = s·q: eine Nullstelle j
/// von H_D modulo N (die eines Faktors zu einem Geschlecht, GeschlechterFaktorModulo), Kurven mit der
/// j-Invariante j (Drehungen mit zufälligen c: a4 = 3k·c², a6 = 2k·c³ mit k = j/(1728 − j); für j = 0
/// a6 = c, für j = 1728 a4 = c) und Punkte, bis PruefeEcppSchritt
/// einen annimmt. Leer, wenn das nach einigen Dutzend Versuchen nicht gelingt (N zusammengesetzt oder
/// die Nullstelle falsch). zufall: Startwert der Versuche. Prüft den Stoppwunsch (wirft EAbbruch).
std::optional<TEcppSchritt> BaueEcppSchritt(const mpz_class& N, long D, const mpz_class& t, const mpz_class& s,
                                            unsigned long zufall, const TSteuerung& steuerung);

} // namespace PrimzahlLauf::Schnell
