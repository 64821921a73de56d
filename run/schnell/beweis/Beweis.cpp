#include "run/schnell/beweis/Beweis.h"

#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/Kerne.h"
#include "run/schnell/Politik.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// 2^e − 1 = n mit e ≥ 1, sonst 0.
unsigned MersenneExponentGross(const mpz_class& n) {
    const mpz_class n1 = n + 1;
    if (mpz_popcount(n1.get_mpz_t()) != 1) return 0;
    return static_cast<unsigned>(mpz_scan1(n1.get_mpz_t(), 0));
}

// Die Zeugen a für Pocklington werden bis hier gesucht. Für q = 2 taugt nur ein quadratischer
// Nichtrest; ist n ≡ 1 modulo 8 und jeder Primzahl bis 97 (n − 1 glatt), ist jedes a unter 100 ein Rest.
constexpr unsigned long zeugenBis = 1000;

// Pocklington: n − 1 = F · G mit vollständig in bewiesene Primzahlen zerlegtem F > √n, und zu jedem
// Primteiler q von F ein a mit a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1; dann ist jeder Primteiler
// von n ≡ 1 (mod F), also größer als √n: n ist prim. F besteht aus den Primzahlen unter 2^16 und
// höchstens einem großen Rest, der auf dieselbe Weise bewiesen wird (tiefe Stufen).
// Mit zertifikat (nicht nullptr) schreibt der Beweis dorthin sein Zertifikat der Form N − 1: die
// Primteiler von n − 1, die über 2^64 mit ihrem Zeugen und ihrem eigenen Zertifikat derselben Form (auch
// die, die Zerlege schon bewiesen hat); gelingt eines davon nicht, heißt das Ergebnis Offen.
TBeweis PocklingtonIn(const mpz_class& n, const TSteuerung& steuerung, int tiefe, std::chrono::milliseconds restFrist,
                      TZertifikat* zertifikat = nullptr) {
    const bool ueber64 = mpz_sizeinbase(n.get_mpz_t(), 2) > 64;
    if (IstUnterMillerRabinSchranke(n) && (zertifikat == nullptr || !ueber64))
        return IstPrimBewiesen(GmpZuU128(n)) ? TBeweis::Prim : TBeweis::Zusammengesetzt;
    const mpz_class n1 = n - 1;
    mpz_class rest = n1;
    mpz_class f = 1;
    std::vector<mpz_class> primteiler;
    std::vector<TZertifikat> unter; // mit zertifikat: die Zertifikate der Primteiler über 2^64
    const auto bezeuge = [&](const mpz_class& q) {
        if (zertifikat == nullptr || mpz_sizeinbase(q.get_mpz_t(), 2) <= 64) return true;
        TZertifikat z;
        if (PocklingtonIn(q, steuerung, tiefe + 1, restFrist, &z) != TBeweis::Prim) return false;
        unter.push_back(std::move(z));
        return true;
    };
    const mp_bitcnt_t zweien = mpz_scan1(rest.get_mpz_t(), 0);
    rest >>= zweien;
    mpz_mul_2exp(f.get_mpz_t(), f.get_mpz_t(), zweien);
    primteiler.emplace_back(2);
    const auto primzahlen = KleinePrimzahlen();
    for (std::size_t i = 0; i < primzahlen.size() && rest != 1; ++i) {
        const unsigned long p = primzahlen[i];
        if (mpz_divisible_ui_p(rest.get_mpz_t(), p)) {
            primteiler.emplace_back(p);
            do {
                mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), p);
                f *= p;
            } while (mpz_divisible_ui_p(rest.get_mpz_t(), p));
        }
        if (i % 4096 == 4095) steuerung.PruefeStop();
    }
    if (f * f <= n && rest != 1 && mpz_sizeinbase(rest.get_mpz_t(), 2) <= 128) {
        // Ein Rest bis 128 Bit zerfällt mit rho und ECM meist in Millisekunden in bewiesene Primzahlen
        // (40 Ziffern: schneller als der Abstieg von ECPP).
        const std::vector<TFaktor> teile = Zerlege(GmpZuU128(rest), TUhr::now() + restFrist, steuerung, 1);
        const bool alleBewiesen = std::all_of(
            teile.begin(), teile.end(), [](const TFaktor& t) { return t.status == TFaktor::TStatus::Prim; });
        if (alleBewiesen) {
            for (const TFaktor& t : teile) {
                const mpz_class q = U128ZuGmp(t.wert);
                if (std::find(primteiler.begin(), primteiler.end(), q) == primteiler.end()) {
                    if (!bezeuge(q)) return TBeweis::Offen;
                    primteiler.push_back(q);
                }
            }
            f = n1;
            rest = 1;
        }
    }
    if (f * f <= n && rest != 1) {
        // Der Rest muss selbst prim sein: dann ist F = n − 1.
        if (tiefe >= 8 || !IstBpswWahrscheinlichPrim(rest, steuerung)) return TBeweis::Offen;
        if (zertifikat != nullptr) {
            if (!bezeuge(rest)) return TBeweis::Offen;
        } else if (PocklingtonIn(rest, steuerung, tiefe + 1, restFrist) != TBeweis::Prim) {
            return TBeweis::Offen;
        }
        primteiler.push_back(rest);
        f *= rest;
    }
    if (f * f <= n) return TBeweis::Offen;
    mpz_class x, e;
    std::vector<TNMinus1Faktor> faktoren;
    std::size_t naechstesUnter = 0; // unter folgt der Reihenfolge der Primteiler über 2^64
    for (const mpz_class& q : primteiler) {
        mpz_divexact(e.get_mpz_t(), n1.get_mpz_t(), q.get_mpz_t());
        bool gezeigt = false;
        unsigned long a = 2;
        for (; a < zeugenBis && !gezeigt; ++a) {
            steuerung.PruefeStop();
            const mpz_class basis = a;
            mpz_powm(x.get_mpz_t(), basis.get_mpz_t(), n1.get_mpz_t(), n.get_mpz_t());
            if (x != 1) return TBeweis::Zusammengesetzt; // Fermat verletzt
            mpz_powm(x.get_mpz_t(), basis.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
            x -= 1;
            const mpz_class g = gcd(x, n);
            if (g == 1)
                gezeigt = true;
            else if (g != n)
                return TBeweis::Zusammengesetzt; // echter Teiler
        }
        if (!gezeigt) return TBeweis::Offen;
        if (zertifikat != nullptr) {
            TNMinus1Faktor faktor{q, 0, {}};
            if (mpz_sizeinbase(q.get_mpz_t(), 2) > 64) {
                faktor.zeuge = a - 1; // die Schleife zählte nach dem Zeugen noch weiter
                faktor.unter.push_back(std::move(unter[naechstesUnter++]));
            }
            faktoren.push_back(std::move(faktor));
        }
    }
    if (zertifikat != nullptr) *zertifikat = TZertifikat{n, {}, std::move(faktoren)};
    return TBeweis::Prim;
}

