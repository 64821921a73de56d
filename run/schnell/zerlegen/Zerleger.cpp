#include "run/schnell/zerlegen/Zerleger.h"

#include "run/schnell/Hinweise.h"
#include "run/schnell/Politik.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/zerlegen/Ecm.h"
#include "platform/Plattform.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/ablauf/Rennen.h"
#include "run/schnell/zerlegen/Rho.h"
#include "run/schnell/sieb/Sieb.h"

#include <ecm.h>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

namespace PrimzahlLauf::Schnell {

namespace {

using TUhr = std::chrono::steady_clock;

// splitmix64: aus (saat, kurve) ein gut gemischter Startwert je Kurve.
std::uint64_t Mische(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Speicher der zweiten Stufe je Kind: ein Drittel des Hauptspeichers, auf die Kinder verteilt.
double SpeicherJeKind(unsigned kinder) {
    const long seiten = sysconf(_SC_PHYS_PAGES);
    const long groesse = sysconf(_SC_PAGESIZE);
    if (seiten <= 0 || groesse <= 0) return 256e6;
    return static_cast<double>(seiten) * static_cast<double>(groesse) / 3.0 / std::max(1u, kinder);
}

// Eine Kurve mit GMP-ECM; ihr Zufall (σ und der Generator der Parameter) kommt allein aus (saat, kurve).
int EcmKurveRechnen(mpz_class& faktor, const mpz_class& n, double b1, std::uint64_t saat, std::uint64_t kurve,
                    double maxmem, mpz_class* sigma) {
    ecm_params p;
    ecm_init(p);
    // σ selbst gewählt (GMP-ECM zöge es aus einem Zufall, der nicht allein an p->rng hängt): die
    // Batch-Parametrisierung mit σ in [2, 2^32), wie GMP-ECM sie von sich aus nimmt.
    const std::uint64_t zufall = Mische(saat ^ Mische(kurve));
    gmp_randseed_ui(p->rng, static_cast<unsigned long>(zufall));
    p->param = ECM_PARAM_BATCH_SQUARE;
    mpz_set_ui(p->sigma, 2 + static_cast<unsigned long>((zufall >> 16) % 0xFFFFFFFDULL));
    p->verbose = 0;
    if (maxmem > 0) p->maxmem = maxmem;
    mpz_class zahl = n; // ecm_factor nimmt n nicht als const
    const int r = ecm_factor(faktor.get_mpz_t(), zahl.get_mpz_t(), b1, p);
    if (sigma != nullptr) mpz_set(sigma->get_mpz_t(), p->sigma);
    ecm_clear(p);
    return r;
}

// Der Auftrag an das Hilfsprogramm: die Kurven nummer, nummer + anzahl, … (RechneEcmKurven).
std::string EcmAuftrag(const mpz_class& n, std::uint64_t saat, unsigned nummer, unsigned anzahl, double maxmem) {
    return "ecm " + std::to_string(saat) + ' ' + std::to_string(nummer) + ' ' + std::to_string(anzahl) + ' ' +
           std::to_string(static_cast<std::uint64_t>(maxmem)) + ' ' + n.get_str();
}

// Ein Kind von GMP-ECM und die Kurve, die es als nächste rechnet.
struct TEcmKind {
    std::unique_ptr<TKind> kind;
    std::uint64_t naechste;
};

// Verbraucht die vollständigen Zeilen eines ECM-Kinds; true, wenn eine Zeile "F i f" einen echten
// Faktor brachte (in faktor). abgeschlossen: Zahl der fertigen Kurven aller Kinder; naechste: nach der
// fertigen Kurve i die Kurve i + schritt, die das Kind als nächste rechnet.
bool LeseEcmZeilen(std::string& puffer, const mpz_class& n, mpz_class& faktor, std::uint64_t& abgeschlossen,
                   std::uint64_t& naechste, std::uint64_t schritt) {
    std::size_t anfang = 0;
    bool treffer = false;
    for (std::size_t ende; (ende = puffer.find('\n', anfang)) != std::string::npos; anfang = ende + 1) {
        const std::string zeile = puffer.substr(anfang, ende - anfang);
        if (zeile.size() > 2 && zeile[0] == 'K') {
            ++abgeschlossen;
            naechste = std::max<std::uint64_t>(naechste, std::strtoull(zeile.c_str() + 2, nullptr, 10) + schritt);
        } else if (zeile.size() > 2 && zeile[0] == 'F') {
            const std::size_t leer = zeile.find(' ', 2);
            mpz_class f;
            if (leer != std::string::npos && f.set_str(zeile.substr(leer + 1), 10) == 0 && f > 1 && f < n &&
                n % f == 0) {
                faktor = f;
                treffer = true;
            }
        }
    }
    puffer.erase(0, anfang);
    return treffer;
}

// Speicher der zweiten Stufe je Kind: ein Drittel des Hauptspeichers, auf die Kinder verteilt; unter
// einer Grenze des Adressraums (ulimit -v, sie gilt je Kind) höchstens ein Viertel davon.
double SpeicherJeKindMitGrenze(unsigned kinder) {
    double speicher = SpeicherJeKind(kinder);
    rlimit grenze{};
    if (getrlimit(RLIMIT_AS, &grenze) == 0 && grenze.rlim_cur != RLIM_INFINITY)
        speicher = std::min(speicher, static_cast<double>(grenze.rlim_cur) / 4);
    return speicher;
}

bool IstKleinePrimzahl(unsigned long p) {
    if (p < 2) return false;
    for (unsigned long t = 2; t * t <= p; ++t)
        if (p % t == 0) return false;
    return true;
}

// Unser Sieb auf der Hälfte der Threads neben unseren Kurven auf den übrigen: bei zwei gleich langen
// Faktoren endet das Sieb in absehbarer Zeit, ein kleinerer Faktor fällt früher den Kurven zu. Wer
// zuerst einen Teiler hat, hält den anderen an. nullopt, wenn das Sieb ohne Teiler endet (dann suchen
// die Aufrufer weiter wie ohne es).
std::optional<mpz_class> SiebNebenKurven(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                                         const std::function<void(const std::string&)>& stand) {
    TThreadBudget budget(threads);
    const TThreadAnteil siebAnteil(budget, threads / Politik::siebTeilNebenKurven);
    const TThreadAnteil kurvenAnteil(budget, threads);
    const unsigned siebThreads = siebAnteil.Zahl();
    const unsigned kurvenThreads = kurvenAnteil.Zahl();
    std::optional<mpz_class> ausSieb, ausKurven;
    const std::vector<TAufgabe> aufgaben = {
        [&](const TSteuerung& s, const TStand& siebStand) {
            ausSieb = SiebeTeiler(n, siebThreads, s, [&](std::size_t gefunden, std::size_t noetig) {
                siebStand(Hinweis::SiebNebenKurven(gefunden, noetig));
            });
        },
        [&](const TSteuerung& s, const TStand&) {
            const TLimbs g = FindeTeilerEcm(GmpZuLimbs(n), TUhr::time_point::max(), s, kurvenThreads,
                                            Politik::eigeneKurvenParallelAb);
            if (!g.empty()) ausKurven = LimbsZuGmp(g);
        },
    };
    const auto melde = [&](const std::string& text) {
        if (stand) stand(text);
    };
    const std::optional<mpz_class>& teiler = Rennen(steuerung, aufgaben, melde) == 0 ? ausSieb : ausKurven;
    if (teiler && *teiler > 1 && *teiler < n) return teiler;
    return std::nullopt;
}

// Die Zahl der GMP-ECM-Kurven vor dem Sieb für n mit ziffern Ziffern: die Stufen der Tafel für Faktoren
// bis knapp einem Drittel der Ziffern, wie die Werkzeuge des Fachs vor dem Sieb suchen (größere Faktoren
// findet das Sieb in der Zeit sicherer). Mindestens eine Kurve.
std::uint64_t KurvenVorSieb(std::size_t ziffern) {
    std::uint64_t kurven = 0;
    for (const TEcmStufe& s : ecmStufen) {
        if (s.kurvenGmpEcm == 0) continue;
        if (s.kurvenGmpEcm == ohneEnde || s.ziffern * Politik::ecmVorSiebNenner > ziffern * Politik::ecmVorSiebZaehler)
            break;
        kurven += s.kurvenGmpEcm;
    }
    return std::max<std::uint64_t>(1, kurven);
}

// Unter 2^128: unsere Kerne, rho kurz (Politik::rhoFristVorKurven, Faktoren bis etwa 2^36), dann ECM
// ohne Frist, ab Politik::eigeneKurvenParallelAb auf allen Threads.
mpz_class EigeneKerne(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                      const std::function<void(const std::string&)>& stand) {
    const u128 wert = GmpZuU128(n);
    if (stand) stand("Pollard-rho");
    u128 f = FindeTeilerRho(wert, TUhr::now() + Politik::rhoFristVorKurven, steuerung, 1);
    if (f == 0) {
        if (stand) stand("ECM (eigene Kurven)");
        f = FindeTeilerEcm(wert, TUhr::time_point::max(), steuerung, threads, Politik::eigeneKurvenParallelAb);
    }
    steuerung.PruefeStop();
    return U128ZuGmp(f);
}

// Gibt einen Stand weiter, wenn er sich änderte, höchstens alle 250 ms.
struct TStandMelder {
    explicit TStandMelder(const std::function<void(const std::string&)>& stand) : stand(stand) {}
    const std::function<void(const std::string&)>& stand;
    std::string letzter;
    TUhr::time_point zuletzt{};
    void Melde(const std::string& text) {
        const auto jetzt = TUhr::now();
        if (text == letzter || jetzt - zuletzt < std::chrono::milliseconds(250)) return;
        stand(text);
        letzter = text;
        zuletzt = jetzt;
    }
};

// GMP-ECM in bis zu kinderWunsch Kindern, die Kurven ersteKurve bis vor bisKurve (ohneEnde: ohne Ende);
// bei k Kindern rechnet Kind j die Kurven ersteKurve + j, ersteKurve + j + k, … Der erste echte Teiler
// gewinnt, die anderen Kinder werden beendet; nullopt, wenn die begrenzte Suche ohne Teiler zu Ende ist
// (auch, wenn eines ihrer Kinder vorher abbrach: sie ist ein Vorlauf, kein Beweis). Startet ein Kind
// nicht, rechnen die übrigen (der Engpass wird gezählt und gemeldet); startet keines, fliegt der Grund.
// vorSieb: der Stand nennt die kurze Suche vor dem Sieb.
std::optional<mpz_class> SucheInKindern(const mpz_class& n, const TSteuerung& steuerung, unsigned kinderWunsch,
                                        std::uint64_t ersteKurve, std::uint64_t bisKurve, std::uint64_t kurvenSaat,
                                        bool vorSieb, const std::function<void(const std::string&)>& stand) {
    assert(bisKurve > ersteKurve && kinderWunsch > 0);
    const auto zahl = static_cast<unsigned>(std::min<std::uint64_t>(kinderWunsch, bisKurve - ersteKurve));
    const double maxmem = SpeicherJeKindMitGrenze(zahl);
    std::vector<TEcmKind> kinder;
    std::exception_ptr startFehler;
    for (unsigned i = 0; i < zahl; ++i) {
        try {
            kinder.push_back({std::make_unique<TKind>(EcmAuftrag(n, kurvenSaat, ersteKurve + i, zahl, maxmem)),
                              ersteKurve + i});
        } catch (const Plattform::ESystemGrenze&) {
            startFehler = std::current_exception();
            break;
        }
    }
    if (kinder.empty()) std::rethrow_exception(startFehler);

    std::uint64_t abgeschlossen = 0, hoechste = ersteKurve;
    TStandMelder melder(stand);
    mpz_class faktor;
    bool ohneSpeicher = false;
    for (;;) {
        steuerung.PruefeStop();
        std::vector<pollfd> warte;
        for (const TEcmKind& k : kinder)
            if (k.kind) k.kind->MerkeZumWarten(warte);
        if (warte.empty()) {
            // Alle endeten ohne Teiler: ein Grund, den der Benutzer ändern kann, sonst der Fehlschlag.
            if (ohneSpeicher) throw std::bad_alloc();
            if (bisKurve != ohneEnde) return std::nullopt;
            throw Plattform::ESystemGrenze("Die Teilersuche endete ohne Ergebnis: jeder ihrer Rechenprozesse brach ab");
        }
        if (poll(warte.data(), warte.size(), 50) < 0 && errno != EINTR && errno != EAGAIN && errno != ENOMEM)
            throw std::system_error(errno, std::generic_category());
        for (TEcmKind& k : kinder) {
            if (!k.kind) continue;
            const bool offen = k.kind->Lies();
            if (LeseEcmZeilen(k.kind->Antwort(), n, faktor, abgeschlossen, k.naechste, zahl)) return faktor;
            hoechste = std::max(hoechste, std::min(k.naechste, bisKurve - 1)); // die laufende Kurve
            if (!offen) {
                ohneSpeicher |= k.kind->Ende() == TKindEnde::Speicher;
                k.kind.reset();
            } else if (k.naechste >= bisKurve) {
                k.kind.reset(); // seine Kurven der Suche sind gerechnet: beendet, mitten in der nächsten
            }
        }
        if (stand) melder.Melde(Hinweis::EcmKurve(ersteKurve + abgeschlossen + 1, EcmB1(hoechste), vorSieb));
    }
}

} // namespace

std::pair<mpz_class, unsigned> ZerlegePotenz(const mpz_class& n) {
    if (n < 0) throw std::invalid_argument("ZerlegePotenz: negative Zahl");
    if (n < 4 || mpz_perfect_power_p(n.get_mpz_t()) == 0) return {n, 1};
    // Wurzeln zu Primzahlexponenten ziehen, bis keine mehr aufgeht: ist n = b^K mit b keiner Potenz,
    // so bleibt nach jeder gezogenen p-ten Wurzel b^(K/p), am Ende b.
    mpz_class basis = n;
    unsigned k = 1;
    mpz_class wurzel;
    for (bool weiter = true; weiter;) {
        weiter = false;
        const std::size_t bits = mpz_sizeinbase(basis.get_mpz_t(), 2);
        for (unsigned long p = 2; p < bits; ++p) {
            if (!IstKleinePrimzahl(p)) continue;
            if (mpz_root(wurzel.get_mpz_t(), basis.get_mpz_t(), p) != 0) {
                basis = wurzel;
                k *= static_cast<unsigned>(p);
                weiter = mpz_perfect_power_p(basis.get_mpz_t()) != 0;
                break;
            }
        }
    }
    return {basis, k};
}

std::vector<mpz_class> MersenneTeile(unsigned e) {
    if (e == 0) throw std::invalid_argument("MersenneTeile: e = 0");
    std::vector<mpz_class> teile;
    const auto moebius = [](unsigned m) {
        int mu = 1;
        for (unsigned p = 2; p * p <= m; ++p) {
            if (m % p != 0) continue;
            m /= p;
            if (m % p == 0) return 0;
            mu = -mu;
        }
        return m > 1 ? -mu : mu;
    };
    for (unsigned d = 2; d <= e; ++d) {
        if (e % d != 0) continue;
        // Φ_d(2) = ∏_{m | d} (2^m − 1)^μ(d/m)
        mpz_class zaehler = 1, nenner = 1;
        for (unsigned m = 1; m <= d; ++m) {
            if (d % m != 0) continue;
            const int mu = moebius(d / m);
            if (mu == 0) continue;
            const mpz_class teil = (mpz_class(1) << m) - 1;
            (mu > 0 ? zaehler : nenner) *= teil;
        }
        teile.push_back(zaehler / nenner);
    }
    return teile;
}

std::span<const TEcmStufe> EcmStufen() { return ecmStufen; }

double EcmB1(std::uint64_t kurve) { return static_cast<double>(EcmB1DerKurve(&TEcmStufe::kurvenGmpEcm, kurve)); }

std::optional<mpz_class> EcmEineKurve(const mpz_class& n, double b1, std::uint64_t saat, std::uint64_t kurve,
                                      mpz_class* sigma) {
    mpz_class f;
    const int r = EcmKurveRechnen(f, n, b1, saat, kurve, 0, sigma);
    if (r > 0 && f > 1) return f;
    return std::nullopt;
}

std::uint64_t EcmSaat() {
    if (const char* text = std::getenv("PRIMZAHLTEST_ECM_SAAT"); text != nullptr && *text != '\0')
        return std::strtoull(text, nullptr, 10);
    std::random_device zufall;
    return (static_cast<std::uint64_t>(zufall()) << 32) ^ zufall();
}

mpz_class FindeEchtenTeiler(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                            const std::function<void(const std::string&)>& stand,
                            std::optional<std::uint64_t> saat) {
    if (n < 4) throw std::invalid_argument("FindeEchtenTeiler: n < 4");
    steuerung.PruefeStop();
    for (unsigned long p = 2; p < 65536; p += (p == 2 ? 1 : 2)) {
        if (mpz_divisible_ui_p(n.get_mpz_t(), p) != 0 && n != p) return p;
        if (mpz_cmp_ui(n.get_mpz_t(), p * p) < 0) break;
    }
    if (mpz_probab_prime_p(n.get_mpz_t(), 15) != 0)
        throw std::invalid_argument("FindeEchtenTeiler: n ist (wahrscheinlich) prim");
    if (const auto [basis, k] = ZerlegePotenz(n); k > 1) return basis;
    threads = ThreadZahl(threads);
    const std::size_t ziffern = Hinweis::Ziffern(n);
    if (ziffern >= Politik::eigenesSiebAbZiffern && ziffern <= Politik::siebNebenKurvenBisZiffern) {
        // Ohne rho davor: kleine Faktoren finden die Kurven neben dem Sieb ebenso schnell.
        if (stand) stand(Hinweis::SiebNebenKurven(0, 0));
        if (const auto f = SiebNebenKurven(n, steuerung, threads, stand)) return *f;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= Politik::kurzBits) return EigeneKerne(n, steuerung, threads, stand);

    // Zuerst unsere eigenen Kurven auf allen Threads im Prozess, mit einer Frist je Länge (Politik), dann
    // die Kinder von GMP-ECM und das Sieb. Vor dem Sieb nur kurz: die Kinder suchen danach ohnehin.
    const bool mitSieb = ziffern >= Politik::ecmVorSiebAbZiffern && ziffern <= Politik::siebBisZiffern;
    if (const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2); bits <= Politik::eigeneKurvenKurzBisBits) {
        if (stand) stand("ECM (eigene Kurven)");
        const auto frist =
            TUhr::now() + (mitSieb                                   ? Politik::eigeneKurvenFristKurz
                           : bits <= Politik::eigeneKurvenLangBisBits ? Politik::eigeneKurvenFristLang
                           : bits <= Politik::eigeneKurvenBisBits     ? Politik::eigeneKurvenFrist
                                                                      : Politik::eigeneKurvenFristKurz);
        const TLimbs g = FindeTeilerEcm(GmpZuLimbs(n), frist, steuerung, threads, Politik::eigeneKurvenParallelAb);
        if (!g.empty()) return LimbsZuGmp(g);
    }

