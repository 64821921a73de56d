#include "run/GrossZahl.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using LangZahlRechnen::TFeld;
using PrimzahlLauf::FeldZuGross;
using PrimzahlLauf::GrossZuFeld;

TFeld Text(const std::string& s) {
    TFeld f;
    LangZahlRechnen::TextZuFeld(s, f);
    return f;
}

TEST(GrossZahl, Randfaelle) {
    struct TFall {
        const char* warum;
        TFeld feld;
        const char* wert;
    };
    const TFall faelle[] = {
        {"Feld ohne Gruppen", TFeld{0.0L}, "0"},
        {"die Null", TFeld{0.0L, 0.0L}, "0"},
        {"führende Nullgruppen", TFeld{0.0L, 7.0L, 0.0L, 0.0L}, "7"},
        {"innere Nullgruppe braucht neun Ziffern", TFeld{0.0L, 5.0L, 0.0L, 1.0L}, "1000000000000000005"},
        {"volle Gruppen", TFeld{0.0L, 999999999.0L, 999999999.0L}, "999999999999999999"},
        {"Element 0 zählt nicht (negative Marke)", TFeld{-1.0L, 12.0L}, "12"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.warum);
        EXPECT_EQ(FeldZuGross(f.feld), mpz_class(f.wert));
    }
    EXPECT_EQ(GrossZuFeld(0), (TFeld{0.0L, 0.0L}));
    EXPECT_EQ(GrossZuFeld(mpz_class("1000000000")), (TFeld{0.0L, 0.0L, 1.0L}));
    EXPECT_EQ(GrossZuFeld(mpz_class("999999999")), (TFeld{0.0L, 999999999.0L}));
}

// Hin und zurück gegen die Umwandlung der Einheit aus Text: jede Länge um die Gruppengrenzen,
// führende Nullen, Läufe von 9 und 0.
TEST(GrossZahl, HinUndZurueckGegenTextZuFeld) {
    const unsigned saat = 20261230;
    std::mt19937_64 zufall(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    for (int fall = 0; fall < 2000; ++fall) {
        const std::size_t laenge = 1 + zufall() % 200;
        std::string ziffern;
        const int art = static_cast<int>(zufall() % 3);
        for (std::size_t i = 0; i < laenge; ++i)
            ziffern.push_back(art == 0 ? static_cast<char>('0' + zufall() % 10) : (zufall() % 4 ? (art == 1 ? '9' : '0') : '1'));
        const std::string mitNullen = std::string(zufall() % 20, '0') + ziffern;
        const mpz_class erwartet(ziffern, 10);
        SCOPED_TRACE(mitNullen);
        EXPECT_EQ(FeldZuGross(Text(mitNullen)), erwartet);
        // Normalform: dieselben Gruppen wie TextZuFeld des Textes ohne führende Nullen.
        EXPECT_EQ(GrossZuFeld(erwartet), Text(erwartet.get_str()));
    }
}

} // namespace