// Die zuletzt gemerkten Zertifikate (wenige: ein Lauf beweist die Zahl und höchstens ihre Faktoren).
constexpr std::size_t gemerkteZertifikate = 8;
std::mutex merkRiegel;
std::deque<TZertifikat> gemerkt;

} // namespace

TBeweis BeweisePocklington(const mpz_class& n, const TSteuerung& steuerung, std::chrono::milliseconds restFrist) {
    return PocklingtonIn(n, steuerung, 0, restFrist);
}

std::optional<TZertifikat> PocklingtonZertifikat(const mpz_class& n, const TSteuerung& steuerung,
                                                 std::chrono::milliseconds restFrist) {
    if (n < 3 || mpz_even_p(n.get_mpz_t()) || mpz_sizeinbase(n.get_mpz_t(), 2) <= 64) return std::nullopt;
    TZertifikat z;
    if (PocklingtonIn(n, steuerung, 0, restFrist, &z) != TBeweis::Prim) return std::nullopt;
    return z;
}

void MerkeZertifikat(TZertifikat zertifikat) {
    const std::lock_guard<std::mutex> sperre(merkRiegel);
    gemerkt.push_front(std::move(zertifikat));
    if (gemerkt.size() > gemerkteZertifikate) gemerkt.pop_back();
}

