// Fuzz-Ziel: beliebige Bytes als Zahltext in TextZuFeld.
// Entweder genau der Umwandlungsfehler für das am weitesten rechts stehende Zeichen, das keine Ziffer
// ist (ein ganzes UTF-8-Zeichen oder U+FFFD für ein Byte, das kein UTF-8 ist, und für NUL), und das Ergebnisfeld
// bleibt unverändert; oder die Gruppen, die ein eigener, unabhängiger Leser aus den Ziffern bildet.
// Jede Abweichung bricht mit abort() ab, damit libFuzzer sie als Absturz meldet.

#include "longnum/LangZahlRechnen.h"
#include "platform/Plattform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using LangZahlRechnen::TFeld;

[[noreturn]] void Abweichung(const char* was, std::string_view text) {
    std::fprintf(stderr, "Abweichung: %s\nText (%zu Bytes):", was, text.size());
    for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

// Länge der gültigen UTF-8-Folge ab pos nach RFC 3629 (keine überlangen Formen, keine UTF-16-
// Ersatzwerte, nichts über U+10FFFF), sonst 0. Bewusst anders geschrieben als in der Plattform:
// über die Tabelle der erlaubten Bereiche des zweiten Bytes.
std::size_t FolgenLaenge(std::string_view s, std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const std::size_t rest = s.size() - pos;
    const unsigned char b0 = b(0);
    if (b0 <= 0x7F) return 1;
    const auto folge = [&](std::size_t i) { return i < rest && (b(i) & 0xC0) == 0x80; };
    const auto zweites = [&](unsigned char lo, unsigned char hi) { return rest > 1 && b(1) >= lo && b(1) <= hi; };
    if (b0 >= 0xC2 && b0 <= 0xDF) return folge(1) ? 2 : 0;
    if (b0 == 0xE0) return zweites(0xA0, 0xBF) && folge(2) ? 3 : 0;
    if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return zweites(0x80, 0xBF) && folge(2) ? 3 : 0;
    if (b0 == 0xED) return zweites(0x80, 0x9F) && folge(2) ? 3 : 0;
    if (b0 == 0xF0) return zweites(0x90, 0xBF) && folge(2) && folge(3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3) return zweites(0x80, 0xBF) && folge(2) && folge(3) ? 4 : 0;
    if (b0 == 0xF4) return zweites(0x80, 0x8F) && folge(2) && folge(3) ? 4 : 0;
    return 0;
}

bool IstZiffer(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string_view text(reinterpret_cast<const char*>(daten), groesse);

    // Das erwartete Zeichen der Fehlermeldung: von links in Zeichen zerlegt, das letzte Nicht-Ziffer.
    bool fehler = false;
    std::string zeichen;
    for (std::size_t pos = 0; pos < text.size();) {
        if (IstZiffer(static_cast<unsigned char>(text[pos]))) {
            ++pos;
            continue;
        }
        const std::size_t laenge = FolgenLaenge(text, pos);
        fehler = true;
        // Ein ungültiges Byte erscheint als U+FFFD, ebenso NUL (what() ist ein C-Text).
        zeichen = laenge == 0 || text[pos] == '\0' ? std::string("\xEF\xBF\xBD") : std::string(text.substr(pos, laenge));
        pos += laenge == 0 ? 1 : laenge;
    }

    // Ein vorbelegtes Ergebnis, das im Fehlerfall unverändert bleiben muss.
    const TFeld vorher{-1.0L, 42.0L, 7.0L};
    TFeld ergebnis = vorher;
    try {
        LangZahlRechnen::TextZuFeld(text, ergebnis);
    } catch (const Plattform::EConvertError& e) {
        if (!fehler) Abweichung("Umwandlungsfehler für einen Text nur aus Ziffern", text);
        const std::string soll = "'" + zeichen + "' ist kein gültiger Integerwert";
        if (std::string_view(e.what()) != soll) {
            std::fprintf(stderr, "ist:  %s\nsoll: %s\n", e.what(), soll.c_str());
            Abweichung("falsche Fehlermeldung", text);
        }
        if (ergebnis != vorher) Abweichung("Ergebnis nach einem Fehler verändert", text);
        return 0;
    }
    if (fehler) Abweichung("kein Umwandlungsfehler trotz eines Zeichens, das keine Ziffer ist", text);

    // Unabhängig gelesen: Gruppen zu neun Ziffern von rechts, die letzte angebrochene links.
    TFeld soll{0.0L};
    for (std::size_t ende = text.size(); ende > 0;) {
        const std::size_t anfang = ende >= 9 ? ende - 9 : 0;
        std::uint64_t gruppe = 0;
        for (std::size_t i = anfang; i < ende; ++i) gruppe = gruppe * 10 + static_cast<unsigned>(text[i] - '0');
        soll.push_back(static_cast<long double>(gruppe));
        ende = anfang;
    }
    if (ergebnis != soll) Abweichung("Gruppen weichen vom unabhängigen Leser ab", text);

    // Die Auflistung darf für jedes so gelesene Feld nicht abstürzen und hat eine Zeile je Gruppe.
    std::vector<std::string> zeilen;
    LangZahlRechnen::FeldAusgeben(zeilen, ergebnis);
    if (zeilen.size() != (soll.size() == 1 ? 1 : soll.size() - 1)) Abweichung("Zeilenzahl der Auflistung", text);
    return 0;
}
