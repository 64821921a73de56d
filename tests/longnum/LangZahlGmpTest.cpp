// Vergleich mit GMP: zufällige Operanden aus mehreren Erzeugern, jedes Ergebnis exakt gegen mpz.
// Startwert und Fallzahl: PRIMZAHLTEST_SEED, PRIMZAHLTEST_FAELLE (Fälle je Test).

#include "GmpFeld.h"
#include "longnum/LangZahlRechnen.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace LangZahlRechnen;
using GmpFeld::Beschreibe;
using GmpFeld::ZuFeld;
using GmpFeld::ZuMpz;

constexpr unsigned maxGruppen = 40;
constexpr int maxFehler = 10; // danach bricht ein Test ab, damit die Ausgabe lesbar bleibt

std::uint64_t UmgebungsZahl(const char* name, std::uint64_t vorgabe) {
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0') return vorgabe;
    return std::strtoull(wert, nullptr, 0);
}

std::uint64_t Startwert() {
    return UmgebungsZahl("PRIMZAHLTEST_SEED", 20261230);
}
std::uint64_t Faelle(std::uint64_t vorgabe) {
    return UmgebungsZahl("PRIMZAHLTEST_FAELLE", vorgabe);
}

class TZufall {
public:
    // Jeder Test hat seinen eigenen Strom, damit ein Test allein wiederholt werden kann.
    TZufall(std::uint64_t startwert, std::uint64_t test) : gen_(startwert * 0x9E3779B97F4A7C15ull + test) {
        std::cout << "PRIMZAHLTEST_SEED=" << startwert << " (Strom " << test << ")" << std::endl;
    }
    std::uint64_t Bis(std::uint64_t n) {
        return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(gen_);
    }
    std::uint64_t Von(std::uint64_t a, std::uint64_t b) { return a + Bis(b - a + 1); }

    // Gleichverteilte Gruppen, 1 … k Gruppen.
    mpz_class Gleichverteilt(unsigned k) {
        mpz_class x = 0;
        for (unsigned i = 0; i < k; ++i)
            x = x * 1000000000u + static_cast<unsigned long>(Bis(1000000000u));
        return x;
    }
    // Gruppen 0, 1 und 999.999.999 gehäuft.
    mpz_class Randgruppen(unsigned k) {
        static const unsigned long rand[] = {0, 1, 999999999, 999999998, 500000000};
        mpz_class x = 0;
        for (unsigned i = 0; i < k; ++i) {
            const auto wahl = Bis(8);
            x = x * 1000000000u + (wahl < 5 ? rand[wahl] : static_cast<unsigned long>(Bis(1000000000u)));
        }
        return x;
    }
    // 10^(9k) + d mit kleinem d (auch negativ).
    mpz_class NahePotenz(unsigned k) {
        mpz_class x;
        mpz_ui_pow_ui(x.get_mpz_t(), 10, 9 * (k - 1 + Bis(2)));
        x += static_cast<long>(Von(0, 6)) - 3;
        if (x < 0) x = 0;
        return x;
    }
    // Dezimal lange Läufe von 9en und 0en.
    mpz_class NeunenNullen(unsigned k) {
        std::string ziffern;
        const std::size_t laenge = 1 + Bis(9 * k);
        while (ziffern.size() < laenge)
            ziffern.append(1 + Bis(30), Bis(2) ? '9' : '0');
        ziffern.resize(laenge);
        return mpz_class(ziffern, 10);
    }
    // Binär lange Läufe von Einsen und Nullen (wie mpz_rrandomb).
    mpz_class Bitlaeufe(unsigned k) {
        const std::size_t bits = 1 + Bis(29 * k);
        mpz_class x = 0;
        std::size_t n = 0;
        while (n < bits) {
            const std::size_t lauf = std::min<std::size_t>(1 + Bis(64), bits - n);
            const bool eins = Bis(2);
            x <<= lauf;
            if (eins) x += (mpz_class(1) << lauf) - 1;
            n += lauf;
        }
        return x;
    }
    // Ein Operand aus einem der Erzeuger, höchstens k Gruppen.
    mpz_class Operand(unsigned k) {
        const unsigned g = static_cast<unsigned>(Von(1, k));
        switch (Bis(5)) {
        case 0:
            return Gleichverteilt(g);
        case 1:
            return Randgruppen(g);
        case 2:
            return NahePotenz(g);
        case 3:
            return NeunenNullen(g);
        default:
            return Bitlaeufe(g);
        }
    }

private:
    std::mt19937_64 gen_;
};

