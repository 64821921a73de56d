// Die Wurzel auf Binärzahlen gegen die wörtliche Wurzel der Einheit und gegen die schlichte Folge.

#include "run/WurzelBinaer.h"

#include "run/GrossZahl.h"
#include "run/PrimzahlLauf.h"
#include "run/Probedivision.h"
#include "run/Schnell.h"
#include "run/Referenz.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using LangZahlRechnen::TFeld;
using namespace PrimzahlLauf;

TFeld Text(const std::string& s) {
    TFeld f;
    LangZahlRechnen::TextZuFeld(s, f);
    return f;
}

TFeld Woertlich(const TFeld& x) {
    TFeld w;
    LangZahlRechnen::Wurzel(w, x);
    return w;
}

TFeld Binaer(const TFeld& x) {
    TFeld w;
    BerechneWurzelBinaer(w, x, TSteuerung{});
    return w;
}

mpz_class Zwei(unsigned e) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 2, e);
    return p;
}

mpz_class Zehn(unsigned e) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, e);
    return p;
}

// Jeder Lauf zieht eine neue Saat und druckt sie; PRIMZAHLTEST_SAAT wiederholt einen Lauf.
std::uint32_t Saat() {
    const char* vorgegeben = std::getenv("PRIMZAHLTEST_SAAT");
    const std::uint32_t saat = vorgegeben != nullptr ? static_cast<std::uint32_t>(std::strtoul(vorgegeben, nullptr, 10))
                                                     : std::random_device{}();
    std::printf("Saat: %u (PRIMZAHLTEST_SAAT=%u wiederholt sie)\n", saat, saat);
    return saat;
}

mpz_class ZufallsZiffern(std::mt19937_64& zufall, std::size_t ziffern) {
    std::string s(ziffern, '0');
    for (std::size_t i = 0; i < ziffern; ++i) s[i] = static_cast<char>('0' + zufall() % 10);
    if (s[0] == '0') s[0] = '7';
    return mpz_class(s);
}

// Die Werte und die Randfälle der Einheit: s oder s + 1, genau wie die wörtliche Wurzel.
TEST(WurzelBinaer, RandfaelleWieWoertlich) {
    struct TFall {
        std::string x;
        const char* w;
    };
    const TFall faelle[] = {
        {"0", "0"},
        {"1", "1"},
        {"2", "1"},
        {"3", "2"},
        {"8", "3"},
        {"15", "3"},
        {"25", "5"},
        {"63", "8"},
        {"143", "12"},
        {"8191", "90"},
        {mpz_class(Zwei(22) - 1).get_str(), "2048"},
        {mpz_class(Zwei(31) - 1).get_str(), "46340"},
        {"147573952589676412927", "12148001999"},
        {"999999999999999999", "999999999"},
        {"1000000000000000000", "1000000000"},
        {mpz_class(Zwei(127) - 1).get_str(), "13043817825332782212"},
        {"0000000001", "1"},
        {"0000000000", "0"},
        {"000000000000000000000000000", "0"},
        {"0000000000000000001", "1"},
        {"0000000000000000002", "1"},
        {"000000000000000000000000000000147573952589676412927", "12148001999"},
        {"000000000" + mpz_class(Zwei(127) - 1).get_str(), "13043817825332782212"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.x);
        const TFeld x = Text(f.x);
        const TFeld w = Binaer(x);
        EXPECT_EQ(w, Woertlich(x));
        EXPECT_EQ(FeldZuGross(w), mpz_class(f.w));
        EXPECT_EQ(w, GrossZuFeld(FeldZuGross(w))) << "nicht in Normalform";
    }
    // 2^127 − 1 nach 68 Iterationen, auf beiden Wegen.
    std::uint64_t schlicht = 0;
    std::uint64_t binaer = 0;
    WurzelSchlicht(Zwei(127) - 1, &schlicht);
    WurzelBinaer(Zwei(127) - 1, &binaer);
    EXPECT_EQ(schlicht, 68u);
    EXPECT_EQ(binaer, 68u);
}

