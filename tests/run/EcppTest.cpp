// Der ECPP-Beweis mit Zertifikat: Klassenzahlen und Klassenpolynome gegen PARI/GP (gp, nur für die
// Tests), Wurzeln und Cornacchia gegen ihre Definition, Zertifikate zufälliger Primzahlen (Saat im
// Protokoll), von Mersenne-Primzahlen und von Primzahlen mit glattem N − 1, die gp mit
// primecertisvalid annimmt; jedes verfälschte Feld weist die eigene Prüfung ab; zusammengesetzte
// Zahlen (starke Pseudoprimzahlen, Carmichael-Zahlen, Produkte naher Primzahlen) werden nie "prim".
// Die langen Fälle tragen "langsam".

#include "tests/run/GpOrakel.h"
#include "tests/run/Helferthread.h"
#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"
#include "run/schnell/beweis/ecpp/Kurve.h"
#include "run/schnell/beweis/ecpp/Ordnungen.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using Zufallszahlen::saat;

bool IstPrimGmp(const mpz_class& x) { return mpz_probab_prime_p(x.get_mpz_t(), 40) != 0; }

// Sagt gp zum Zertifikatstext 1? Leer, wenn gp nicht antwortet.
std::string GpUrteil(const std::string& text) { return GpOrakel::ZertifikatUrteil(text); }

// Beweist p, prüft das Zertifikat selbst und mit gp.
void PruefeZertifikatMitGp(const mpz_class& p, const std::string& was, unsigned threads = 0) {
    SCOPED_TRACE(was + ": p = " + p.get_str());
    TSteuerung steuerung;
    const TEcppErgebnis e = BeweiseEcpp(p, steuerung, threads);
    ASSERT_EQ(e.urteil, TEcppUrteil::Prim);
    ASSERT_TRUE(e.zertifikat.has_value());
    EXPECT_EQ(e.zertifikat->zahl, p);
    const std::string text = ZertifikatText(*e.zertifikat, was);
    const TZertifikatPruefung eigene = PruefeZertifikatText(text, steuerung, threads);
    EXPECT_EQ(eigene.urteil, TZertifikatUrteil::Gueltig) << eigene.grund;
    EXPECT_EQ(eigene.zahl, p);
    EXPECT_EQ(GpUrteil(text), "1") << text;
}

TEST(EcppKlassenpolynom, KlassenzahlenWieGp) {
    constexpr long grenze = 3000;
    const std::vector<unsigned> h = KlassenZahlenBis(grenze);
    const auto zeilen = GpOrakel::Frage("for(d=3," + std::to_string(grenze) +
                                        ", if(isfundamental(-d), print(d, \" \", qfbclassno(-d))));");
    ASSERT_GT(zeilen.size(), 800u) << "gp antwortet nicht (Debian pari-gp)";
    for (const std::string& z : zeilen) {
        std::istringstream ein(z);
        long d = 0;
        unsigned klassen = 0;
        ein >> d >> klassen;
        EXPECT_TRUE(IstFundamentaldiskriminante(-d)) << d;
        EXPECT_EQ(h[static_cast<size_t>(d)], klassen) << "D = −" << d;
        EXPECT_EQ(ReduzierteFormen(-d).size(), klassen) << "D = −" << d;
    }
}

TEST(EcppKlassenpolynom, HilbertWieGp) {
    // Kleine Grade und die Diskriminanten der Liste mit dem größten |D| (die meisten Bits je
    // Koeffizient) und dem größten Grad
    std::vector<long> faelle{-7, -8, -15, -23, -71, -199};
    const auto& liste = EcppDiskriminanten();
    ASSERT_FALSE(liste.empty());
    faelle.push_back(liste.back().D);
    faelle.push_back(
        std::min_element(liste.begin(), liste.end(), [](auto& a, auto& b) { return a.D < b.D; })->D);
    for (long D : faelle) {
        SCOPED_TRACE("D = " + std::to_string(D));
        ASSERT_TRUE(IstFundamentaldiskriminante(D));
        const std::vector<mpz_class>& h = HilbertPolynom(D);
        const auto zeilen =
            GpOrakel::Frage("v=Vecrev(polclass(" + std::to_string(D) + ")); for(i=1,#v, print(v[i]));");
        ASSERT_EQ(zeilen.size(), h.size()) << "gp antwortet nicht oder Grad falsch";
        for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(h[i].get_str(), zeilen[i]) << "Koeffizient " << i;
    }
}