std::optional<TZertifikat> GemerktesZertifikat(const mpz_class& n) {
    const std::lock_guard<std::mutex> sperre(merkRiegel);
    for (const TZertifikat& z : gemerkt)
        if (z.zahl == n) return z;
    return std::nullopt;
}

TBeweisErgebnis BeweisePrim(const mpz_class& n, const TSteuerung& steuerung,
                            const std::function<void(const std::string&)>& beginne, unsigned threads) {
    auto melde = [&beginne](const char* verfahren) {
        if (beginne) beginne(verfahren);
    };
    assert(n > 2 && mpz_odd_p(n.get_mpz_t()));
    if (IstUnterMillerRabinSchranke(n)) {
        return {IstPrimBewiesen(GmpZuU128(n)) ? TBeweis::Prim : TBeweis::Zusammengesetzt,
                "Miller-Rabin-Test"};
    }
    if (const unsigned e = MersenneExponentGross(n); e != 0) {
        // 2^e − 1 mit zusammengesetztem e hat den Teiler 2^r − 1 (r | e).
        if (!IstPrimKlein(e)) return {TBeweis::Zusammengesetzt, "2^r − 1 teilt die Zahl"};
        melde("Lucas-Lehmer-Test");
        return {IstMersennePrim(e, steuerung) ? TBeweis::Prim : TBeweis::Zusammengesetzt,
                "Lucas-Lehmer-Test"};
    }
    melde("Pocklington");
    const TBeweis p = BeweisePocklington(n, steuerung);
    if (p != TBeweis::Offen) return {p, "Pocklington"};
    // Bis 128 Bit zuerst Pocklington mit n − 1 durch rho und ECM zerlegt (der Kern zu 128 Bit; n − 1
    // zerfällt dort meist in Millisekunden): erst kurz, und nur wenn ECPP keinen Abstieg findet bis zum
    // Ende.
    const bool klein = mpz_sizeinbase(n.get_mpz_t(), 2) <= 128;
    const auto pocklingtonMitEcm = [&](std::chrono::milliseconds dauer) -> std::optional<TBeweis> {
        const std::vector<TFaktor> f = Zerlege(GmpZuU128(n), TUhr::now() + dauer, steuerung, 1);
        if (f.size() == 1 && f.front().status == TFaktor::TStatus::Prim) return TBeweis::Prim;
        if (f.size() > 1 || f.front().status == TFaktor::TStatus::Zusammengesetzt)
            return TBeweis::Zusammengesetzt;
        return std::nullopt;
    };
    if (klein) {
        melde("Pocklington mit ECM-Zerlegung von n − 1");
        if (const auto b = pocklingtonMitEcm(std::chrono::milliseconds(5))) return {*b, "Pocklington"};
    }
    // Der allgemeine Beweis: unser ECPP im Prozess (der Stoppwunsch wirkt binnen einer Sekunde); sein
    // Zertifikat bleibt für ZertifikatDerZahl gemerkt. Kurze Zahlen auf einem Thread: dort kostet das
    // Starten der Threads je Stufe mehr, als sie abnehmen.
    melde("ECPP");
    const unsigned ecppThreads =
        mpz_sizeinbase(n.get_mpz_t(), 2) <= Politik::ecppEinThreadBisBits ? 1 : ThreadZahl(threads);
    TEcppErgebnis ecpp = BeweiseEcpp(n, steuerung, ecppThreads);
    if (ecpp.urteil == TEcppUrteil::Prim) {
        if (ecpp.zertifikat) MerkeZertifikat(std::move(*ecpp.zertifikat));
        return {TBeweis::Prim, "ECPP"};
    }
    if (ecpp.urteil == TEcppUrteil::Zusammengesetzt) return {TBeweis::Zusammengesetzt, "ECPP"};
    // Fand der Abstieg keine Ordnung (sehr selten), bleibt bis 128 Bit Pocklington bis zum Ende.
    if (klein) {
        melde("Pocklington mit ECM-Zerlegung von n − 1");
        if (const auto b = pocklingtonMitEcm(std::chrono::hours(24))) return {*b, "Pocklington"};
    }
    return {TBeweis::Offen, ""};
}

} // namespace PrimzahlLauf::Schnell
