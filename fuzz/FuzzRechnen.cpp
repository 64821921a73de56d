// Fuzz-Ziel: die Rechenoperationen gegen GMP.
// Das erste Byte wählt die Operation, die folgenden formen die Operanden: Läufe von 999.999.999 und 0,
// Potenzen von 10^9 mit kleinem Abstand, q·b + r mit r knapp unter b, führende Nullgruppen (wo die
// Operation sie annimmt), Element 0 mit beliebigem Inhalt, Ergebnis gleich einem Operanden. Erwartet
// wird das festgelegte Verhalten: Kleiner nach Längen zuerst, die negative Marke {−1, −1}, die
// Abkürzung der Division mit dem Dividenden als Rest, 1 div 0 = 999.999.999 Rest 1, jede andere Division
// durch null wirft Plattform::EDivisionDurchNull und lässt die Ergebnisse unverändert, ein Produkt null
// ohne Gruppe, Wurzel s oder s + 1 wie die Newton-Iteration in ganzen Zahlen, Element 0 des Ergebnisses
// so, wie die Ergebnisvariable es hatte. Jede Abweichung bricht mit abort() ab.

#include "longnum/LangZahlRechnen.h"
#include "platform/Plattform.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LangZahlRechnen::TFeld;

// ---- Eingabe lesen ----
class TLeser {
public:
    TLeser(const std::uint8_t* daten, std::size_t groesse) : p_(daten), ende_(daten + groesse) {}
    unsigned Byte() { return p_ < ende_ ? *p_++ : 0u; }
    unsigned Bis(unsigned n) { return Byte() % n; }          // 0 … n − 1 (n ≤ 256)
    std::uint32_t Wort() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return w;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* ende_;
};

const mpz_class basis = 1000000000u;

mpz_class Potenz(unsigned gruppen) {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), 10, 9 * gruppen);
    return x;
}

// Eine Gruppe: die Randwerte gehäuft.
unsigned long Gruppe(TLeser& l) {
    switch (l.Bis(8)) {
    case 0: return 0;
    case 1: return 999999999;
    case 2: return 1;
    case 3: return 999999998;
    case 4: return 500000000;
    case 5: return l.Byte();
    default: return l.Wort() % 1000000000u;
    }
}

// Ein Wert mit höchstens g Gruppen (g ≥ 1).
mpz_class Wert(TLeser& l, unsigned g) {
    mpz_class x = 0;
    switch (l.Bis(6)) {
    case 0: { // Gruppe für Gruppe
        const unsigned k = 1 + l.Bis(g);
        for (unsigned i = 0; i < k; ++i) x = x * basis + Gruppe(l);
        break;
    }
    case 1: { // Läufe von 999.999.999 und 0
        unsigned k = 0;
        while (k < g) {
            const unsigned lauf = 1 + l.Bis(g - k);
            const bool neunen = l.Bis(2) == 0;
            for (unsigned i = 0; i < lauf; ++i) x = x * basis + (neunen ? 999999999ul : 0ul);
            k += lauf;
            if (l.Bis(3) == 0) break;
        }
        break;
    }
    case 2: { // 10^(9k) + d, d klein, auch negativ
        x = Potenz(l.Bis(g)) + static_cast<long>(l.Bis(7)) - 3;
        if (x < 0) x = 0;
        break;
    }
    case 3: // ein 32-Bit-Wert
        x = static_cast<unsigned long>(l.Wort());
        break;
    case 4: { // dezimale Läufe von 9en und 0en
        std::string ziffern;
        const unsigned laenge = 1 + l.Bis(9 * g < 255 ? 9 * g : 255);
        while (ziffern.size() < laenge) ziffern.append(1 + l.Bis(20), l.Bis(2) ? '9' : '0');
        ziffern.resize(laenge);
        x = mpz_class(ziffern, 10);
        break;
    }
    default: // Bits: 2^k ± kleine Zahl
        mpz_ui_pow_ui(x.get_mpz_t(), 2, l.Bis(29 * g < 255 ? 29 * g : 255));
        x += static_cast<long>(l.Bis(5)) - 2;
        if (x < 0) x = 0;
        break;
    }
    if (x >= Potenz(g)) x %= Potenz(g);
    return x;
}

