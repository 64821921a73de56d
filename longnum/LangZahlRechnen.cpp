#include "longnum/LangZahlRechnen.h"

#include "platform/Plattform.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

namespace LangZahlRechnen {

namespace {

using Extended = long double;

constexpr Extended basis = 1000000000.0L; // 10^9
constexpr Extended groesste = 999999999.0L;

// Länge eines Feldes; ein leeres Feld (ohne Element 0) zählt wie eines der Länge 1.
std::size_t Laenge(const TFeld& x) { return std::max<std::size_t>(x.size(), 1); }

// Gruppe i, außerhalb des Feldes 0 (das Verbreitern mit Nullgruppen).
Extended Gruppe(const TFeld& x, std::size_t i) { return i < x.size() ? x[i] : 0.0L; }

// Setzt die Länge, ohne Element 0 anzutasten; ein leeres Feld bekommt Element 0 = 0.
void SetzeLaenge(TFeld& x, std::size_t laenge) { x.resize(std::max<std::size_t>(laenge, 1)); }

// Dasselbe für die schnellen Wege, nicht eingebettet: dort kommt es fast nie vor, und eingebettet
// bräuchte das Verlängern Register, die jeder Aufruf dann sichern müsste.
[[gnu::noinline]] void AendereLaenge(TFeld& x, std::size_t laenge) { x.resize(laenge); }

// Eine Gruppe als ganze Zahl, gelesen aus ihrem Bitmuster statt mit einem Laden der FPU: 80-Bit-Laden
// und -Speichern sind die teuersten Befehle der Division durch eine Gruppe (auf dem Entwicklungsrechner
// je etwa 4,5 bis 5 Takte Durchsatz, dieselbe Einheit für beide; eine ganze Zahl lesen kostet einen
// Bruchteil davon). Im Extended-Format ist eine ganze Zahl 1 ≤ g < 2^64 die Mantisse m (64 Bit, das
// oberste Bit gesetzt) und das Wort aus Vorzeichen und Exponent s = 16383 + ⌊log2 g⌋, mit
// g = m >> (63 − ⌊log2 g⌋); die Null ist m = s = 0 (die negative Null hat s = 0x8000). true nur für eine
// Gruppe 0 … 999.999.999 (ganz, nicht negativ); alles andere nimmt den Weg der FPU wie bisher.
[[gnu::always_inline]] inline bool LiesGruppe(const Extended& x, std::uint64_t& wert) {
    std::uint64_t m;
    std::uint16_t s;
    std::memcpy(&m, &x, sizeof m);
    std::memcpy(&s, reinterpret_cast<const char*>(&x) + sizeof m, sizeof s);
    const std::uint32_t e = static_cast<std::uint32_t>(s) - 16383u; // für s < 16383 sehr groß
    if (e <= 29) [[likely]] {                                       // 2^29 < 10^9 < 2^30
        wert = m >> (63 - e);
        return (m >> 63) != 0 && (m << (e + 1)) == 0 && wert < 1000000000u;
    }
    wert = 0;
    return s == 0 && m == 0;
}

// Schreibt die ganze Zahl g < 2^64 als Extended-Wert: dieselben zehn Bytes, die die FPU für g speicherte;
// die sechs Füllbytes des Elements werden null (zwei Speicherungen zu acht Bytes statt acht und zwei).
[[gnu::always_inline]] inline void SchreibeGruppe(Extended& x, std::uint64_t g) {
    static_assert(sizeof(Extended) == 16, "ein Extended-Element belegt 16 Bytes");
    std::uint64_t m = 0;
    std::uint64_t s = 0;
    if (g != 0) [[likely]] {
        const int vorn = std::countl_zero(g);
        m = g << vorn;
        s = static_cast<std::uint64_t>(16383 + 63 - vorn);
    }
    std::memcpy(&x, &m, sizeof m);
    std::memcpy(reinterpret_cast<char*>(&x) + sizeof m, &s, sizeof s);
}

} // namespace

void KardinalZuFeld(TFeld& Ergebnis, std::uint32_t a) {
    SetzeLaenge(Ergebnis, 1);
    do {
        Ergebnis.push_back(static_cast<Extended>(a % 1000000000u));
        a /= 1000000000u;
    } while (a != 0);
}

void TextZuFeld(std::string_view Text, TFeld& Ergebnis) {
    // Jedes Zeichen geht durch die Umwandlung der Plattform, von rechts nach links. Ziffern gelingen
    // immer; also scheitert die Umwandlung genau am am weitesten rechts stehenden Nicht-Ziffer-Zeichen.
    // Das wird vorab gesucht, damit bei einem Fehler keine halbe Zahl entsteht.
    std::size_t fehlerStart = Text.size();
    std::size_t fehlerLaenge = 0; // 0: ungültiges Byte, das als U+FFFD gemeldet wird
    std::size_t n = 0;            // Zeichen, nicht Bytes
    for (std::size_t pos = 0; pos < Text.size(); ++n) {
        const unsigned char b = static_cast<unsigned char>(Text[pos]);
        if (b >= '0' && b <= '9') {
            ++pos;
            continue;
        }
        fehlerStart = pos;
        fehlerLaenge = Plattform::Utf8ZeichenLaenge(Text, pos);
        pos += fehlerLaenge == 0 ? 1 : fehlerLaenge;
    }
    if (fehlerStart < Text.size()) {
        Plattform::ZeichenZuZahl(fehlerLaenge == 0 ? std::string_view("\xEF\xBF\xBD")
                                                   : Text.substr(fehlerStart, fehlerLaenge));
        assert(false && "ZeichenZuZahl wirft für jedes Nicht-Ziffer-Zeichen");
    }

    // Ab hier ist jedes Zeichen eine Ziffer und ein Byte.
    TFeld zahl(1, 0.0L);
    zahl.reserve(n / 9 + 2);
    const auto ziffer = [&](std::size_t position) { // Position von 1 an, von links gezählt
        return Plattform::ZeichenZuZahl(Text.substr(position - 1, 1));
    };
    for (std::size_t j = 1; j <= n / 9; ++j) {
        std::int32_t gruppe = 0;
        std::int32_t w = 1;
        for (std::size_t k = 1; k <= 9; ++k) {
            gruppe += w * ziffer(n + 10 - k - 9 * j); // w·d < 10^9 passt in 32 Bit
            w *= 10;
        }
        zahl.push_back(static_cast<Extended>(gruppe));
    }
    if (n % 9 != 0) {
        std::int32_t gruppe = 0;
        std::int32_t w = 1;
        for (std::size_t k = 1; k <= n % 9; ++k) {
            gruppe += w * ziffer(n + 10 - k - 9 * (n / 9 + 1));
            w *= 10;
        }
        zahl.push_back(static_cast<Extended>(gruppe));
    }
    Ergebnis = std::move(zahl);
}

void FeldAusgeben(std::vector<std::string>& Zeilen, const TFeld& Zahl) {
    if (Zahl.empty()) {
        Zeilen.push_back(Plattform::Format10_0f(0.0L));
        return;
    }
    const std::size_t oben = Zahl.size() - 1;
    Zeilen.push_back(Plattform::Format10_0f(Zahl[oben]));
    static const std::string nullen = "00000000000000000000";
    for (std::size_t i = oben; i-- > 1;) {
        const std::string ziffern = nullen + Plattform::GanzzahlText(Zahl[i]);
        Zeilen.push_back(Plattform::Format10s(std::string_view(ziffern).substr(ziffern.size() - 9)));
    }
}

namespace {

[[gnu::noinline]] void AddiereAllgemein(TFeld& Summe, const TFeld& a, const TFeld& b) {
    // Stelle i des Ergebnisses wird erst geschrieben, nachdem Stelle i beider Operanden gelesen ist;
    // so darf Summe a oder b sein, ohne Kopie.
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    const std::size_t n = std::max(Laenge(a), Laenge(b)) - 1;
    SetzeLaenge(Summe, n + 1);
    Extended uebertrag = 0.0L;
    for (std::size_t i = 1; i <= n; ++i) {
        // t ≤ 2·999.999.999 + 1 < 2^64: exakt
        const Extended t = (i < la ? a[i] : 0.0L) + (i < lb ? b[i] : 0.0L) + uebertrag;
        if (t >= basis) {
            Summe[i] = t - basis;
            uebertrag = 1.0L;
        } else {
            Summe[i] = t;
            uebertrag = 0.0L;
        }
    }
    if (uebertrag == 1.0L) Summe.push_back(1.0L);
}

} // namespace

void Addiere(TFeld& Summe, const TFeld& a, const TFeld& b) {
    // Der Schritt des Probeteilers, D := D + 2 an Ort und Stelle, ohne Übertrag: die allgemeine Schleife
    // schriebe dieselbe unterste Gruppe und ließe die übrigen, wie sie sind. Ohne Aufruf und ohne
    // Register zu sichern; alles andere nimmt die allgemeine Schleife.
    if (&Summe == &a && b.size() == 2 && a.size() >= 2) {
        const Extended t = a[1] + b[1]; // ≤ 2·999.999.999: exakt
        if (t < basis) {
            Summe[1] = t;
            return;
        }
    }
    AddiereAllgemein(Summe, a, b);
}

void Subtrahiere(TFeld& Differenz, const TFeld& a, const TFeld& b) {
    if (Kleiner(a, b)) {
        Differenz.assign({-1.0L, -1.0L});
        return;
    }
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    const std::size_t n = Laenge(a) - 1;
    SetzeLaenge(Differenz, n + 1);
    Extended borger = 0.0L;
    for (std::size_t i = 1; i <= n; ++i) {
        const Extended t = (i < la ? a[i] : 0.0L) - (i < lb ? b[i] : 0.0L) - borger;
        if (t < 0.0L) {
            Differenz[i] = t + basis;
            borger = 1.0L;
        } else {
            Differenz[i] = t;
            borger = 0.0L;
        }
    }
    if (n == 0) return;
    std::size_t oben = n;
    while (Differenz[oben] == 0.0L && oben > 1) --oben;
    Differenz.resize(oben + 1);
}

void Multipliziere(TFeld& Produkt, const TFeld& a, const TFeld& b) {
    // Das Ergebnis wird beim Rechnen mehrfach gelesen und geschrieben: Operanden, die das Ergebnis
    // selbst sind, werden vorher kopiert.
    const TFeld kopieA = (&Produkt == &a) ? a : TFeld{};
    const TFeld kopieB = (&Produkt == &b) ? b : TFeld{};
    const TFeld& x = (&Produkt == &a) ? kopieA : a;
    const TFeld& y = (&Produkt == &b) ? kopieB : b;
    const std::size_t la = Laenge(x);
    const std::size_t lb = Laenge(y);

    SetzeLaenge(Produkt, la + lb - 1);
    std::fill(Produkt.begin() + 1, Produkt.end(), 0.0L);
    for (std::size_t j = 1; j <= lb - 1; ++j) {
        Extended uebertrag = 0.0L;
        for (std::size_t i = 1; i <= la - 1; ++i) {
            // t < 999.999.999² + 2·10^9 < 10^18 + 2·10^9 < 2^64: exakt, und t/10^9 abgeschnitten ist
            // der ganzzahlige Quotient (Abstand zur nächsten ganzen Zahl ≥ 10^-9 ≫ Rundungsfehler).
            const Extended t = Gruppe(x, i) * Gruppe(y, j) + Produkt[i + j - 1] + uebertrag;
            uebertrag = std::trunc(t / basis);
            Produkt[i + j - 1] = t - uebertrag * basis;
        }
        Produkt[la - 1 + j] = uebertrag;
    }
    std::size_t k = Produkt.size();
    while (k > 1 && Produkt[k - 1] == 0.0L) --k;
    Produkt.resize(k);
}

namespace {

// ⌊y⌋ für 0 ≤ y < 2^63, ohne das Steuerwort umzustellen (std::trunc schaltet dafür zweimal die
// Rundungsart der FPU um, und fldcw hält die Pipeline an). y + 2^63 liegt in [2^63, 2^64), wo der
// Abstand benachbarter Extended-Werte 1 ist: die Summe ist y auf eine ganze Zahl gerundet, die
// Differenz danach exakt. Lag die Rundung über y, eins zurück: die Rundung zur nächsten ganzen Zahl liegt
// höchstens 1/2 über y, also genügt ein Schritt.
Extended Abgerundet(Extended y) {
    constexpr Extended zwei63 = 9223372036854775808.0L;
    Extended t = (y + zwei63) - zwei63;
    if (t > y) t -= 1.0L;
    return t;
}

// Division durch eine Gruppe v ≠ 0, der Weg jeder Probedivision unter 10^9. Dieselben Werte wie die
// allgemeine Langdivision mit n = 1: dort ist V[2] = 0, der Test der zweiten Schätzung greift nie, jedes
// Fenster U[j] < v, also ist die erste Schätzung exakt und nie eine Korrektur nötig. Es bleibt der
// Quotient q = ⌊x / v⌋ mit x = r·10^9 + g je Gruppe, alles ganze Zahlen unter 2^64 und damit dieselben
// Extended-Werte. Schreibt nur in die Ergebnisse: ohne Speicheranforderung, wenn sie Platz haben.
//
// Statt einer x87-Division je Gruppe eine je Aufruf, der Kehrwert k = 1/v, und die Schätzung so, dass
// die Kette von einer Gruppe zur nächsten nur r durchläuft: y = r·(10^9·k) + (g·k − 1/2), wobei 10^9·k
// und g·k − 1/2 nicht von r abhängen, und q̃ = (y + 1,5·2^63) − 1,5·2^63, die Rundung von y zur nächsten
// ganzen Zahl (für |y| < 2^62 liegt die Summe in [2^63, 2^64), wo benachbarte Extended-Werte den Abstand 1
// haben; die Differenz ist exakt). Schranke der Korrektur: k und 10^9·k, die zwei Produkte, das Abziehen
// von 1/2 und die Summe runden je relativ höchstens um 2^-64, alle auf Werten unter 10^9 (r < v), also
// |y − (x/v − 1/2)| < 7·10^9·2^-64 < 4·10^-10 (die oberste Gruppe nimmt y = x·k − 1/2, mit weniger
// Rundungen). Ist x / v keine ganze Zahl, liegt es mindestens 1/v > 10^-9 über q und unter q + 1, y also
// echt zwischen q − 1/2 und q + 1/2, und q̃ = q. Teilt v die Zahl x, liegt y bei q − 1/2, und q̃ ist q
// oder q − 1; im zweiten Fall ist r = x − q̃·v = v (exakt: q̃·v ≤ x < 2^64), und die eine Korrektur
// r ≥ v gibt q und r = 0. Mehr als eins daneben liegt q̃ nie, also genügt diese eine Korrektur.
//
// Immer eingebettet: v bleibt im Register der FPU, statt für den Aufruf über den Stapel zu gehen. Mit
// anpassen = false nur, wenn die Ergebnisse schon die richtige Länge haben und Quotient nicht a ist (sonst
// false, ohne etwas zu schreiben): dann ruft die Division nichts auf und muss keine Register sichern.
template <bool anpassen>
[[gnu::always_inline]] inline bool DividiereDurchGruppe(TFeld& Quotient, TFeld& Rest, const TFeld& a,
                                                        const Extended v) {
    constexpr Extended runden = 13835058055282163712.0L; // 1,5·2^63
    const std::size_t m = a.size() - 1;
    // Führende Nullgruppen des Dividenden ergeben Quotientengruppen 0, die wegfallen.
    std::size_t oben = m;
    while (oben > 1 && a[oben] == 0.0L) --oben;
    // Die oberste Quotientengruppe ist 0 genau dann, wenn a[oben] < v; dann beginnt die Rechnung eine
    // Gruppe tiefer mit r = a[oben], und die nächste Gruppe ist ⌊(a[oben]·10^9 + …)/v⌋ ≥ 1. So hat
    // der Quotient seine Länge, bevor er geschrieben wird (kein Verlängern und Kürzen je Aufruf).
    const bool obenNull = oben > 1 && a[oben] < v;
    const std::size_t laenge = obenNull ? oben - 1 : oben;
    const Extended k = 1.0L / v;
    const Extended basisK = basis * k;
    Extended r = obenNull ? a[oben] : 0.0L;
    if constexpr (anpassen) {
        if (&Quotient != &a && Quotient.size() != laenge + 1) AendereLaenge(Quotient, laenge + 1);
    } else {
        if (&Quotient == &a || Quotient.size() != laenge + 1 || Rest.size() != 2) return false;
    }
    // Ist Quotient der Dividend, wird Gruppe i erst gelesen, dann überschrieben.
    const Extended* g = a.data();
    Extended* q = Quotient.data();
    // Die oberste Gruppe hängt nicht vom Rest davor ab: x · k − 1/2 ist dort eine Multiplikation kürzer.
    {
        const Extended x = r * basis + g[laenge]; // < v·10^9 ≤ 10^18: exakt
        Extended qi = ((x * k - 0.5L) + runden) - runden;
        r = x - qi * v;
        if (r >= v) {
            qi += 1.0L;
            r -= v;
        }
        q[laenge] = qi;
    }
    for (std::size_t i = laenge - 1; i >= 1; --i) {
        const Extended x = r * basis + g[i];                                // < v·10^9 ≤ 10^18: exakt
        Extended qi = ((r * basisK + (g[i] * k - 0.5L)) + runden) - runden; // q oder q − 1
        r = x - qi * v;                                                     // qi·v ≤ x: exakt
        if (r >= v) {                                                       // nur, wenn v die Zahl x teilt
            qi += 1.0L;
            r -= v;
        }
        q[i] = qi;
    }
    // Normalform ohne Nachlesen: für laenge > 1 ist die oberste Gruppe ≥ 1 (siehe oben; a[oben] ≠ 0
    // und v < 10^9), für laenge = 1 bleibt die eine Gruppe, auch eine 0.
    assert(laenge == 1 || Quotient[laenge] != 0.0L);
    if constexpr (anpassen) {
        if (&Quotient == &a) AendereLaenge(Quotient, laenge + 1);
        if (Rest.size() != 2) AendereLaenge(Rest, 2);
    }
    Rest[1] = r;
    return true;
}

// Die Gruppen des zuletzt geteilten Dividenden als ganze Zahlen, je Thread, mit ihren Bitmustern: die
// Probedivision teilt dieselbe Zahl durch Divisor um Divisor, und das Bitmuster zu vergleichen kostet
// ein Drittel dessen, es zu prüfen und zu lesen. Was hier steht, hat LiesGruppe als gültig gelesen.
struct TGelesen {
    static constexpr std::size_t platz = 64;
    std::size_t anzahl = 0; // 0: nichts gelesen
    alignas(16) unsigned char bytes[platz + 1][16] = {}; // die Elemente, wie sie waren (zehn Bytes zählen)
    std::uint64_t wert[platz + 1] = {};
};
constinit thread_local TGelesen gelesen;

// Die Gruppen 1 … m von g als ganze Zahlen (gelesen.wert), oder nullptr, wenn eine Gruppe keine
// Gruppe 0 … 999.999.999 ist oder m über den Platz geht. Verglichen wird je Element mit einem Befehl für
// 16 Bytes; die Füllbytes dahinter zählen nicht.
[[gnu::always_inline]] inline const std::uint64_t* GruppenAlsZahlen(const Extended* g, std::size_t m) {
    TGelesen& z = gelesen;
    if (m > TGelesen::platz) [[unlikely]]
        return nullptr;
    if (z.anzahl == m) {
        __m128i gleich = _mm_set1_epi8(-1);
        for (std::size_t i = 1; i <= m; ++i) {
            const __m128i element = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&g[i]));
            const __m128i gemerkt = _mm_load_si128(reinterpret_cast<const __m128i*>(z.bytes[i]));
            gleich = _mm_and_si128(gleich, _mm_cmpeq_epi8(element, gemerkt));
        }
        if ((_mm_movemask_epi8(gleich) & 0x3ff) == 0x3ff) [[likely]]
            return z.wert;
    }
    z.anzahl = 0;
    for (std::size_t i = 1; i <= m; ++i) {
        if (!LiesGruppe(g[i], z.wert[i])) return nullptr;
        std::memcpy(z.bytes[i], &g[i], 16);
    }
    z.anzahl = m;
    return z.wert;
}

