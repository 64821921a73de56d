// Die schnelle Probedivision gegen die wörtliche Schleife und gegen GMP: dieselben Zeilen, dasselbe
// Urteil, derselbe Teiler; Stop und Fortschritt; Blockgrenzen, Threads, die Fortsetzung jenseits der
// Grenze des schnellen Wegs und die Kerne (skalar, AVX2) einzeln.

#include "run/Probedivision.h"
#include "run/PrimzahlLauf.h"
#include "run/detail/Teilbarkeit.h"
#include "run/Referenz.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using LangZahlRechnen::TFeld;

constexpr std::uint64_t saat = 20261230;

// Eine GMP-Zahl mit automatischer Freigabe.
class TMpz {
public:
    TMpz() { mpz_init(z); }
    explicit TMpz(const std::string& dezimal) { mpz_init_set_str(z, dezimal.c_str(), 10); }
    explicit TMpz(unsigned long v) { mpz_init_set_ui(z, v); }
    TMpz(const TMpz& o) { mpz_init_set(z, o.z); }
    TMpz& operator=(const TMpz& o) {
        mpz_set(z, o.z);
        return *this;
    }
    ~TMpz() { mpz_clear(z); }
    mpz_ptr get() { return z; }
    mpz_srcptr get() const { return z; }
    std::string Text() const {
        std::vector<char> puffer(mpz_sizeinbase(z, 10) + 2);
        mpz_get_str(puffer.data(), 10, z);
        return puffer.data();
    }

private:
    mpz_t z;
};

TMpz AusFeld(const TFeld& x) {
    TMpz z(0ul);
    for (std::size_t i = x.size(); i-- > 1;) {
        mpz_mul_ui(z.get(), z.get(), 1000000000ul);
        mpz_add_ui(z.get(), z.get(), static_cast<unsigned long>(x[i]));
    }
    return z;
}

TMpz NaechstePrimzahl(const TMpz& ab) {
    TMpz p;
    mpz_nextprime(p.get(), ab.get());
    return p;
}

TMpz Produkt(const TMpz& a, const TMpz& b) {
    TMpz p;
    mpz_mul(p.get(), a.get(), b.get());
    return p;
}

// Das Orakel GMP: N wahrscheinlich prim (30 Runden) heißt kein Teiler bis W < N; sonst ist der
// kleinste ungerade Teiler höchstens √N ≤ W und wird mit mpz_divisible_ui_p gefunden. Nur für N,
// deren kleinster Teiler klein genug für diese Schleife ist.
class TGmpOrakel final : public TVerfahren {
public:
    std::string Name() const override { return "gmp"; }
    TTeilerErgebnis SucheTeiler(const TFeld& N, const TFeld& W, const TSteuerung&) override {
        const TMpz n = AusFeld(N);
        const TMpz w = AusFeld(W);
        TTeilerErgebnis e;
        if (mpz_probab_prime_p(n.get(), 30) > 0) return e;
        for (unsigned long d = 3; mpz_cmp_ui(w.get(), d) >= 0; d += 2) {
            if (mpz_divisible_ui_p(n.get(), d)) {
                e.prim = false;
                e.teiler = detail::ZuFeld(d);
                return e;
            }
        }
        return e;
    }
};

TLaufErgebnis Lauf(const TEingaben& eingaben, TVerfahren& verfahren) {
    TSteuerung steuerung;
    TLaufErgebnis ergebnis;
    FuehreLaufAus(eingaben, verfahren, steuerung, ergebnis);
    return ergebnis;
}

// Der ganze Lauf mit beiden Verfahren: Zeilen, Urteil, Farbe; nur die Rechenzeit darf abweichen.
void VergleicheLauf(const TEingaben& eingaben, TVerfahren& erwartet, TVerfahren& geprueft) {
    SCOPED_TRACE("Modus " + std::to_string(eingaben.modus) + ", e = " + std::to_string(eingaben.exponent) +
                 ", Text '" + eingaben.zahlText + "', " + geprueft.Name() + " gegen " + erwartet.Name());
    const TLaufErgebnis soll = Lauf(eingaben, erwartet);
    const TLaufErgebnis ist = Lauf(eingaben, geprueft);
    EXPECT_TRUE(ist.fertig);
    EXPECT_EQ(ist.zeilen, soll.zeilen);
    EXPECT_EQ(ist.prim, soll.prim);
    EXPECT_EQ(ist.urteil, soll.urteil);
    EXPECT_EQ(ist.farbe, soll.farbe);
}

TEingaben Text(const std::string& zahl) { return TEingaben{0, 13, zahl}; }

unsigned AlleKerne() { return std::max(1u, std::thread::hardware_concurrency()); }

TEST(Probedivision, AlleKleinenZahlenWieReferenz) {
    // W < 3 (3, 5, 7), die Radprimzahlen 3 … 13 als Teiler, Quadrate wie 289 = 17², gerade Zahlen.
    TReferenz referenz;
    TProbedivision schnell(1);
    for (int n = 0; n <= 20000; ++n) VergleicheLauf(Text(std::to_string(n)), referenz, schnell);
}