TEST(EcppDiskriminanten, WurzelUndCornacchia) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    int loesungen = 0;
    for (int fall = 0; fall < 40; ++fall) {
        // Primzahlen ≡ 1 (mod 8) zuerst: dort läuft Tonelli–Shanks durch seine Schleife
        mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 30 + fall);
        if (fall < 20) {
            while (p % 8 != 1 || !IstPrimGmp(p)) p += 2;
        }
        SCOPED_TRACE("p = " + p.get_str());
        for (long D : {-3L, -4L, -7L, -8L, -15L, -20L, -23L, -163L, -427L}) {
            if (mpz_si_kronecker(D, p.get_mpz_t()) != 1) continue;
            const auto r = WurzelModulo(D, p);
            ASSERT_TRUE(r.has_value()) << "D = " << D;
            EXPECT_EQ(mpz_class((*r * *r - D) % p), 0) << "D = " << D;
            const auto uv = Cornacchia(D, p, *r);
            if (!uv) continue;
            ++loesungen;
            EXPECT_EQ(uv->first * uv->first - D * uv->second * uv->second, 4 * p) << "D = " << D;
            for (const mpz_class& t : Spuren(D, uv->first, uv->second)) {
                EXPECT_LE(t * t, 4 * p) << "Hasse, D = " << D; // |t| ≤ 2√p
            }
        }
    }
    EXPECT_GT(loesungen, 20); // h(D) ≤ 2: etwa ein Viertel aller Paare hat eine Lösung
    // Lange Moduln: dort rechnet die Potenz einer kleinen Basis selbst (auch negative a, ±|a|^k), beide
    // Zweige (p ≡ 3 mod 4 und Tonelli–Shanks)
    for (unsigned long ziffern : {450ul, 650ul}) { // 1495 und 2160 Bits
        for (int rest : {3, 1}) {
            mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
            while (p % 4 != rest) mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
            SCOPED_TRACE("p = " + p.get_str());
            for (long a : {-3L, -4L, -7L, 5L, -8L, 8L, 13L, -4294967291L, 4294967291L}) {
                if (mpz_si_kronecker(a, p.get_mpz_t()) != 1) continue;
                const auto r = WurzelModulo(a, p);
                ASSERT_TRUE(r.has_value()) << "a = " << a;
                EXPECT_EQ(mpz_class((*r * *r - a) % p), 0) << "a = " << a;
            }
        }
    }
    // Modulo n = p·q: ist a kein Quadrat modulo p und q (Jacobi-Symbol modulo n dennoch 1), gibt es
    // keine Wurzel; sonst ist eine gelieferte Wurzel richtig.
    const mpz_class p("1000000000000000000117"), q("1000000000000000000193");
    const mpz_class n = p * q;
    int ohneWurzel = 0;
    for (long a = 2; a < 200; ++a) {
        if (mpz_si_kronecker(a, n.get_mpz_t()) != 1) continue;
        const auto r = WurzelModulo(a, n);
        if (mpz_si_kronecker(a, p.get_mpz_t()) == -1) {
            ++ohneWurzel;
            EXPECT_FALSE(r.has_value()) << "a = " << a;
        } else if (r) {
            EXPECT_EQ(mpz_class((*r * *r - a) % n), 0) << "a = " << a;
        }
    }
    EXPECT_GT(ohneWurzel, 10);
}

TEST(EcppDiskriminanten, HauptgeschlechtVerliertKeineLoesung) {
    // Das Hauptgeschlecht filtert vor der Wurzel: jede Lösung von 4p = u² + |D|·v², die Cornacchia
    // findet, muss es durchlassen; und es soll merklich mehr verwerfen als (D/p) allein.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 4);
    SCOPED_TRACE("Saat " + std::to_string(saat + 4));
    const auto& liste = EcppDiskriminanten();
    ASSERT_GE(liste.size(), 400u);
    long quadratisch = 0, durchgelassen = 0, loesungen = 0;
    for (int fall = 0; fall < 6; ++fall) {
        const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 40);
        SCOPED_TRACE("p = " + p.get_str());
        for (size_t i = 0; i < 400; ++i) {
            const TDiskriminante& d = liste[i];
            long produkt = 1;
            for (long e : d.primdiskriminanten) produkt *= e;
            ASSERT_EQ(produkt, d.D);
            if (mpz_si_kronecker(d.D, p.get_mpz_t()) != 1) continue;
            ++quadratisch;
            const bool haupt = PruefeHauptgeschlecht(d, p) == 1;
            durchgelassen += haupt ? 1 : 0;
            const auto r = WurzelModulo(d.D, p);
            ASSERT_TRUE(r.has_value());
            if (Cornacchia(d.D, p, *r)) {
                ++loesungen;
                EXPECT_TRUE(haupt) << "D = " << d.D;
            }
        }
    }
    EXPECT_GT(loesungen, 20);
    EXPECT_LT(durchgelassen * 3, quadratisch * 2) << durchgelassen << " von " << quadratisch;
}