// Die Division durch eine Gruppe v ≠ 0 auf den ganzen Zahlen der Gruppen: dieselben Quotientengruppen
// und derselbe Rest wie DividiereDurchGruppe (dort exakt ⌊x / v⌋ und x mod v je Gruppe, siehe dort), als
// dieselben Extended-Bitmuster geschrieben, aber ohne ein einziges Laden oder Speichern der FPU. Je Gruppe
// x = r·10^9 + g < v·10^9 < 2^60, geteilt von der Division des Prozessors: auf dem Entwicklungsrechner
// (AMD Zen 3) kürzer als der Weg über den Kehrwert k = ⌊(2^64 − 1) / v⌋ mit Multiplikation und Korrektur
// (gemessen 18,7 gegen 20,1 ns je Teiler der Referenz; auf älteren Intel-Kernen, deren 64-Bit-Division
// langsam ist, wäre es umgekehrt).
// Nur mit Ergebnissen, die schon die richtige Länge haben, Quotient nicht a, einer obersten Gruppe von a
// ungleich 0, und nur, wenn der Divisor und jede Gruppe von a eine Gruppe 0 … 999.999.999 ist; sonst
// false, ohne etwas zu schreiben, und der Weg der FPU rechnet.
[[gnu::always_inline]] inline bool DividiereDurchGruppeGanz(TFeld& Quotient, TFeld& Rest, const TFeld& a,
                                                            const Extended& divisor) {
    const std::size_t m = a.size() - 1; // ≥ 2
    std::uint64_t v;
    if (!LiesGruppe(divisor, v) || v == 0) [[unlikely]]
        return false;
    const std::uint64_t* g = GruppenAlsZahlen(a.data(), m);
    if (g == nullptr || g[m] == 0) [[unlikely]]
        return false;
    // Wie dort: ist die oberste Gruppe kleiner als v, beginnt der Quotient eine Gruppe tiefer (m ≥ 2).
    const bool obenNull = g[m] < v;
    const std::size_t laenge = obenNull ? m - 1 : m;
    if (&Quotient == &a || Quotient.size() != laenge + 1 || Rest.size() != 2) [[unlikely]]
        return false;
    std::uint64_t r = obenNull ? g[m] : 0;
    // Der Divisor ist schon gelesen: Quotient (mit einer Gruppe) oder Rest dürfen b sein.
    Extended* q = Quotient.data();
    for (std::size_t i = laenge; i >= 1; --i) {
        const std::uint64_t x = r * 1000000000u + g[i]; // < v·10^9
        const std::uint64_t qi = x / v;
        r = x % v;
        SchreibeGruppe(q[i], qi);
    }
    SchreibeGruppe(Rest[1], r);
    return true;
}

