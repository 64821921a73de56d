// Tabellen der Plattformdienste: Zeichenumwandlung, UTF-8, Formate, Sekunden, Fehlerkasten.

#include "platform/Plattform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace {

using namespace Plattform;

// Expects the already cleaned form of the input. It replaces nothing itself, so a caller testing
// malformed bytes must pass the U+FFFD sequence. Since whole strings are compared, the quotes and
// the wording are part of what the tests fix.
std::string Meldung(const std::string& zeichen) {
    return "'" + zeichen + "' ist kein gültiger Integerwert";
}

// ---- ZeichenZuZahl ----

TEST(ZeichenZuZahl, ZiffernNullBisNeun) {
    // C++ guarantees that '0' to '9' are contiguous, so c - '0' yields the expected value, for
    // example '7' - '0' = 7. SCOPED_TRACE names the digit because a failed EXPECT does not stop
    // the loop.
    for (char c = '0'; c <= '9'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(ZeichenZuZahl(std::string(1, c)), c - '0');
    }
}

TEST(ZeichenZuZahl, JedesAndereEinzelneByteWirft) {
    // Alle 256 Bytes einzeln: ASCII-Zeichen erscheinen selbst in der Meldung, Bytes ab 0x80 (allein
    // nie gültiges UTF-8) als U+FFFD, ebenso NUL: what() endete sonst dort, die Meldung hieße "'".
    for (int b = 0; b < 256; ++b) {
        if (b >= '0' && b <= '9') continue;
        // The count-and-character constructor keeps byte 0 as a string of length one. Built from a
        // C string, that case would be the empty text, which is a different input.
        const std::string zeichen(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        try {
            ZeichenZuZahl(zeichen);
            ADD_FAILURE() << "kein Fehler";
        } catch (const EConvertError& e) {
            // Control characters count as ASCII here: 0x0A and 0x7F are expected unchanged, and
            // 0x80 is the first value to switch to the three bytes of U+FFFD.
            EXPECT_EQ(std::string(e.what()), Meldung(b > 0 && b < 0x80 ? zeichen : "\xEF\xBF\xBD"));
        }
    }
}

struct TUmwandlungsFall {
    const char* warum;
    std::string text;
    // Equal to text as long as text is valid UTF-8. It differs only for malformed input, where
    // each offending byte becomes one U+FFFD.
    std::string gemeldet;
};

TEST(ZeichenZuZahl, Fehlermeldungen) {
    // Digits of other scripts and a digit followed by a space must fail too: only a single ASCII
    // digit converts. The last two rows count replacements per byte, so the two bytes E2 82 give
    // two U+FFFD and the three bytes ED A0 80 give three.
    const TUmwandlungsFall faelle[] = {
        {"leerer Text", "", ""},
        {"zwei Ziffern sind kein Zeichen", "12", "12"},
        {"Ziffer mit Leerzeichen", "1 ", "1 "},
        {"Umlaut aus zwei Bytes", "ä", "ä"},
        {"arabisch-indische Null", "\u0660", "\u0660"},
        {"Devanagari-Neun", "\u096F", "\u096F"},
        {"Vollbreiten-Eins", "\uFF11", "\uFF11"},
        {"hochgestellte Zwei", "\u00B2", "\u00B2"},
        {"Zeichen aus vier Bytes", "\U0001D7D9", "\U0001D7D9"},
        {"abgeschnittene Folge", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Ersatzzeichen der UTF-16-Paare", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        try {
            ZeichenZuZahl(f.text);
            ADD_FAILURE() << "kein Fehler";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), Meldung(f.gemeldet));
        }
    }
}

// ---- Utf8ZeichenLaenge und GueltigesUtf8 ----

struct TUtf8Fall {
    const char* warum;
    std::string text;
    // Between 1 and 4 for a well-formed character, 0 when no valid character begins there.
    std::size_t laenge; // am Anfang des Textes
};

