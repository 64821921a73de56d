// Die Tabelle bekannter Zerlegungen: ihre Form, jeder Eintrag gegen 2^e − 1, die Beweise, das Verfahren
// schnell mit ihr gegen die wörtliche Schleife und bekannte Teiler, und beschädigte Kopien, die nie zu
// einem falschen Teiler führen.

#include "run/schnell/Tabelle.h"

#include "run/Referenz.h"
#include "run/Register.h"
#include "tests/run/SchnellHilfen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace SchnellHilfen;

const std::filesystem::path quelle = PRIMZAHLTEST_TABELLE_DATEI;

std::string LiesText(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    std::ostringstream text;
    text << datei.rdbuf();
    return text.str();
}

// Schreibt text als eigene Datei in den Testordner und gibt ihren Pfad.
std::filesystem::path Kopie(const std::string& name, const std::string& text) {
    const std::filesystem::path pfad = std::filesystem::path(testing::TempDir()) / ("tabelle-" + name + ".txt");
    std::ofstream(pfad, std::ios::binary) << text;
    return pfad;
}

// Der Text der Tabelle mit der Zeile "d: …" durch "d: neu" ersetzt (leeres neu: die Zeile entfällt).
std::string MitZeile(std::string text, unsigned d, const std::string& neu) {
    const std::string kopf = "\n" + std::to_string(d) + ":";
    const std::size_t anfang = text.find(kopf);
    EXPECT_NE(anfang, std::string::npos) << d;
    const std::size_t ende = text.find('\n', anfang + 1);
    text.replace(anfang, ende - anfang, neu.empty() ? std::string() : kopf + " " + neu);
    return text;
}

// Ein Lauf von schnell mit der Tabelle in pfad (leer: ohne Tabelle); hinweise sammelt die Hinweise.
TAntwort FrageMitTabelle(const mpz_class& n, const std::filesystem::path& pfad, std::vector<std::string>& hinweise) {
    TSteuerung steuerung;
    steuerung.hinweis = [&hinweise](const std::string& text) { hinweise.push_back(text); };
    TSchnell schnell(2, !pfad.empty(), pfad);
    const TTeilerErgebnis e = schnell.SucheTeiler(ZuFeld(n), ZuFeld(sqrt(n)), steuerung);
    TAntwort a;
    a.prim = e.prim;
    if (!e.prim) a.teiler = AusFeld(e.teiler);
    return a;
}

bool Nennt(const std::vector<std::string>& hinweise, const std::string& teil) {
    for (const std::string& h : hinweise) {
        if (h.find(teil) != std::string::npos) return true;
    }
    return false;
}

const std::string ausTabelle = "kleinster Teiler aus der Tabelle bekannter Zerlegungen, jeder Faktor im Lauf bewiesen";
const std::string primAusTabelle = "Primzahl laut Tabelle bekannter Zerlegungen, im Lauf bewiesen";
const std::string nichtBenutzt = "Tabelle bekannter Zerlegungen nicht benutzt (";

TEST(Tabelle, JederEintragErgibtGenau2HochEMinus1) {
    const TTabelle tabelle = TTabelle::Lies(quelle);
    std::set<mpz_class> verschiedene;
    for (unsigned e = 2; e <= tabelleBisExponent; ++e) {
        SCOPED_TRACE(e);
        const std::vector<mpz_class> f = tabelle.Faktoren(e);
        ASSERT_FALSE(f.empty());
        EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
        mpz_class produkt = 1;
        for (const mpz_class& p : f) produkt *= p;
        EXPECT_EQ(produkt, Mersenne(e));
        verschiedene.insert(f.begin(), f.end());
    }
    // Die Zahl der verschiedenen Primfaktoren aller Einträge, wie die Quelle sie nennt.
    EXPECT_EQ(verschiedene.size(), 3378u);
}

TEST(TabelleLangsam, JederFaktorIstImLaufBewiesenPrim) {
    const TTabelle tabelle = TTabelle::Lies(quelle);
    std::set<mpz_class> verschiedene;
    for (unsigned e = 2; e <= tabelleBisExponent; ++e) {
        const std::vector<mpz_class> f = tabelle.Faktoren(e);
        verschiedene.insert(f.begin(), f.end());
    }
    const std::vector<mpz_class> alle(verschiedene.begin(), verschiedene.end());
    TSteuerung steuerung;
    const TFaktorenBeweis b = BeweiseFaktoren(alle, steuerung, 4);
    EXPECT_TRUE(b.alleBewiesen) << b.faktor.get_str() << " (" << b.beweis.verfahren << ")";
    // Unabhängig davon GMPs Test, der keinen Faktor unserer Beweise teilt.
    for (const mpz_class& p : alle) EXPECT_TRUE(IstPrimGmp(p)) << p.get_str();
}