// Der führende Teil eines Divisors mit führenden Nullgruppen (nur über Text erreichbar): ohne sie
// stünde im Nenner der ersten Schätzung eine 0. Ein Divisor in Normalform bleibt, wie er ist.
TFeld OhneFuehrendeNullen(const TFeld& b) {
    std::size_t oben = Laenge(b) - 1;
    while (oben > 1 && b[oben] == 0.0L) --oben;
    TFeld ergebnis(oben + 1, 0.0L);
    for (std::size_t i = 1; i <= oben; ++i) ergebnis[i] = b[i];
    if (!b.empty()) ergebnis[0] = b[0];
    return ergebnis;
}

// Durch die Null teilt die wörtliche Rechnung nur in der Wurzel von 0 und 1: dort ist jedes U[j] = V[1] = 0,
// die erste Schätzung 999.999.999 ohne Division, und 0 div 0 = 999.999.999 Rest 0, 1 div 0 = 999.999.999
// Rest 1 (mit führenden Nullgruppen des Dividenden je Gruppe eine 999.999.999 mehr, wie die Wurzel eines
// Textes "0000000001" sie braucht). Jeder andere Dividend stellte U[j] ≠ 0 über V[1] = 0 und ergäbe
// unendliche Gruppen; ein Divisor null aus mehreren Gruppen oder ohne Gruppe ist keiner der wörtlichen
// Fälle. Beides wirft den Fehler der Plattform; hier geprüft wird der Dividend zur Null aus einer Gruppe.
void PruefeDivisionDurchNull(const TFeld& a) {
    for (std::size_t i = 2; i < a.size(); ++i) {
        if (a[i] != 0.0L) Plattform::DivisionDurchNull();
    }
    if (a.size() >= 2 && a[1] > 1.0L) Plattform::DivisionDurchNull();
}

} // namespace