TEST(Utf8ZeichenLaenge, Tabelle) {
    // The rows sit in pairs on both sides of each limit. E0 A0 80 decodes to 0x20 << 6 = U+0800,
    // the first value that needs three bytes. E0 9F BF decodes to U+07FF, which fits in two, so it
    // is overlong and gives 0. Likewise F4 8F BF BF is U+10FFFF, while F4 90 80 80 would be
    // 0x110000.
    const TUtf8Fall faelle[] = {
        {"ASCII", "a", 1},
        {"zwei Bytes, kleinster Wert U+0080", "\xC2\x80", 2},
        {"drei Bytes, kleinster Wert U+0800", "\xE0\xA0\x80", 3},
        {"vier Bytes, kleinster Wert U+10000", "\xF0\x90\x80\x80", 4},
        {"größter Wert U+10FFFF", "\xF4\x8F\xBF\xBF", 4},
        {"U+FFFF", "\xEF\xBF\xBF", 3},
        {"letzter Wert vor den Ersatzzeichen U+D7FF", "\xED\x9F\xBF", 3},
        {"erster Wert nach den Ersatzzeichen U+E000", "\xEE\x80\x80", 3},
        {"überlang: '/' in zwei Bytes", "\xC0\xAF", 0},
        {"überlang: C1", "\xC1\xBF", 0},
        {"überlang: U+07FF in drei Bytes", "\xE0\x9F\xBF", 0},
        {"überlang: U+FFFF in vier Bytes", "\xF0\x8F\xBF\xBF", 0},
        {"Ersatzzeichen U+D800", "\xED\xA0\x80", 0},
        {"Ersatzzeichen U+DFFF", "\xED\xBF\xBF", 0},
        {"über U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"Startbyte F5", "\xF5\x80\x80\x80", 0},
        {"Startbyte FF", "\xFF", 0},
        {"Folgebyte allein", "\x80", 0},
        {"abgeschnitten: zwei von drei Bytes am Ende", "\xE2\x82", 0},
        {"abgeschnitten: drei von vier Bytes am Ende", "\xF0\x9F\x98", 0},
        {"abgeschnitten: Startbyte vor ASCII",
         "\xC3"
         "a",
         0},
        {"Folgebyte fehlt mitten im Zeichen", "\xE2\x28\xA1", 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(Utf8ZeichenLaenge(f.text, 0), f.laenge);
    }
}

TEST(Utf8ZeichenLaenge, LiestNichtHinterDasEnde) {
    // Eine Teilansicht mitten in einem längeren Puffer: das Zeichen ginge über ihr Ende hinaus.
    const std::string puffer = "1\xE2\x82\xAC";
    // The view holds '1', E2, 82, while the missing AC still lies behind it in memory. A function
    // that ignored the view's length would find a complete euro sign and return 3 instead of 0.
    EXPECT_EQ(Utf8ZeichenLaenge(std::string_view(puffer).substr(0, 3), 1), 0u);
    EXPECT_EQ(Utf8ZeichenLaenge(puffer, 1), 3u);
}

TEST(GueltigesUtf8, JedesUngueltigeByteWirdErsatzzeichen) {
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the b would become part of the escape.
    EXPECT_EQ(GueltigesUtf8("a\xFF"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    // One replacement per byte, not per broken sequence. Each takes three bytes, so two input
    // bytes grow to six and the result can be longer than the input.
    EXPECT_EQ(GueltigesUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // C3 announces a second byte, but 'a' is none. Only C3 may be replaced; the 'a' must survive,
    // and the valid pair C3 A4 after it must be recognised again.
    EXPECT_EQ(GueltigesUtf8("\xC3"
                            "a\xC3\xA4"),
              "\xEF\xBF\xBD"
              "a\xC3\xA4");
    EXPECT_EQ(GueltigesUtf8("gültig €"), "gültig €");
}

// ---- Formate ----

struct TFormatFall {
    const char* warum;
    // 18446744073709551615 needs 64 significant bits. Held in a double it would round to
    // 18446744073709551616, so the table relies on a wider long double.
    long double wert;
    const char* soll;
};

TEST(Format10_0f, Tabelle) {
    // Ten is a minimum width with padding on the left: nine digits get one space, ten get none,
    // twenty run over. printf with %.0f prints negative zero as "-0", so the last row requires the
    // sign to be dropped.
    const TFormatFall faelle[] = {
        {"Null", 0.0L, "         0"},
        {"eine Ziffer", 7.0L, "         7"},
        {"negative Marke", -1.0L, "        -1"},
        {"neun Ziffern, ohne Tausendertrenner", 999999999.0L, " 999999999"},
        {"zehn Ziffern füllen die Breite", 4294967295.0L, "4294967295"},
        {"längere Zahlen bleiben ganz", 18446744073709551615.0L, "18446744073709551615"},
        {"halbe Werte werden zur geraden Zahl gerundet wie printf", 2.5L, "         2"},
        {"negative Null ohne Vorzeichen", -0.0L, "         0"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(Format10_0f(f.wert), f.soll);
    }
}

TEST(Format10s, Tabelle) {
    EXPECT_EQ(Format10s(""), "          ");
    EXPECT_EQ(Format10s("000000005"), " 000000005");
    EXPECT_EQ(Format10s("0123456789"), "0123456789");
    EXPECT_EQ(Format10s("01234567890"), "01234567890"); // länger: nicht abgeschnitten
}

TEST(GanzzahlText, Tabelle) {
    // Same number type as above but without padding. The rows from 2^63 on leave the signed and
    // then the unsigned 64-bit range, so a conversion through such an integer cannot produce them.
    // 10^20 is exactly representable, hence its clean zeros.
    const TFormatFall faelle[] = {
        {"Null", 0.0L, "0"},
        {"größte Gruppe", 999999999.0L, "999999999"},
        {"negativ", -1.0L, "-1"},
        {"2^63", 9223372036854775808.0L, "9223372036854775808"},
        {"2^64 - 2^11, größter Wert unter 2^64", 18446744073709549568.0L, "18446744073709549568"},
        {"2^64 jenseits der 64 Bit, ganz", 18446744073709551616.0L, "18446744073709551616"},
        {"10^20", 1e20L, "100000000000000000000"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(GanzzahlText(f.wert), f.soll);
    }
}

// ---- SekundenText ----

struct TSekundenFall {
    const char* warum;
    std::int64_t ms;
    const char* soll;
};

TEST(SekundenText, Tabelle) {
    // Milliseconds are rounded to hundredths, halves away from zero: 1005 ms is 100.5 hundredths,
    // becomes 101 and prints as 1.01. At the ends of the range the arithmetic itself is delicate:
    // INT64_MAX + 5 overflows, and INT64_MIN has no positive counterpart in 64 bits. The sign
    // follows the rounded value, so -4 loses it.
    const TSekundenFall faelle[] = {
        {"Null", 0, "0.00"},
        {"Hälfte von der Null weg: 0,125 s", 125, "0.13"},
        {"5 ms ist eine halbe Hundertstel: aufgerundet", 5, "0.01"},
        {"4 ms abgerundet", 4, "0.00"},
        {"1005 ms", 1005, "1.01"},
        {"knapp eine Minute", 59999, "60.00"},
        {"glatte Sekunde", 1000, "1.00"},
        {"eine Stunde", 3600000, "3600.00"},
        {"große Werte ohne Tausendertrenner", 123456789012345, "123456789012.35"},
        {"größter Wert", INT64_MAX, "9223372036854775.81"},
        {"negativ, Hälfte von der Null weg", -125, "-0.13"},
        {"negativ unter einer halben Hundertstel: kein Minus", -4, "0.00"},
        {"kleinster Wert", INT64_MIN, "-9223372036854775.81"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(SekundenText(f.ms), f.soll);
    }
}

// ---- FehlerkastenText ----

struct TKastenFall {
    const char* warum;
    const char* meldung;
    const char* soll;
};

TEST(Anzeigeformate, DauerInWorten) {
    // Grob wie eine Schätzung, nie eine lange Ziffernfolge (früher "noch etwa 3759995936814272418…" s).
    struct TFall {
        long double sekunden;
        const char* text;
    };
    // 365.25 days of 86400 s make 31557600 s.
    constexpr long double jahr = 365.25L * 86400;
    // A unit is kept up to 89 and left at 90: 90 s is 1.5 min and rounds to 2 min. Below one
    // second the text stays at 1 s. Long spans give only the power of ten: 3.76e39 s divided by
    // 31557600 is about 1.19e32 years, hence 10^32. Infinity has no such power and needs its own
    // wording.
    for (const TFall& fall : {TFall{0.2L, "etwa 1 s"}, TFall{89, "etwa 89 s"}, TFall{90, "etwa 2 min"},
                              TFall{89 * 60, "etwa 89 min"}, TFall{5 * 3600, "etwa 5 h"}, TFall{3 * 86400, "etwa 3 Tage"},
                              TFall{40 * jahr, "etwa 40 Jahre"}, TFall{1234 * jahr, "etwa 1.234 Jahre"},
                              TFall{999999 * jahr, "etwa 999.999 Jahre"}, TFall{3.76e39L, "mehr als 10^32 Jahre"},
                              TFall{1e300L * jahr, "mehr als 10^300 Jahre"},
                              TFall{std::numeric_limits<long double>::infinity(), "unabsehbar lange"}}) {
        EXPECT_EQ(DauerWorte(fall.sekunden), fall.text) << static_cast<double>(fall.sekunden);
    }
}

TEST(Anzeigeformate, VergangeneZeitProzentUndKurzeZahl) {
    struct TFall {
        std::int64_t ms;
        const char* text;
    };
    // Elapsed time is cut, not rounded, so 59999 ms is 59 s here although SekundenText gives
    // 60.00. A smaller unit appears only if it is not zero: 7500000 ms is 2 h plus 300000 ms, so 2
    // h 5 min, but 3600000 ms is just 1 h. Negative spans count as zero.
    for (const TFall& fall : {TFall{-5, "0 s"}, TFall{999, "0 s"}, TFall{59999, "59 s"}, TFall{60000, "1 min"},
                              TFall{72000, "1 min 12 s"}, TFall{3600000, "1 h"}, TFall{7500000, "2 h 5 min"},
                              TFall{86400000, "1 Tag"}, TFall{3 * 86400000LL + 4 * 3600000, "3 Tage 4 h"}}) {
        EXPECT_EQ(VergangenText(fall.ms), fall.text) << fall.ms;
    }
    // Dezimalkomma; abgerundet, 100 % erst am Ende.
    EXPECT_EQ(ProzentText(0), "0,0 %");
    EXPECT_EQ(ProzentText(0.4213L), "42,1 %");
    // Rounding 99.999 to one decimal would already show 100,0.
    EXPECT_EQ(ProzentText(0.99999L), "99,9 %");
    EXPECT_EQ(ProzentText(1), "100,0 %");
    EXPECT_EQ(ProzentText(-1), "0,0 %");
    EXPECT_EQ(KurzeZahl(999999999999.0L), "999999999999");
    EXPECT_EQ(KurzeZahl(123456789012345.0L), "1,2·10^14");
    // The mantissa 9.96 rounds to 10,0, so it must become 1,0 and the exponent must rise from 299
    // to 300.
    EXPECT_EQ(KurzeZahl(9.96e299L), "1,0·10^300"); // gerundet über die Zehnerpotenz
    // 4932 is the largest decimal exponent of the 80-bit and 128-bit long double formats; the
    // expected text depends on that type.
    EXPECT_EQ(KurzeZahl(std::numeric_limits<long double>::infinity()), "über 10^4932");
}

TEST(FehlerkastenText, PunktNurNachZeichenHinterPunkt) {
    // The last character decides by its code relative to '.' (0x2E). '/' (0x2F), digits, letters
    // and '?' (0x3F) lie above it and get a full stop; space, '!', the apostrophe, ',' and '-' lie
    // below and get none. An empty message has no last character to examine and stays empty.
    const TKastenFall faelle[] = {
        {"Umwandlungsfehler wird zum Satz", "'a' ist kein gültiger Integerwert",
         "'a' ist kein gültiger Integerwert."},
        {"endet mit Punkt: kein zweiter", "Fertig.", "Fertig."},
        {"endet mit Ziffer (nach '.'): Punkt", "Fehler 42", "Fehler 42."},
        {"endet mit Schrägstrich (nach '.'): Punkt", "a/", "a/."},
        {"endet mit Ausrufezeichen (vor '.'): kein Punkt", "Halt!", "Halt!"},
        {"endet mit Komma (vor '.'): kein Punkt", "a,", "a,"},
        {"endet mit Bindestrich (vor '.'): kein Punkt", "a-", "a-"},
        {"endet mit Apostroph (vor '.'): kein Punkt", "'ä'", "'ä'"},
        {"endet mit Leerzeichen: kein Punkt", "a ", "a "},
        {"endet mit Umlaut: Punkt", "schön", "schön."},
        {"endet mit Fragezeichen (nach '.'): Punkt", "Wie?", "Wie?."},
        {"leer: kein Punkt", "", ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(FehlerkastenText(f.meldung), f.soll);
    }
}

// ---- Fehlertexte ----

TEST(Fehler, DivisionDurchNullUndFehlerTextAufDeutsch) {
    try {
        DivisionDurchNull();
        // Reached only if the call returns, which it must never do.
        ADD_FAILURE() << "kein Fehler";
    } catch (const EDivisionDurchNull& e) {
        EXPECT_STREQ(e.what(), "Division durch Null");
    }
    // The program's own exception types carry finished German sentences and pass through
    // unchanged. Standard exceptions are either translated or prefixed as unexpected.
    EXPECT_EQ(FehlerText(EConvertError("'a' ist kein gültiger Integerwert")), "'a' ist kein gültiger Integerwert");
    EXPECT_EQ(FehlerText(EDivisionDurchNull("Division durch Null")), "Division durch Null");
    EXPECT_EQ(FehlerText(std::bad_alloc()), "Nicht genug Speicher für diese Rechnung");
    EXPECT_EQ(FehlerText(ESystemGrenze("Das System lässt keinen weiteren Prozess zu")),
              "Das System lässt keinen weiteren Prozess zu");
    // So wirft std::thread, wenn kein Thread mehr startet (ulimit -u, ulimit -v).
    EXPECT_EQ(FehlerText(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
              "Das System lässt keinen weiteren Thread zu (Grenze der Prozesse oder des Speichers erreicht)");
    // Same exception type as in the check before, so the error code must decide, not the type.
    // Lack of memory reads the same whether it arrives as bad_alloc or as this code.
    EXPECT_EQ(FehlerText(std::system_error(std::make_error_code(std::errc::not_enough_memory))),
              "Nicht genug Speicher für diese Rechnung");
    EXPECT_EQ(FehlerText(std::length_error("vector::_M_default_append")),
              "Unerwarteter Fehler: vector::_M_default_append");
    // Text from foreign exceptions may hold any bytes; 0xFF must come out as U+FFFD.
    EXPECT_EQ(FehlerText(std::runtime_error("x\xff")), "Unerwarteter Fehler: x\xEF\xBF\xBD") << "gültiges UTF-8";
}

// ---- Uhr ----

TEST(Uhr, MonotoneMillisekundenGehenMitDerUhrDerBibliothek) {
    // Die Rechenzeit zählt ganze Millisekunden: eine falsche Einheit (Sekunden, Mikrosekunden) oder eine
    // springende Uhr fiele hier auf. Die Uhr der Bibliothek umschließt beide Ablesungen, also hängt die
    // Prüfung nicht davon ab, wie lange der Schlaf auf einer belasteten Maschine dauert.
    using std::chrono::steady_clock;
    // The order of the four readings matters: vorher and nachher must stay outermost, otherwise
    // their span is no upper bound for ende - start.
    const auto vorher = steady_clock::now();
    const std::int64_t start = MonotoneMillisekunden();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t ende = MonotoneMillisekunden();
    const auto nachher = steady_clock::now();
    const std::int64_t umschlossen =
        std::chrono::duration_cast<std::chrono::milliseconds>(nachher - vorher).count();
    // The sleep lasts at least 30 ms. A clock counting seconds would normally show 0 or 1 here and
    // fail.
    EXPECT_GE(ende - start, 29); // abgeschnittene Millisekunden an beiden Enden
    // Cutting to whole milliseconds can lengthen the difference by up to one: readings at 10.9 and
    // 41.0 become 10 and 41, so 31, while the real span of 30.1 is cut to 30. Microseconds would
    // exceed this bound about a thousandfold.
    EXPECT_LE(ende - start, umschlossen + 1);
}

} // namespace