unsigned Gruppenzahl(const mpz_class& x) {
    return static_cast<unsigned>(ZuFeld(x).size() - 1);
}

// Ein Feld mit z zusätzlichen führenden Nullgruppen.
TFeld MitNullgruppen(TFeld x, unsigned z) {
    x.insert(x.end(), z, 0.0L);
    return x;
}

// Prüft ein Ergebnis exakt (Länge, Element 0, jede Gruppe) und meldet bei Abweichung alles.
class TPruefer {
public:
    bool Gleich(const char* was, const TFeld& ist, const TFeld& soll,
                const std::vector<const TFeld*>& operanden) {
        if (ist == soll) return true;
        ++fehler_;
        std::string text = std::string(was) + "\n";
        for (std::size_t i = 0; i < operanden.size(); ++i)
            text += "  Operand " + std::to_string(i + 1) + ": " + Beschreibe(*operanden[i]) + "\n";
        text += "  ist:  " + Beschreibe(ist) + "\n  soll: " + Beschreibe(soll);
        ADD_FAILURE() << text;
        return false;
    }
    bool Wahr(const char* was, bool ok, const std::vector<const TFeld*>& operanden) {
        if (ok) return true;
        ++fehler_;
        std::string text = std::string(was) + "\n";
        for (std::size_t i = 0; i < operanden.size(); ++i)
            text += "  Operand " + std::to_string(i + 1) + ": " + Beschreibe(*operanden[i]) + "\n";
        ADD_FAILURE() << text;
        return false;
    }
    bool Genug() const { return fehler_ >= maxFehler; }

private:
    int fehler_ = 0;
};

// ---- Spiegel der Langdivision in exakten ganzen Zahlen ----
// Rechnet die Schätzung jeder Quotientengruppe so, wie die Langdivision sie bildet (erste Schätzung,
// Test, zweite Schätzung), auf dem wahren Fenster, und zählt die Schritte, in denen sie um eins zu groß
// ist: genau dort muss Dividiere zurückaddieren. Nur für Divisoren ab zwei Gruppen mit oberster
// Gruppe ≠ 0 und Dividenden, die nicht kürzer sind (sonst greift die Abkürzung).
struct TSpiegel {
    unsigned korrekturen = 0;
    bool schaetzungInOrdnung = true; // Schätzung nie unter der wahren Gruppe und höchstens eins darüber
};

TSpiegel SpiegleDivision(const TFeld& a, const TFeld& b) {
    TSpiegel spiegel;
    const std::size_t m = a.size() - 1;
    const std::size_t n = b.size() - 1;
    std::vector<unsigned long> U(m + 2, 0), V(n + 2, 0);
    for (std::size_t i = 1; i <= m; ++i)
        U[i] = static_cast<unsigned long>(a[m - i + 1]);
    for (std::size_t i = 1; i <= n; ++i)
        V[i] = static_cast<unsigned long>(b[n - i + 1]);
    const mpz_class divisor = ZuMpz(b);
    const mpz_class basis = 1000000000u;
    for (std::size_t j = 0; j + n <= m; ++j) {
        mpz_class fenster = 0;
        for (std::size_t i = j; i <= j + n; ++i)
            fenster = fenster * basis + U[i];
        const mpz_class q = fenster / divisor;
        const mpz_class oben2 = mpz_class(U[j]) * basis + U[j + 1];
        mpz_class qDach = U[j] == V[1] ? mpz_class(999999999u) : mpz_class(oben2 / V[1]);
        const mpz_class rDach = (oben2 - qDach * V[1]) * basis + U[j + 2];
        if (rDach < qDach * V[2]) {
            const mpz_class X = oben2 * basis + U[j + 2];
            const mpz_class Y = mpz_class(V[1]) * basis + V[2];
            qDach = X / Y;
        }
        if (qDach < q || qDach > q + 1) spiegel.schaetzungInOrdnung = false;
        if (qDach == q + 1) ++spiegel.korrekturen;
        mpz_class rest = fenster - q * divisor;
        for (std::size_t i = j + n + 1; i-- > j;) {
            U[i] = mpz_class(rest % basis).get_ui();
            rest /= basis;
        }
    }
    return spiegel;
}