namespace {

// Die Langdivision; haken (wenn gesetzt) wird nach jeder Quotientengruppe aufgerufen und darf werfen,
// damit eine lange Division (Wurzel einer Zahl mit 100.000 Ziffern) anhalten kann.
void DividiereMitHaken(TFeld& Quotient, TFeld& Rest, const TFeld& a, const TFeld& b,
                       const std::function<void()>* haken) {
    const std::size_t la = Laenge(a);
    const std::size_t lb = Laenge(b);
    if (lb == 1) Plattform::DivisionDurchNull(); // ein Divisor ohne Gruppen ist die Null
    if (b[lb - 1] == 0.0L) {
        if (lb > 2) {
            const TFeld divisor = OhneFuehrendeNullen(b);
            if (divisor.size() == 2 && divisor[1] == 0.0L) Plattform::DivisionDurchNull();
            DividiereMitHaken(Quotient, Rest, a, divisor, haken);
            return;
        }
        PruefeDivisionDurchNull(a); // die Null aus einer Gruppe
    }

    // 1. Abkürzung: beide um eine Nullgruppe verbreitert verglichen, also nach Länge zuerst.
    //    Ein Dividend mit führenden Nullgruppen ist länger und nimmt sie nicht.
    if (la < lb || (la == lb && [&] {
            std::size_t i = la - 1;
            while (i > 1 && Gruppe(a, i) == Gruppe(b, i)) --i;
            return Gruppe(b, i) > Gruppe(a, i);
        }())) {
        const TFeld dividend = a.empty() ? TFeld{0.0L} : a;
        KardinalZuFeld(Quotient, 0);
        Rest = dividend;
        return;
    }

    const std::size_t m = la - 1; // Gruppen des Dividenden
    const std::size_t n = lb - 1; // Gruppen des Divisors, m ≥ n ≥ 1
    if (n == 1 && b[1] != 0.0L) {
        const Extended v = b[1];
        DividiereDurchGruppe<true>(Quotient, Rest, a, v);
        return;
    }

    // 2. Arbeitsfelder, die höchste Gruppe zuerst.
    //    Die Felder leben je Thread weiter: die Probedivision mit einem Divisor aus zwei Gruppen
    //    (W über 10^9) ruft diese Division einmal je Teiler und soll dabei keinen Speicher anfordern.
    //    Ruft haken selbst eine Division auf, nimmt die innere eigene Felder.
    thread_local std::vector<Extended> vorrat[4];
    thread_local bool vorratBelegt = false;
    std::vector<Extended> eigene[4];
    const bool mitVorrat = !vorratBelegt;
    std::vector<Extended>* felder = mitVorrat ? vorrat : eigene;
    struct TFreigabe {
        bool aktiv;
        ~TFreigabe() {
            if (aktiv) vorratBelegt = false;
        }
    } freigabe{mitVorrat};
    vorratBelegt = true;
    std::vector<Extended>& U = felder[0];
    std::vector<Extended>& V = felder[1];
    std::vector<Extended>& T = felder[2];
    std::vector<Extended>& Q = felder[3];
    U.assign(m + 2, 0.0L);
    V.assign(n + 2, 0.0L);
    T.assign(n + 2, 0.0L);
    Q.assign(m - n + 1, 0.0L);
    for (std::size_t i = 1; i <= m; ++i) U[i] = a[m - i + 1];
    for (std::size_t i = 1; i <= n; ++i) V[i] = b[n - i + 1];

    // 3. Eine Quotientengruppe je Schritt, auf dem Fenster U[j] … U[j + n].
    //
    // Warum eine Korrektur genügt (B = 10^9; W der Wert des Fensters, v der Divisor, q = ⌊W / v⌋ die wahre
    // Quotientengruppe). Die Schleife hält W < B·v: am Anfang ist U[0] = 0 und U[1] … U[n] < v, weil die
    // Abkürzung nicht griff bzw. W nur die oberen n Gruppen hat; danach ist der Rest W − q·v < v, und die
    // nächste Gruppe kommt unten dazu. Daraus:
    //  - q ≤ B − 1, und U[j] ≤ V[1] (die oberen n Gruppen des Fensters sind < v < (V[1] + 1)·B^(n−1)).
    //  - Erste Schätzung q̂ ≥ q: W < (U[j]·B + U[j+1] + 1)·B^(n−1) und v ≥ V[1]·B^(n−1), also
    //    W / v < (U[j]·B + U[j+1] + 1) / V[1] und q ≤ ⌊(U[j]·B + U[j+1]) / V[1]⌋; bei U[j] = V[1] ist
    //    q̂ = B − 1 ≥ q. Bei n = 1 ist W = U[j]·B + U[j+1] und die Schätzung genau q.
    //  - Der Test r̂ < V[2]·q̂ ist q̂·Y > X mit X = U[j]·B² + U[j+1]·B + U[j+2], Y = V[1]·B + V[2], also
    //    q̂ > ⌊X / Y⌋. Mit n ≥ 2 sind X = ⌊W / B^(n−2)⌋ und Y = ⌊v / B^(n−2)⌋; aus q·Y·B^(n−2) ≤ q·v ≤ W
    //    folgt q·Y ≤ X, also ⌊X / Y⌋ ≥ q. Und X / Y − W / v < X / Y − X / (Y + 1) = X / (Y·(Y + 1)) < B / Y
    //    ≤ 1 (X < B·(Y + 1) aus W < B·v, Y ≥ B wegen V[1] ≥ 1): ⌊X / Y⌋ ≤ q + 1.
    //  So ist q̂ nach dem Test q oder q + 1, in beiden Zweigen. Mit q + 1 liegt W − q̂·v in [−v, 0): die
    //  Subtraktion endet mit Borger 1, und einmal v zurückaddiert ergibt W − q·v in [0, v) (der Übertrag
    //  über U[j] hinaus gleicht genau den Borger aus und entfällt). Mit q endet sie ohne Borger.
    for (std::size_t j = 0; j <= m - n; ++j) {
        const Extended oben2 = U[j] * basis + U[j + 1]; // < 10^18 + 10^9: exakt
        Extended qDach;
        if (U[j] == V[1]) {
            qDach = groesste;
        } else {
            // U[j] < V[1], also Quotient < 10^9; abgeschnitten exakt (Abstand ≥ 1/V[1] > 10^-9)
            qDach = Abgerundet(oben2 / V[1]);
        }
        // rDach ≥ 0 und < 2·10^18 + 10^9 < 2^64: exakt
        const Extended rDach = (oben2 - qDach * V[1]) * basis + U[j + 2];
        if (rDach < V[2] * qDach) {
            // Zweite Schätzung ⌊X / Y⌋ ganzzahlig: X reicht bis etwa 10^27. Der Test greift nur mit
            // V[2] > 0, also Y > 0, und nur, wenn ⌊X / Y⌋ < qDach ≤ 999.999.999 ist.
            __extension__ typedef unsigned __int128 u128;
            const u128 X = (static_cast<u128>(static_cast<std::uint64_t>(U[j])) * 1000000000u +
                            static_cast<std::uint64_t>(U[j + 1])) *
                               1000000000u +
                           static_cast<std::uint64_t>(U[j + 2]);
            const u128 Y = static_cast<u128>(static_cast<std::uint64_t>(V[1])) * 1000000000u +
                           static_cast<std::uint64_t>(V[2]);
            qDach = static_cast<Extended>(static_cast<std::uint64_t>(X / Y));
        }
        // 3.3 T = qDach · V
        Extended uebertrag = 0.0L;
        for (std::size_t i = n; i >= 1; --i) {
            const Extended t = V[i] * qDach + uebertrag; // < 10^18: exakt
            uebertrag = Abgerundet(t / basis);
            T[i] = t - uebertrag * basis;
        }
        T[0] = uebertrag;
        // 3.4 Fenster minus T
        Extended borger = 0.0L;
        for (std::size_t i = j + n + 1; i-- > j;) {
            const Extended t = U[i] - T[i - j] - borger;
            if (t < 0.0L) {
                U[i] = t + basis;
                borger = 1.0L;
            } else {
                U[i] = t;
                borger = 0.0L;
            }
        }
        Q[j] = qDach;
        // 3.6 Eine Korrektur: qDach war um eins zu groß, V zurückaddieren; der letzte Übertrag entfällt.
        if (borger == 1.0L) {
            Q[j] = Q[j] - 1.0L;
            Extended c = 0.0L;
            for (std::size_t i = j + n + 1; i-- > j;) {
                const Extended t = U[i] + V[i - j] + c;
                c = Abgerundet(t / basis);
                U[i] = t - c * basis;
            }
        }
        if (haken != nullptr && (j & 63) == 63) (*haken)();
    }

    // 4. Quotient ohne führende Nullgruppen, mindestens eine Gruppe.
    std::size_t k = 0;
    while (Q[k] == 0.0L && k < m - n) ++k;
    SetzeLaenge(Quotient, m - n - k + 2);
    for (std::size_t i = 1; i <= m - n - k + 1; ++i) Quotient[i] = Q[m - n + 1 - i];

    // 5. Rest in U[m − n + 1] … U[m], ebenso.
    k = m - n + 1;
    while (U[k] == 0.0L && k < m) ++k;
    SetzeLaenge(Rest, m - k + 2);
    for (std::size_t i = 1; i <= m - k + 1; ++i) Rest[i] = U[m + 1 - i];
}

} // namespace

