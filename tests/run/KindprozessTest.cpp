// Das Protokoll der Kindprozesse (das Hilfsprogramm primzahltest-kind aus dem Bauverzeichnis): Auftrag
// und Antwort länger als der Puffer einer Röhre, nur die eigenen Dateien im Kind, Beenden und Abholen
// auf den Stoppwunsch hin, das Ende ohne Speicher und ein fehlendes Hilfsprogramm als deutsche Meldung.

#include "tests/run/Helferthread.h"

#include "platform/Plattform.h"
#include "run/schnell/Politik.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/beweis/Beweis.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;

bool KeinKindUebrig() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Setzt eine Umgebungsvariable für die Dauer des Bereichs.
struct TUmgebung {
    std::string name;
    std::string alt;
    bool hatteAlt;
    TUmgebung(const char* n, const char* wert) : name(n), hatteAlt(std::getenv(n) != nullptr) {
        if (hatteAlt) alt = std::getenv(n);
        setenv(n, wert, 1);
    }
    ~TUmgebung() {
        if (hatteAlt) setenv(name.c_str(), alt.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(Kindprozess, HilfsprogrammImBau) { EXPECT_FALSE(KindProgramm().empty()); }

// Auftrag und Antwort mit 200.000 Zeichen (größer als der Puffer einer Röhre) kommen ganz an.
TEST(Kindprozess, LangerAuftragUndLangeAntwort) {
    const std::string text(200000, 'x');
    TSteuerung steuerung;
    const auto antwort = RechneImKind("echo " + text, steuerung);
    ASSERT_TRUE(antwort);
    EXPECT_EQ(*antwort, text);
    EXPECT_TRUE(KeinKindUebrig());
}

// Das Kind erbt keine unserer Dateien: hielte es die Schreibseite einer Röhre dieses Prozesses (ohne
// O_CLOEXEC geöffnet) offen, sähe ihre Leseseite kein Ende, solange das Kind läuft.
TEST(Kindprozess, KindBehaeltNurSeineRoehren) {
    int andere[2];
    ASSERT_EQ(pipe(andere), 0);
    {
        const TKind kind("schlafe");
        close(andere[1]);
        pollfd p{andere[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1) << "das Kind hält eine fremde Röhre offen";
        char c;
        EXPECT_EQ(read(andere[0], &c, 1), 0);
    }
    close(andere[0]);
    EXPECT_TRUE(KeinKindUebrig()) << "der Destruktor beendet und holt das Kind ab";
}

// Der Stoppwunsch beendet ein Kind, das von sich aus nie endet, binnen einer Sekunde.
TEST(Kindprozess, StopBeendetDasKind) {
    const double sekunden = Helferthread::SekundenBisAbbruch(
        [](const TSteuerung& s) { RechneImKind("schlafe", s); }, std::chrono::milliseconds(300));
    EXPECT_GE(sekunden, 0.0) << "kein EAbbruch";
    EXPECT_LT(sekunden, 1.0);
    EXPECT_TRUE(KeinKindUebrig());
}

// Ein Kind, dem GMP keinen Speicher mehr gibt, endet mit seinem Status dafür; der Elternprozess wirft
// std::bad_alloc (daraus wird "Nicht genug Speicher für diese Rechnung"). Im Bau mit AddressSanitizer
// verträgt dessen Schattenspeicher keine Grenze des Adressraums.
TEST(Kindprozess, OhneSpeicherWirdBadAlloc) {
    if (Politik::mitAddressSanitizer) GTEST_SKIP() << "AddressSanitizer braucht einen unbegrenzten Adressraum";
    TSteuerung steuerung;
    EXPECT_THROW(RechneImKind("speicher 200000000", steuerung), std::bad_alloc);
    EXPECT_TRUE(KeinKindUebrig());
}

TEST(Kindprozess, UnverstaendlicherAuftragOhneAntwort) {
    TSteuerung steuerung;
    EXPECT_FALSE(RechneImKind("gibtsnicht 1", steuerung));
    TKind kind("ecm 1 2");
    while (kind.WarteUndLies(1000)) {
    }
    EXPECT_EQ(kind.Ende(), TKindEnde::Fehler);
}

// Fehlt das Hilfsprogramm, sagt die Meldung es auf Deutsch; im Bereich eines TEngpassHinweis, der ohne
// Ausnahme endet, folgt der Hinweis, dass der Lauf mit weniger Kindern rechnete.
TEST(Kindprozess, FehlendesHilfsprogramm) {
    const TUmgebung umgebung("PRIMZAHLTEST_KIND", "/gibt/es/nicht/primzahltest-kind");
    EXPECT_TRUE(KindProgramm().empty());
    std::vector<std::string> hinweise;
    TSteuerung steuerung;
    steuerung.hinweis = [&](const std::string& h) { hinweise.push_back(h); };
    {
        const TEngpassHinweis engpass(steuerung);
        try {
            TKind kind("echo a");
            ADD_FAILURE() << "ohne Hilfsprogramm gestartet";
        } catch (const Plattform::ESystemGrenze& fehler) {
            EXPECT_EQ(Plattform::FehlerText(fehler).rfind("Das Hilfsprogramm primzahltest-kind fehlt", 0), 0u)
                << fehler.what();
        }
    }
    ASSERT_EQ(hinweise.size(), 1u);
    EXPECT_NE(hinweise[0].find("Rechenprozesse"), std::string::npos) << hinweise[0];
    // Endet der Bereich mit einer Ausnahme, nennt deren Meldung den Grund: kein Hinweis.
    hinweise.clear();
    EXPECT_THROW(
        {
            const TEngpassHinweis engpass(steuerung);
            RechneImKind("echo a", steuerung);
        },
        Plattform::ESystemGrenze);
    EXPECT_TRUE(hinweise.empty());
}

// Ein Kind, das ohne Antwort endet (hier /bin/false statt des Hilfsprogramms), stört den Beweis nicht:
// ECPP rechnet im Prozess, auch über der Länge, bis zu der es auf einem Thread bleibt.
TEST(Kindprozess, KindOhneAntwort) {
    const TUmgebung umgebung("PRIMZAHLTEST_KIND", "/bin/false");
    TSteuerung steuerung;
    mpz_class p = mpz_class(1) << 520;
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    static_assert(521 > Politik::ecppEinThreadBisBits);
    EXPECT_EQ(BeweisePrim(p, steuerung, {}, 2).urteil, TBeweis::Prim);
    EXPECT_TRUE(KeinKindUebrig());
}

} // namespace