// Eine Division prüfen: Quotient und Rest exakt gegen mpz, in Normalform; für Divisoren ab zwei
// Gruppen die Korrekturschritte aus dem Spiegel zählen.
void PruefeDivision(TPruefer& pruefer, const TFeld& a, const TFeld& b, unsigned& korrekturen) {
    const mpz_class x = ZuMpz(a), y = ZuMpz(b);
    TFeld quotient, rest;
    Dividiere(quotient, rest, a, b);
    const std::vector<const TFeld*> ops{&a, &b};
    const bool abkuerzung = a.size() < b.size() || (a.size() == b.size() && x < y);
    pruefer.Gleich("Dividiere: Quotient", quotient, ZuFeld(x / y), ops);
    pruefer.Gleich("Dividiere: Rest", rest, abkuerzung ? a : ZuFeld(x % y), ops);
    // Noch einmal in Ergebnisfelder, die schon die richtige Länge haben (der Weg der Probeschleife, die
    // Q und R wiederverwendet), mit fremden Gruppen und eigenem Element 0: es darf nichts davon bleiben
    // außer Element 0.
    TFeld quotient2(quotient.size(), 123456789.0L), rest2(rest.size(), 987654321.0L);
    quotient2[0] = 42.0L;
    rest2[0] = -7.0L;
    Dividiere(quotient2, rest2, a, b);
    TFeld sollQuotient = quotient, sollRest = rest;
    sollQuotient[0] = 42.0L;
    if (!abkuerzung) sollRest[0] = -7.0L; // die Abkürzung gibt den Dividenden selbst, mit seinem Element 0
    pruefer.Gleich("Dividiere in passende Felder: Quotient", quotient2, sollQuotient, ops);
    pruefer.Gleich("Dividiere in passende Felder: Rest", rest2, sollRest, ops);
    if (b.size() > 2 && !abkuerzung) {
        const TSpiegel spiegel = SpiegleDivision(a, b);
        pruefer.Wahr("Schätzung unter der wahren Gruppe oder mehr als eins darüber",
                     spiegel.schaetzungInOrdnung, ops);
        korrekturen += spiegel.korrekturen;
    }
}

TEST(LangZahlGmp, AddiereSubtrahiereKleiner) {
    TZufall zufall(Startwert(), 1);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000);
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        const mpz_class x = zufall.Operand(maxGruppen);
        // Wie im Lauf (D + 2) oft ein zweiter Operand aus einer Gruppe.
        const mpz_class y = zufall.Bis(8) == 0   ? x + static_cast<long>(zufall.Von(0, 2)) - 1
                            : zufall.Bis(3) == 0 ? zufall.Operand(1)
                                                 : zufall.Operand(maxGruppen);
        const TFeld a = ZuFeld(x), b = ZuFeld(y < 0 ? mpz_class(0) : y);
        const mpz_class yy = ZuMpz(b);
        const std::vector<const TFeld*> ops{&a, &b};
        TFeld summe;
        Addiere(summe, a, b);
        pruefer.Gleich("Addiere", summe, ZuFeld(x + yy), ops);
        TFeld anOrt = a;
        Addiere(anOrt, anOrt, b);
        pruefer.Gleich("Addiere an Ort", anOrt, ZuFeld(x + yy), ops);
        TFeld differenz;
        Subtrahiere(differenz, a, b);
        pruefer.Gleich("Subtrahiere", differenz, x < yy ? TFeld{-1, -1} : ZuFeld(x - yy), ops);
        pruefer.Wahr("Kleiner(a, b)", Kleiner(a, b) == (x < yy), ops);
        pruefer.Wahr("Kleiner(b, a)", Kleiner(b, a) == (yy < x), ops);
    }
}

TEST(LangZahlGmp, Multipliziere) {
    TZufall zufall(Startwert(), 2);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000);
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        const mpz_class x = zufall.Operand(maxGruppen);
        // Wie im Lauf oft ein einstelliger zweiter Operand.
        const mpz_class y = zufall.Bis(3) == 0 ? zufall.Operand(1) : zufall.Operand(maxGruppen);
        const TFeld a = ZuFeld(x), b = ZuFeld(y);
        TFeld produkt;
        Multipliziere(produkt, a, b);
        const mpz_class p = x * y;
        // Ein Produkt null behält keine Gruppe.
        pruefer.Gleich("Multipliziere", produkt, p == 0 ? TFeld{0} : ZuFeld(p), {&a, &b});
    }
}

