/*
 * Turns bytes, exceptions, numbers and times into UTF-8 texts that do not depend on the locale.
 * Utf8ZeichenLaenge is the base: GueltigesUtf8 walks a text with it, and FehlerText and
 * ZeichenZuZahl send foreign bytes through that walk before they reach a message. GanzzahlText
 * writes the digits for Format10_0f and for the smaller values of KurzeZahl, while the other
 * formatters split integers by division and remainder. No state is kept between calls, so the
 * functions can be called in any order.
 */
#include "platform/Plattform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <new>
#include <system_error>

namespace Plattform {

namespace {
constexpr std::string_view ersatzzeichen = "\xEF\xBF\xBD";
}

// The lead byte fixes the length, the smallest value allowed for that length and the first payload
// bits; each following byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is at
// least 0x800, so the result is 3.
std::size_t Utf8ZeichenLaenge(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return 1;
    std::size_t laenge;
    std::uint32_t kleinster;
    std::uint32_t wert;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        laenge = 2, kleinster = 0x80, wert = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        laenge = 3, kleinster = 0x800, wert = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        laenge = 4, kleinster = 0x10000, wert = b0 & 0x07u;
    } else {
        // Continuation bytes 80 to BF, the leads C0 and C1, which could only start overlong forms,
        // and F5 to FF end here.
        return 0;
    }
    // Checked before the loop, so that a character cut off at the end of the text is not read past
    // it. The subtraction cannot wrap because pos < text.size() is required.
    if (text.size() - pos < laenge) return 0;
    for (std::size_t i = 1; i < laenge; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0u) != 0x80u) return 0;
        wert = (wert << 6) | (b & 0x3Fu);
    }
    // Überlange Formen, Ersatzzeichen der UTF-16-Paare und Werte über U+10FFFF sind kein UTF-8.
    if (wert < kleinster || (wert >= 0xD800 && wert <= 0xDFFF) || wert > 0x10FFFF) return 0;
    return laenge;
}

std::string GueltigesUtf8(std::string_view text) {
    std::string ergebnis;
    // Only a starting size: an invalid byte grows to the three bytes of U+FFFD.
    ergebnis.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t laenge = Utf8ZeichenLaenge(text, pos);
        if (laenge == 0) {
            ergebnis += ersatzzeichen;
            // Moving on by one byte, not by the length the lead byte promised, lets a valid
            // character right behind a broken one survive. A cut-off E2 82 becomes two replacement
            // characters.
            ++pos;
        } else {
            ergebnis.append(text.substr(pos, laenge));
            pos += laenge;
        }
    }
    return ergebnis;
}

void DivisionDurchNull() { throw EDivisionDurchNull("Division durch Null"); }

std::string FehlerText(const std::exception& fehler) {
    if (dynamic_cast<const EConvertError*>(&fehler) != nullptr ||
        dynamic_cast<const EDivisionDurchNull*>(&fehler) != nullptr ||
        dynamic_cast<const ESystemGrenze*>(&fehler) != nullptr) {
        return fehler.what();
    }
    if (dynamic_cast<const std::bad_alloc*>(&fehler) != nullptr) return "Nicht genug Speicher für diese Rechnung";
    // Ein Thread, der nicht startet (std::thread wirft dann EAGAIN, auch wenn sein Stapel keinen Platz
    // im Adressraum fand), oder ein Systemaufruf ohne Speicher: der Grund auf Deutsch.
    if (const auto* system = dynamic_cast<const std::system_error*>(&fehler)) {
        // Comparing with std::errc goes through the portable error condition, so the system's own
        // code for EAGAIN matches as well.
        if (system->code() == std::errc::resource_unavailable_try_again)
            return "Das System lässt keinen weiteren Thread zu (Grenze der Prozesse oder des Speichers erreicht)";
        if (system->code() == std::errc::not_enough_memory) return "Nicht genug Speicher für diese Rechnung";
    }
    return "Unerwarteter Fehler: " + GueltigesUtf8(fehler.what());
}