TEST(EcppDiskriminanten, WurzelnAusPrimdiskriminanten) {
    // √D als Produkt der √e: für eine Primzahl zu jedem D im Hauptgeschlecht eine Wurzel, auch wenn
    // viele D dieselben e teilen und mehrere Threads zugleich fragen.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 6);
    SCOPED_TRACE("Saat " + std::to_string(saat + 6));
    const auto& liste = EcppDiskriminanten();
    for (unsigned long ziffern : {25ul, 80ul}) {
        mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
        while (p % 8 != 1 || !IstPrimGmp(p)) p += 2; // Tonelli–Shanks mit Schleife
        SCOPED_TRACE("p = " + p.get_str());
        // mit 80 Ziffern nach dem Vorrang der Stufe: wer auf ein e wartet, rechnet die nächsten voraus
        std::vector<long> vorrang;
        if (ziffern == 80) {
            std::vector<const TDiskriminante*> zeiger;
            for (const TDiskriminante& d : liste) zeiger.push_back(&d);
            TReihenfolgeTafel(zeiger).Ganz(p, vorrang);
            ASSERT_GT(vorrang.size(), 100u);
        }
        const TWurzelVorrat vorrat(p, vorrang);
        std::atomic<int> fehler{0}, geprueft{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < 3; ++k) {
            threads.emplace_back([&] {
                for (size_t i = 0; i < 600; ++i) {
                    if (PruefeHauptgeschlecht(liste[i], p) != 1) continue;
                    const auto r = vorrat.Wurzel(liste[i]);
                    if (!r || mpz_class((*r * *r - liste[i].D) % p) != 0 || *r < 0 || *r >= p) ++fehler;
                    ++geprueft;
                }
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(fehler.load(), 0);
        EXPECT_GT(geprueft.load(), 3 * 40);
    }
    // Modulo n = p·q hat −7 keine Wurzel, wenn −7 modulo p und q kein Quadrat ist: dann auch kein D,
    // das −7 enthält (das Jacobi-Symbol modulo n ist trotzdem 1).
    const mpz_class p("1000000000000000000193"), q("1000000000000000000217");
    ASSERT_EQ(mpz_si_kronecker(-7, p.get_mpz_t()), -1);
    ASSERT_EQ(mpz_si_kronecker(-7, q.get_mpz_t()), -1);
    const TWurzelVorrat vorrat(p * q);
    for (const TDiskriminante& d : liste) {
        if (std::find(d.primdiskriminanten.begin(), d.primdiskriminanten.end(), -7) ==
            d.primdiskriminanten.end())
            continue;
        EXPECT_FALSE(vorrat.Wurzel(d).has_value()) << "D = " << d.D;
    }
}

TEST(EcppDiskriminanten, ReihenfolgeMitWenigenWurzeln) {
    // Eine Umordnung der Liste: zuerst das Hauptgeschlecht, Staffel um Staffel mit je höchstens
    // WurzelStaffel neuen Primdiskriminanten, in der Staffel kleine Grade h/2^(t−1) zuerst; die übrigen
    // dahinter. Ein e, das N teilt, bringt seine D an den Anfang (dort erkennt die Prüfung N).
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 11);
    SCOPED_TRACE("Saat " + std::to_string(saat + 11));
    std::vector<const TDiskriminante*> liste;
    for (const TDiskriminante& d : EcppDiskriminanten()) liste.push_back(&d);
    const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 300);
    for (const mpz_class& N : {p, mpz_class(7 * p)}) {
        const std::vector<const TDiskriminante*> r = EcppReihenfolge(N, liste);
        std::vector<const TDiskriminante*> a = liste, b = r;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b);
        auto enthaelt = [](const TDiskriminante* d, long e) {
            return std::find(d->primdiskriminanten.begin(), d->primdiskriminanten.end(), e) !=
                   d->primdiskriminanten.end();
        };
        size_t i = 0;
        while (i < r.size() && N % 7 == 0 && enthaelt(r[i], -7)) ++i;
        if (N % 7 == 0) {
            EXPECT_GT(i, 20u);
            EXPECT_EQ(std::count_if(r.begin() + static_cast<long>(i), r.end(),
                                    [&](const TDiskriminante* d) { return enthaelt(d, -7); }),
                      0);
        }
        // der Rang jedes e mit (e/N) = 1 nach |e|; die Staffel eines D ist die seines größten e
        std::vector<long> gut;
        for (const TDiskriminante* d : liste) {
            for (long e : d->primdiskriminanten) {
                if (mpz_si_kronecker(e, N.get_mpz_t()) == 1 &&
                    std::find(gut.begin(), gut.end(), e) == gut.end())
                    gut.push_back(e);
            }
        }
        std::sort(gut.begin(), gut.end(), [](long x, long y) {
            return std::labs(x) < std::labs(y) || (std::labs(x) == std::labs(y) && x < y);
        });
        std::pair<size_t, unsigned> vorige{0, 0};
        size_t haupt = 0, ersteStaffel = 0, ersteStaffeln = 0;
        for (; i < r.size() && PruefeHauptgeschlecht(*r[i], N) == 1; ++i, ++haupt) {
            size_t rang = 0;
            for (long e : r[i]->primdiskriminanten) {
                rang =
                    std::max(rang, static_cast<size_t>(std::find(gut.begin(), gut.end(), e) - gut.begin()));
            }
            const std::pair<size_t, unsigned> jetzt{rang / WurzelStaffel,
                                                    r[i]->h >> (r[i]->primdiskriminanten.size() - 1)};
            EXPECT_GE(jetzt, vorige) << "Stelle " << i << ", D = " << r[i]->D;
            vorige = jetzt;
            if (jetzt.first == 0) ++ersteStaffel;
            if (jetzt.first < 3) ++ersteStaffeln;
        }
        // schon die erste Staffel (WurzelStaffel Wurzeln) hat mehr als zwei D je Wurzel: die alte Ordnung
        // nach h brauchte fast je D eine neue
        EXPECT_GT(ersteStaffel, 2 * WurzelStaffel);
        EXPECT_GT(haupt, 200u);
        // der Anfang aus der Tafel: für die Primzahl genau die ersten Staffeln der ganzen Reihenfolge
        std::vector<long> gutVorne;
        const std::vector<const TDiskriminante*> vorne = TReihenfolgeTafel(liste).Vorne(N, 3, gutVorne);
        ASSERT_EQ(gutVorne.size(), 3 * WurzelStaffel);
        EXPECT_TRUE(std::equal(gutVorne.begin(), gutVorne.end(), gut.begin()));
        if (N == p) {
            ASSERT_EQ(vorne.size(), ersteStaffeln);
            EXPECT_TRUE(std::equal(vorne.begin(), vorne.end(), r.begin()));
        } else {
            EXPECT_TRUE(std::all_of(vorne.begin(), vorne.end(), [&](const TDiskriminante* d) {
                return enthaelt(d, -7) || PruefeHauptgeschlecht(*d, N) == 1;
            }));
            EXPECT_TRUE(enthaelt(vorne.front(), -7));
        }
        for (; i < r.size(); ++i)
            EXPECT_EQ(PruefeHauptgeschlecht(*r[i], N), -1) << "Stelle " << i << ", D = " << r[i]->D;
    }
}