// Normalform von x ≥ 0 mit Element 0 = e0, auf mindestens `gruppen` Gruppen mit Nullen verlängert.
TFeld Feld(const mpz_class& x, long double e0 = 0.0L, std::size_t gruppen = 1) {
    TFeld f{e0};
    mpz_class rest = x;
    do {
        const mpz_class g = rest % basis;
        f.push_back(static_cast<long double>(g.get_ui()));
        rest /= basis;
    } while (rest != 0);
    if (f.size() < gruppen + 1) f.resize(gruppen + 1, 0.0L);
    return f;
}

mpz_class Mpz(const TFeld& x) {
    mpz_class w = 0;
    for (std::size_t i = x.size(); i-- > 1;) w = w * basis + static_cast<unsigned long>(x[i]);
    return w;
}

long double Element0(TLeser& l) {
    static const long double werte[] = {0.0L, -1.0L, 5.0L, 0.0L};
    return werte[l.Bis(4)];
}

// Ein Operand: Wert, Element 0 und, wenn erlaubt, führende Nullgruppen.
TFeld Operand(TLeser& l, unsigned g, bool nullgruppen) {
    const mpz_class x = Wert(l, g);
    TFeld f = Feld(x, Element0(l));
    if (nullgruppen && l.Bis(4) == 0) f.resize(f.size() + 1 + l.Bis(3), 0.0L);
    return f;
}

// Eine vorbelegte Ergebnisvariable: leer oder mit beliebigem Inhalt.
TFeld Vorbelegt(TLeser& l) {
    switch (l.Bis(3)) {
    case 0: return {};
    case 1: return {3.0L, 1.0L, 2.0L, 3.0L, 4.0L, 5.0L};
    default: return {-1.0L, -1.0L};
    }
}
long double AltesElement0(const TFeld& f) { return f.empty() ? 0.0L : f[0]; }

std::string Beschreibe(const TFeld& x) {
    std::ostringstream s;
    s.precision(21);
    s << "Länge " << x.size() << " {";
    for (std::size_t i = 0; i < x.size(); ++i) s << (i ? ", " : "") << x[i];
    s << "}";
    return s.str();
}

[[noreturn]] void Abweichung(const char* was, const std::vector<const TFeld*>& felder) {
    std::fprintf(stderr, "Abweichung: %s\n", was);
    for (const TFeld* f : felder) std::fprintf(stderr, "  %s\n", Beschreibe(*f).c_str());
    std::abort();
}

void Pruefe(const char* was, const TFeld& ist, const TFeld& soll, const TFeld& a, const TFeld& b) {
    if (ist != soll) Abweichung(was, {&ist, &soll, &a, &b});
}

// ---- die Operationen ----

void PruefeKleiner(TLeser& l) {
    const TFeld a = Operand(l, 40, true);
    const TFeld b = l.Bis(4) == 0 ? a : Operand(l, 40, true);
    // Nach Länge zuerst; gleich lange Felder vergleichen die Gruppen von oben, also den Wert.
    const bool soll = a.size() != b.size() ? b.size() > a.size() : Mpz(a) < Mpz(b);
    if (LangZahlRechnen::Kleiner(a, b) != soll) Abweichung("Kleiner", {&a, &b});
}