TEST(Probedivision, ZufallszahlenWieReferenz) {
    std::mt19937_64 zufall(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    TReferenz referenz;
    TProbedivision einer(1);
    TProbedivision viele(AlleKerne());
    std::vector<std::string> texte;
    // Gleich verteilt über die Größenordnungen bis 10^12 (Wurzel bis 10^6), gerade und ungerade,
    // manche mit führenden Nullgruppen.
    for (int i = 0; i < 200; ++i) {
        const int stellen = 1 + static_cast<int>(zufall() % 12);
        std::uint64_t n = zufall() % 1000000000000ull;
        std::uint64_t grenze = 1;
        for (int s = 0; s < stellen; ++s) grenze *= 10;
        n %= grenze;
        const std::string nullen(i % 4 == 0 ? zufall() % 30 : 0, '0');
        texte.push_back(nullen + std::to_string(n));
    }
    // Primzahlen bis 10^12 und Semiprimzahlen mit beiden Faktoren zwischen 10^3 und 10^6.
    for (int i = 0; i < 8; ++i) {
        texte.push_back(NaechstePrimzahl(TMpz(zufall() % 1000000000000ull)).Text());
    }
    texte.push_back(NaechstePrimzahl(TMpz(999999990000ul)).Text()); // 999999990001 < 10^12
    for (int i = 0; i < 20; ++i) {
        const TMpz p = NaechstePrimzahl(TMpz(1000 + zufall() % 999000));
        const TMpz q = NaechstePrimzahl(TMpz(1000 + zufall() % 999000));
        texte.push_back(Produkt(p, q).Text());
        if (i % 5 == 0) texte.push_back("000000000000" + Produkt(p, q).Text());
    }
    for (const std::string& t : texte) {
        VergleicheLauf(Text(t), referenz, einer);
        VergleicheLauf(Text(t), referenz, viele);
    }
}

TEST(Probedivision, JederExponentBis64) {
    // Die wörtliche Schleife, wo sie schnell ist (jedes zusammengesetzte 2^e − 1 bis e = 64 hat einen
    // Teiler unter 2·10^5), sonst GMP: für e = 61 wären es 7,6·10^8 Divisionen.
    TReferenz referenz;
    TGmpOrakel gmp;
    TProbedivision einer(1);
    TProbedivision viele(AlleKerne());
    for (int e = 1; e <= 64; ++e) {
        TMpz n;
        mpz_ui_pow_ui(n.get(), 2, static_cast<unsigned long>(e));
        mpz_sub_ui(n.get(), n.get(), 1);
        const bool langsam = mpz_probab_prime_p(n.get(), 30) > 0 && mpz_sizeinbase(n.get(), 2) > 40;
        TVerfahren& orakel = langsam ? static_cast<TVerfahren&>(gmp) : referenz;
        VergleicheLauf(TEingaben{1, e, {}}, orakel, einer);
        VergleicheLauf(TEingaben{1, e, {}}, orakel, viele);
    }
}

TEST(Probedivision, LangeZahlenWieGmp) {
    // Über zwei Limbs hinaus (der allgemeine AVX2-Kern) und Wurzeln bis 10^9, GMP als Orakel.
    std::mt19937_64 zufall(saat + 1);
    SCOPED_TRACE("Saat " + std::to_string(saat + 1));
    TGmpOrakel gmp;
    TProbedivision viele(AlleKerne());
    std::vector<std::string> texte = {
        "999999999999999989",   // die größte Primzahl unter 10^18, Wurzel 10^9
        "18446744073709551557", // die größte Primzahl unter 2^64
        "18446744073709551617", // 2^64 + 1 = 274177 · 67280421310721
    };
    for (int i = 0; i < 12; ++i) {
        // Ein Faktor p zwischen 10^4 und 10^6 mal ein zufälliger ungerader Kofaktor mit 20 … 300 Ziffern:
        // der kleinste Teiler ist höchstens p.
        const TMpz p = NaechstePrimzahl(TMpz(10000 + zufall() % 990000));
        std::string kofaktor = std::to_string(1 + zufall() % 9);
        const int stellen = 20 + static_cast<int>(zufall() % 280);
        while (static_cast<int>(kofaktor.size()) < stellen) kofaktor += std::to_string(zufall() % 10);
        kofaktor.back() = '7';
        texte.push_back(Produkt(p, TMpz(kofaktor)).Text());
    }
    for (const std::string& t : texte) VergleicheLauf(Text(t), gmp, viele);
}

TEST(Probedivision, TeilerAnDerBlockgrenze) {
    // N = p·q mit p um die Grenze zwischen Block 0 und 1, q > p prim und N zwischen 2^32 und 2^64.
    const std::uint64_t grenze = detail::PeriodenJeBlock(2) * detail::radPeriode;
    TMpz vor(grenze - 1);
    while (mpz_probab_prime_p(vor.get(), 30) == 0) mpz_sub_ui(vor.get(), vor.get(), 2);
    const TMpz nach = NaechstePrimzahl(TMpz(grenze));
    const TMpz gross = NaechstePrimzahl(TMpz(100000000000ul));
    struct TFall {
        TMpz n;
        TMpz teiler;
    };
    const std::vector<TFall> faelle = {
        {Produkt(vor, gross), vor},   // der letzte Kandidat in Block 0 (oder nahe daran)
        {Produkt(nach, gross), nach}, // der erste in Block 1
        {Produkt(vor, nach), vor},    // Teiler in beiden Blöcken: der niedrigere gewinnt
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE("N = " + f.n.Text() + ", Blockgrenze " + std::to_string(grenze));
        TFeld N;
        LangZahlRechnen::TextZuFeld(f.n.Text(), N);
        ASSERT_EQ(detail::ZuBinaer(N).halbe.size(), 2u);
        TFeld W;
        LangZahlRechnen::Wurzel(W, N);
        for (unsigned threads : {1u, 2u, 3u, AlleKerne()}) {
            TProbedivision verfahren(threads);
            TSteuerung steuerung;
            const TTeilerErgebnis e = verfahren.SucheTeiler(N, W, steuerung);
            EXPECT_FALSE(e.prim) << threads << " Threads";
            EXPECT_EQ(AusFeld(e.teiler).Text(), f.teiler.Text()) << threads << " Threads";
            EXPECT_EQ(e.teiler.size(), f.teiler.Text().size() > 9 ? 3u : 2u) << "Normalform";
        }
    }
}

// Zum Ende des Bereichs werden die Blöcke klein (eine Periode): zwei Teiler in benachbarten Perioden
// kurz vor der Grenze des schnellen Wegs, viele Threads im Wettlauf, und doch gewinnt immer der kleinere.
TEST(Probedivision, KleineBloeckeAmEndeDerKleinereTeilerGewinnt) {
    const TMpz p = NaechstePrimzahl(TMpz(100000000ul));
    const TMpz q = NaechstePrimzahl(TMpz(mpz_get_ui(p.get()) + detail::radPeriode));
    const TMpz s = NaechstePrimzahl(TMpz(4000000000000ul));
    const std::uint64_t grenze = mpz_get_ui(q.get()) + 3 * detail::radPeriode;
    for (const TMpz& n : {Produkt(Produkt(p, q), s), Produkt(q, s)}) {
        SCOPED_TRACE("N = " + n.Text());
        TFeld N;
        LangZahlRechnen::TextZuFeld(n.Text(), N);
        TFeld W;
        LangZahlRechnen::Wurzel(W, N);
        const std::string soll = mpz_divisible_p(n.get(), p.get()) ? p.Text() : q.Text();
        for (unsigned threads : {2u, 3u, 8u, AlleKerne()}) {
            for (int wiederholung = 0; wiederholung < 10; ++wiederholung) {
                TProbedivision verfahren(threads, grenze);
                TSteuerung steuerung;
                const TTeilerErgebnis e = verfahren.SucheTeiler(N, W, steuerung);
                EXPECT_EQ(AusFeld(e.teiler).Text(), soll) << threads << " Threads";
            }
        }
    }
}

TMpz NaechstePrimzahlNach2Hoch(unsigned long e) {
    TMpz z;
    mpz_ui_pow_ui(z.get(), 2, e);
    return NaechstePrimzahl(z);
}

// Der kleinste Teiler von n mit TProbedivision auf so vielen Threads, als Dezimaltext.
std::string TeilerText(const TMpz& n, unsigned threads) {
    TFeld N;
    LangZahlRechnen::TextZuFeld(n.Text(), N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    TProbedivision verfahren(threads);
    TSteuerung steuerung;
    return AusFeld(verfahren.SucheTeiler(N, W, steuerung).teiler).Text();
}

std::size_t HalbLimbs(const TMpz& n) {
    TFeld N;
    LangZahlRechnen::TextZuFeld(n.Text(), N);
    return detail::ZuBinaer(N).halbe.size();
}

// Lange N prüfen die Primzahlen von primesieve Stück für Stück: jede Primzahl um das Ende des ersten
// Stücks (primzahlenJeStueck Primzahlen ab 17, aufgefüllt bis zum Ende einer Ausgabe von primesieve,
// also bis gut tausend dahinter) und um die erste Blockgrenze ist als Teiler zu finden. N = t · s · G mit
// einem Teiler s hinter allen t: eine übergangene Primzahl zeigt sich als falscher Teiler.
TEST(Probedivision, PrimzahllisteJederTeilerAnStueckUndBlockgrenze) {
    constexpr std::size_t halbe = 8; // t und s unter 2^22, G knapp über 2^200: N hat 205 bis 244 Bit
    const unsigned long blockgrenze = detail::PeriodenJeBlock(halbe) * detail::radPeriode;
    const TMpz gross = NaechstePrimzahlNach2Hoch(200);
    const TMpz schluss = NaechstePrimzahl(TMpz(blockgrenze + 100000));
    std::vector<TMpz> teiler;
    TMpz p(17ul);
    for (std::size_t i = 0; i < detail::primzahlenJeStueck + 1100; ++i, p = NaechstePrimzahl(p)) {
        if (i + 40 >= detail::primzahlenJeStueck) teiler.push_back(p);
    }
    TMpz vor(blockgrenze);
    for (int i = 0; i < 20; ++i) {
        do mpz_sub_ui(vor.get(), vor.get(), 1);
        while (mpz_probab_prime_p(vor.get(), 30) == 0);
        teiler.push_back(vor);
    }
    TMpz nach(blockgrenze);
    for (int i = 0; i < 20; ++i) teiler.push_back(nach = NaechstePrimzahl(nach));
    for (const TMpz& t : teiler) {
        const TMpz n = Produkt(Produkt(t, schluss), gross);
        ASSERT_EQ(HalbLimbs(n), halbe) << "die Blockgröße gilt für alle N";
        for (unsigned threads : {1u, AlleKerne()}) {
            ASSERT_EQ(TeilerText(n, threads), t.Text()) << threads << " Threads, N = " << n.Text();
        }
    }
}

// Zwei Teiler der Primzahlliste beiderseits einer Blockgrenze: oft findet der Thread des höheren Blocks
// zuerst, der niedrigere wird trotzdem bis zu seinem Teiler durchsucht. Ohne den niedrigeren gewinnt
// der höhere vor einem dritten Teiler s weit dahinter.
TEST(Probedivision, PrimzahllisteDerKleinereTeilerGewinnt) {
    constexpr std::size_t halbe = 10; // Teiler unter 2^23, G knapp über 2^250: N hat 289 bis 320 Bit
    const TMpz gross = NaechstePrimzahlNach2Hoch(250);
    for (unsigned long block : {1ul, 3ul}) {
        const unsigned long grenze = block * detail::PeriodenJeBlock(halbe) * detail::radPeriode;
        TMpz vor(grenze);
        while (mpz_probab_prime_p(vor.get(), 30) == 0) mpz_sub_ui(vor.get(), vor.get(), 1);
        const TMpz nach = NaechstePrimzahl(TMpz(grenze));
        const TMpz schluss = NaechstePrimzahl(TMpz(grenze + 500000));
        struct TFall {
            TMpz n;
            TMpz teiler;
        };
        const std::vector<TFall> faelle = {{Produkt(Produkt(vor, nach), gross), vor},
                                           {Produkt(Produkt(nach, schluss), gross), nach}};
        for (const TFall& f : faelle) {
            ASSERT_EQ(HalbLimbs(f.n), halbe);
            for (unsigned threads : {2u, 3u, AlleKerne()}) {
                for (int wiederholung = 0; wiederholung < 5; ++wiederholung) {
                    EXPECT_EQ(TeilerText(f.n, threads), f.teiler.Text())
                        << threads << " Threads, Block " << block;
                }
            }
        }
    }
}

TEST(Probedivision, JenseitsDerGrenzeDieWoertlicheSchleife) {
    // Eine kleine Grenze des schnellen Wegs: darüber muss die wörtliche Fortsetzung dasselbe finden.
    TReferenz referenz;
    std::mt19937_64 zufall(saat + 2);
    for (std::uint64_t grenze : {1ull, 2ull, 13ull, 16ull, 17ull, 100ull, 30031ull}) {
        SCOPED_TRACE("Grenze " + std::to_string(grenze));
        TProbedivision verfahren(2, grenze);
        for (int n = 1; n <= 3000; n += 2) VergleicheLauf(Text(std::to_string(n)), referenz, verfahren);
        for (int i = 0; i < 10; ++i) {
            const TMpz p = NaechstePrimzahl(TMpz(1000 + zufall() % 99000));
            const TMpz q = NaechstePrimzahl(TMpz(1000 + zufall() % 99000));
            VergleicheLauf(Text(Produkt(p, q).Text()), referenz, verfahren);
        }
    }
}

// Versprochen ist ein Halt binnen einer Sekunde; die Tests lassen dem Sanitizer-Bau auf zwei belasteten
// Kernen das Fünffache.
constexpr auto haltGrenze = std::chrono::seconds(5);

// Ein Lauf über 2^89 − 1 (prim, Wurzel 2,5·10^13: Stunden), den die vierte Rückmeldung anhält.
TEST(Probedivision, StopUndFortschrittImLangenLauf) {
    TFeld N;
    LangZahlRechnen::TextZuFeld("618970019642690137449562111", N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    std::vector<std::string> zeilen;
    LangZahlRechnen::FeldAusgeben(zeilen, N);
    zeilen.insert(zeilen.end(), {"", "Wurzel="});
    LangZahlRechnen::FeldAusgeben(zeilen, W);
    const double wurzel = std::stod(AusFeld(W).Text());
    for (unsigned threads : {1u, AlleKerne()}) {
        SCOPED_TRACE(std::to_string(threads) + " Threads");
        TProbedivision verfahren(threads);
        TSteuerung steuerung;
        std::vector<TFortschritt> meldungen;
        std::vector<std::chrono::steady_clock::time_point> zeiten;
        std::chrono::steady_clock::time_point gestoppt;
        steuerung.fortschritt = [&](const TFortschritt& f) {
            meldungen.push_back(f);
            zeiten.push_back(std::chrono::steady_clock::now());
            if (meldungen.size() == 4) {
                gestoppt = std::chrono::steady_clock::now();
                steuerung.Stoppe();
            }
        };
        TLaufErgebnis ergebnis;
        EXPECT_THROW(FuehreLaufAus(TEingaben{1, 89, {}}, verfahren, steuerung, ergebnis), EAbbruch);
        const auto dauer = std::chrono::steady_clock::now() - gestoppt;
        EXPECT_FALSE(ergebnis.fertig);
        EXPECT_EQ(ergebnis.zeilen, zeilen) << "N und W aufgelistet, sonst nichts";
        ASSERT_EQ(meldungen.size(), 4u) << "nach dem Stop keine Meldung mehr";
        EXPECT_EQ(meldungen[0].phase, TFortschritt::TPhase::Wurzel);
        for (std::size_t i = 1; i < meldungen.size(); ++i) {
            EXPECT_EQ(meldungen[i].phase, TFortschritt::TPhase::Probedivision);
            EXPECT_NEAR(static_cast<double>(meldungen[i].wurzel), wurzel, 1.0);
            EXPECT_GT(meldungen[i].teiler, 17.0L);
            EXPECT_LE(meldungen[i].teiler, meldungen[i].wurzel);
            if (i >= 2) {
                EXPECT_GT(meldungen[i].teiler, meldungen[i - 1].teiler);
            }
        }
        // Höchstens einige je Sekunde: zwei Abstände von je 200 ms; die Schranke verzeiht eine Meldung,
        // die auf einem belasteten Rechner verspätet ankommt. Ohne Drosselung lägen Mikrosekunden dazwischen.
        EXPECT_GE(zeiten[3] - zeiten[1], std::chrono::milliseconds(200)) << "höchstens einige je Sekunde";
        // Wirksam binnen einer Zehntelsekunde; die Schranke lässt dem Sanitizer-Bau auf zwei belasteten
        // Kernen Luft. Ein Stop, der nicht wirkt, liefe Stunden.
        EXPECT_LT(dauer, haltGrenze);
    }
}

TEST(Probedivision, ErreichterTeilerIstLueckenlosErledigt) {
    // Mehr Threads als Kerne, damit vergebene Blöcke lange offen bleiben: gemeldet wird die Grenze, unter
    // der jeder Block erledigt ist, nicht der zuletzt vergebene. Sie wächst nur und liegt nie über dem
    // kleinsten Teiler D = 40000000003 (sein Block endet mit dem Fund, nicht als erledigt); der
    // Kofaktor 2^1279 − 1 ist prim, N hat 396 Ziffern.
    TMpz mersenne;
    mpz_ui_pow_ui(mersenne.get(), 2, 1279);
    mpz_sub_ui(mersenne.get(), mersenne.get(), 1);
    const TMpz n = Produkt(TMpz(40000000003ul), mersenne);
    TFeld N;
    LangZahlRechnen::TextZuFeld(n.Text(), N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    TProbedivision verfahren(2 * AlleKerne() + 2);
    TSteuerung steuerung;
    std::vector<long double> teiler;
    steuerung.fortschritt = [&](const TFortschritt& f) { teiler.push_back(f.teiler); };
    const TTeilerErgebnis e = verfahren.SucheTeiler(N, W, steuerung);
    ASSERT_FALSE(e.prim);
    EXPECT_EQ(AusFeld(e.teiler).Text(), "40000000003");
    ASSERT_GE(teiler.size(), 1u) << "die Suche dauert länger als ein Meldeabstand";
    for (std::size_t i = 0; i < teiler.size(); ++i) {
        SCOPED_TRACE("Meldung " + std::to_string(i));
        EXPECT_LE(teiler[i], 40000000003.0L);
        if (i > 0) {
            EXPECT_GE(teiler[i], teiler[i - 1]);
        }
    }
}

TEST(Probedivision, RueckmeldungWirftUndDieThreadsHaltenAn) {
    // Eine Rückmeldung, die selbst wirft (statt Stoppe zu rufen): die Arbeiter dürfen nicht bis zur
    // Wurzel von 2^89 − 1 weiterrechnen, bevor SucheTeiler zurückkehrt.
    TFeld N;
    LangZahlRechnen::TextZuFeld("618970019642690137449562111", N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    TProbedivision verfahren(std::max(2u, AlleKerne()));
    TSteuerung steuerung;
    std::chrono::steady_clock::time_point geworfen;
    steuerung.fortschritt = [&](const TFortschritt&) {
        geworfen = std::chrono::steady_clock::now();
        throw EAbbruch();
    };
    EXPECT_THROW(verfahren.SucheTeiler(N, W, steuerung), EAbbruch);
    EXPECT_LT(std::chrono::steady_clock::now() - geworfen, haltGrenze);
}

// Zwei Suchen zugleich, jede auf allen Threads: die zweite endet mit ihrem Teiler, während die erste
// noch rechnet (die erste endet erst auf den Stoppwunsch danach).
TEST(Probedivision, ZweiSuchenZugleich) {
    TFeld N;
    LangZahlRechnen::TextZuFeld(NaechstePrimzahlNach2Hoch(100).Text(), N); // Wurzel über 2^50
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    TProbedivision erste(AlleKerne());
    TSteuerung ersteSteuerung;
    std::atomic<bool> begonnen{false};
    ersteSteuerung.fortschritt = [&](const TFortschritt&) { begonnen.store(true); };
    std::thread lauf([&] { EXPECT_THROW(erste.SucheTeiler(N, W, ersteSteuerung), EAbbruch); });
    while (!begonnen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    TFeld M;
    LangZahlRechnen::TextZuFeld("147573952589676412927", M); // 2^67 − 1 = 193707721 · 761838257287
    TFeld V;
    LangZahlRechnen::Wurzel(V, M);
    TProbedivision zweite(AlleKerne());
    TSteuerung zweiteSteuerung;
    EXPECT_EQ(AusFeld(zweite.SucheTeiler(M, V, zweiteSteuerung).teiler).Text(), "193707721");
    ersteSteuerung.Stoppe();
    lauf.join();
}

TEST(Probedivision, StopVorDemBeginn) {
    TFeld N;
    LangZahlRechnen::TextZuFeld("999999999999999989", N);
    TFeld W;
    LangZahlRechnen::Wurzel(W, N);
    for (unsigned threads : {1u, 4u}) {
        TProbedivision verfahren(threads);
        TSteuerung steuerung;
        steuerung.Stoppe();
        EXPECT_THROW(verfahren.SucheTeiler(N, W, steuerung), EAbbruch);
    }
}

TEST(Probedivision, DividiereDurchEineGruppeWieGmp) {
    // Der schnelle Einzelgruppenweg von Dividiere (Kehrwert statt x87-Division, Korrektur genau bei
    // Teilbarkeit), auf dem die wörtliche Schleife läuft: Vielfache von v (Rest 0, der Korrekturfall),
    // Nachbarn, führende Nullgruppen, oberste Gruppe kleiner als v, Ergebnis im Dividenden selbst.
    std::mt19937_64 zufall(saat + 4);
    SCOPED_TRACE("Saat " + std::to_string(saat + 4));
    for (int fall = 0; fall < 20000; ++fall) {
        const unsigned long v = fall % 3 == 0 ? 999999999ul - zufall() % 3 : 2 + zufall() % 999999998ul;
        TMpz x(1ul + zufall() % 1000000000ul);
        const int gruppen = static_cast<int>(zufall() % 6);
        for (int i = 0; i < gruppen; ++i) {
            mpz_mul_ui(x.get(), x.get(), 1000000000ul);
            mpz_add_ui(x.get(), x.get(), fall % 5 == 0 ? 999999999ul : zufall() % 1000000000ul);
        }
        if (fall % 2 == 0) mpz_mul_ui(x.get(), x.get(), v);
        if (fall % 7 == 0) mpz_add_ui(x.get(), x.get(), zufall() % 3);
        const std::string nullen(fall % 4 == 0 ? 9 * (1 + zufall() % 2) : 0, '0');
        TFeld a;
        LangZahlRechnen::TextZuFeld(nullen + x.Text(), a);
        TFeld b;
        LangZahlRechnen::KardinalZuFeld(b, static_cast<std::uint32_t>(v));
        TMpz q;
        TMpz r;
        mpz_fdiv_qr_ui(q.get(), r.get(), x.get(), v);
        SCOPED_TRACE(nullen + x.Text() + " div " + std::to_string(v));
        if (mpz_cmp_ui(x.get(), v) < 0 && nullen.empty()) continue; // die Abkürzung, nicht dieser Weg
        TFeld Q;
        TFeld R;
        LangZahlRechnen::Dividiere(Q, R, a, b);
        EXPECT_EQ(AusFeld(Q).Text(), q.Text());
        EXPECT_EQ(Q.size(), q.Text() == "0" ? 2u : (q.Text().size() + 8) / 9 + 1) << "Normalform";
        EXPECT_EQ(R, (TFeld{0.0L, static_cast<long double>(mpz_get_ui(r.get()))}));
        LangZahlRechnen::Dividiere(a, R, a, b); // Quotient in den Dividenden
        EXPECT_EQ(a, Q);
    }
}

// Die Kerne einzeln: skalar und AVX2 gegen eine GMP-Schleife über dieselben Kandidaten.
std::uint64_t GmpSuche(const TMpz& n, std::uint64_t periodeVon, std::uint64_t periodeBis,
                       std::uint64_t erster, std::uint64_t letzter) {
    for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
        for (std::uint32_t r : detail::RadReste()) {
            const detail::TU128 d = static_cast<detail::TU128>(p) * detail::radPeriode + r;
            if (d > letzter) return 0;
            if (d < erster) continue;
            if (mpz_divisible_ui_p(n.get(), static_cast<unsigned long>(d)))
                return static_cast<std::uint64_t>(d);
        }
    }
    return 0;
}

// Ein N aus limbs32 Limbs zu 32 Bit: das oberste gibt der Fall vor, die übrigen sind zufällig.
TMpz KernLimbs(unsigned long oberstes, int limbs32, std::mt19937_64& zufall) {
    TMpz n(oberstes);
    for (int i = 1; i < limbs32; ++i) {
        mpz_mul_2exp(n.get(), n.get(), 32);
        mpz_add_ui(n.get(), n.get(), zufall() & 0xFFFFFFFFull);
    }
    return n;
}

// Die zufälligen Fälle der Kerne: mitFaktor multipliziert n mit einem zufälligen Kandidaten der
// Perioden periodeVon … periodeBis − 1; dann wird n ungerade gemacht und als Binärzahl der Kerne gegeben.
detail::TBinaerZahl KernZahl(TMpz& n, bool mitFaktor, std::mt19937_64& zufall, std::uint64_t periodeVon,
                             std::uint64_t periodeBis) {
    if (mitFaktor) {
        const std::uint64_t p = periodeVon + zufall() % (periodeBis - periodeVon);
        const std::uint64_t d = p * detail::radPeriode + detail::RadReste()[zufall() % detail::radReste];
        mpz_mul_ui(n.get(), n.get(), d);
    }
    if (mpz_even_p(n.get())) mpz_add_ui(n.get(), n.get(), 1);
    TFeld N;
    LangZahlRechnen::TextZuFeld(n.Text(), N);
    return detail::ZuBinaer(N);
}

std::string KernSpur(const TMpz& n, std::uint64_t periodeVon, std::uint64_t periodeBis, std::uint64_t erster,
                     std::uint64_t letzter) {
    return "N = " + n.Text() + ", Perioden " + std::to_string(periodeVon) + " … " +
           std::to_string(periodeBis) + ", Kandidaten " + std::to_string(erster) + " … " +
           std::to_string(letzter);
}

TEST(ProbedivisionKerne, SkalarUndAvx2WieGmp) {
    std::mt19937_64 zufall(saat + 3);
    SCOPED_TRACE("Saat " + std::to_string(saat + 3));
    for (int fall = 0; fall < 300; ++fall) {
        // N mit 1 … 40 Limbs zu 32 Bit, oft mit einem Kandidaten aus dem Bereich als Faktor.
        const int limbs32 = 1 + fall % 40;
        // Ein Drittel mit kleinem obersten Limb: dort endet der AVX2-Weg mit dem Vergleich c = t.
        TMpz n =
            KernLimbs(fall % 3 == 1 ? 1ul + zufall() % 50 : 1ul + zufall() % 0xFFFFFFFFull, limbs32, zufall);
        const std::uint64_t periodeVon = zufall() % 140000;
        const std::uint64_t periodeBis = periodeVon + 1 + zufall() % 3;
        const std::uint64_t erster = periodeVon * detail::radPeriode + zufall() % 40000;
        const std::uint64_t letzter = erster + zufall() % 70000;
        const detail::TBinaerZahl b = KernZahl(n, fall % 2 == 0, zufall, periodeVon, periodeBis);
        SCOPED_TRACE(KernSpur(n, periodeVon, periodeBis, erster, letzter));
        const std::uint64_t soll = GmpSuche(n, periodeVon, periodeBis, erster, letzter);
        EXPECT_EQ(detail::SucheInPeriodenSkalar(b, periodeVon, periodeBis, erster, letzter), soll);
        if (detail::HatAvx2()) {
            EXPECT_EQ(detail::SucheInPeriodenAvx2(b, periodeVon, periodeBis, erster, letzter), soll);
            EXPECT_EQ(detail::SucheInPeriodenAvx2Breit(b, periodeVon, periodeBis, erster, letzter), soll);
        }
        if (detail::HatIfma()) {
            EXPECT_EQ(detail::SucheInPeriodenIfma(b, periodeVon, periodeBis, erster, letzter), soll);
        }
        // Dieselben Kandidaten als Liste (so kommen für lange N die Primzahlen von primesieve).
        std::vector<std::uint32_t> liste;
        for (std::uint64_t p = periodeVon; p < periodeBis; ++p) {
            for (std::uint32_t r : detail::RadReste()) {
                const std::uint64_t d = p * detail::radPeriode + r;
                if (d >= std::max<std::uint64_t>(erster, 3) && d <= letzter)
                    liste.push_back(static_cast<std::uint32_t>(d));
            }
        }
        const std::uint64_t sollListe = erster <= 1 ? GmpSuche(n, periodeVon, periodeBis, 3, letzter) : soll;
        EXPECT_EQ(detail::SucheInListe(b, liste.data(), liste.size()), sollListe);
        if (detail::HatAvx2()) {
            EXPECT_EQ(detail::SucheInListeAvx2(b, liste.data(), liste.size()), sollListe);
        }
        if (detail::HatIfma()) {
            EXPECT_EQ(detail::SucheInListeIfma(b, liste.data(), liste.size()), sollListe);
        }
    }
}

TEST(ProbedivisionKerne, Bei2Hoch32UndBei2Hoch64) {
    // Um 2^32 wechselt die Wahl vom AVX2- zum skalaren Weg; bei 2^64 − 1 endet der Kandidatenbereich,
    // ohne dass p·30030 + r überläuft.
    struct TFall {
        const char* n;
        const char* teiler;
        std::uint64_t erster;
        std::uint64_t letzter;
    };
    const std::uint64_t maxi = ~std::uint64_t{0};
    const std::vector<TFall> faelle = {
        // 4294967311 ist die erste Primzahl über 2^32, 4294967291 die letzte darunter
        {"18446744202558570721", "4294967311", 4294900000ull, 4295100000ull}, // 4294967311²
        {"18446744030759878681", "4294967291", 4294900000ull, 4295100000ull}, // 4294967291²
        {"18446744030759878681", "4294967291", 4294000000ull, 4294967295ull}, // bis 2^32 − 1
        // 18446744073709551557 ist die größte Primzahl unter 2^64; ihr Quadrat, und dasselbe + 2
        {"340282366920938461286658806734041124249", "18446744073709551557", 18446744073709500000ull, maxi},
        {"340282366920938461286658806734041124251", "0", 18446744073709500000ull, maxi},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.n);
        TMpz n(std::string{f.n});
        TFeld N;
        LangZahlRechnen::TextZuFeld(f.n, N);
        const detail::TBinaerZahl b = detail::ZuBinaer(N);
        const std::uint64_t von = f.erster / detail::radPeriode;
        const std::uint64_t bis = f.letzter / detail::radPeriode + 1;
        const std::uint64_t soll = std::stoull(f.teiler);
        EXPECT_EQ(GmpSuche(n, von, bis, f.erster, f.letzter), soll) << "die Tabelle selbst";
        EXPECT_EQ(detail::SucheInPerioden(b, von, bis, f.erster, f.letzter), soll);
        EXPECT_EQ(detail::SucheInPeriodenSkalar(b, von, bis, f.erster, f.letzter), soll);
    }
}

// Zufällige N mit 1 … 40 Limbs zu 32 Bit gegen Radperioden über 2^32 bis an 2^52 und über 2^52 bis an
// 2^64 (Perioden logarithmisch gleich verteilt), oft mit einem Kandidaten des Bereichs als Faktor: der
// FMA-Weg, der breite AVX2-Weg, der skalare und die Wahl zur Laufzeit geben GMPs Teiler.
TEST(ProbedivisionKerne, UeberZweiHoch32VektorUndSkalarWieGmp) {
    std::mt19937_64 zufall(saat + 4);
    SCOPED_TRACE("Saat " + std::to_string(saat + 4));
    struct TBereich {
        std::uint64_t von; // die erste Periode
        std::uint64_t bis; // hinter der letzten
    };
    const TBereich bereiche[] = {{detail::periodeAb2Hoch32, detail::periodeBis2Hoch52},
                                 {detail::periodeBis2Hoch52, detail::periodeBis2Hoch64}};
    for (const TBereich& bereich : bereiche) {
        const double logVon = std::log2(static_cast<double>(bereich.von));
        const double logBis = std::log2(static_cast<double>(bereich.bis - 3));
        for (int fall = 0; fall < 200; ++fall) {
            const int limbs32 = 1 + fall % 40;
            TMpz n = KernLimbs(1ul + zufall() % 0xFFFFFFFFull, limbs32, zufall);
            const double x = std::uniform_real_distribution<double>(logVon, logBis)(zufall);
            // Jeder zehnte Fall an den Rändern des Bereichs: seine erste Periode, seine letzte.
            std::uint64_t periodeVon = std::min(static_cast<std::uint64_t>(std::exp2(x)), bereich.bis - 3);
            if (fall % 10 == 3) periodeVon = bereich.von;
            if (fall % 10 == 7) periodeVon = bereich.bis - 2;
            const std::uint64_t periodeBis = periodeVon + 1 + zufall() % 2;
            const std::uint64_t erster = periodeVon * detail::radPeriode + zufall() % 20000;
            const std::uint64_t letzter = erster + zufall() % 50000;
            const detail::TBinaerZahl b = KernZahl(n, fall % 2 == 0, zufall, periodeVon, periodeBis);
            SCOPED_TRACE(KernSpur(n, periodeVon, periodeBis, erster, letzter));
            const std::uint64_t soll = GmpSuche(n, periodeVon, periodeBis, erster, letzter);
            EXPECT_EQ(detail::SucheInPeriodenSkalar(b, periodeVon, periodeBis, erster, letzter), soll);
            EXPECT_EQ(detail::SucheInPerioden(b, periodeVon, periodeBis, erster, letzter), soll);
            if (detail::HatFma() && periodeBis <= detail::periodeBis2Hoch52) {
                EXPECT_EQ(detail::SucheInPeriodenFma(b, periodeVon, periodeBis, erster, letzter), soll);
            }
            if (detail::HatIfma() && periodeBis <= detail::periodeBis2Hoch52) {
                EXPECT_EQ(detail::SucheInPeriodenIfma(b, periodeVon, periodeBis, erster, letzter), soll);
            }
            if (detail::HatAvx2()) {
                EXPECT_EQ(detail::SucheInPeriodenAvx2Breit(b, periodeVon, periodeBis, erster, letzter), soll);
            }
        }
    }
}

// Teiler knapp über 2^32, an 2^52 (wo der FMA-Weg endet) und über 2^63, jeweils mit Kofaktoren, die N
// auf 2 … 16 Limbs zu 32 Bit bringen, und dasselbe N + 2 (ohne Teiler im Bereich oder mit einem anderen).
TEST(ProbedivisionKerne, TeilerAnDenGrenzenDerWege) {
    const std::vector<std::string> teiler = {
        "4294967311",          // die erste Primzahl über 2^32
        "4295967341",          // über 2^32 + 10^6
        "1099511627791",       // über 2^40
        "3377699720527897",    // über 1,5·2^50
        "4503599627370449",    // die letzte Primzahl unter 2^52
        "4503599627370517",    // die erste über 2^52
        "9223372036854775783", // die letzte unter 2^63
        "9223372036854775837", // die erste über 2^63
    };
    for (const std::string& text : teiler) {
        const TMpz d(text);
        const std::uint64_t dWert = std::stoull(text);
        for (const unsigned verschiebung : {0u, 1u, 40u, 200u, 450u}) {
            // Kofaktor: die nächste Primzahl über d·2^verschiebung (0: d selbst, N = d²).
            TMpz c = d;
            if (verschiebung > 0) {
                mpz_mul_2exp(c.get(), d.get(), verschiebung);
                c = NaechstePrimzahl(c);
            }
            for (const unsigned plus : {0u, 2u}) {
                TMpz n = Produkt(d, c);
                mpz_add_ui(n.get(), n.get(), plus);
                SCOPED_TRACE("N = " + n.Text() + " (d = " + text + ")");
                TFeld N;
                LangZahlRechnen::TextZuFeld(n.Text(), N);
                const detail::TBinaerZahl b = detail::ZuBinaer(N);
                const std::uint64_t erster = dWert - 40000;
                const std::uint64_t letzter = dWert + 40000;
                const std::uint64_t von = erster / detail::radPeriode;
                const std::uint64_t bis = letzter / detail::radPeriode + 1;
                const std::uint64_t soll = GmpSuche(n, von, bis, erster, letzter);
                if (plus == 0) {
                    EXPECT_EQ(soll, dWert) << "die Tabelle selbst";
                }
                EXPECT_EQ(detail::SucheInPerioden(b, von, bis, erster, letzter), soll);
                EXPECT_EQ(detail::SucheInPeriodenSkalar(b, von, bis, erster, letzter), soll);
                if (detail::HatAvx2()) {
                    EXPECT_EQ(detail::SucheInPeriodenAvx2Breit(b, von, bis, erster, letzter), soll);
                }
                if (detail::HatIfma() && bis <= detail::periodeBis2Hoch52) {
                    EXPECT_EQ(detail::SucheInPeriodenIfma(b, von, bis, erster, letzter), soll);
                }
            }
        }
    }
}

} // namespace