TEST(EcppOrdnungen, RestWieGmp) {
    // Die Reduktion nach Montgomery an den Rändern: d klein, nahe 2^63 und 2^64, Gruppen aus lauter
    // Einsen (Überträge in r + z), die Null, und zufällige lange Zahlen; z·2^(−64n)·2^(64n) ≡ z (mod d).
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 7);
    SCOPED_TRACE("Saat " + std::to_string(saat + 7));
    const u64 teiler[] = {3,
                          5,
                          (1ull << 32) + 15,
                          (1ull << 63) - 25,
                          (1ull << 63) + 1,
                          0xffffffffffffffc5ull,
                          0xffffffffffffffffull,
                          3ull * 5 * 7 * 11 * 13 * 17 * 19 * 23 * 29 * 31 * 37 * 41 * 43 * 47};
    std::vector<mpz_class> zahlen{0, 1, (mpz_class(1) << 64) - 1, (mpz_class(1) << 640) - 1,
                                  mpz_class(1) << 639};
    for (int i = 0; i < 20; ++i) zahlen.push_back(zufall.get_z_bits(64 * (i + 1) - i));
    for (const mpz_class& z : zahlen) {
        const u64* limbs = reinterpret_cast<const u64*>(mpz_limbs_read(z.get_mpz_t()));
        const size_t n = mpz_size(z.get_mpz_t());
        for (u64 d : teiler) {
            const mpz_class dd(std::to_string(d));
            const mpz_class r(std::to_string(RestMontgomery(limbs, n, d)));
            EXPECT_LT(r, dd);
            EXPECT_EQ(mpz_class(((r << (64 * n)) - z) % dd), 0) << "z = " << z << ", d = " << d;
        }
    }
}

TEST(EcppOrdnungen, TeileWieProbedivision) {
    // s·q = N + 1 − t, s hat nur Faktoren bis zur Schranke, q keinen (gegen die Primzahlen von GMP), für
    // t beider Vorzeichen und Längen von N über jede Schranke.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 8);
    SCOPED_TRACE("Saat " + std::to_string(saat + 8));
    std::vector<unsigned long> primzahlen;
    {
        std::vector<bool> zusammengesetzt(MaxProbeSchranke + 1000, false);
        for (unsigned long p = 2; p < zusammengesetzt.size(); ++p) {
            if (zusammengesetzt[p]) continue;
            primzahlen.push_back(p);
            for (unsigned long v = p * p; v < zusammengesetzt.size(); v += p) zusammengesetzt[v] = true;
        }
    }
    // 3000 Bits: die lange Tafel, ihre Reste von N + 1 auf drei Threads
    for (unsigned long bits : {70ul, 300ul, 600ul, 900ul, 1300ul, 3000ul}) {
        const mpz_class N = zufall.get_z_bits(bits) | (mpz_class(1) << (bits - 1)) | 1;
        const std::uint32_t schranke = ProbeSchranke(N);
        const TProbeTeiler teiler(N, schranke, 3);
        mpz_class grenze;
        mpz_sqrt(grenze.get_mpz_t(), N.get_mpz_t());
        for (int fall = 0; fall < 12; ++fall) {
            // t mit vielen kleinen Faktoren in m: m = k·(Produkt kleiner Primzahlen) nahe N + 1
            mpz_class t = zufall.get_z_range(2 * grenze) - grenze;
            if (fall % 3 == 0) {
                mpz_class glatt = 1;
                for (unsigned long p : {3ul, 3ul, 5ul, 7ul, 65521ul, 131071ul, 1048573ul, 4194301ul}) {
                    if (p <= schranke) glatt *= p;
                }
                t = N + 1 - (N + 1) / glatt * glatt;
            }
            if (fall % 3 == 1 && bits >= 3000) {
                // m durch 60 Primzahlen aus der ganzen langen Tafel teilbar (über den chinesischen Restsatz)
                mpz_class produkt = 1;
                const size_t schritt = primzahlen.size() / 61;
                for (size_t k = 1; k <= 60 && produkt < grenze / (1u << 22); ++k) {
                    const unsigned long p =
                        primzahlen[primzahlen.size() - k * schritt - static_cast<size_t>(fall)];
                    if (p <= schranke) produkt *= p;
                }
                t = (N + 1) % produkt;
            }
            SCOPED_TRACE("N = " + N.get_str() + ", t = " + t.get_str());
            mpz_class s, q;
            teiler.Teile(t, s, q);
            EXPECT_EQ(s * q, N + 1 - t);
            mpz_class rest = s;
            // die letzte Gruppe von Primzahlen darf ein wenig über die Schranke reichen
            for (unsigned long p : primzahlen) {
                if (p > schranke + 1000) break;
                if (p <= schranke) {
                    EXPECT_FALSE(mpz_divisible_ui_p(q.get_mpz_t(), p)) << "p = " << p << " in q";
                }
                while (mpz_divisible_ui_p(rest.get_mpz_t(), p)) rest /= p;
            }
            EXPECT_EQ(rest, 1) << "s = " << s << " hat einen Faktor über " << schranke;
            // beide Vorzeichen aus einer Probedivision: wie einzeln
            mpz_class sGegen, qGegen, sPaar, qPaar, sPaarGegen, qPaarGegen;
            teiler.Teile(-t, sGegen, qGegen);
            teiler.TeilePaar(t, sPaar, qPaar, sPaarGegen, qPaarGegen);
            EXPECT_EQ(sPaar, s);
            EXPECT_EQ(qPaar, q);
            EXPECT_EQ(sPaarGegen, sGegen);
            EXPECT_EQ(qPaarGegen, qGegen);
            EXPECT_EQ(sGegen * qGegen, N + 1 + t);
        }
    }
}

