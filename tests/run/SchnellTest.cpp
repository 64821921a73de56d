// Das ganze Verfahren Schnell gegen GMP (Urteile und Teiler bekannter Zusammensetzung), gegen eine
// erschöpfende Ordnungssuche über alle Primzahlen (kleinste Teiler von 2^e − 1), gegen TReferenz
// (ganze Läufe), und seine Hinweise und der Stoppwunsch.

#include "tests/run/Helferthread.h"
#include "tests/run/SchnellHilfen.h"

#include "run/PrimzahlLauf.h"
#include "run/Schnell.h"
#include "run/schnell/zerlegen/Kandidaten.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Zahlen.h"
#include "run/Referenz.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <primesieve.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SchnellHilfen;

// ---------------------------------------------------------------------------------------------
// Zufällige N unter 3,3 · 10^24: Urteil und D gegen die bekannte Zusammensetzung.

struct TZufallsZahl {
    const char* art;
    mpz_class n;
    mpz_class kleinsterPrimfaktor; // n selbst, wenn n prim ist
};

std::vector<TZufallsZahl> ZufallsZahlen() {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 4);
    const mpz_class schranke("3300000000000000000000000");
    std::vector<TZufallsZahl> zahlen;
    auto dazu = [&](const char* art, std::vector<mpz_class> faktoren) {
        mpz_class n = 1;
        for (const mpz_class& f : faktoren) n *= f;
        if (n >= schranke || n < 3 || n % 2 == 0) return;
        zahlen.push_back({art, n, *std::min_element(faktoren.begin(), faktoren.end())});
    };
    for (int i = 0; i < 60; ++i) {
        const unsigned long bits = 3 + static_cast<unsigned long>(i) * 78 / 60; // 3 … 80 Bits
        dazu("Primzahl", {ZufallsPrimzahl(zufall, bits)});
        // ausgewogene Halbprimzahlen: zwei Faktoren gleicher Länge, bis 2 · 40 Bits
        const unsigned long halb = 2 + static_cast<unsigned long>(i) * 39 / 60;
        dazu("Halbprimzahl", {ZufallsPrimzahl(zufall, halb), ZufallsPrimzahl(zufall, halb)});
        // Primzahlpotenzen p^k
        const unsigned long k = 2 + static_cast<unsigned long>(i % 4);
        const mpz_class p =
            ZufallsPrimzahl(zufall, std::max(2ul, 80 / k - static_cast<unsigned long>(i % 5)));
        dazu("Primzahlpotenz", std::vector<mpz_class>(k, p));
        // viele Faktoren verschiedener Länge
        std::vector<mpz_class> viele;
        mpz_class produkt = 1;
        while (true) {
            const mpz_class f = ZufallsPrimzahl(zufall, 2 + mpz_class(zufall.get_z_range(30)).get_ui());
            if (produkt * f >= schranke) break;
            produkt *= f;
            viele.push_back(f);
        }
        if (!viele.empty()) dazu("viele Faktoren", viele);
    }
    // Carmichael-Zahlen nach Chernick: (6k + 1)(12k + 1)(18k + 1) mit drei Primfaktoren.
    int carmichael = 0;
    for (unsigned long k = 1; carmichael < 40; ++k) {
        const unsigned long kk = k * k * 7919 % 1000000 + k; // über den Bereich verteilt
        const mpz_class a = 6 * mpz_class(kk) + 1, b = 12 * mpz_class(kk) + 1, c = 18 * mpz_class(kk) + 1;
        if (IstPrimGmp(a) && IstPrimGmp(b) && IstPrimGmp(c)) {
            dazu("Carmichael", {a, b, c});
            ++carmichael;
        }
    }
    return zahlen;
}

TEST(SchnellZufall, UrteilUndTeilerGegenZusammensetzung) {
    SCOPED_TRACE("Saat " + std::to_string(saat + 4));
    for (const TZufallsZahl& z : ZufallsZahlen()) {
        SCOPED_TRACE(std::string(z.art) + ": n = " + z.n.get_str());
        const bool prim = z.kleinsterPrimfaktor == z.n;
        ASSERT_EQ(prim, IstPrimGmp(z.n)); // die Vorrichtung
        const TAntwort a = FrageSchnell(z.n);
        EXPECT_EQ(a.prim, prim);
        if (!prim) {
            EXPECT_EQ(a.teiler, z.kleinsterPrimfaktor);
        }
    }
}