void PruefeAddiere(TLeser& l) {
    const TFeld a = Operand(l, 48, true);
    const TFeld b = Operand(l, 48, true);
    const unsigned alias = l.Bis(3);
    TFeld eigene = Vorbelegt(l);
    TFeld x = a, y = b;
    TFeld& summe = alias == 1 ? x : alias == 2 ? y : eigene;
    const long double e0 = AltesElement0(summe);
    LangZahlRechnen::Addiere(summe, x, y);
    // So viele Gruppen wie der längere Operand, eine mehr bei Übertrag.
    const TFeld soll = Feld(Mpz(a) + Mpz(b), e0, std::max(a.size(), b.size()) - 1);
    Pruefe("Addiere", summe, soll, a, b);
}

void PruefeSubtrahiere(TLeser& l) {
    // Vorbedingung a ≥ b ohne führende Nullgruppen; a < b ergibt die Marke.
    const TFeld a = Operand(l, 48, false);
    TFeld b;
    if (l.Bis(3) == 0) {
        mpz_class w = Mpz(a) + static_cast<long>(l.Bis(5)) - 2;
        b = Feld(w < 0 ? mpz_class(0) : w, Element0(l));
    } else {
        b = Operand(l, 48, false);
    }
    const unsigned alias = l.Bis(3);
    TFeld eigene = Vorbelegt(l);
    TFeld x = a, y = b;
    TFeld& differenz = alias == 1 ? x : alias == 2 ? y : eigene;
    const long double e0 = AltesElement0(differenz);
    LangZahlRechnen::Subtrahiere(differenz, x, y);
    const TFeld soll = Mpz(a) < Mpz(b) ? TFeld{-1.0L, -1.0L} : Feld(Mpz(a) - Mpz(b), e0);
    Pruefe("Subtrahiere", differenz, soll, a, b);
}

void PruefeMultipliziere(TLeser& l) {
    const TFeld a = Operand(l, 40, true);
    const TFeld b = l.Bis(3) == 0 ? Operand(l, 1, true) : Operand(l, 40, true);
    const unsigned alias = l.Bis(3);
    TFeld eigene = Vorbelegt(l);
    TFeld x = a, y = b;
    TFeld& produkt = alias == 1 ? x : alias == 2 ? y : eigene;
    const long double e0 = AltesElement0(produkt);
    LangZahlRechnen::Multipliziere(produkt, x, y);
    const mpz_class p = Mpz(a) * Mpz(b);
    // Ein Produkt null behält keine Gruppe.
    const TFeld soll = p == 0 ? TFeld{e0} : Feld(p, e0);
    Pruefe("Multipliziere", produkt, soll, a, b);
}

// Dividiere mit allen Aliasformen; erwartet wird Quotient und Rest nach der Festlegung.
void DividiereUndPruefe(TLeser& l, const TFeld& a, const TFeld& b, const TFeld& sollQ0, const TFeld& sollR0,
                        bool abkuerzung) {
    // 0: eigene Variablen, 1: Quotient = a, 2: Rest = a, 3: Quotient = b, 4: Rest = b
    const unsigned alias = l.Bis(5);
    TFeld eigeneQ = Vorbelegt(l), eigeneR = Vorbelegt(l);
    TFeld x = a, y = b;
    TFeld& q = alias == 1 ? x : alias == 3 ? y : eigeneQ;
    TFeld& r = alias == 2 ? x : alias == 4 ? y : eigeneR;
    const long double eq = AltesElement0(q), er = AltesElement0(r);
    LangZahlRechnen::Dividiere(q, r, x, y);
    TFeld sollQ = sollQ0, sollR = sollR0;
    sollQ[0] = eq;
    if (!abkuerzung) sollR[0] = er;
    Pruefe("Dividiere: Quotient", q, sollQ, a, b);
    Pruefe("Dividiere: Rest", r, sollR, a, b);
}

void PruefeDivision(TLeser& l, const TFeld& a, const TFeld& b) {
    const mpz_class x = Mpz(a), y = Mpz(b);
    // Führende Nullgruppen des Divisors zählen nicht (er wird vorher gekürzt); die Abkürzung
    // entscheidet Kleiner nach Längen: ein Dividend mit führenden Nullgruppen nimmt sie nicht.
    const std::size_t lb = Feld(y).size();
    const bool abkuerzung = a.size() < lb || (a.size() == lb && x < y);
    if (abkuerzung) {
        DividiereUndPruefe(l, a, b, Feld(0), a, true);
    } else {
        DividiereUndPruefe(l, a, b, Feld(x / y), Feld(x % y), false);
    }
}