TEST(EcppKurve, JacobiWieAffin) {
    // Die schnelle Vervielfachung ohne Inversion gegen die affine mit einer Inversion je Schritt, auf
    // zufälligen Kurven modulo Primzahlen; dazu ein Punkt der Ordnung 2, an dem die Verdopplung O trifft.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    TSteuerung steuerung;
    for (int fall = 0; fall < 30; ++fall) {
        const mpz_class n = Zufallszahlen::ZufallsPrimzahl(zufall, 20 + fall);
        const mpz_class a4 = zufall.get_z_range(n);
        const TPunkt p{zufall.get_z_range(n), zufall.get_z_range(n)}; // a6 folgt aus dem Punkt
        const TKurve kurve(n, a4);
        for (const mpz_class& k :
             {mpz_class(1), mpz_class(2), mpz_class(3), mpz_class(zufall.get_z_bits(40) + 1),
              mpz_class(zufall.get_z_range(n) + 1)}) {
            SCOPED_TRACE("n = " + n.get_str() + ", k = " + k.get_str());
            const auto affin = kurve.Vervielfache(p, k, steuerung);
            ASSERT_TRUE(affin.has_value());
            const TJacobiPunkt j = kurve.VervielfacheJacobi(p, k, steuerung);
            if (affin->unendlich) {
                EXPECT_EQ(mpz_class(j.Z % n), 0);
                continue;
            }
            mpz_class inv;
            ASSERT_NE(mpz_invert(inv.get_mpz_t(), j.Z.get_mpz_t(), n.get_mpz_t()), 0);
            EXPECT_EQ(mpz_class(j.X * inv * inv % n), affin->x);
            EXPECT_EQ(mpz_class(j.Y * inv * inv * inv % n), affin->y);
        }
    }
    // Ein Punkt der Ordnung 2 (y = 0): 2·P = O in beiden Rechnungen, 3·P = P
    const mpz_class n("1000000000000000000117");
    const TPunkt p{5, 0};
    const TKurve kurve(n, 7);
    EXPECT_TRUE(kurve.Vervielfache(p, 2, steuerung)->unendlich);
    EXPECT_EQ(mpz_class(kurve.VervielfacheJacobi(p, 2, steuerung).Z % n), 0);
    EXPECT_EQ(kurve.Vervielfache(p, 3, steuerung)->x, 5);
}

TEST(EcppZertifikat, SchrankeFuerQ) {
    // q > (N^(1/4) + 1)² genau an der Grenze N = r⁴ (+1, −1)
    const mpz_class r("10000000019");
    const mpz_class r4 = r * r * r * r;
    const mpz_class grenze = (r + 1) * (r + 1);
    struct TFall {
        mpz_class q, N;
        bool erwartet;
    };
    const TFall faelle[] = {
        {grenze, r4, false},
        {grenze + 1, r4, true},
        {grenze, r4 + 1, false},
        {grenze + 1, r4 + 1, true},
        {grenze, r4 - 1, true},
        {grenze - 1, r4 - 1, false},
        {1, 1, false},
        {4, 1, false},
        {5, 1, true},
    };
    for (const TFall& f : faelle) {
        EXPECT_EQ(IstUeberHasseSchranke(f.q, f.N), f.erwartet) << "q = " << f.q << ", N = " << f.N;
    }
}

TEST(EcppZertifikat, ZufallsPrimzahlenWieGp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat);
    SCOPED_TRACE("Saat " + std::to_string(saat));
    for (unsigned long ziffern : {20ul, 21ul, 25ul, 40ul, 60ul, 80ul, 100ul, 150ul}) {
        PruefeZertifikatMitGp(Zufallszahlen::ZufallsPrimzahl(zufall, ziffern),
                              std::to_string(ziffern) + " Ziffern");
    }
    // unter 2^64: die bloße Zahl, wie gp sie schreibt
    PruefeZertifikatMitGp(mpz_class("18446744073709551557"), "größte Primzahl unter 2^64");
}

