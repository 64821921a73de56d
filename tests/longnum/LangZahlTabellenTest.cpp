// Tabellen der Fälle, die zählen: je Operation eine Tabelle, jede Zeile mit ihrem Grund.

#include "GmpFeld.h"
#include "longnum/LangZahlRechnen.h"
#include "platform/Plattform.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <string>
#include <vector>

namespace {

using namespace LangZahlRechnen;
using GmpFeld::Beschreibe;
using GmpFeld::Zahl;
using Zeilen = std::vector<std::string>;

// 2^e als Dezimaltext, über GMP.
std::string Zweihoch(unsigned e) {
    // GMP shifts without a width limit, so the text is exact for large e as well; e = 64 gives
    // "18446744073709551616".
    mpz_class x = 1;
    x <<= e;
    return x.get_str();
}
// Goes from GMP to decimal text and back through Zahl, so the expected value depends neither on
// TextZuFeld nor on Multipliziere. e = 64 gives {0, 709551616, 446744073, 18}, lowest group first.
TFeld ZweihochFeld(unsigned e) {
    return Zahl(Zweihoch(e).c_str());
}
// Hands the GMP number straight to ZuFeld, without the detour over text. The subtraction happens
// in mpz, so no borrow of Subtrahiere enters the expected value; e = 22 gives 4194303.
TFeld ZweihochMinusEins(unsigned e) {
    mpz_class x = 1;
    x <<= e;
    return GmpFeld::ZuFeld(x - 1);
}

// The == covers length, element 0 and every group, so a leftover zero group counts as a failure
// even if the number is the same. The preprocessor splits arguments at commas inside braces, which
// is why a literal must be passed in parentheses, as in (TFeld{0, 42}). The macro ends in a
// stream, so a caller can append more text with <<.
#define EXPECT_FELD(ist, soll)                                                                               \
    EXPECT_EQ(ist, soll) << "ist " << Beschreibe(ist) << "\nsoll " << Beschreibe(soll)

// ---- KardinalZuFeld ----

struct TKardinalFall {
    // Goes to SCOPED_TRACE, so that a failing row in the loop can be told from its neighbours.
    const char* warum;
    // Content of the result field before the call. {} has no element at all, not even element 0;
    // the function must then create it as 0.
    TFeld vorher;
    std::uint32_t a;
    TFeld soll;
};

// The value is split at 10^9, lowest group first: 4294967295 = 4 · 10^9 + 294967295 becomes {0,
// 294967295, 4}. Zero still takes one group. Element 0 belongs to the caller and must survive,
// while all groups from the earlier content go.
TEST(KardinalZuFeld, Tabelle) {
    const TKardinalFall faelle[] = {
        {"0 ist eine Gruppe 0 (Länge 2)", {}, 0, {0, 0}},
        {"10^9 ergibt die Gruppen 0 und 1", {}, 1000000000u, {0, 0, 1}},
        {"größter Wert: 294.967.295 und 4", {}, 4294967295u, {0, 294967295, 4}},
        {"999.999.999 bleibt eine Gruppe", {}, 999999999u, {0, 999999999}},
        {"alte Gruppen fallen weg, Element 0 bleibt", {7, 1, 2, 3}, 5, {7, 5}},
        {"Element 0 der negativen Marke bleibt -1", {-1, -1}, 2, {-1, 2}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        // The table is const and the function writes in place, so the row's starting field is
        // copied first.
        TFeld ergebnis = f.vorher;
        KardinalZuFeld(ergebnis, f.a);
        EXPECT_FELD(ergebnis, f.soll);
    }
}

// ---- TextZuFeld ----

struct TTextFall {
    const char* warum;
    // A C string ends at its first NUL byte; the table of errors below therefore uses std::string
    // instead.
    const char* text;
    TFeld soll;
};

// Blocks of nine are cut from the right, and the text length alone decides the group count:
// (length + 8) / 9. "0000000007" has ten characters, so (10 + 8) / 9 = 2 groups: "000000007" gives
// 7 and the remaining "0" gives a zero group on top. Unlike KardinalZuFeld, this function resets
// element 0 to 0.
TEST(TextZuFeld, Tabelle) {
    const TTextFall faelle[] = {
        {"neun Ziffern: eine Gruppe", "123456789", {0, 123456789}},
        {"zehn Ziffern: zwei Gruppen", "1234567890", {0, 234567890, 1}},
        {"nicht normalisiert: neun Nullen und 7 ergeben die Gruppen 7 und 0", "0000000007", {0, 7, 0}},
        {"zu wenige führende Nullen für eine Gruppe", "007", {0, 7}},
        {"neun Nullen: eine Gruppe 0", "000000000", {0, 0}},
        {"achtzehn Nullen: zwei Nullgruppen", "000000000000000000", {0, 0, 0}},
        {"leerer Text: keine Gruppe (Länge 1)", "", {0}},
        {"Gewichte 1, 10, 100 … von rechts", "147573952589676412927", {0, 676412927, 573952589, 147}},
        {"untere Gruppen behalten ihre Nullen", "1000000000000000005", {0, 5, 0, 1}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        TFeld ergebnis{-1, -1, 5, 5}; // Element 0 wird 0, alte Gruppen verschwinden
        TextZuFeld(f.text, ergebnis);
        EXPECT_FELD(ergebnis, f.soll);
    }
}

struct TTextFehler {
    const char* warum;
    // Holds the length itself, so a NUL byte can stand in the middle of the text; that row passes
    // the length 3 explicitly.
    std::string text;
    std::string meldung;
};

// The rightmost invalid character decides the message: "a2b4" names 'b', not 'a'. Bytes that form
// no valid UTF-8 character are reported as U+FFFD, the bytes EF BF BD. Some literals are split in
// two because a \x escape swallows every hex digit that follows: "\xFF2" would be one escape, not
// the byte FF and the digit 2.
TEST(TextZuFeld, Umwandlungsfehler) {
    const TTextFehler faelle[] = {
        {"dritter von vier Zeichen ein Buchstabe", "12a4", "'a' ist kein gültiger Integerwert"},
        {"zwei Buchstaben: der rechte wird genannt", "a2b4", "'b' ist kein gültiger Integerwert"},
        {"ein Zeichen aus zwei Bytes wird ganz genannt", "12ä4", "'ä' ist kein gültiger Integerwert"},
        {"Leerzeichen wird nicht übersprungen", "12 34", "' ' ist kein gültiger Integerwert"},
        {"Vorzeichen wird nicht übersprungen", "-17", "'-' ist kein gültiger Integerwert"},
        {"Pluszeichen", "+17", "'+' ist kein gültiger Integerwert"},
        {"Dezimalpunkt", "1.5", "'.' ist kein gültiger Integerwert"},
        {"arabisch-indische Ziffern sind keine Ziffern; die rechte (٣) zählt", "\u0661\u0662\u0663",
         "'\u0663' ist kein gültiger Integerwert"},
        {"Vollbreiten-Ziffer", "1\uFF12", "'\uFF12' ist kein gültiger Integerwert"},
        {"Zeichen aus vier Bytes",
         "9\U0001F600"
         "9",
         "'\U0001F600' ist kein gültiger Integerwert"},
        {"ungültiges Byte: Ersatzzeichen",
         "1\xFF"
         "2",
         "'\xEF\xBF\xBD' ist kein gültiger Integerwert"},
        {"abgeschnittene Folge am Ende: Ersatzzeichen, kein Lesen hinter dem Text", "12\xC3",
         "'\xEF\xBF\xBD' ist kein gültiger Integerwert"},
        {"abgeschnittene Folge vor einem Buchstaben: der Buchstabe steht rechts",
         "1\xC3"
         "a",
         "'a' ist kein gültiger Integerwert"},
        {"abgeschnittene Folge vor einer Ziffer: die Ziffer gehört nicht dazu",
         "1\xE2\x82"
         "5",
         "'\xEF\xBF\xBD' ist kein gültiger Integerwert"},
        {"NUL zwischen Ziffern: Ersatzzeichen, die Meldung bleibt ganz", std::string("1\0" "2", 3),
         "'\xEF\xBF\xBD' ist kein gültiger Integerwert"},
        {"überlange Form von '/'",
         "\xC0\xAF"
         "1",
         "'\xEF\xBF\xBD' ist kein gültiger Integerwert"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        // Starts with a valid number, so that both a cleared field and a partly written one show
        // up in the check after the catch.
        TFeld ergebnis{0, 42};
        try {
            TextZuFeld(f.text, ergebnis);
            // Reached when the call returns normally. ADD_FAILURE does not leave the test, so the
            // remaining rows still run.
            ADD_FAILURE() << "kein Fehler";
        } catch (const Plattform::EConvertError& e) {
            // what() is a C string, and its conversion stops at the first NUL. A raw NUL copied
            // into the message would cut it off after the opening quote; the replacement character
            // keeps it complete.
            EXPECT_EQ(std::string(e.what()), f.meldung);
        }
        EXPECT_FELD(ergebnis, (TFeld{0, 42})); // keine halbe Zahl
    }
}

// ---- FeldAusgeben ----

struct TAusgabeFall {
    const char* warum;
    // Passed as it is, without normalising: the listing shows leading zero groups and the negative
    // mark too.
    TFeld zahl;
    Zeilen soll;
};

// The highest group comes first. It is padded with spaces to ten characters; each lower group is a
// space and nine digits with its zeros kept, so 1000000005 gives "         1" and " 000000005".
// The rows are built anew on each call, so under a changed locale the TextZuFeld calls here run
// under it as well.
std::vector<TAusgabeFall> AusgabeFaelle() {
    // Must come from TextZuFeld: the empty text gives {0}, a field without a group, while ZuFeld
    // produces at least one group.
    TFeld leer;
    TextZuFeld("", leer);
    // Zahl returns the normal form and would drop the upper zero group; TextZuFeld keeps it and
    // gives {0, 7, 0}.
    TFeld fuehrendeNull;
    TextZuFeld("0000000007", fuehrendeNull);
    return {
        {"Beispiel mit drei Gruppen",
         Zahl("147573952589676412927"),
         {"       147", " 573952589", " 676412927"}},
        {"1.000.000.005", Zahl("1000000005"), {"         1", " 000000005"}},
        {"leerer Text: Element 0 wird gelistet", leer, {"         0"}},
        {"negative Marke: die -1 der Gruppe", {-1, -1}, {"        -1"}},
        {"2^64: untere Gruppen behalten ihre Nullen",
         ZweihochFeld(64),
         {"        18", " 446744073", " 709551616"}},
        {"10^18", Zahl("1000000000000000000"), {"         1", " 000000000", " 000000000"}},
        {"führende Nullgruppe wird als 0 gelistet", fuehrendeNull, {"         0", " 000000007"}},
        {"neun Ziffern in der obersten Gruppe, ohne Tausendertrenner", Zahl("999999999"), {" 999999999"}},
        {"Null", Zahl("0"), {"         0"}},
    };
}

TEST(FeldAusgeben, Tabelle) {
    for (const auto& f : AusgabeFaelle()) {
        SCOPED_TRACE(f.warum);
        Zeilen zeilen;
        FeldAusgeben(zeilen, f.zahl);
        EXPECT_EQ(zeilen, f.soll);
    }
}

// The caller's lines stay and new ones go behind them, so several numbers can be collected in one
// list. A caller who wants a fresh listing must empty the vector first.
TEST(FeldAusgeben, HaengtAnOhneZuLeeren) {
    Zeilen zeilen{"Zahl="};
    FeldAusgeben(zeilen, Zahl("1000000005"));
    FeldAusgeben(zeilen, Zahl("7"));
    EXPECT_EQ(zeilen, (Zeilen{"Zahl=", "         1", " 000000005", "         7"}));
}

// Ein C++-Gebietsschema mit Komma und Tausenderpunkt: die Auflistung darf es nicht sehen.
struct TDeutscheZahlen : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One byte with the value 3: groups of three digits, repeated to the left. Without a grouping
    // the separator above would not appear in any number, and the test would not notice a stream
    // that uses the global locale.
    std::string do_grouping() const override { return "\3"; }
};

// Shared by both locale tests; it expects the same lines as the plain table, whatever locale the
// caller has set.
void PruefeAuflistungen() {
    for (const auto& f : AusgabeFaelle()) {
        SCOPED_TRACE(f.warum);
        Zeilen zeilen;
        FeldAusgeben(zeilen, f.zahl);
        EXPECT_EQ(zeilen, f.soll);
    }
    // The listings contain whole numbers, so the decimal separator has to be checked here. The row
    // also fixes the rounding: 1005 thousandths become 1.01, although the double nearest to 1.005
    // lies just below it and printf with two decimals would give 1.00.
    EXPECT_EQ(Plattform::SekundenText(1005), "1.01");
}

TEST(FeldAusgeben, UnabhaengigVomCxxGebietsschema) {
    // The new locale takes over the facet and deletes it, so no delete is needed here. global()
    // returns the previous locale, which is kept for restoring; streams created from now on start
    // with the German numbers.
    const std::locale alt = std::locale::global(std::locale(std::locale::classic(), new TDeutscheZahlen));
    PruefeAuflistungen();
    // The global locale outlives this test and would reach later ones. Failed EXPECT checks do not
    // leave the function, so this line is reached after them too.
    std::locale::global(alt);
}

TEST(FeldAusgeben, UnabhaengigVomCGebietsschema) {
    // setlocale wirkt auf printf & Co.; de_DE.UTF-8 ist nicht auf jeder Maschine erzeugt.
    const std::string alt = std::setlocale(LC_ALL, nullptr);
    // When setlocale returns null it has left the locale as it was, so skipping here needs no
    // restoring.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 nicht vorhanden";
    PruefeAuflistungen();
    // alt is a copy on purpose: a later setlocale call may overwrite the text its earlier result
    // pointed to.
    std::setlocale(LC_ALL, alt.c_str());
}

// ---- Kleiner ----

struct TKleinerFall {
    const char* warum;
    TFeld a;
    TFeld b;
    bool soll;
};

// The length decides first; with equal lengths the highest differing group does. In the row with
// 2999999999 and 3000000000 in the middle, 2 < 3 settles it although the group below is 999999999
// against 0. The result is therefore the numeric order only for fields without leading zero
// groups: {0, 7} counts as less than {0, 5, 0}.
TEST(Kleiner, Tabelle) {
    const TKleinerFall faelle[] = {
        {"gleiche Zahlen: falsch", Zahl("123456789123456789"), Zahl("123456789123456789"), false},
        {"gleiche Zahl Null", {0, 0}, {0, 0}, false},
        {"999.999.999 < 10^9: zwei Gruppen", Zahl("999999999"), Zahl("1000000000"), true},
        {"10^9 < 999.999.999 ist falsch", Zahl("1000000000"), Zahl("999999999"), false},
        {"gleich lang, oberste Gruppe entscheidet", Zahl("2000000000"), Zahl("3000000000"), true},
        {"gleich lang, erst Gruppe 1 entscheidet", Zahl("5000000001"), Zahl("5000000002"), true},
        {"gleich lang, Gruppe 1 größer", Zahl("5000000002"), Zahl("5000000001"), false},
        {"mittlere Gruppe entscheidet, untere zählt nicht", Zahl("1000000002999999999000000000"),
         Zahl("1000000003000000000000000000"), true},
        {"Länge zuerst: 7 < 5 mit führender Nullgruppe", {0, 7}, {0, 5, 0}, true},
        {"Länge zuerst: 5 mit Nullgruppe ist nicht kleiner als 7", {0, 5, 0}, {0, 7}, false},
        {"Element 0 wird nicht gelesen", {-1, 3}, {5, 3}, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(Kleiner(f.a, f.b), f.soll) << Beschreibe(f.a) << " < " << Beschreibe(f.b);
    }
}

// ---- Addiere und Subtrahiere ----

struct TRechenFall {
    // Shared row type for Addiere, Subtrahiere and Multipliziere.
    const char* warum;
    TFeld vorher; // das Ergebnisfeld vor dem Aufruf (Element 0 bleibt, wie es ist)
    TFeld a;
    TFeld b;
    // Compared in full, including element 0. That element comes from vorher, except when
    // Subtrahiere returns the negative mark {-1, -1}, which overwrites it.
    TFeld soll;
};

// The result has one group more than the longer operand exactly when a carry leaves the top:
// 999999999 + 999999999 = 1999999998 gives {0, 999999998, 1}. The row with 1 as first operand
// makes sure that the missing groups of the shorter number count as 0.
TEST(Addiere, Tabelle) {
    const TRechenFall faelle[] = {
        {"Übertrag in eine neue Gruppe", {}, Zahl("999999999"), Zahl("1"), {0, 0, 1}},
        {"0 + 0 ist eine Gruppe 0", {}, {0, 0}, {0, 0}, {0, 0}},
        {"Übertragskette über drei Gruppen",
         {},
         Zahl("999999999999999999999999999"),
         Zahl("1"),
         {0, 0, 0, 0, 1}},
        {"kürzerer erster Operand wird verbreitert", {}, Zahl("1"), Zahl("999999999999999999"), {0, 0, 0, 1}},
        {"Summe zweier größter Gruppen", {}, Zahl("999999999"), Zahl("999999999"), {0, 999999998, 1}},
        {"Element 0 des Ergebnisses bleibt", {-1, -1}, Zahl("2"), Zahl("3"), {-1, 5}},
        {"längeres Ergebnisfeld wird gekürzt", {0, 9, 9, 9, 9}, Zahl("2"), Zahl("3"), {0, 5}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        TFeld summe = f.vorher;
        Addiere(summe, f.a, f.b);
        EXPECT_FELD(summe, f.soll);
    }
}

// A negative difference is not represented; the result is then the mark {-1, -1}. "Negative"
// follows the order of Kleiner, length first, so {0, 7} minus {0, 5, 0} gives the mark although 7
// - 5 = 2. Otherwise leading zero groups are removed, but one group stays: x - x is {0, 0}.
TEST(Subtrahiere, Tabelle) {
    const TRechenFall faelle[] = {
        {"2^64 - 1: drei Gruppen", {}, ZweihochFeld(64), Zahl("1"), Zahl("18446744073709551615")},
        {"10^9 - 1: eine Gruppe", {}, Zahl("1000000000"), Zahl("1"), {0, 999999999}},
        {"x - x ist eine Gruppe 0", {}, Zahl("123456789123456789"), Zahl("123456789123456789"), {0, 0}},
        {"Borgekette über drei Gruppen",
         {},
         Zahl("1000000000000000000000000000"),
         Zahl("1"),
         {0, 999999999, 999999999, 999999999}},
        {"1 - 2: negative Marke", {}, Zahl("1"), Zahl("2"), {-1, -1}},
        {"negative Marke ersetzt jedes Ergebnisfeld", {0, 1, 2, 3}, Zahl("5"), Zahl("1000000000"), {-1, -1}},
        {"Länge zuerst: 7 - (5 mit führender Nullgruppe) ist die negative Marke",
         {},
         {0, 7},
         {0, 5, 0},
         {-1, -1}},
        {"führende Nullgruppen des Minuenden fallen weg", {}, {0, 7, 0, 0}, Zahl("2"), {0, 5}},
        {"Element 0 des Ergebnisses bleibt", {3, 0}, Zahl("9"), Zahl("4"), {3, 5}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        // The starting content matters for two rules: element 0 survives a normal result, but the
        // negative mark replaces the whole field.
        TFeld differenz = f.vorher;
        Subtrahiere(differenz, f.a, f.b);
        EXPECT_FELD(differenz, f.soll);
    }
}

// ---- Multipliziere ----

TEST(Multipliziere, Tabelle) {
    // 999999999 squared is 999999998000000001, so the low group is 1 and the carry is 999999998. A
    // zero product shrinks to {0}, without a group, whereas Addiere and Subtrahiere leave {0, 0}
    // for zero; code that looks at size() or back() must expect both forms.
    const TRechenFall faelle[] = {
        {"größte Gruppe im Quadrat", {}, Zahl("999999999"), Zahl("999999999"), {0, 1, 999999998}},
        {"Produkte nahe 10^18 mit Übertragskette",
         {},
         Zahl("999999999999999999999999999"),
         Zahl("999999999999999999999999999"),
         Zahl("999999999999999999999999998000000000000000000000000001")},
        {"Produkt null behält keine Gruppe", {}, {0, 0}, Zahl("5"), {0}},
        {"Produkt null aus längeren Operanden", {}, Zahl("123456789123"), {0, 0}, {0}},
        {"Operand mit führender Nullgruppe: Ergebnis ohne", {}, {0, 7, 0}, {0, 3}, {0, 21}},
        {"Element 0 des Ergebnisses bleibt", {-1, -1}, Zahl("6"), Zahl("7"), {-1, 42}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        TFeld produkt = f.vorher;
        Multipliziere(produkt, f.a, f.b);
        EXPECT_FELD(produkt, f.soll);
    }
}

TEST(Multipliziere, VerdoppelnAnOrt) {
    // Wie der Lauf 2^e bildet: P := P·T mit demselben Feld als Ergebnis und erstem Operanden.
    TFeld p;
    TFeld zwei;
    // P starts as 2^0, so after round e it holds 2^e.
    KardinalZuFeld(p, 1);
    KardinalZuFeld(zwei, 2);
    for (unsigned e = 1; e <= 999; ++e) {
        // Result and first operand are the same field, and the field has to grow whenever the
        // carry opens a new group, while the old groups are still needed.
        Multipliziere(p, p, zwei);
        // A check on the way: an error in the early carries shows up here, long before 999
        // doublings have spread it.
        if (e == 64) {
            EXPECT_FELD(p, (TFeld{0, 709551616, 446744073, 18}));
        }
    }
    // 2^999 has 301 digits: 33 full groups and a top group of 301 - 297 = 4 digits, so 34 groups
    // and element 0 make 35 elements.
    EXPECT_EQ(p.size(), 35u);
    EXPECT_EQ(p.back(), 5357.0L);
    EXPECT_EQ(p[1], 834034688.0L);
    // The spot checks above say roughly where a fault lies; this comparison with GMP covers every
    // group.
    EXPECT_FELD(p, ZweihochFeld(999));
}

// ---- Dividiere ----

struct TDivisionsFall {
    const char* warum;
    TFeld a;
    TFeld b;
    TFeld quotient;
    // In the shortcut this is the dividend as it was passed, with any zero groups; after a real
    // division it is in normal form.
    TFeld rest;
};

// Two rows stand for the correction of the estimated quotient group, as SpiegleDivision models it.
// For 2^64 + 1 the first estimate is 18446744073 div 67280 = 274178, and the second, with one more
// group on each side, lowers it to 274177. For 1999999999999999999000000000000000000 the first
// quotient group is estimated as 1 even by the second test, but is 0, so the divisor must be added
// back.
std::vector<TDivisionsFall> DivisionsFaelle() {
    // 39 characters give five groups: {0, 676412927, 573952589, 147, 0, 0}. Zahl cannot build such
    // a field, since it returns the normal form.
    TFeld fuehrendeNullen;
    TextZuFeld("000000000000000000147573952589676412927", fuehrendeNullen); // zwei Nullgruppen oben
    // {0, 2, 0} is as long as 10^9, so that division takes the shortcut and returns the field
    // unchanged. Against 7 it is longer, the long way runs, and the rest comes back as {0, 2}.
    TFeld zweiMitNullgruppe;
    TextZuFeld("0000000002", zweiMitNullgruppe);
    // {0, 1, 0}: its quotient by zero has 999999999 in both groups, and the rest loses the zero
    // group.
    TFeld einsMitNullgruppe;
    TextZuFeld("0000000001", einsMitNullgruppe);
    return {
        {"7 div 2", Zahl("7"), Zahl("2"), Zahl("3"), Zahl("1")},
        {"Abkürzung: 2 div 7", Zahl("2"), Zahl("7"), Zahl("0"), Zahl("2")},
        {"Divisor mit 5 Gruppen", Zahl("147573952589676412927"), Zahl("193707721"), Zahl("761838257287"),
         Zahl("0")},
        {"10^18 div 999.999.999", Zahl("1000000000000000000"), Zahl("999999999"), Zahl("1000000001"),
         Zahl("1")},
        {"1 div 0", Zahl("1"), Zahl("0"), Zahl("999999999"), Zahl("1")},
        {"0 div 0", Zahl("0"), Zahl("0"), Zahl("999999999"), Zahl("0")},
        {"1 mit Nullgruppe div 0: je Gruppe 999.999.999 (Wurzel von \"0000000001\")", einsMitNullgruppe,
         Zahl("0"), Zahl("999999999999999999"), Zahl("1")},
        {"Dividend mit führenden Nullgruppen: Ergebnisse in Normalform", fuehrendeNullen, Zahl("193707721"),
         Zahl("761838257287"), Zahl("0")},
        {"führende Nullgruppen, mehrgruppiger Divisor", fuehrendeNullen, Zahl("67280421310721"),
         Zahl("2193415"), Zahl("67280421310712")},
        {"Abkürzung gibt den Dividenden selbst zurück, mit Nullgruppe",
         zweiMitNullgruppe,
         Zahl("1000000000"),
         Zahl("0"),
         {0, 2, 0}},
        {"Nullgruppe macht den Dividenden länger: keine Abkürzung", zweiMitNullgruppe, Zahl("7"), Zahl("0"),
         Zahl("2")},
        {"2^64 + 1 div 67280421310721: zweite Schätzung nötig und exakt", Zahl("18446744073709551617"),
         Zahl("67280421310721"), Zahl("274177"), Zahl("0")},
        {"Rest 6", Zahl("1000000000000000005"), Zahl("1000000001"), Zahl("999999999"), Zahl("6")},
        {"999999999999999999 div 999.999.999", Zahl("999999999999999999"), Zahl("999999999"),
         Zahl("1000000001"), Zahl("0")},
        {"10^18 div 10^9", Zahl("1000000000000000000"), Zahl("1000000000"), {0, 0, 1}, Zahl("0")},
        {"gleiche Zahlen", Zahl("123456789123456789"), Zahl("123456789123456789"), Zahl("1"), Zahl("0")},
        {"Quotient mit Nullgruppe in der Mitte", Zahl("7000000000000000000000000003"), Zahl("7"),
         Zahl("1000000000000000000000000000"), Zahl("3")},
        {"Korrektur (Zurückaddieren) nötig; gefunden mit dem Spiegel im GMP-Vergleich",
         Zahl("1999999999999999999000000000000000000"), Zahl("1999999999999999999999999999"),
         Zahl("999999999"), Zahl("1999999999000000000999999999")},
        {"Korrektur in zwei Quotientengruppen", Zahl("4000000000000000000000000000000000000"),
         Zahl("1000000000999999999999999999"), Zahl("3999999996"), Zahl("4000000003999999996")},
    };
}

TEST(Dividiere, Tabelle) {
    for (const auto& f : DivisionsFaelle()) {
        SCOPED_TRACE(f.warum);
        // Both fields start longer than any expected result, so groups that the division fails to
        // remove make the comparison fail.
        TFeld quotient{0, 5, 5, 5, 5, 5, 5};
        TFeld rest{0, 5, 5, 5, 5, 5, 5};
        Dividiere(quotient, rest, f.a, f.b);
        EXPECT_FELD(quotient, f.quotient);
        EXPECT_FELD(rest, f.rest);
    }
}

TEST(Dividiere, DurchNullWirftAusserBeiNullUndEins) {
    // Nur 0 div 0 und 1 div 0 mit der Null aus einer Gruppe haben eine wörtliche Antwort (die Wurzel von 0
    // und 1 braucht sie); sonst stünden unendliche Gruppen im Quotienten.
    TFeld nullOhneGruppe{0};
    // Becomes {0, 0, 0}. Like {0}, it is a zero in value but not the one-group zero {0, 0} that
    // Dividiere answers for the dividends 0 and 1.
    TFeld nullZweiGruppen;
    TextZuFeld("000000000000000000", nullZweiGruppen);
    struct TFall {
        const char* warum;
        TFeld a;
        TFeld b;
    };
    const TFall faelle[] = {
        {"2 div 0", Zahl("2"), Zahl("0")},
        {"999.999.999 div 0", Zahl("999999999"), Zahl("0")},
        {"zwei Gruppen div 0", Zahl("1000000000"), Zahl("0")},
        {"Gruppen (5, 3) div (0, 0): der Divisor verliert seine Nullgruppen nicht ins Unendliche",
         Zahl("3000000005"), nullZweiGruppen},
        {"1 div (0, 0): die Null aus zwei Gruppen ist keiner der wörtlichen Fälle", Zahl("1"), nullZweiGruppen},
        {"0 div Feld ohne Gruppe", Zahl("0"), nullOhneGruppe},
        {"lange Zahl div 0", ZweihochMinusEins(127), Zahl("0")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        // Different contents in the two fields, so that swapped or half-written results would be
        // noticed as well.
        TFeld quotient{0, 4};
        TFeld rest{0, 6};
        try {
            Dividiere(quotient, rest, f.a, f.b);
            ADD_FAILURE() << "kein Fehler";
        } catch (const Plattform::EDivisionDurchNull& e) {
            // STREQ compares the characters; EXPECT_EQ on two C strings would compare the
            // pointers.
            EXPECT_STREQ(e.what(), "Division durch Null");
        }
        EXPECT_FELD(quotient, (TFeld{0, 4})) << "Ergebnisse bleiben unverändert";
        EXPECT_FELD(rest, (TFeld{0, 6}));
    }
}

// ---- Wurzel ----

struct TWurzelFall {
    const char* warum;
    TFeld x;
    // Not always the integer root s: the iteration may end on s + 1, so callers must allow for
    // both.
    TFeld soll;
    int schritte; // -1: nicht geprüft
};

// The steps follow the model WurzelGespiegelt: start with w = x / 2, form y = (x div w + w) / 2,
// and end when y and w differ by less than 2. For 63: 31, 16, 9, 8, so the result is 8 although 8
// · 8 = 64. For 1 the start is 0, and 1 div 0 = 999999999 gives 499999999; halving then leads down
// to 3, 1 and 1, which makes thirty steps.
TEST(Wurzel, Tabelle) {
    // The field {0, 1, 0}: halving leaves 0 here too, so the root relies on the row "1 mit
    // Nullgruppe div 0" of the division table.
    TFeld fuehrendeNullen;
    TextZuFeld("0000000001", fuehrendeNullen);
    const TWurzelFall faelle[] = {
        {"2^13 - 1", Zahl("8191"), Zahl("90"), -1},
        {"15", Zahl("15"), Zahl("3"), -1},
        {"Quadratzahl 25", Zahl("25"), Zahl("5"), -1},
        {"1: über 1 div 0 in dreißig Schritten", Zahl("1"), Zahl("1"), 30},
        {"0", Zahl("0"), Zahl("0"), -1},
        {"2: Startwert 1", Zahl("2"), Zahl("1"), -1},
        {"3 endet auf s + 1", Zahl("3"), Zahl("2"), -1},
        {"8 endet auf s + 1", Zahl("8"), Zahl("3"), -1},
        {"63 endet auf s + 1", Zahl("63"), Zahl("8"), -1},
        {"143 endet auf s + 1", Zahl("143"), Zahl("12"), -1},
        {"2^67 - 1", ZweihochMinusEins(67), Zahl("12148001999"), -1},
        {"10^18: die Gruppen 0 und 1", Zahl("1000000000000000000"), {0, 0, 1}, -1},
        {"10^18 - 1", Zahl("999999999999999999"), Zahl("999999999"), -1},
        {"2^127 - 1 endet auf s + 1 nach 68 Schritten", ZweihochMinusEins(127), Zahl("13043817825332782212"),
         68},
        {"2^22 - 1", ZweihochMinusEins(22), Zahl("2048"), -1},
        {"2^31 - 1", ZweihochMinusEins(31), Zahl("46340"), -1},
        {"Text mit führender Nullgruppe", fuehrendeNullen, Zahl("1"), -1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        TFeld w;
        int schritte = 0;
        // The callback runs once per iteration; the divisions report too, but from 64 quotient
        // groups on, far more than these operands have. The counter is therefore the number of
        // Newton steps.
        Wurzel(w, f.x, [&] { ++schritte; });
        EXPECT_FELD(w, f.soll);
        if (f.schritte >= 0) {
            EXPECT_EQ(schritte, f.schritte);
        }
        // The same root without a callback: leaving out the argument must not change the result.
        TFeld ohneRueckruf;
        Wurzel(ohneRueckruf, f.x);
        EXPECT_FELD(ohneRueckruf, f.soll);
    }
}

// An exception from the callback has to pass through Wurzel, and the result field may be written
// only when the iteration has finished. The local type makes sure that no other exception
// satisfies the test.
TEST(Wurzel, AbbruchLaesstErgebnisUnveraendert) {
    struct TAbbruch {};
    TFeld w{0, 77};
    int schritte = 0;
    EXPECT_THROW(Wurzel(w, ZweihochMinusEins(127),
                        [&] {
                            // The fifth call throws; the table above counts 68 steps for 2^127 -
                            // 1, so the abort falls well inside the iteration.
                            if (++schritte == 5) throw TAbbruch{};
                        }),
                 TAbbruch);
    // Also shows that the callback was not called again after it had thrown.
    EXPECT_EQ(schritte, 5);
    EXPECT_FELD(w, (TFeld{0, 77}));
}

// ---- Ergebnis gleich Operand ----

// Jede Operation einmal mit getrennten Feldern, einmal mit dem Ergebnis als Operand: gleiche Werte.
struct TAliasFall {
    const char* warum;
    // Every row has the same four parameters so that all operations fit into one table; a lambda
    // leaves those it does not need unnamed.
    std::function<void(TFeld& a, TFeld& b, TFeld& c, TFeld& d)> getrennt; // Ergebnisse in c, d
    std::function<void(TFeld& a, TFeld& b, TFeld& c, TFeld& d)> gemeinsam;
    int ergebnisA; // welches Feld nach "gemeinsam" c entspricht: 0 = a, 1 = b, 2 = c
    // The 2 means something else here than in ergebnisA: it selects the separate fourth field d2,
    // not the third field. For "y = y div b" the pair 0, 2 says: quotient in a, rest in d2.
    int ergebnisB; // ebenso für d (-1: nicht geprüft)
};

// An operation that writes result groups before it has finished reading its operands passes with
// separate fields and fails here. The pairs also reach the special paths: 5 and 7 give the
// negative mark and the shortcut of the division, equal numbers give difference 0 and quotient 1,
// and two pairs need the second estimate or the adding back.
TEST(GleichesFeld, ErgebnisDarfOperandSein) {
    const std::vector<std::pair<TFeld, TFeld>> operanden = {
        {Zahl("147573952589676412927"), Zahl("193707721")},
        {Zahl("999999999999999999999999999999999999"), Zahl("1000000000000000001")},
        {Zahl("18446744073709551617"), Zahl("67280421310721")},
        {Zahl("1999999999999999999000000000000000000"), Zahl("1999999999999999999999999999")},
        {Zahl("5"), Zahl("7")},
        {Zahl("1000000000"), Zahl("1000000000")},
    };
    const TAliasFall faelle[] = {
        {"S = S + T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Addiere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Addiere(a, a, b); }, 0, -1},
        {"T = S + T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Addiere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Addiere(b, a, b); }, 1, -1},
        {"S = S + S", [](TFeld& a, TFeld&, TFeld& c, TFeld&) { Addiere(c, a, a); },
         [](TFeld& a, TFeld&, TFeld&, TFeld&) { Addiere(a, a, a); }, 0, -1},
        {"S = S - T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Subtrahiere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Subtrahiere(a, a, b); }, 0, -1},
        {"T = S - T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Subtrahiere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Subtrahiere(b, a, b); }, 1, -1},
        {"S = S - S", [](TFeld& a, TFeld&, TFeld& c, TFeld&) { Subtrahiere(c, a, a); },
         [](TFeld& a, TFeld&, TFeld&, TFeld&) { Subtrahiere(a, a, a); }, 0, -1},
        {"P = P * T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Multipliziere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Multipliziere(a, a, b); }, 0, -1},
        {"T = P * T", [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Multipliziere(c, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Multipliziere(b, a, b); }, 1, -1},
        {"P = P * P", [](TFeld& a, TFeld&, TFeld& c, TFeld&) { Multipliziere(c, a, a); },
         [](TFeld& a, TFeld&, TFeld&, TFeld&) { Multipliziere(a, a, a); }, 0, -1},
        {"y = y div b", [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld& d) { Dividiere(a, d, a, b); }, 0, 2},
        {"Rest in den Dividenden", [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Dividiere(c, a, a, b); }, 2, 0},
        {"Quotient in den Divisor", [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld& d) { Dividiere(b, d, a, b); }, 1, 2},
        {"Rest in den Divisor", [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld& c, TFeld&) { Dividiere(c, b, a, b); }, 2, 1},
        {"Quotient in den Dividenden, Rest in den Divisor",
         [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Dividiere(a, b, a, b); }, 0, 1},
        {"Quotient in den Divisor, Rest in den Dividenden",
         [](TFeld& a, TFeld& b, TFeld& c, TFeld& d) { Dividiere(c, d, a, b); },
         [](TFeld& a, TFeld& b, TFeld&, TFeld&) { Dividiere(b, a, a, b); }, 1, 0},
        {"w = Wurzel(w)", [](TFeld& a, TFeld&, TFeld& c, TFeld&) { Wurzel(c, a); },
         [](TFeld& a, TFeld&, TFeld&, TFeld&) { Wurzel(a, a); }, 0, -1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        for (const auto& [x, y] : operanden) {
            SCOPED_TRACE(Beschreibe(x) + " , " + Beschreibe(y));
            // c and d start empty and thus get element 0 = 0, the value it also has in the
            // operands. That is why the later comparison may include element 0.
            TFeld a = x, b = y, c, d;
            f.getrennt(a, b, c, d);
            // ASSERT instead of EXPECT: if the reference run changed its operands, the comparison
            // below would mean nothing.
            ASSERT_EQ(a, x); // getrennte Felder: Operanden unberührt
            ASSERT_EQ(b, y);
            // Fresh copies, addressed by index, so that a row can name the place of its results as
            // a number. The third field takes a result that does not go into an operand.
            TFeld felder[3] = {x, y, {}};
            TFeld d2;
            f.gemeinsam(felder[0], felder[1], felder[2], d2);
            EXPECT_FELD(felder[f.ergebnisA], c);
            if (f.ergebnisB >= 0) {
                // Skipped for operations with a single result, whose rows carry -1; that value
                // must not be used as an index.
                EXPECT_FELD(f.ergebnisB == 2 ? d2 : felder[f.ergebnisB], d);
            }
        }
    }
}

TEST(GleichesFeld, DivisorPlusZweiAnOrt) {
    // D := D + 2 wie beim Weiterzählen der Probedivisoren, über eine Gruppengrenze.
    TFeld d = Zahl("999999997");
    TFeld zwei;
    KardinalZuFeld(zwei, 2);
    Addiere(d, d, zwei);
    // Still one group, now at its largest value.
    EXPECT_FELD(d, Zahl("999999999"));
    Addiere(d, d, zwei);
    // The next step carries: the low group becomes 1 and a new group 1 appears, {0, 1, 1}. The
    // field grows while it is also the first operand.
    EXPECT_FELD(d, Zahl("1000000001"));
}

} // namespace