TEST(WurzelBinaer, KleineZahlenWieWoertlich) {
    for (unsigned long x = 0; x <= 3000; ++x) {
        const TFeld feld = GrossZuFeld(mpz_class(x));
        ASSERT_EQ(Binaer(feld), Woertlich(feld)) << "x = " << x;
    }
}

TEST(WurzelBinaer, ZufallszahlenBisTausendZiffernWieWoertlich) {
    std::mt19937_64 zufall(Saat());
    std::vector<mpz_class> zahlen;
    for (int i = 0; i < 120; ++i) zahlen.push_back(ZufallsZiffern(zufall, 1 + zufall() % 300));
    for (int i = 0; i < 4; ++i) zahlen.push_back(ZufallsZiffern(zufall, 950 + zufall() % 51));
    // Quadrate und ihre Nachbarn entscheiden zwischen s und s + 1.
    for (int i = 0; i < 10; ++i) {
        const mpz_class s = ZufallsZiffern(zufall, 1 + zufall() % 200);
        zahlen.push_back(s * s - 1);
        zahlen.push_back(s * s);
        zahlen.push_back(s * s + 1);
        zahlen.push_back(s * s + 2 * s);
    }
    for (const mpz_class& x : zahlen) {
        SCOPED_TRACE(x.get_str());
        const TFeld feld = GrossZuFeld(x);
        ASSERT_EQ(Binaer(feld), Woertlich(feld));
    }
}

// Die Abkürzungen gegen die schlichte Folge: derselbe Wert nach derselben Zahl von Iterationen, auch um
// den Übergang zwischen den Abschnitten (Zweierpotenzen, Quadrate, volle Binärstellen).
TEST(WurzelBinaer, AbkuerzungGleichSchlichterFolge) {
    std::vector<mpz_class> zahlen;
    for (unsigned long x = 0; x <= 20000; ++x) zahlen.emplace_back(x);
    for (unsigned e = 2; e <= 700; e += 7) {
        zahlen.push_back(Zwei(e) - 1);
        zahlen.push_back(Zwei(e));
        zahlen.push_back(Zwei(e) + 1);
        zahlen.push_back(Zwei(e) * 3 - 1);
    }
    std::mt19937_64 zufall(Saat());
    gmp_randclass gmpZufall(gmp_randinit_default);
    gmpZufall.seed(zufall());
    for (int i = 0; i < 150; ++i) {
        const unsigned long bits = 2 + zufall() % 6000;
        const mpz_class x = gmpZufall.get_z_bits(bits);
        zahlen.push_back(x);
        const mpz_class s = gmpZufall.get_z_bits(bits / 2 + 1);
        zahlen.push_back(s * s);
        zahlen.push_back(s * s - 1);
    }
    for (const mpz_class& x : zahlen) {
        std::uint64_t schlicht = 0;
        std::uint64_t binaer = 0;
        const mpz_class erwartet = WurzelSchlicht(x, &schlicht);
        ASSERT_EQ(WurzelBinaer(x, &binaer), erwartet) << "x = " << x.get_str();
        ASSERT_EQ(binaer, schlicht) << "x = " << x.get_str();
    }
}

// Die Vorhersage der Iterationen trifft auf wenige Schritte genau; der Anteil wächst bis fast 1.
TEST(WurzelBinaer, VorhersageUndAnteil) {
    std::mt19937_64 zufall(Saat());
    for (const std::size_t ziffern : {30u, 1000u, 10000u}) {
        const mpz_class x = ZufallsZiffern(zufall, ziffern);
        std::uint64_t schritte = 0;
        long double vorher = 0;
        bool steigend = true;
        TWurzelStand letzter;
        WurzelBinaer(x, &schritte, [&](const TWurzelStand& s) {
            if (s.anteil < vorher) steigend = false;
            vorher = s.anteil;
            letzter = s;
        });
        SCOPED_TRACE(ziffern);
        EXPECT_TRUE(steigend);
        EXPECT_EQ(letzter.schritt, schritte);
        const auto erwartet = static_cast<long long>(letzter.erwartet);
        EXPECT_LE(std::llabs(erwartet - static_cast<long long>(schritte)), 3);
        EXPECT_GT(letzter.anteil, 0.95L);
        EXPECT_LE(letzter.anteil, 1.0L);
    }
}