    // Von ecmVorSiebAbZiffern bis siebBisZiffern zuerst kurz ECM auf allen Threads für Faktoren bis
    // knapp einem Drittel der Ziffern, dann unser Sieb auf allen Threads; findet es nichts, und darüber
    // immer, GMP-ECM allein mit steigender Schranke.
    const std::uint64_t kurvenSaat = saat ? *saat : EcmSaat();
    std::uint64_t ersteKurve = 0;
    if (mitSieb) {
        const std::uint64_t vorSieb = KurvenVorSieb(ziffern);
        if (const auto f = SucheInKindern(n, steuerung, threads, 0, vorSieb, kurvenSaat, true, stand)) return *f;
        if (stand) stand(Hinweis::Sieb(0, 0));
        // Der Stand kommt dann aus den Threads des Siebs, einer nach dem anderen.
        std::mutex standRiegel;
        const auto f = SiebeTeiler(n, threads, steuerung, [&](std::size_t gefunden, std::size_t noetig) {
            const std::lock_guard<std::mutex> sperre(standRiegel);
            if (stand) stand(Hinweis::Sieb(gefunden, noetig));
        });
        if (f && *f > 1 && *f < n) return *f;
        ersteKurve = vorSieb;
    }
    return *SucheInKindern(n, steuerung, threads, ersteKurve, ohneEnde, kurvenSaat, false, stand);
}

bool RechneEcmKurven(int fd, const mpz_class& n, std::uint64_t saat, std::uint64_t nummer, std::uint64_t anzahl,
                     double maxmem) {
    mpz_class f;
    for (std::uint64_t kurve = nummer;; kurve += std::max<std::uint64_t>(1, anzahl)) {
        const int r = EcmKurveRechnen(f, n, EcmB1(kurve), saat, kurve, maxmem, nullptr);
        if (r > 0 && f > 1 && f < n) return SchreibeAlles(fd, "F " + std::to_string(kurve) + ' ' + f.get_str() + '\n');
        if (!SchreibeAlles(fd, "K " + std::to_string(kurve) + '\n')) return false;
    }
}

} // namespace PrimzahlLauf::Schnell