TEST(EcppZertifikat, MersennePrimzahlenWieGp) {
    for (unsigned e : {89u, 127u, 521u, 607u}) {
        PruefeZertifikatMitGp((mpz_class(1) << e) - 1, "2^" + std::to_string(e) + " - 1");
    }
}

TEST(EcppZertifikat, GlattesNMinusEinsWieGp) {
    // p = k · 2 · 3 · 5 · … · r + 1: N − 1 glatt, der Abstieg muss dennoch eine Kurve finden
    for (unsigned long letzte : {97ul, 211ul, 401ul}) {
        mpz_class m = 2;
        for (unsigned long r = 3; r <= letzte; r += 2) {
            if (mpz_probab_prime_p(mpz_class(r).get_mpz_t(), 10) != 0) m *= r;
        }
        mpz_class p = m + 1;
        while (!IstPrimGmp(p)) p += m;
        PruefeZertifikatMitGp(p, "N − 1 glatt bis " + std::to_string(letzte));
    }
    mpz_class p =
        (mpz_class(1) << 255) * 3 + 1; // 3 · 2^255 + 1 ist nicht prim: weiter in Schritten von 2^255
    while (!IstPrimGmp(p)) p += mpz_class(1) << 255;
    PruefeZertifikatMitGp(p, "k · 2^255 + 1");
}

TEST(EcppZertifikat, ThreadsLiefernGueltigeZertifikate) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 1);
    SCOPED_TRACE("Saat " + std::to_string(saat + 1));
    const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 90);
    for (unsigned threads : {1u, 2u, 5u})
        PruefeZertifikatMitGp(p, std::to_string(threads) + " Threads", threads);
    // über 900 Bit wählt der Abstieg auf kleinen Teams auch nach der Aussicht der nächsten Stufe und
    // prüft dafür, wo kein Fund genug verspricht, weitere Bündel
    const mpz_class lang = Zufallszahlen::ZufallsPrimzahl(zufall, 300);
    for (unsigned threads : {1u, 5u})
        PruefeZertifikatMitGp(lang, "300 Ziffern, " + std::to_string(threads) + " Threads", threads);
}

TEST(EcppKette, SackgasseUndVerboteneQ) {
    TSteuerung steuerung;
    // Diese Primzahl von 1571 Bits (ein q im Abstieg einer Primzahl von 500 Ziffern) hat unter den
    // Diskriminanten der Liste keine passende Ordnung; der Abstieg lief dort ohne Rückschritt ins Leere.
    const mpz_class sackgasse(
        "655080033289103618781206043765196351933276109634802120994550849344555403378609602616219598"
        "136006416002496802747872878813380948901297484666578955675762768586094312364662300686434516"
        "449193569778435780185573394374068893175091265139535872560835750659055304229209395328482720"
        "482767076964626879728276003991307145546522322688510477418075484213455341625732183116911687"
        "715726267991779250198995739718523480421974701700483817457970088017200604845919173880373029"
        "62393717957905524335997");
    ASSERT_TRUE(IstPrimGmp(sackgasse));
    TEcppUrteil urteil = TEcppUrteil::Prim;
    EXPECT_FALSE(SteigeAb(sackgasse, steuerung, 0, urteil).has_value());
    EXPECT_EQ(urteil, TEcppUrteil::Offen);
    // Der ganze Beweis hat für n keinen Schritt zurück: er sucht im Nachschlag weiter und beweist sie.
    PruefeZertifikatMitGp(sackgasse, "Sackgasse der Liste");
    // Mit verbotenem q nimmt die Stufe ein anderes, ebenso gültiges.
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 5);
    SCOPED_TRACE("Saat " + std::to_string(saat + 5));
    const mpz_class N = Zufallszahlen::ZufallsPrimzahl(zufall, 120);
    const auto erste = SteigeAb(N, steuerung, 2, urteil);
    ASSERT_TRUE(erste.has_value());
    const auto zweite = SteigeAb(N, steuerung, 2, urteil, {erste->q});
    ASSERT_TRUE(zweite.has_value());
    EXPECT_NE(zweite->q, erste->q);
    for (const TEcppAbstieg& a : {*erste, *zweite}) {
        EXPECT_EQ(a.s * a.q, N + 1 - a.t);
        EXPECT_TRUE(IstUeberHasseSchranke(a.q, N));
        EXPECT_TRUE(IstPrimGmp(a.q));
        EXPECT_TRUE(BaueEcppSchritt(N, a.D, a.t, a.s, 1, steuerung).has_value()) << "D = " << a.D;
    }
}

TEST(EcppZertifikatLangsam, GrosseZufallsPrimzahlenWieGp) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 2);
    SCOPED_TRACE("Saat " + std::to_string(saat + 2));
    for (unsigned long ziffern : {200ul, 200ul, 200ul, 250ul, 250ul, 300ul, 300ul, 300ul, 500ul}) {
        PruefeZertifikatMitGp(Zufallszahlen::ZufallsPrimzahl(zufall, ziffern),
                              std::to_string(ziffern) + " Ziffern");
    }
    PruefeZertifikatMitGp(Zufallszahlen::ZufallsPrimzahl(zufall, 300), "300 Ziffern, ein Thread", 1);
    PruefeZertifikatMitGp((mpz_class(1) << 1279) - 1, "2^1279 - 1");
}