// Die schnellen Verfahren listen dieselbe Wurzel; referenz bleibt wörtlich.
TEST(WurzelBinaer, VerfahrenNehmenSie) {
    const TFeld x = Text("000000000" + mpz_class(Zehn(120) * 3 + 17).get_str());
    const TFeld erwartet = Woertlich(x);
    TSchnell schnell;
    TProbedivision probedivision;
    TReferenz referenz;
    for (TVerfahren* v : std::initializer_list<TVerfahren*>{&schnell, &probedivision, &referenz}) {
        SCOPED_TRACE(v->Name());
        TFeld w;
        v->BerechneWurzel(w, x, TSteuerung{});
        EXPECT_EQ(w, erwartet);
    }
}

// Eine Zahl mit 10^6 Ziffern: der Fortschritt meldet Anteil und Restzeit, ein Stoppwunsch beendet die
// Wurzel binnen einer Sekunde.
TEST(WurzelBinaer, MillionZiffernMeldetUndHaeltAn) {
    std::mt19937_64 zufall(Saat());
    const TFeld x = GrossZuFeld(ZufallsZiffern(zufall, 1000000));
    using Uhr = std::chrono::steady_clock;
    TSteuerung steuerung;
    std::atomic<int> meldungen{0};
    std::atomic<bool> mitRestzeit{false};
    std::atomic<bool> anteilGueltig{true};
    std::atomic<std::int64_t> gestopptUm{0};
    steuerung.fortschritt = [&](const TFortschritt& f) {
        ++meldungen;
        if (f.phase != TFortschritt::TPhase::Wurzel || f.anteil < 0 || f.anteil > 1) anteilGueltig = false;
        if (f.restSekunden > 0) mitRestzeit = true;
    };
    // Der Stoppwunsch kommt aus einem anderen Thread, mitten in einem Schritt, sobald die Restzeit
    // erschienen ist; ohne Meldungen nach 30 s trotzdem (dann scheitert der Test an den Erwartungen).
    // Der teuerste Schritt einer Zahl mit 10^6 Ziffern (eine Division mit einem Quotienten von
    // 26.000 Limbs, ganz am Ende) dauert gemessen etwa 20 ms.
    std::thread wecker([&] {
        for (int i = 0; i < 3000 && !(mitRestzeit && meldungen >= 4); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(zufall)));
        gestopptUm = Uhr::now().time_since_epoch().count();
        steuerung.Stoppe();
    });
    TFeld w;
    bool abgebrochen = false;
    try {
        BerechneWurzelBinaer(w, x, steuerung);
    } catch (const EAbbruch&) {
        abgebrochen = true;
    }
    const Uhr::time_point ende = Uhr::now();
    wecker.join();
    EXPECT_TRUE(abgebrochen);
    EXPECT_GE(meldungen.load(), 4);
    EXPECT_TRUE(mitRestzeit.load());
    EXPECT_TRUE(anteilGueltig.load());
    const Uhr::time_point gestoppt{Uhr::duration{gestopptUm.load()}};
    EXPECT_LT(ende - gestoppt, std::chrono::seconds(1));
}

// Einige Zahlen mit 10.000 Ziffern gegen die wörtliche Wurzel (je Zahl Minuten).
TEST(WurzelBinaerLangsam, ZehntausendZiffernWieWoertlich) {
    std::mt19937_64 zufall(Saat());
    const mpz_class s = ZufallsZiffern(zufall, 5000);
    const std::vector<mpz_class> zahlen = {ZufallsZiffern(zufall, 10000), s * s - 1, Zehn(9999) * 3 + 1};
    for (const mpz_class& x : zahlen) {
        const TFeld feld = GrossZuFeld(x);
        EXPECT_EQ(Binaer(feld), Woertlich(feld));
    }
}

} // namespace
