#pragma once
// Lange Zahlen in Gruppen zur Basis 10^9, jede Gruppe im 80-Bit-Extended-Format.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double muss das 80-Bit-x87-Format mit 64-Bit-Mantisse sein");

namespace LangZahlRechnen {

/// Eine lange Zahl. Element 0 gehört nicht zum Wert: TextZuFeld setzt es auf 0, die negative Marke
/// von Subtrahiere auf −1, alle anderen Operationen lassen es im Ergebnis, wie sie es vorfinden
/// (0 in einem neuen Feld). Die Elemente 1 … k sind die Gruppen, die niedrigste zuerst, jede eine
/// ganze Zahl 0 … 999.999.999. Normalform: oberste Gruppe ungleich 0, die Null ist eine Gruppe 0.
/// Addiere, Subtrahiere, Multipliziere und Dividiere liefern Normalform (Dividieres Abkürzung gibt
/// den Dividenden selbst als Rest zurück); TextZuFeld normalisiert nicht. Felder sind Werte.
using TFeld = std::vector<long double>;

/// Die Zahl a. Setzt die Länge auf 1 (Element 0 bleibt) und hängt die Gruppen an: 0 ergibt eine Gruppe 0.
void KardinalZuFeld(TFeld& Ergebnis, std::uint32_t a);

/// Die Zahl mit den Dezimalziffern des Textes (UTF-8), ohne Normalisierung: führende Nullen ergeben
/// führende Nullgruppen, der leere Text ein Feld ohne Gruppen (Länge 1).
/// Wirft Plattform::EConvertError für das am weitesten rechts stehende Zeichen, das keine Ziffer
/// 0 … 9 ist; Ergebnis bleibt dann unverändert.
void TextZuFeld(std::string_view Text, TFeld& Ergebnis);

/// Hängt die Auflistung der Zahl an Zeilen an: das höchste Element mit "%10.0f", darunter jede
/// Gruppe als Leerzeichen und neun Ziffern mit führenden Nullen. Ein Feld der Länge 1 listet Element 0.
void FeldAusgeben(std::vector<std::string>& Zeilen, const TFeld& Zahl);

/// a < b, entschieden zuerst nach der Länge der Felder (nur für Normalformen der Zahlenvergleich).
/// Im Kopf, damit die Schleife der Probedivision ihn ohne Aufruf prüft.
inline bool Kleiner(const TFeld& a, const TFeld& b) {
    if (b.size() > a.size()) return true;
    if (b.size() < a.size()) return false;
    if (a.empty()) return false;
    std::size_t i = a.size() - 1;
    while (i > 1 && a[i] == b[i]) --i;
    return b[i] > a[i];
}

/// g = 0 (auch −0), entschieden am Bitmuster statt mit einem Laden der FPU: Mantisse und Exponent null.
/// Dieselbe Antwort wie g == 0 für jeden Wert; schneller, wenn g eben erst als Bitmuster geschrieben
/// wurde (der Rest der Division durch eine Gruppe), weil die FPU den Wert dann erst aus dem Cache läse.
inline bool IstNull(const long double& g) {
    std::uint64_t m;
    std::uint16_t s;
    std::memcpy(&m, &g, sizeof m);
    std::memcpy(&s, reinterpret_cast<const char*>(&g) + sizeof m, sizeof s);
    return m == 0 && (s & 0x7fff) == 0;
}

/// Summe := a + b. Ergebnis darf ein Operand sein. Der Schritt des Probeteilers, D := D + b mit b aus
/// einer Gruppe an Ort und Stelle und ohne Übertrag, geht ohne die allgemeine Schleife.
void Addiere(TFeld& Summe, const TFeld& a, const TFeld& b);

/// Differenz := a − b für a ≥ b (ohne führende Nullgruppen); für Kleiner(a, b) die negative
/// Marke {−1, −1}. Ergebnis darf ein Operand sein.
void Subtrahiere(TFeld& Differenz, const TFeld& a, const TFeld& b);

/// Produkt := a · b nach der Schulmethode, Kosten (Gruppen von a)·(Gruppen von b). Führende
/// Nullgruppen werden abgeschnitten; ein Produkt null behält keine Gruppe. Ergebnis darf ein Operand sein.
void Multipliziere(TFeld& Produkt, const TFeld& a, const TFeld& b);

/// Quotient := a div b, Rest := a mod b, beide in Normalform, außer wenn a kürzer als b ist: dann
/// ist der Quotient 0 und der Rest a selbst. Durch die Null: 1 div 0 = 999.999.999 Rest 1,
/// 0 div 0 = 999.999.999 Rest 0. Kosten etwa (m − n + 1)·n Gruppenschritte; ein einstelliger
/// Divisor (eine Gruppe) kommt ohne Speicheranforderung aus, wenn die Ergebnisse Platz haben.
/// Ergebnisse dürfen Operanden sein.
void Dividiere(TFeld& Quotient, TFeld& Rest, const TFeld& a, const TFeld& b);

/// w := Wurzel aus x nach Newton, gerechnet mit Dividiere, Addiere, Subtrahiere und Kleiner.
/// Ergebnis ist s = ⌊√x⌋ oder s + 1, je nachdem, wo die Iteration endet. w darf x sein.
void Wurzel(TFeld& w, const TFeld& x);

/// Wie Wurzel, ruft aber vor jedem Iterationsschritt und in langen Divisionen alle 64 Quotientengruppen
/// proSchritt() auf; wirft proSchritt, so bricht die Rechnung ab (w bleibt dann unverändert).
void Wurzel(TFeld& w, const TFeld& x, const std::function<void()>& proSchritt);

} // namespace LangZahlRechnen