void PruefeDividiere(TLeser& l) {
    const TFeld a = Operand(l, 48, true);
    TFeld b = l.Bis(3) == 0 ? Operand(l, 1, true) : Operand(l, 48, true);
    if (Mpz(b) == 0) b = Feld(1, b[0]);
    PruefeDivision(l, a, b);
}

// Dividenden q·b + r mit r knapp unter b oder klein: dort liegen die Korrekturschritte.
void PruefeDividiereGeformt(TLeser& l) {
    mpz_class y;
    switch (l.Bis(3)) {
    case 0: // oberste Gruppe klein, zweite groß
        y = 1 + l.Bis(9);
        y = y * basis + (900000000ul + l.Wort() % 100000000u);
        for (unsigned i = 2 + l.Bis(12); i > 2; --i) y = y * basis + Gruppe(l);
        break;
    default:
        y = Wert(l, 24);
        break;
    }
    if (y < basis) y += basis * (1 + l.Wort() % 999999999u);
    const mpz_class q = Wert(l, 24);
    mpz_class r;
    switch (l.Bis(3)) {
    case 0: r = y - 1 - l.Bis(4); break;
    case 1: r = l.Bis(4); break;
    default: r = Wert(l, 24) % y; break;
    }
    const mpz_class x = q * y + r;
    TFeld a = Feld(x, Element0(l));
    if (l.Bis(4) == 0) a.resize(a.size() + 1 + l.Bis(2), 0.0L);
    TFeld b = Feld(y, Element0(l));
    if (l.Bis(8) == 0) b.resize(b.size() + 1, 0.0L);
    PruefeDivision(l, a, b);
}

// Durch die Null: mit den Dividenden 0 und 1 und der Null aus einer Gruppe wird jede der m
// Quotientengruppen 999.999.999, der Rest ist der Dividend. Jeder andere Dividend und jede Null aus
// mehreren Gruppen oder ohne Gruppe wirft, und die Ergebnisse bleiben, wie sie waren.
void PruefeDurchNull(TLeser& l) {
    const bool wertKlein = l.Bis(2) == 0;
    TFeld a = wertKlein ? Feld(l.Bis(2), Element0(l)) : Operand(l, 24, false);
    if (l.Bis(3) == 0) a.resize(a.size() + 1 + l.Bis(2), 0.0L);
    TFeld b = l.Bis(8) == 0 ? TFeld{Element0(l)} : Feld(0, Element0(l));
    if (l.Bis(4) == 0) b.resize(b.size() + 1 + l.Bis(2), 0.0L);
    if (b.size() == 2 && Mpz(a) <= 1) {
        const std::size_t m = a.size() - 1;
        DividiereUndPruefe(l, a, b, Feld(Potenz(static_cast<unsigned>(m)) - 1), Feld(Mpz(a)), false);
        return;
    }
    TFeld q = Vorbelegt(l), r = Vorbelegt(l);
    const TFeld vorherQ = q, vorherR = r;
    try {
        LangZahlRechnen::Dividiere(q, r, a, b);
    } catch (const Plattform::EDivisionDurchNull&) {
        Pruefe("Dividiere durch Null: Quotient verändert", q, vorherQ, a, b);
        Pruefe("Dividiere durch Null: Rest verändert", r, vorherR, a, b);
        return;
    }
    Abweichung("Dividiere durch Null ohne Fehler", {&q, &r, &a, &b});
}