int ZeichenZuZahl(std::string_view text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    // Ein NUL-Zeichen würde what() (ein C-Text) dort enden lassen, die Meldung hieße nur "'": es
    // erscheint wie ein ungültiges Byte als U+FFFD.
    std::string zeichen;
    // Cleaned first, so the loop sees valid UTF-8 and can treat each char alone: a zero byte never
    // occurs inside a multi-byte character.
    for (const char c : GueltigesUtf8(text)) {
        if (c == '\0') {
            zeichen += ersatzzeichen;
        } else {
            zeichen += c;
        }
    }
    throw EConvertError("'" + zeichen + "' ist kein gültiger Integerwert");
}

std::string GanzzahlText(long double wert) {
    // Die Werte sind ganze Zahlen weit unter 2^64; ohne printf bleibt das Gebietsschema draußen.
    const bool negativ = wert < 0;
    long double betrag = negativ ? -wert : wert;
    betrag = std::nearbyint(betrag);
    char puffer[48];
    char* ende = puffer + sizeof puffer;
    char* p = ende;
    // Below 2^64 the conversion to uint64_t is defined. The digits are written from the end of the
    // buffer backwards, and do-while yields one digit even for 0.
    if (betrag < 18446744073709551616.0L) {
        auto u = static_cast<std::uint64_t>(betrag);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
    } else {
        // Nicht erreichbar für Gruppen; dennoch ganz ausgeben statt abzuschneiden.
        while (betrag >= 1.0L && p > puffer + 1) {
            const long double rest = std::fmod(betrag, 10.0L);
            *--p = static_cast<char>('0' + static_cast<int>(rest));
            betrag = std::floor(betrag / 10.0L);
        }
    }
    if (negativ) *--p = '-';
    return std::string(p, ende);
}

std::string Format10s(std::string_view text) {
    // Also keeps 10 - text.size() below from wrapping around.
    if (text.size() >= 10) return std::string(text);
    std::string ergebnis(10 - text.size(), ' ');
    ergebnis += text;
    return ergebnis;
}

std::string Format10_0f(long double wert) { return Format10s(GanzzahlText(wert)); }

std::string SekundenText(std::int64_t millisekunden) {
    const bool negativ = millisekunden < 0;
    // Negated in unsigned arithmetic, because the smallest int64_t has no positive counterpart.
    const std::uint64_t betrag =
        negativ ? std::uint64_t(0) - static_cast<std::uint64_t>(millisekunden) : static_cast<std::uint64_t>(millisekunden);
    // 1995 ms give 2000 / 10 = 200, so "2.00"; −4 ms give 9 / 10 = 0, and the text is "0.00"
    // without a minus.
    const std::uint64_t hundertstel = (betrag + 5) / 10; // Hälften von der Null weg
    std::string nachkomma = std::to_string(hundertstel % 100);
    if (nachkomma.size() < 2) nachkomma.insert(0, 1, '0');
    // Angehängt statt "-" + …: GCC 12 meldet für operator+(const char*, string&&) mit -O3 eine
    // Überlappung, die es nicht gibt (-Wrestrict), und die CI übersetzt mit -Werror.
    std::string text = negativ && hundertstel != 0 ? "-" : "";
    text += std::to_string(hundertstel / 100);
    text += '.';
    text += nachkomma;
    return text;
}

std::int64_t MonotoneMillisekunden() {
    // The clock's starting point is unspecified, so only differences between two readings mean
    // anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string MitTausenderPunkten(long long wert) {
    std::string ziffern = std::to_string(wert);
    const std::ptrdiff_t erste = ziffern.starts_with('-') ? 1 : 0; // kein Punkt hinter dem Minus
    // Working from right to left keeps the smaller positions valid after each insertion. 1234567
    // gets dots at 4 and then 1, giving 1.234.567; the index is signed because it then drops to
    // −2.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(ziffern.size()) - 3; i > erste; i -= 3) {
        ziffern.insert(static_cast<std::size_t>(i), 1, '.');
    }
    return ziffern;
}