TEST(Tabelle, BeweiseTrennenAnDerMillerRabinSchrankeNachDemWert) {
    // Die Schranke 3.317.044.064.679.887.385.961.981 ist selbst zusammengesetzt und besteht Miller-Rabin
    // zu allen Primbasen bis 41. Neben einer Primzahl gleicher Länge (82 Bit) darunter muss sie den
    // vollen Beweis bekommen: ein Fehler sortierte nur nach der Länge, und sie galt als bewiesen prim.
    const mpz_class schranke("3317044064679887385961981");
    ASSERT_EQ(mpz_probab_prime_p(schranke.get_mpz_t(), 30), 0);
    mpz_class darunter = schranke - 2;
    while (mpz_probab_prime_p(darunter.get_mpz_t(), 30) == 0) darunter -= 2;
    ASSERT_EQ(mpz_sizeinbase(darunter.get_mpz_t(), 2), mpz_sizeinbase(schranke.get_mpz_t(), 2));
    TSteuerung steuerung;
    const TFaktorenBeweis b = BeweiseFaktoren({darunter, schranke}, steuerung, 2);
    EXPECT_FALSE(b.alleBewiesen);
    EXPECT_EQ(b.faktor, schranke);
    EXPECT_EQ(b.beweis.urteil, TBeweis::Zusammengesetzt);
}

TEST(Tabelle, KleineExponentenWieDieWoertlicheSchleife) {
    // Die Tabelle selbst gegen die wörtliche Schleife, bis sie zu lange bräuchte (2^40 − 1: W ≈ 10^6).
    TReferenz referenz;
    for (unsigned e = 2; e <= 40; ++e) {
        SCOPED_TRACE(e);
        const mpz_class n = Mersenne(e);
        TSteuerung steuerung;
        const TTabellenAntwort t = TeilerAusTabelle(quelle, n, e, steuerung, 2);
        ASSERT_TRUE(t.gilt) << t.hinweis;
        const TTeilerErgebnis woertlich = referenz.SucheTeiler(ZuFeld(n), ZuFeld(sqrt(n)), steuerung);
        if (woertlich.prim) {
            EXPECT_EQ(t.kleinster, n);
            EXPECT_EQ(t.hinweis, primAusTabelle);
        } else {
            EXPECT_EQ(t.kleinster, AusFeld(woertlich.teiler));
            EXPECT_EQ(t.hinweis, ausTabelle);
        }
    }
}

TEST(Tabelle, SchnellNimmtSieAbDerMillerRabinSchranke) {
    struct TFall {
        unsigned e;
        const char* teiler; ///< nullptr: 2^e − 1 ist prim
    };
    const std::vector<TFall> faelle = {
        {82, "3"},
        {83, "167"},
        {89, nullptr},
        {101, "7432339208719"},
        {107, nullptr},
        {127, nullptr},
        {137, "32032215596496435569"},
        {167, "2349023"},
        {193, "13821503"},
        // Ohne Tabelle in Minuten nicht zu finden: 69 und 90 Ziffern, 57 und 244 Ziffern.
        {523, "160188778313202118610543685368878688932828701136501444932217468039063"},
        {997, "167560816514084819488737767976263150405095191554732902607"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.e);
        std::vector<std::string> hinweise;
        const TAntwort a = FrageMitTabelle(Mersenne(fall.e), quelle, hinweise);
        EXPECT_EQ(a.prim, fall.teiler == nullptr);
        if (fall.teiler != nullptr) {
            EXPECT_EQ(a.teiler, mpz_class(fall.teiler));
        }
        ASSERT_FALSE(hinweise.empty());
        EXPECT_EQ(hinweise.back(), fall.teiler == nullptr ? primAusTabelle : ausTabelle);
    }
    // Darunter zerlegt schnell selbst und liest die Datei nicht.
    std::vector<std::string> hinweise;
    const TAntwort a = FrageMitTabelle(Mersenne(81), Kopie("leer-81", ""), hinweise);
    EXPECT_EQ(a.teiler, 7);
    EXPECT_FALSE(Nennt(hinweise, "Tabelle"));
}

