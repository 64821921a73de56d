#pragma once
// Die großen Primzahlen der Teilrelationen: der Graph, dessen Zyklen volle Relationen ergeben, das
// Verbinden jedes Zyklus zu einer Relation und die Schranken der zweiten großen Primzahl je Länge.

#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Relation.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace PrimzahlLauf::Schnell::Sieb {

/// Der Graph der großen Primzahlen: Ecken die großen Primzahlen und die 1, je Teilrelation eine Kante
/// (L, 1) oder (L1, L2). Union-Find zählt die unabhängigen Zyklen, Kanten − Ecken + Komponenten: so
/// viele volle Relationen ergeben die Teilrelationen. Eine Ecke kostet einen Eintrag in einer
/// Hashtabelle und ein Wort; eine Kante etwa eine Suche in ihr. Nicht für mehrere Threads zugleich.
class TGrossPrimGraph {
public:
    TGrossPrimGraph();

    /// Die Nummer der Ecke zur Primzahl prim (die 1 hat Nummer 0), neu angelegt, wenn es sie nicht gibt.
    u32 Ecke(u32 prim);

    /// Verbindet die Ecken e1 und e2 (Nummern); true, wenn sie schon verbunden waren: die Kante
    /// schließt einen Zyklus.
    bool Vereinige(u32 e1, u32 e2);

    /// Die Kante der Teilrelation mit den großen Primzahlen a, b (1 für keine); true, wenn sie einen
    /// Zyklus schließt.
    bool FuegeKanteHinzu(u32 a, u32 b) { return Vereinige(Ecke(a), Ecke(b)); }

    std::size_t Zyklen() const { return zyklen; }
    std::size_t Ecken() const { return prim.size(); }
    /// Die Primzahl der Ecke e (1 für Ecke 0).
    u32 Prim(u32 e) const { return prim[e]; }

private:
    u32 Wurzel(u32 e);

    std::unordered_map<u32, u32> nummer;
    std::vector<u32> prim, eltern;
    std::size_t zyklen = 0;
};

/// Je unabhängigem Zyklus im Graph der Teilrelationen teil (jede mit gross1 ≠ 1) eine volle Relation:
/// die x multipliziert, die Faktoren vereinigt, grossWurzel das Produkt der großen Primzahlen auf dem
/// Zyklus (jede kommt in genau zwei seiner Kanten vor, also quadratisch) mal die grossWurzel der Teile.
/// Die Zyklen: ein aufspannender Wald in der Reihenfolge von teil, jede übrige Kante mit dem Weg
/// zwischen ihren Ecken im Wald. Jede Relation wird vor der Aufnahme modulo n geprüft (eine falsche
/// fällt weg, im Debug-Bau ein assert). Kosten: linear in den Kanten plus die Längen der Zyklen.
std::vector<TRelation> VerbindeZyklen(const std::vector<TRelation>& teil, const TFaktorBasis& basis);

/// Die Schranken der großen Primzahlen für eine Länge: doppelExponent > 0 lässt Reste bis schranke^
/// doppelExponent zu, die in zwei große Primzahlen unter schranke zerfallen; zusatzBits senkt dafür die
/// Schwelle der Kandidaten. 0: nur eine große Primzahl je Relation.
struct TDoppelParameter {
    double ziffern;
    double doppelExponent;
    double zusatzBits;
};

/// Die Parameter für n mit ziffern Dezimalziffern aus der Tafel (linear gemittelt). erzwingen: true
/// schaltet die zweite große Primzahl auch unter dem Beginn der Tafel ein (mit den Werten ihres ersten
/// Eintrags mit Exponent > 0), false aus; nullopt nach der Tafel.
TDoppelParameter WaehleDoppelParameter(double ziffern, std::optional<bool> erzwingen = std::nullopt);

} // namespace PrimzahlLauf::Schnell::Sieb