std::string DauerWorte(long double sekunden) {
    constexpr long double minute = 60;
    constexpr long double stunde = 3600;
    constexpr long double tag = 86400;
    constexpr long double jahr = 365.25L * tag;
    if (!std::isfinite(sekunden)) return "unabsehbar lange";
    // At least 1, so a tiny or negative estimate never reads as zero.
    const auto Gerundet = [](long double x) { return std::to_string(std::max(1LL, std::llround(x))); };
    // The unit changes only at about one and a half or two of the next one: 90 s is already 1.5
    // min and appears as "etwa 2 min".
    if (sekunden < 90) return "etwa " + Gerundet(sekunden) + " s";
    if (sekunden < 90 * minute) return "etwa " + Gerundet(sekunden / minute) + " min";
    if (sekunden < 48 * stunde) return "etwa " + Gerundet(sekunden / stunde) + " h";
    if (sekunden < 2 * jahr) return "etwa " + Gerundet(sekunden / tag) + " Tage";
    const long double jahre = sekunden / jahr;
    if (jahre < 1e6L) return "etwa " + MitTausenderPunkten(std::max(1LL, std::llround(jahre))) + " Jahre";
    return "mehr als 10^" + std::to_string(static_cast<long long>(std::floor(std::log10(jahre)))) + " Jahre";
}

std::string VergangenText(std::int64_t millisekunden) {
    // Negative spans count as 0, and started seconds are cut off, not rounded.
    const std::int64_t s = std::max<std::int64_t>(0, millisekunden) / 1000;
    const auto Text = [](std::int64_t a, const char* ea, std::int64_t b, const char* eb) {
        std::string t = std::to_string(a) + ea;
        if (b != 0) t += " " + std::to_string(b) + eb;
        return t;
    };
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return Text(s / 60, " min", s % 60, " s");
    // 7500 s give 7500 / 3600 = 2 and 125 % 60 = 5, so "2 h 5 min"; a second part of 0 is left
    // out.
    if (s < 86400) return Text(s / 3600, " h", s / 60 % 60, " min");
    return Text(s / 86400, s / 86400 == 1 ? " Tag" : " Tage", s / 3600 % 24, " h");
}

std::string KurzeZahl(long double wert) {
    // Über dem Bereich von long double (Wurzeln von Zahlen mit mehr als 9.864 Ziffern) steht nur die Grenze.
    if (!std::isfinite(wert)) return "über 10^4932";
    if (wert < 1e12L) return GanzzahlText(wert);
    int hoch = static_cast<int>(std::floor(std::log10(wert)));
    long long zehntel = std::llround(wert / std::pow(10.0L, hoch - 1)); // zwei gültige Ziffern
    // Rounding can produce a third digit: 9.96e12 has hoch 12 and gives 99.6, rounded to 100,
    // which becomes 10 with hoch 13, so "1,0·10^13".
    if (zehntel >= 100) {
        zehntel /= 10;
        ++hoch;
    }
    return std::to_string(zehntel / 10) + "," + std::to_string(zehntel % 10) + "·10^" + std::to_string(hoch);
}

std::string ProzentText(long double anteil) {
    // Written as a negation so that NaN becomes 0 too.
    if (!(anteil >= 0)) anteil = 0;
    // Rounded down in steps of a tenth: 0.9999 gives 999 and thus "99,9 %". Values slightly above
    // 1 stop at 1000.
    const long long promille = std::min(1000LL, static_cast<long long>(std::floor(anteil * 1000)));
    return std::to_string(promille / 10) + "," + std::to_string(promille % 10) + " %";
}

} // namespace Plattform

namespace Plattform {

std::string FehlerkastenText(std::string_view meldung) {
    std::string text(meldung);
    // Das letzte Byte eines Mehrbyte-Zeichens ist ≥ 0x80, wie das Zeichen selbst nach "." kommt.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

} // namespace Plattform