TEST(Tabelle, BeschaedigteKopienGebenDieGerechneteAntwort) {
    // 2^101 − 1 = 7432339208719 · 341117531003194129: ohne Tabelle in Millisekunden gerechnet.
    const std::string text = LiesText(quelle);
    const mpz_class p = 7432339208719_mpz;
    const mpz_class q = 341117531003194129_mpz;
    struct TFall {
        const char* warum;
        std::filesystem::path pfad;
        const char* grund; ///< Teil des Hinweises
    };
    const std::vector<TFall> faelle = {
        {"ein Faktor verändert", Kopie("veraendert", MitZeile(text, 101, "7432339208717 341117531003194129")),
         "der Faktor 7432339208717 teilt 2^101 − 1 nicht"},
        {"ein Faktor fehlt", Kopie("fehlt", MitZeile(text, 101, "341117531003194129")),
         "das Produkt der Faktoren ist nicht 2^101 − 1"},
        // Ungeprüft hieße das: 2^101 − 1 ist prim.
        {"zusammengesetzt statt zweier Primzahlen", Kopie("zusammengesetzt", MitZeile(text, 101, mpz_class(p * q).get_str())),
         "ist nicht prim (BPSW-Test)"},
        // Ungeprüft hieße das: der Teiler ist 3.
        {"kleinerer Faktor, Produkt gleich", Kopie("drei", MitZeile(text, 101, "3 " + mpz_class(p * q / 3 + 1).get_str())),
         "teilt 2^101 − 1 nicht"},
        {"eine Zeile fehlt", Kopie("zeile", MitZeile(text, 50, "")), "die Zeile für d = 50 fehlt"},
        {"abgeschnitten", Kopie("abgeschnitten", text.substr(0, text.find("\n600:"))), "die Zeilen ab d = 600 fehlen"},
        {"leere Datei", Kopie("leer", ""), "keine Zeilen"},
        {"keine Datei", std::filesystem::path(testing::TempDir()) / "gibt-es-nicht.txt", "fehlt"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.warum);
        std::vector<std::string> hinweise;
        const TAntwort a = FrageMitTabelle(p * q, fall.pfad, hinweise);
        EXPECT_FALSE(a.prim);
        EXPECT_EQ(a.teiler, p);
        EXPECT_TRUE(Nennt(hinweise, nichtBenutzt)) << (hinweise.empty() ? "" : hinweise.front());
        EXPECT_TRUE(Nennt(hinweise, fall.grund)) << (hinweise.empty() ? "" : hinweise.front());
        EXPECT_FALSE(Nennt(hinweise, ausTabelle));
    }
}

TEST(Tabelle, OhneTabelleUndDieAnderenVerfahrenRechnen) {
    std::vector<std::string> hinweise;
    const TAntwort a = FrageMitTabelle(Mersenne(101), {}, hinweise);
    EXPECT_EQ(a.teiler, 7432339208719_mpz);
    EXPECT_FALSE(Nennt(hinweise, "Tabelle"));
    // referenz und probedivision lesen sie nie, auch wenn mitTabelle gesetzt ist.
    for (const char* name : {"referenz", "probedivision"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> gemeldet;
        TSteuerung steuerung;
        steuerung.hinweis = [&gemeldet](const std::string& text) { gemeldet.push_back(text); };
        const std::unique_ptr<TVerfahren> v = ErzeugeVerfahren(name, 2, true);
        const mpz_class n = Mersenne(83);
        const TTeilerErgebnis e = v->SucheTeiler(ZuFeld(n), ZuFeld(sqrt(n)), steuerung);
        EXPECT_EQ(AusFeld(e.teiler), 167);
        EXPECT_FALSE(Nennt(gemeldet, "Tabelle"));
    }
}

TEST(Tabelle, FalscheFormWirdBenannt) {
    std::string alle;
    for (unsigned d = 2; d <= tabelleBisExponent; ++d) alle += std::to_string(d) + ": 3\n";
    struct TFall {
        std::string text;
        const char* grund;
    };
    const std::vector<TFall> faelle = {
        {"# nur ein Kommentar\n", "keine Zeilen"},
        {"2: 3\n4: 5\n", "Zeile 2: die Zeile für d = 3 fehlt"},
        {"2: 3\n2: 3\n", "Zeile 2: die Zeile für d = 3 fehlt"},
        {"2 3\n", "Zeile 1: ohne \"d:\""},
        {"x2: 3\n", "\"x2\" ist kein Exponent"},
        {"2: 03\n", "\"03\" ist keine Zahl"},
        {"2: 3a\n", "\"3a\" ist keine Zahl"},
        {"2: -3\n", "\"-3\" ist keine Zahl"},
        {"2: 1\n", "der Faktor 1 ist kleiner als 2"},
        {"2: 5 3\n", "die Faktoren stehen nicht aufsteigend"},
        {"2:\n", "keine Faktoren für d = 2"},
        {alle + "1000: 3\n", "Zeile 999: Zeile für d = 1000 zu viel"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.text.substr(0, 20));
        try {
            TTabelle::AusText(fall.text);
            ADD_FAILURE() << "keine ETabelle";
        } catch (const ETabelle& fehler) {
            EXPECT_NE(std::string(fehler.what()).find(fall.grund), std::string::npos) << fehler.what();
        }
    }
    // Mit "\r\n" und Kommentaren dazwischen dieselbe Tabelle wie ohne.
    std::string windows;
    for (char c : LiesText(quelle)) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(TTabelle::AusText(windows).Faktoren(997), TTabelle::Lies(quelle).Faktoren(997));
}

TEST(Tabelle, StoppwunschHaeltDieBeweiseAn) {
    TSteuerung steuerung;
    steuerung.Stoppe();
    EXPECT_THROW(TeilerAusTabelle(quelle, Mersenne(997), 997, steuerung, 2), EAbbruch);
    std::vector<mpz_class> faktoren = TTabelle::Lies(quelle).Faktoren(997);
    EXPECT_THROW(BeweiseFaktoren(faktoren, steuerung, 2), EAbbruch);
}

} // namespace