void Dividiere(TFeld& Quotient, TFeld& Rest, const TFeld& a, const TFeld& b) {
    // Der Weg der Probedivision ohne die Fallunterscheidungen der Langdivision: ein Divisor aus einer
    // Gruppe ≠ 0, ein Dividend aus mehr Gruppen (die Abkürzung greift nicht) und Ergebnisse, die schon
    // passen, gerechnet auf den ganzen Zahlen der Gruppen; Gruppen, die keine ganzen Zahlen 0 … 999.999.999
    // sind, auf der FPU. Alles andere, auch derselbe Fall mit Verlängern, geht durch die ganze Division,
    // die mit n = 1 dieselbe Division durch eine Gruppe nimmt.
    if (b.size() == 2 && a.size() > 2) {
        if (DividiereDurchGruppeGanz(Quotient, Rest, a, b[1])) return;
        if (b[1] != 0.0L && DividiereDurchGruppe<false>(Quotient, Rest, a, b[1])) return;
    }
    DividiereMitHaken(Quotient, Rest, a, b, nullptr);
}

void Wurzel(TFeld& w, const TFeld& x) { Wurzel(w, x, {}); }

// Warum die Schleife endet und nach wie vielen Schritten (x ≥ 4, s = ⌊√x⌋, w die Näherung, y die nächste).
// y = ⌊(w + ⌊x / w⌋) / 2⌋ = ⌊(w² + x) / (2w)⌋ ≥ ⌊√x⌋ = s (Mittel ≥ geometrisches Mittel); der Start
// x div 2 ist ≥ s. Für w ≥ s + 2 ist x < (s + 1)² ≤ (w − 1)², also x / w < w − 2 + 1/w und y ≤ w − 1:
// die Näherungen fallen streng, bleiben ≥ s, und sobald w ∈ {s, s + 1} ist, liegt y auch dort, |y − w|
// ≤ 1, und die Schleife endet. Die Zahl der Schritte bis dahin:
//  - Solange w ≥ 2(s + 1): x / w < (s + 1)² / w ≤ w / 4, also y ≤ 5w / 8. Höchstens
//    ⌊log_{8/5}((x div 2) / (2(s + 1)))⌋ + 1 solche Schritte, etwa 0,74 · log2 x.
//  - Danach, mit f = w − (s + 1) < s + 1: w + x / w < 2(s + 1) + f² / w, also f' = y − (s + 1) < f² / (2w)
//    ≤ f² / (2(s + 1)). Mit g = f / (2(s + 1)) < 1/2 gilt g' < g²: nach ⌈log2 log2 (2s + 2)⌉ Schritten
//    ist f < 1, also w ≤ s + 1, und ein Schritt später endet die Schleife.
// Für 2^999 − 1 sind das höchstens 750 Schritte (gezählt: 507). 2 und 3 beginnen mit 1 und enden nach
// einem Schritt; 0 und 1 beginnen über 0 div 0 bzw. 1 div 0 mit 999.999.999 und halbieren sich in
// dreißig Schritten hinab.
void Wurzel(TFeld& w, const TFeld& x, const std::function<void()>& proSchritt) {
    const TFeld zahl = x;
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    const std::function<void()>* haken = proSchritt ? &proSchritt : nullptr;
    TFeld naeherung;
    TFeld rest;
    Dividiere(naeherung, rest, zahl, zwei);
    TFeld y;
    TFeld d;
    bool fertig;
    do {
        if (proSchritt) proSchritt();
        DividiereMitHaken(y, rest, zahl, naeherung, haken);
        Addiere(y, y, naeherung);
        Dividiere(y, rest, y, zwei);
        if (Kleiner(y, naeherung)) {
            Subtrahiere(d, naeherung, y);
        } else {
            Subtrahiere(d, y, naeherung);
        }
        fertig = Kleiner(d, zwei);
        naeherung = y;
    } while (!fertig);
    w = y;
}

} // namespace LangZahlRechnen