TEST(LangZahlGmp, Dividiere) {
    TZufall zufall(Startwert(), 3);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000);
    unsigned korrekturen = 0;
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        mpz_class x = zufall.Operand(maxGruppen);
        mpz_class y = zufall.Bis(3) == 0 ? zufall.Operand(1) : zufall.Operand(maxGruppen);
        if (y == 0) y = 1; // die Null als Divisor steht in der Tabelle
        if (y < 1000000000u && zufall.Bis(2) == 0) {
            // Einstelliger Divisor: Dividenden, die er teilt oder die den Rest v - 1 lassen (die
            // Grenzfälle einer Division über den Kehrwert).
            x -= x % y;
            if (zufall.Bis(2) && x >= y) x -= 1;
        }
        TFeld a = ZuFeld(x);
        if (zufall.Bis(4) == 0) a = MitNullgruppen(a, static_cast<unsigned>(zufall.Von(1, 3)));
        PruefeDivision(pruefer, a, ZuFeld(y), korrekturen);
    }
    std::cout << faelle << " Divisionen, " << korrekturen << " Korrekturschritte" << std::endl;
}

// Die zehn Bytes jedes Elements ab 1 (die Füllbytes dahinter gehören nicht zum Wert).
std::vector<std::array<unsigned char, 10>> WertBytes(const TFeld& x) {
    std::vector<std::array<unsigned char, 10>> bytes(x.size() > 0 ? x.size() - 1 : 0);
    for (std::size_t i = 1; i < x.size(); ++i) std::memcpy(bytes[i - 1].data(), &x[i], 10);
    return bytes;
}

// Die Division durch eine Gruppe geht in Ergebnisfelder, die schon passen, über die ganzen Zahlen der
// Gruppen (mit den zuletzt gelesenen Gruppen des Dividenden je Thread gemerkt), in neue Felder über die
// FPU. Beide müssen dieselben Bytes schreiben, nicht nur dieselben Werte: auch wenn der Dividend
// zwischen zwei Divisionen an Ort und Stelle geändert wird, und mit Gruppen, die keine ganzen Zahlen
// 0 … 999.999.999 sind (dort rechnen beide auf der FPU).
TEST(LangZahlGmp, DivisionDurchEineGruppeBitgleich) {
    TZufall zufall(Startwert(), 7);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000);
    const auto Vergleiche = [&](const char* was, const TFeld& a, const TFeld& b) {
        TFeld qNeu, rNeu;
        Dividiere(qNeu, rNeu, a, b);
        TFeld qPassend(qNeu.size(), 5.0L), rPassend(rNeu.size(), 5.0L);
        qPassend[0] = qNeu[0];
        rPassend[0] = rNeu[0];
        Dividiere(qPassend, rPassend, a, b);
        const std::vector<const TFeld*> ops{&a, &b};
        pruefer.Wahr((std::string(was) + ": Quotient bitgleich").c_str(),
                     qPassend.size() == qNeu.size() && WertBytes(qPassend) == WertBytes(qNeu), ops);
        pruefer.Wahr((std::string(was) + ": Rest bitgleich").c_str(),
                     rPassend.size() == rNeu.size() && WertBytes(rPassend) == WertBytes(rNeu), ops);
    };
    // Fremde Gruppen nur unter der obersten Gruppe ≠ 0 und fremde Divisoren nur über 0: so bleibt die
    // oberste Quotientengruppe ≥ 1, wie die Division es voraussetzt, und es gibt keine Division durch null.
    static const long double fremd[] = {0.5L, -1.0L, -0.0L, 1000000000.0L, 1099511627776.0L, 3.25L};
    static const long double fremdeDivisoren[] = {0.5L, 3.25L, 999999999.5L};
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        TFeld a = ZuFeld(zufall.Operand(maxGruppen) + 1000000000u);
        if (zufall.Bis(4) == 0) a = MitNullgruppen(a, static_cast<unsigned>(zufall.Von(1, 3)));
        static const std::uint64_t rand[] = {1, 2, 3, 999999999, 999999998, 500000000};
        const std::uint64_t v = zufall.Bis(3) == 0 ? rand[zufall.Bis(6)] : zufall.Von(1, 999999999);
        TFeld b{0.0L, static_cast<long double>(v)};
        if (zufall.Bis(2) == 0) { // v teilt a, oder der Rest ist v − 1
            const mpz_class x = ZuMpz(a);
            mpz_class y = x - x % v;
            if (zufall.Bis(2) && y >= v) y -= 1;
            if (y >= 1000000000u) a = ZuFeld(y);
        }
        Vergleiche("gültige Gruppen", a, b);
        // Dieselbe Länge, eine Gruppe an Ort und Stelle geändert: nichts Gemerktes darf bleiben.
        a[1 + zufall.Bis(a.size() - 1)] = static_cast<long double>(zufall.Bis(1000000000u));
        Vergleiche("an Ort und Stelle geändert", a, b);
        if (zufall.Bis(8) == 0) {
            std::size_t oben = a.size() - 1;
            while (oben > 1 && a[oben] == 0.0L) --oben;
            if (oben >= 2) {
                TFeld c = a;
                c[1 + zufall.Bis(oben - 1)] = fremd[zufall.Bis(6)];
                Vergleiche("fremde Gruppe im Dividenden", c, b);
            }
            Vergleiche("fremder Divisor", a, TFeld{0.0L, fremdeDivisoren[zufall.Bis(3)]});
        }
    }
}