// Ein Zertifikat mit mehreren Schritten für die Verfälschungen.
const TZertifikat& Beispielzertifikat() {
    static const TZertifikat z = [] {
        TSteuerung steuerung;
        const TEcppErgebnis e = BeweiseEcpp(
            mpz_class("1000000000000000000000000000000000000000000000000000000000007"), steuerung);
        return e.zertifikat.value_or(TZertifikat{});
    }();
    return z;
}

TEST(EcppZertifikat, JedesVerfaelschteFeldWirdAbgewiesen) {
    const TZertifikat& echt = Beispielzertifikat();
    ASSERT_GE(echt.schritte.size(), 3u);
    TSteuerung steuerung;
    ASSERT_EQ(PruefeZertifikat(echt, steuerung).urteil, TZertifikatUrteil::Gueltig);
    const char* namen[] = {"N", "t", "s", "a4", "x", "y"};
    for (size_t i = 0; i < echt.schritte.size(); ++i) {
        for (int feld = 0; feld < 6; ++feld) {
            for (long um : {1L, -2L}) {
                SCOPED_TRACE("Schritt " + std::to_string(i + 1) + ", " + namen[feld] + " um " +
                             std::to_string(um));
                TZertifikat falsch = echt;
                TEcppSchritt& s = falsch.schritte[i];
                mpz_class* felder[] = {&s.N, &s.t, &s.s, &s.a4, &s.x, &s.y};
                *felder[feld] += um;
                // Der Text trägt die Zahl im ersten Schritt: verfälscht dort N, so soll er eine andere
                // Zahl beweisen; die Prüfung über den Text sieht das nicht als Fehler der Zahl.
                const TZertifikatPruefung direkt = PruefeZertifikat(falsch, steuerung);
                EXPECT_EQ(direkt.urteil, TZertifikatUrteil::Ungueltig);
                const TZertifikatPruefung text = PruefeZertifikatText(ZertifikatText(falsch), steuerung);
                EXPECT_EQ(text.urteil, TZertifikatUrteil::Ungueltig);
                // Der Grund nennt den verfälschten Schritt oder (N verfälscht) den davor, dessen q nicht
                // passt.
                const std::string nenne = "Schritt " + std::to_string(feld == 0 && i > 0 ? i : i + 1) + ":";
                const std::string auchMoeglich = "Schritt " + std::to_string(i + 1) + ":";
                EXPECT_TRUE(text.grund.find(nenne) != std::string::npos ||
                            text.grund.find(auchMoeglich) != std::string::npos)
                    << text.grund;
            }
        }
    }
    // Der letzte Schritt fehlt: dessen N (das letzte q) liegt über 2^64.
    TZertifikat kurz = echt;
    kurz.schritte.pop_back();
    const TZertifikatPruefung p = PruefeZertifikat(kurz, steuerung);
    EXPECT_EQ(p.urteil, TZertifikatUrteil::Ungueltig);
    EXPECT_NE(p.grund.find("2^64"), std::string::npos) << p.grund;
    // Eine andere Zahl als die des ersten Schritts
    TZertifikat andere = echt;
    andere.zahl += 2;
    EXPECT_EQ(PruefeZertifikat(andere, steuerung).urteil, TZertifikatUrteil::Ungueltig);
    // Ohne Schritte nur für bewiesene Primzahlen unter 2^64
    for (const char* zahl :
         {"18446744073709551557", "18446744073709551559", "18446744073709551629", "1", "0"}) {
        SCOPED_TRACE(zahl);
        const bool prim = std::string(zahl) == "18446744073709551557";
        EXPECT_EQ(PruefeZertifikatText(zahl, steuerung).urteil,
                  prim ? TZertifikatUrteil::Gueltig : TZertifikatUrteil::Ungueltig);
    }
}

TEST(EcppZertifikat, UnlesbareTexte) {
    TSteuerung steuerung;
    const std::string echt = ZertifikatText(Beispielzertifikat());
    ASSERT_EQ(PruefeZertifikatText(echt, steuerung).urteil, TZertifikatUrteil::Gueltig);
    struct TFall {
        std::string text;
        const char* warum;
    };
    const TFall faelle[] = {
        {"", "leer"},
        {"\\\\ nur ein Kommentar\n", "nur Kommentar"},
        {"[", "offen"},
        {"[]", "keine Schritte"},
        {"[[7, 1, 1, 0]]", "vier Felder"},
        {"[[7, 1, 1, 0, [1, 2, 3]]]", "Punkt mit drei Koordinaten"},
        {"[[1000003, [2, 3, 166667]]]", "Zertifikat nach N − 1 als Schritt im Vektor"},
        {"[[7, 1, 1, x, [1, 2]]]", "keine Zahl"},
        {echt + "x", "Text danach"},
        {echt.substr(0, echt.size() / 2), "abgeschnitten"},
    };
    for (const TFall& f : faelle) {
        const TZertifikatPruefung p = PruefeZertifikatText(f.text, steuerung);
        EXPECT_EQ(p.urteil, TZertifikatUrteil::Unlesbar) << f.warum;
        EXPECT_FALSE(p.grund.empty()) << f.warum;
    }
    // Leerraum und Zeilenumbrüche dazwischen stören nicht
    const size_t vektor = echt.find("\n[") + 1;
    std::string locker = echt.substr(0, vektor);
    for (char c : echt.substr(vektor)) {
        locker += c;
        if (c == ',') locker += "\n  ";
    }
    EXPECT_EQ(PruefeZertifikatText(locker, steuerung).urteil, TZertifikatUrteil::Gueltig);
}