TEST(SchnellZufall, UeberDerSchrankeBewiesenNachPocklington) {
    // Primzahlen über der Miller-Rabin-Schranke (bis 128 Bit) beweist Pocklington mit zerlegtem n − 1,
    // und ein solcher Primfaktor neben einem kleinen lässt D bekannt sein. Ohne Beweis liefe die
    // Probedivision endlos; dann hält der Test nach der Frist an und scheitert.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 7);
    SCOPED_TRACE("Saat " + std::to_string(saat + 7));
    for (int i = 0; i < 30; ++i) {
        const mpz_class p = BeweisbarePrimzahl(zufall, 83 + static_cast<unsigned long>(i));
        const mpz_class klein = ZufallsPrimzahl(zufall, 17 + static_cast<unsigned long>(i) % 20);
        const std::vector<std::pair<mpz_class, mpz_class>> faelle = {{p, 0}, {klein * p, klein}};
        for (const auto& [n, d] : faelle) {
            if (n >= (mpz_class(1) << 128)) continue;
            SCOPED_TRACE("n = " + n.get_str());
            TAntwort a;
            ASSERT_NO_THROW(a = FrageMitFrist(n, std::chrono::seconds(120)));
            EXPECT_EQ(a.prim, d == 0);
            EXPECT_EQ(a.teiler, d);
        }
    }
}