// Die Newton-Iteration in ganzen Zahlen; x div 0 wie Dividiere (alle m Gruppen 999.999.999).
mpz_class WurzelGespiegelt(const mpz_class& x, std::size_t m) {
    const auto div = [&](const mpz_class& a, const mpz_class& b) {
        return b == 0 ? mpz_class(Potenz(static_cast<unsigned>(m)) - 1) : mpz_class(a / b);
    };
    mpz_class w = x / 2;
    for (;;) {
        const mpz_class y = (div(x, w) + w) / 2;
        const mpz_class d = y < w ? mpz_class(w - y) : mpz_class(y - w);
        if (d < 2) return y;
        w = y;
    }
}

struct TAbbruch {};

void PruefeWurzel(TLeser& l) {
    const TFeld a = Operand(l, 24, true);
    const mpz_class x = Mpz(a);
    const bool anOrt = l.Bis(2) == 0;
    const unsigned abbruchNach = l.Bis(4) == 0 ? l.Byte() : ~0u;
    TFeld eigene = Vorbelegt(l);
    TFeld z = a;
    TFeld& w = anOrt ? z : eigene;
    const TFeld vorher = w;
    unsigned schritte = 0;
    bool abgebrochen = false;
    try {
        if (abbruchNach == ~0u) {
            LangZahlRechnen::Wurzel(w, z);
        } else {
            LangZahlRechnen::Wurzel(w, z, [&] {
                if (schritte++ == abbruchNach) throw TAbbruch{};
            });
        }
    } catch (const TAbbruch&) {
        abgebrochen = true;
    }
    if (abgebrochen) {
        Pruefe("Wurzel: nach Abbruch verändert", w, vorher, a, a);
        return;
    }
    const mpz_class soll = WurzelGespiegelt(x, a.size() - 1);
    mpz_class s;
    mpz_sqrt(s.get_mpz_t(), x.get_mpz_t());
    if (soll != s && soll != s + 1 && x >= 4) Abweichung("Spiegel der Wurzel weder s noch s + 1", {&a});
    Pruefe("Wurzel", w, Feld(soll), a, a);
}

void PruefeAusgabe(TLeser& l) {
    TFeld a = l.Bis(8) == 0 ? TFeld{Element0(l)} : Operand(l, 40, true);
    std::vector<std::string> zeilen{"alt"};
    LangZahlRechnen::FeldAusgeben(zeilen, a);
    std::vector<std::string> soll{"alt"};
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "%10.0Lf", a.back());
    soll.emplace_back(puffer);
    for (std::size_t i = a.size() - 1; i-- > 1;) {
        std::snprintf(puffer, sizeof puffer, " %09lu", static_cast<unsigned long>(a[i]));
        soll.emplace_back(puffer);
    }
    if (zeilen != soll) {
        for (const auto& z : zeilen) std::fprintf(stderr, "ist  [%s]\n", z.c_str());
        for (const auto& z : soll) std::fprintf(stderr, "soll [%s]\n", z.c_str());
        Abweichung("FeldAusgeben", {&a});
    }
}

void PruefeKardinal(TLeser& l) {
    const std::uint32_t wert = l.Wort();
    TFeld f = Vorbelegt(l);
    const long double e0 = AltesElement0(f);
    LangZahlRechnen::KardinalZuFeld(f, wert);
    const TFeld soll = Feld(static_cast<unsigned long>(wert), e0);
    if (f != soll) Abweichung("KardinalZuFeld", {&f, &soll});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    TLeser l(daten, groesse);
    switch (l.Bis(10)) {
    case 0: PruefeKleiner(l); break;
    case 1: PruefeAddiere(l); break;
    case 2: PruefeSubtrahiere(l); break;
    case 3: PruefeMultipliziere(l); break;
    case 4: PruefeDividiere(l); break;
    case 5: PruefeDividiereGeformt(l); break;
    case 6: PruefeDurchNull(l); break;
    case 7: PruefeWurzel(l); break;
    case 8: PruefeAusgabe(l); break;
    default: PruefeKardinal(l); break;
    }
    return 0;
}