// Erzeuger, die den Korrekturschritt erreichen (gleichverteilte Ziffern tun es fast nie): Dividenden
// q·b + r mit r knapp unter b, Divisoren mit kleiner oberster und großer zweiter Gruppe, Läufe von
// 9en und 0en. Der Spiegel zählt die Korrekturschritte; mindestens einer je zehn Divisionen.
TEST(LangZahlGmp, DividiereKorrekturschritt) {
    TZufall zufall(Startwert(), 4);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000) / 4;
    unsigned korrekturen = 0;
    std::uint64_t fall = 0;
    for (; fall < faelle && !pruefer.Genug(); ++fall) {
        const unsigned nb = static_cast<unsigned>(zufall.Von(2, maxGruppen - 1));
        mpz_class b;
        switch (zufall.Bis(3)) {
        case 0: { // oberste Gruppe klein, zweite groß, darunter beliebig oder 9en
            b = zufall.Von(1, 9);
            b = b * 1000000000u + static_cast<unsigned long>(zufall.Von(900000000, 999999999));
            for (unsigned i = 2; i < nb; ++i)
                b = b * 1000000000u +
                    (zufall.Bis(2) ? 999999999ul : static_cast<unsigned long>(zufall.Bis(1000000000u)));
            break;
        }
        case 1:
            b = zufall.NeunenNullen(nb);
            break;
        default:
            b = zufall.Operand(nb);
            break;
        }
        if (Gruppenzahl(b) < 2) b += mpz_class(1000000000u) * zufall.Von(1, 999999999);
        const unsigned frei = maxGruppen - Gruppenzahl(b);
        const mpz_class q = zufall.Bis(2) ? zufall.Operand(frei) : zufall.NeunenNullen(frei);
        const mpz_class r = b - 1 - static_cast<unsigned long>(zufall.Bis(4));
        mpz_class x = q * b + (r < 0 ? mpz_class(0) : r);
        if (Gruppenzahl(x) > maxGruppen) x = q * b; // bleibt in 40 Gruppen
        TFeld a = ZuFeld(x);
        if (zufall.Bis(4) == 0) a = MitNullgruppen(a, 1);
        PruefeDivision(pruefer, a, ZuFeld(b), korrekturen);
    }
    std::cout << fall << " Divisionen, " << korrekturen << " Korrekturschritte" << std::endl;
    EXPECT_GE(korrekturen, faelle / 10) << "die Erzeuger erreichen den Korrekturschritt nicht oft genug";
}

// Die Newton-Iteration in exakten ganzen Zahlen, mit der Division durch 0 wie Dividiere (999.999.999).
struct TWurzelSpiegel {
    mpz_class wurzel;
    unsigned schritte = 0;
};

TWurzelSpiegel WurzelGespiegelt(const mpz_class& x) {
    const auto div = [](const mpz_class& a, const mpz_class& b) {
        return b == 0 ? mpz_class(999999999u) : mpz_class(a / b);
    };
    TWurzelSpiegel ergebnis;
    mpz_class w = x / 2;
    mpz_class& y = ergebnis.wurzel;
    for (;;) {
        ++ergebnis.schritte;
        y = (div(x, w) + w) / 2;
        const mpz_class d = y < w ? mpz_class(w - y) : mpz_class(y - w);
        if (d < 2) return ergebnis;
        w = y;
    }
}

double Log2(const mpz_class& x) {
    long exponent = 0;
    const double mantisse = mpz_get_d_2exp(&exponent, x.get_mpz_t());
    return std::log2(mantisse) + static_cast<double>(exponent);
}