TEST(SchnellKette, KerneWechselnAnDerMillerRabinSchranke) {
    // Die eine Kette wählt unter der Schranke die Kerne zu 128 Bit (still, ohne Hinweis), darüber BPSW,
    // Beweis und Zerlegen auf GMP mit Hinweisen. Zahlen dicht unter und über der Schranke, und Teile,
    // die beim Zerlegen darüber unter sie fallen: D stimmt auf beiden Seiten.
    const mpz_class schranke = AusU128(MillerRabinSchranke);
    const auto vorige = [](mpz_class x) {
        do x -= 2; while (!IstPrimGmp(x));
        return x;
    };
    const auto naechste = [](const mpz_class& x) {
        mpz_class p;
        mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
        return p;
    };
    const mpz_class p40 = naechste(mpz_class(1) << 40);
    const mpz_class wurzel = sqrt(schranke);
    const mpz_class p30 = naechste(mpz_class(1) << 30), q30 = naechste(p30 + 1000);
    const mpz_class gross = naechste(mpz_class(1) << 100);
    struct TFall {
        const char* warum;
        mpz_class n;
        mpz_class d;        // 0: prim
        const char* anfang; // nullptr: ohne Hinweis, sonst beginnt der erste so
    };
    const TFall faelle[] = {
        {"Primzahl unter der Schranke", vorige(schranke | 1), 0, nullptr},
        {"Primzahl über der Schranke", naechste(schranke), 0, "wahrscheinlich prim (BPSW-Test), Beweis durch "},
        {"p · q knapp unter der Schranke", p40 * vorige(schranke / p40 | 1), p40, nullptr},
        {"p · q knapp über der Schranke", p40 * naechste(schranke / p40 + 1), p40, "zusammengesetzt (BPSW-Test)"},
        {"p² knapp unter der Schranke", vorige(wurzel | 1) * vorige(wurzel | 1), vorige(wurzel | 1), nullptr},
        // an der Wurzel geteilt, die Wurzel unter der Schranke: fertig, bevor es etwas zu melden gibt
        {"p² knapp über der Schranke", naechste(wurzel) * naechste(wurzel), naechste(wurzel), nullptr},
        {"p · q · Primzahl zu 100 Bit: Teile fallen beim Zerlegen unter die Schranke", p30 * q30 * gross, p30,
         "zusammengesetzt (BPSW-Test)"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(std::string(f.warum) + ": n = " + f.n.get_str());
        ASSERT_EQ(f.n < schranke, std::string(f.warum).find("unter der Schranke") != std::string::npos);
        TSteuerung steuerung;
        std::vector<std::string> hinweise;
        steuerung.hinweis = [&](const std::string& text) { hinweise.push_back(text); };
        const TAntwort a = FrageSchnell(f.n, steuerung);
        EXPECT_EQ(a.prim, f.d == 0);
        EXPECT_EQ(a.teiler, f.d);
        if (f.anfang == nullptr) {
            EXPECT_TRUE(hinweise.empty()) << hinweise.front();
        } else {
            ASSERT_FALSE(hinweise.empty());
            EXPECT_EQ(hinweise.front().rfind(f.anfang, 0), 0u) << hinweise.front();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Über 128 Bit: Zerlegen ohne Budget, Beweise, D aus dem kleinsten bewiesenen Faktor.

TEST(SchnellGross, KleinerFaktorMalBewiesenerGrosserFaktor) {
    // 10 bis 15 Ziffern mal 30 bis 60 Ziffern (bis 128 Bit und darüber): ECM findet den kleinen,
    // Pocklington beweist den großen, D ist der kleine, ohne Probedivision.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 12);
    for (int i = 0; i < 8; ++i) {
        const unsigned long kleinZiffern = 10 + static_cast<unsigned long>(i) % 6;
        const unsigned long grossZiffern = 30 + static_cast<unsigned long>(i) * 30 / 7;
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, kleinZiffern - 1);
        p += zufall.get_z_range(p * 8);
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        const mpz_class q = BeweisbarePrimzahl(zufall, grossZiffern * 10 / 3);
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        TAntwort a;
        ASSERT_NO_THROW(a = FrageMitFrist(p * q, std::chrono::seconds(120)));
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p);
        // q allein: bewiesen prim
        ASSERT_NO_THROW(a = FrageMitFrist(q, std::chrono::seconds(120)));
        EXPECT_TRUE(a.prim);
    }
}

TEST(SchnellGross, GefundenerFaktorBegrenztDieSuche) {
    // 6 bis 7 Ziffern mal eine Primzahl mit 40 bis 60 Ziffern (beliebig, meist ohne Beweis): ECM
    // findet den kleinen Faktor, und die Probedivision des Rests bis unter ihn bestätigt ihn als D.
    // Dazu das Produkt dreier Primzahlen, deren mittlere der Rest verbirgt.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 13);
    for (int i = 0; i < 6; ++i) {
        const mpz_class p = ZufallsPrimzahl(zufall, 18 + static_cast<unsigned long>(i) % 5);
        const mpz_class q = ZufallsPrimzahl(zufall, 135 + static_cast<unsigned long>(i) * 13);
        SCOPED_TRACE("p = " + p.get_str() + ", q = " + q.get_str());
        TAntwort a;
        ASSERT_NO_THROW(a = FrageMitFrist(p * q, std::chrono::seconds(120)));
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p);
    }
}

// ---------------------------------------------------------------------------------------------
// 2^e − 1 für jedes e von 1 bis 999.

// Der kleinste Primteiler von 2^e − 1 unter einer Grenze, für alle e bis 999 zugleich: für jede
// Primzahl q die Ordnung von 2 durch fortgesetztes Verdoppeln (höchstens 999 Schritte); q teilt
// 2^e − 1 genau dann, wenn die Ordnung e teilt. Unabhängig von Kandidatenklassen und Sieb.
std::vector<std::uint64_t> KleinsteTeilerBis(std::uint64_t grenze) {
    std::vector<std::uint64_t> teiler(1000, 0);
    std::vector<std::uint64_t> ordnungen;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::uint64_t>> teilErgebnis(threads, std::vector<std::uint64_t>(1000, 0));
    std::vector<std::thread> arbeiter;
    for (unsigned t = 0; t < threads; ++t) {
        arbeiter.emplace_back([&, t] {
            const std::uint64_t von = grenze / threads * t,
                                bis = t + 1 == threads ? grenze : grenze / threads * (t + 1);
            primesieve::iterator it(std::max<std::uint64_t>(von, 3) - 1);
            std::vector<std::uint64_t>& ergebnis = teilErgebnis[t];
            for (std::uint64_t q = it.next_prime(); q < bis; q = it.next_prime()) {
                if (q < 3) continue;
                std::uint64_t x = 1;
                for (unsigned d = 1; d <= 999; ++d) {
                    x <<= 1;
                    if (x >= q) x -= q;
                    if (x == 1) {
                        for (unsigned e = d; e <= 999; e += d) {
                            if (ergebnis[e] == 0) ergebnis[e] = q;
                        }
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& a : arbeiter) a.join();
    for (unsigned e = 1; e <= 999; ++e) {
        for (unsigned t = 0; t < threads; ++t) {
            if (teilErgebnis[t][e] != 0) {
                teiler[e] = teilErgebnis[t][e];
                break;
            }
        }
    }
    return teiler;
}

// Führt den ganzen Lauf im Modus "berechnen" aus; steht das Urteil fest, D aber nicht (Hinweis
// vor der Antwort) und sagt das Orakel, dass D jenseits seiner Grenze liegt, hält der Lauf an.
void PruefeMersenne(std::uint64_t orakelGrenze) {
    const std::vector<std::uint64_t> teiler = KleinsteTeilerBis(orakelGrenze);
    TSchnell schnell(2);
    for (unsigned e = 1; e <= 999; ++e) {
        SCOPED_TRACE("e = " + std::to_string(e));
        const mpz_class n = Mersenne(e);
        const bool prim = IstPrimGmp(n);
        TSteuerung steuerung;
        std::optional<std::string> hinweis;
        steuerung.hinweis = [&](const std::string& text) {
            hinweis = text;
            if (teiler[e] == 0 && text.rfind("zusammengesetzt", 0) == 0) steuerung.Stoppe();
        };
        TLaufErgebnis ergebnis;
        bool abgebrochen = false;
        try {
            FuehreLaufAus(TEingaben{1, static_cast<int>(e), ""}, schnell, steuerung, ergebnis);
        } catch (const EAbbruch&) {
            abgebrochen = true;
        }
        if (e == 1) {
            EXPECT_FALSE(ergebnis.prim); // die 1 (der Lauf, nicht das Verfahren)
            continue;
        }
        if (abgebrochen) {
            // Nur ein zusammengesetztes N ohne Teiler unter der Grenze hält hier an, nach dem Urteil.
            ASSERT_TRUE(hinweis.has_value());
            EXPECT_FALSE(prim);
            EXPECT_EQ(hinweis->rfind("zusammengesetzt", 0), 0u) << *hinweis;
            continue;
        }
        ASSERT_TRUE(ergebnis.fertig);
        EXPECT_EQ(ergebnis.prim, prim);
        if (prim) continue;
        // Die Zeilen nach "Teiler sind:" bis "und" sind D.
        const auto teilerZeile = std::find(ergebnis.zeilen.begin(), ergebnis.zeilen.end(), "Teiler sind:");
        const auto und = std::find(teilerZeile, ergebnis.zeilen.end(), "und");
        ASSERT_NE(und, ergebnis.zeilen.end());
        std::string ziffern;
        for (auto it = teilerZeile + 1; it != und; ++it) {
            for (char c : *it) {
                if (c != ' ') ziffern += c;
            }
        }
        const mpz_class d(ziffern);
        if (teiler[e] != 0) {
            EXPECT_EQ(d, mpz_class(std::to_string(teiler[e])));
        } else {
            // D liegt über der Grenze des Orakels: ein Primteiler, und keiner darunter.
            EXPECT_TRUE(IstPrimGmp(d));
            EXPECT_EQ(n % d, 0);
            EXPECT_GE(d, orakelGrenze);
        }
    }
}

TEST(SchnellMersenne, JedesEBis999MitTeilernUnter2hoch24) { PruefeMersenne(std::uint64_t{1} << 24); }

TEST(SchnellMersenneLangsam, JedesEBis999MitTeilernUnter10hoch9) { PruefeMersenne(1000000000); }

TEST(SchnellMersenne, KandidatensucheFindetKleinsteTeiler) {
    // Direkt: 2^e − 1 für zusammengesetztes und primes e, Suche ab 3 (auch unter den Siebprimzahlen).
    TSteuerung steuerung;
    const std::vector<std::uint64_t> teiler = KleinsteTeilerBis(std::uint64_t{1} << 20);
    for (unsigned e = 3; e <= 999; e += 2) {
        if (teiler[e] == 0) continue;
        EXPECT_EQ(SucheMersenneTeiler(e, 3, u128{1} << 20, steuerung, 0), teiler[e]) << "e = " << e;
    }
}

// ---------------------------------------------------------------------------------------------
// Ganze Läufe gegen TReferenz, Zeile für Zeile.

TEST(SchnellGegenReferenz, GanzeLaeufe) {
    std::vector<TEingaben> eingaben;
    for (int e = 1; e <= 44; ++e) eingaben.push_back({1, e, ""});
    for (const char* text : {"0", "1", "2", "3", "4", "9", "25", "1000", "1000000007", "00000000000000000007",
                             "000000000000000000000000000000000091", "999999999999", "999966000289",
                             "4295098369", "18446744073709551617"}) {
        eingaben.push_back({0, 13, text});
    }
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 6);
    for (int i = 0; i < 40; ++i) {
        mpz_class n;
        if (i % 2 == 0) {
            n = zufall.get_z_range(mpz_class("1000000000000")) + 2; // bis 10^12
        } else {
            mpz_class p, q;
            mpz_nextprime(p.get_mpz_t(), mpz_class(zufall.get_z_range(1000000) + 1000).get_mpz_t());
            mpz_nextprime(q.get_mpz_t(), mpz_class(zufall.get_z_range(1000000) + 1000).get_mpz_t());
            n = p * q;
        }
        eingaben.push_back({0, 13, n.get_str()});
    }
    TSchnell schnell(2);
    TReferenz referenz;
    for (const TEingaben& ein : eingaben) {
        SCOPED_TRACE("Modus " + std::to_string(ein.modus) + ", e = " + std::to_string(ein.exponent) +
                     ", Text " + ein.zahlText);
        TSteuerung steuerung;
        TLaufErgebnis a;
        TLaufErgebnis b;
        FuehreLaufAus(ein, schnell, steuerung, a);
        FuehreLaufAus(ein, referenz, steuerung, b);
        EXPECT_EQ(a.zeilen, b.zeilen);
        EXPECT_EQ(a.prim, b.prim);
        EXPECT_EQ(a.urteil, b.urteil);
        EXPECT_EQ(a.farbe, b.farbe);
    }
}

TEST(SchnellGegenReferenz, GrosseZahlMitKleinemTeilerUndFuehrendenNullen) {
    // 300 Ziffern mit dem kleinsten Teiler 1009 · … und führenden Nullgruppen: W ist lang.
    mpz_class n = mpz_class(1009) * ((mpz_class(10) << 900) + 1);
    while (n % 3 == 0 || n % 5 == 0 || n % 7 == 0) n += 2018;
    const std::string text = "000000000000000000" + n.get_str();
    TSchnell schnell(2);
    TReferenz referenz;
    TSteuerung steuerung;
    TLaufErgebnis a;
    TLaufErgebnis b;
    FuehreLaufAus({0, 13, text}, schnell, steuerung, a);
    FuehreLaufAus({0, 13, text}, referenz, steuerung, b);
    EXPECT_EQ(a.zeilen, b.zeilen);
    EXPECT_EQ(a.urteil, b.urteil);
}

// ---------------------------------------------------------------------------------------------
// Hinweise und Stopp.

// Die kleinste Primzahl über 10^399: n − 1 lässt sich nicht billig zerlegen, der Beweis dauert Sekunden.
mpz_class Primzahl400() {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, 399);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    return p;
}

TEST(SchnellSteuerung, HinweisVorDerAntwortUndStopp) {
    // Jeder Lauf meldet, was bewiesen ist und was läuft; angehalten wird beim erwarteten Hinweis. Nie
    // darf einer eine Probedivision als Beweis ankündigen, die nicht läuft.
    struct TFall {
        const char* warum;
        mpz_class n;
        const char* anfang; // der Hinweis, bei dem angehalten wird, beginnt so
    };
    mpz_class q;
    mpz_nextprime(q.get_mpz_t(), mpz_class(mpz_class(1) << 100).get_mpz_t());
    const TFall faelle[] = {
        {"2^137 − 1: Lucas-Lehmer zusammengesetzt, D hat 20 Ziffern", Mersenne(137),
         "zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht: "},
        {"2^523 − 1: D mit 69 Ziffern, für ECM außer Reichweite", Mersenne(523),
         "zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht: ECM"},
        {"2^289 − 1 = (2^17 − 1) · Φ_289(2): 131071 liegt über den kleinen Primzahlen", Mersenne(289),
         "zusammengesetzt (2^17 − 1 teilt die Zahl)"},
        {"Produkt zweier großer Primzahlen, 3 Gruppen", q * ((mpz_class(1) << 89) - 1),
         "zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: ECM"},
        {"Quadrat einer 100-Bit-Primzahl", q * q, "zusammengesetzt (Quadratzahl), "},
        {"eine Primzahl mit 400 Ziffern", Primzahl400(), "wahrscheinlich prim (BPSW-Test), Beweis durch "},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.warum);
        TSteuerung steuerung;
        std::vector<std::string> hinweise;
        steuerung.hinweis = [&](const std::string& text) {
            hinweise.push_back(text);
            if (text.rfind(f.anfang, 0) == 0) steuerung.Stoppe();
        };
        try {
            FrageSchnell(f.n, steuerung);
        } catch (const EAbbruch&) {
        }
        ASSERT_FALSE(hinweise.empty());
        EXPECT_EQ(hinweise.back().rfind(f.anfang, 0), 0u) << hinweise.back();
        for (const std::string& h : hinweise) {
            EXPECT_EQ(h.find("Probedivision läuft"), std::string::npos) << h;
        }
        // jeder Hinweis sagt etwas Neues
        for (std::size_t i = 1; i < hinweise.size(); ++i) {
            EXPECT_NE(hinweise[i], hinweise[i - 1]);
        }
    }
}

TEST(SchnellSteuerung, KleinerBewiesenerFaktorErsetztDenBeweisDesKofaktors) {
    // Ist unter dem kleinsten bewiesenen Primfaktor schnell ausgeschlossen, dass es einen kleineren
    // gibt, bleibt der große Kofaktor ohne Beweis: kein ECPP, kein Pocklington für ihn, und D stimmt.
    mpz_class gross, klein;
    mpz_ui_pow_ui(gross.get_mpz_t(), 10, 120);
    mpz_nextprime(gross.get_mpz_t(), gross.get_mpz_t());
    mpz_nextprime(klein.get_mpz_t(), mpz_class(1000000).get_mpz_t());
    struct TFall {
        const char* warum;
        mpz_class n;
        mpz_class d;
    };
    const TFall faelle[] = {
        {"2^241 − 1 = 22000409 · (Primzahl mit 66 Ziffern): Suche unter 2kp + 1", Mersenne(241), 22000409},
        {"2^269 − 1 = 13822297 · (Primzahl mit 74 Ziffern)", Mersenne(269), 13822297},
        {"1000003 · (Primzahl mit 121 Ziffern): Probedivision bis 1000002", klein * gross, klein},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.warum);
        ASSERT_TRUE(IstPrimGmp(f.n / f.d));
        TSteuerung steuerung;
        std::vector<std::string> hinweise;
        steuerung.hinweis = [&](const std::string& text) { hinweise.push_back(text); };
        const TAntwort a = FrageSchnell(f.n, steuerung);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, f.d);
        for (const std::string& h : hinweise) {
            EXPECT_EQ(h.find("Beweis eines Faktors"), std::string::npos) << h;
            EXPECT_EQ(h.find("ECPP"), std::string::npos) << h;
        }
    }
}

TEST(SchnellSteuerung, StoppAusAnderemThreadInLangenPhasen) {
    // Lucas-Lehmer für die getippte 2^44497 − 1 (13.395 Ziffern) dauert Sekunden, der Beweis einer
    // Primzahl mit 400 Ziffern auch; ECM auf dem Produkt zweier Primzahlen zu 120 Bits und auf 2^523 − 1
    // (D mit 69 Ziffern) endet nicht absehbar. Alle halten binnen einer Sekunde an.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    const mpz_class halb = ZufallsPrimzahl(zufall, 120) * ZufallsPrimzahl(zufall, 120);
    for (const mpz_class& n : {Mersenne(44497), Primzahl400(), halb, Mersenne(523)}) {
        TSteuerung steuerung;
        std::chrono::steady_clock::time_point gestoppt;
        std::thread stopper = Helferthread::StarteHelfer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gestoppt = std::chrono::steady_clock::now();
            steuerung.Stoppe();
        });
        EXPECT_THROW(FrageSchnell(n, steuerung), EAbbruch);
        const auto ende = std::chrono::steady_clock::now();
        stopper.join();
        // versprochen ist eine Sekunde; der Spielraum gilt zwei belasteten Kernen (CI, Sanitizer)
        EXPECT_LT(ende - gestoppt, std::chrono::seconds(3));
    }
}

TEST(SchnellSteuerung, FortschrittInDerKandidatensuche) {
    // Die Suche unter 2kp + 1 für 2^523 − 1 (kleinster Primfaktor mit 69 Ziffern) meldet den
    // erreichten Kandidaten und die Wurzel.
    TSteuerung steuerung;
    std::vector<TFortschritt> meldungen;
    steuerung.fortschritt = [&](const TFortschritt& f) {
        meldungen.push_back(f);
        if (meldungen.size() == 3) steuerung.Stoppe();
    };
    EXPECT_THROW(SucheMersenneTeiler(523, 3, u128{1} << 100, steuerung, 1e78L), EAbbruch);
    ASSERT_EQ(meldungen.size(), 3u);
    EXPECT_LT(meldungen[0].teiler, meldungen[2].teiler);
    EXPECT_GT(meldungen[2].wurzel, 1e77L);
}

} // namespace