// Starker Fermat-Test zur Basis 2 (für die Suche starker Pseudoprimzahlen).
bool IstStarkePseudoprimzahlBasis2(const mpz_class& n) {
    const mpz_class n1 = n - 1;
    const auto e = mpz_scan1(n1.get_mpz_t(), 0);
    const mpz_class d = n1 >> e;
    mpz_class x;
    const mpz_class zwei = 2;
    mpz_powm(x.get_mpz_t(), zwei.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n1) return true;
    for (unsigned long i = 1; i < e; ++i) {
        x = x * x % n;
        if (x == n1) return true;
    }
    return false;
}

TEST(EcppZusammengesetzt, NieEinFalschesPrim) {
    struct TFall {
        mpz_class n;
        std::string was;
    };
    std::vector<TFall> faelle;
    // Carmichael-Zahlen (6k + 1)(12k + 1)(18k + 1) über 2^64, darunter starke Pseudoprimzahlen zur Basis 2
    int carmichael = 0, stark = 0;
    for (unsigned long k = 1u << 21; carmichael < 6 || stark < 3; ++k) {
        const mpz_class a = 6 * mpz_class(k) + 1, b = 12 * mpz_class(k) + 1, c = 18 * mpz_class(k) + 1;
        if (!IstPrimGmp(a) || !IstPrimGmp(b) || !IstPrimGmp(c)) continue;
        const mpz_class n = a * b * c;
        if (IstStarkePseudoprimzahlBasis2(n)) {
            if (stark < 3)
                faelle.push_back(
                    {n, "starke Pseudoprimzahl zur Basis 2 (Carmichael), k = " + std::to_string(k)});
            ++stark;
        } else if (carmichael < 6) {
            faelle.push_back({n, "Carmichael-Zahl, k = " + std::to_string(k)});
            ++carmichael;
        }
    }
    // Produkte zweier naher Primzahlen
    for (unsigned long ziffern : {12ul, 30ul, 60ul}) {
        mpz_class p, q;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, ziffern);
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        mpz_nextprime(q.get_mpz_t(), p.get_mpz_t());
        faelle.push_back({p * q, "Produkt naher Primzahlen, " + std::to_string(ziffern) + " Ziffern"});
    }
    faelle.push_back({mpz_class(1) << 100, "Zweierpotenz"});
    faelle.push_back({(mpz_class(1) << 101) - 1, "2^101 − 1"});
    TSteuerung steuerung;
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.was + ": n = " + f.n.get_str());
        ASSERT_FALSE(IstPrimGmp(f.n));
        const TEcppErgebnis ohne = BeweiseEcpp(f.n, steuerung, 0, false);
        EXPECT_NE(ohne.urteil, TEcppUrteil::Prim);
        EXPECT_FALSE(ohne.zertifikat.has_value());
        EXPECT_EQ(BeweiseEcpp(f.n, steuerung, 2).urteil, TEcppUrteil::Zusammengesetzt);
    }
}

TEST(EcppZusammengesetzt, SchrittAufZusammengesetztemNFaelltDurch) {
    // Ein echter Schritt mit N · r statt N: die Punktrechnung modulo N · r scheitert.
    const TZertifikat& echt = Beispielzertifikat();
    ASSERT_FALSE(echt.schritte.empty());
    TSteuerung steuerung;
    for (const char* r : {"1000003", "340282366920938463463374607431768211507"}) {
        TEcppSchritt s = echt.schritte.front();
        const mpz_class faktor(r);
        // t so, dass N' + 1 − t' = s · q' mit q' = q · faktor: die Teilbarkeit und die Schranke halten
        const mpz_class q = (s.N + 1 - s.t) / s.s;
        s.N *= faktor;
        s.t = s.N + 1 - s.s * q * faktor;
        const TSchrittPruefung p = PruefeEcppSchritt(s, steuerung);
        EXPECT_NE(p, TSchrittPruefung::Gueltig) << "Faktor " << r << ": " << SchrittPruefungText(p);
    }
}

TEST(EcppStop, StoppwunschBeendetBinnenEinerSekunde) {
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(saat + 3);
    SCOPED_TRACE("Saat " + std::to_string(saat + 3));
    const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, 500);
    for (unsigned threads : {1u, 2u}) {
        for (int vorlauf : {50, 400}) {
            const double sekunden = Helferthread::SekundenBisAbbruch(
                [&](const TSteuerung& steuerung) { BeweiseEcpp(p, steuerung, threads); },
                std::chrono::milliseconds(vorlauf));
            EXPECT_GE(sekunden, 0) << "lief ohne Abbruch zu Ende";
            EXPECT_LT(sekunden, 1.0) << threads << " Threads, nach " << vorlauf << " ms";
        }
    }
}

} // namespace