// Die Schranke der Schritte, wie Wurzel sie begründet (x ≥ 4): Schritte mit w ≥ 2(s + 1), in denen w auf
// höchstens 5/8 fällt, dann ⌈log2 log2 (2s + 2)⌉ quadratische, dann der letzte.
unsigned SchrittSchranke(const mpz_class& x) {
    mpz_class s;
    mpz_sqrt(s.get_mpz_t(), x.get_mpz_t());
    const double verhaeltnis = Log2(mpz_class(x / 2)) - Log2(mpz_class(2 * (s + 1))); // log2
    const double grob = verhaeltnis >= 0 ? std::floor(verhaeltnis / std::log2(1.6)) + 1 : 0;
    const double fein = std::ceil(std::log2(Log2(mpz_class(2 * s + 2))));
    return static_cast<unsigned>(grob + fein) + 1;
}

TEST(LangZahlGmp, Wurzel) {
    TZufall zufall(Startwert(), 5);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000) / 10;
    unsigned plusEins = 0;
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        mpz_class x = zufall.Operand(maxGruppen);
        if (zufall.Bis(3) == 0) { // neben Quadratzahlen
            mpz_class s;
            mpz_sqrt(s.get_mpz_t(), x.get_mpz_t());
            x = s * s + static_cast<long>(zufall.Von(0, 4)) - 2;
            if (x < 0) x = 0;
        }
        const TFeld a = ZuFeld(x);
        TFeld w;
        Wurzel(w, a);
        mpz_class s;
        mpz_sqrt(s.get_mpz_t(), x.get_mpz_t());
        const TWurzelSpiegel gespiegelt = WurzelGespiegelt(x);
        pruefer.Wahr("Spiegel liefert s oder s + 1", gespiegelt.wurzel == s || gespiegelt.wurzel == s + 1, {&a});
        pruefer.Gleich("Wurzel", w, ZuFeld(gespiegelt.wurzel), {&a});
        if (gespiegelt.wurzel == s + 1) ++plusEins;
        // proSchritt kommt einmal je Iteration (und in Divisionen erst ab 64 Quotientengruppen, mehr als
        // die 40 Gruppen hier): die Einheit macht genau die Schritte des Spiegels, nicht mehr.
        unsigned schritte = 0;
        TFeld mitHaken;
        Wurzel(mitHaken, a, [&] { ++schritte; });
        pruefer.Gleich("Wurzel mit proSchritt", mitHaken, w, {&a});
        pruefer.Wahr("Schritte wie der Spiegel", schritte == gespiegelt.schritte, {&a});
        if (x >= 4)
            pruefer.Wahr("Schritte innerhalb der begründeten Schranke", schritte <= SchrittSchranke(x), {&a});
    }
    std::cout << faelle << " Wurzeln, " << plusEins << " davon s + 1" << std::endl;
}

TEST(LangZahlGmp, TextUndAuflistung) {
    TZufall zufall(Startwert(), 6);
    TPruefer pruefer;
    const std::uint64_t faelle = Faelle(20000);
    for (std::uint64_t fall = 0; fall < faelle && !pruefer.Genug(); ++fall) {
        const mpz_class x = zufall.Operand(maxGruppen);
        const std::string ziffern = x.get_str();
        const std::size_t nullen = zufall.Bis(3) == 0 ? zufall.Bis(30) : 0;
        const std::string text = std::string(nullen, '0') + ziffern;
        TFeld feld;
        TextZuFeld(text, feld);
        // Nicht normalisiert: so viele Gruppen, wie der Text Neunerblöcke (angebrochen) hat.
        TFeld soll = ZuFeld(x);
        soll.resize((text.size() + 8) / 9 + 1, 0.0L);
        const TFeld normal = ZuFeld(x);
        if (!pruefer.Gleich(("TextZuFeld(\"" + text + "\")").c_str(), feld, soll, {&normal})) continue;

        std::vector<std::string> zeilen;
        FeldAusgeben(zeilen, normal);
        std::string zusammen;
        bool formOk = zeilen.size() == normal.size() - 1;
        for (std::size_t i = 0; i < zeilen.size(); ++i) {
            formOk = formOk && zeilen[i].size() == 10;
            if (i > 0)
                formOk = formOk && zeilen[i][0] == ' ' &&
                         zeilen[i].find_first_not_of("0123456789", 1) == std::string::npos;
            zusammen += zeilen[i].substr(zeilen[i].find_first_not_of(' '));
        }
        pruefer.Wahr("FeldAusgeben: Zeilenform", formOk, {&normal});
        pruefer.Wahr(("FeldAusgeben ergibt \"" + zusammen + "\" statt mpz_get_str").c_str(),
                     zusammen == ziffern, {&normal});
    }
}

} // namespace
