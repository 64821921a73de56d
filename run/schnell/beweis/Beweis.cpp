#include "run/schnell/beweis/Beweis.h"

#include "run/schnell/beweis/Flint.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/Kerne.h"
#include "run/schnell/Politik.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/kern/Zahlen.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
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

// Pocklington: n − 1 = F · G mit vollständig in bewiesene Primzahlen zerlegtem F > √n, und zu jedem
// Primteiler q von F ein a mit a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1; dann ist jeder Primteiler
// von n ≡ 1 (mod F), also größer als √n: n ist prim. F besteht aus den Primzahlen unter 2^16 und
// höchstens einem großen Rest, der auf dieselbe Weise bewiesen wird (tiefe Stufen).
TBeweis PocklingtonIn(const mpz_class& n, const TSteuerung& steuerung, int tiefe, std::chrono::milliseconds restFrist) {
    if (IstUnterMillerRabinSchranke(n))
        return IstPrimBewiesen(GmpZuU128(n)) ? TBeweis::Prim : TBeweis::Zusammengesetzt;
    const mpz_class n1 = n - 1;
    mpz_class rest = n1;
    mpz_class f = 1;
    std::vector<mpz_class> primteiler;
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
        // (40 Ziffern: FLINT zu laden und APR-CL kosteten mehr).
        const std::vector<TFaktor> teile = Zerlege(GmpZuU128(rest), TUhr::now() + restFrist, steuerung, 1);
        const bool alleBewiesen = std::all_of(
            teile.begin(), teile.end(), [](const TFaktor& t) { return t.status == TFaktor::TStatus::Prim; });
        if (alleBewiesen) {
            for (const TFaktor& t : teile) {
                const mpz_class q = U128ZuGmp(t.wert);
                if (std::find(primteiler.begin(), primteiler.end(), q) == primteiler.end())
                    primteiler.push_back(q);
            }
            f = n1;
            rest = 1;
        }
    }
    if (f * f <= n && rest != 1) {
        // Der Rest muss selbst prim sein: dann ist F = n − 1.
        if (tiefe >= 8 || !IstBpswWahrscheinlichPrim(rest, steuerung)) return TBeweis::Offen;
        if (PocklingtonIn(rest, steuerung, tiefe + 1, restFrist) != TBeweis::Prim) return TBeweis::Offen;
        primteiler.push_back(rest);
        f *= rest;
    }
    if (f * f <= n) return TBeweis::Offen;
    mpz_class x, e;
    for (const mpz_class& q : primteiler) {
        mpz_divexact(e.get_mpz_t(), n1.get_mpz_t(), q.get_mpz_t());
        bool gezeigt = false;
        for (unsigned long a = 2; a < 100 && !gezeigt; ++a) {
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
    }
    return TBeweis::Prim;
}

} // namespace

TBeweis BeweisePocklington(const mpz_class& n, const TSteuerung& steuerung, std::chrono::milliseconds restFrist) {
    return PocklingtonIn(n, steuerung, 0, restFrist);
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
    // zerfällt dort meist in Millisekunden, FLINT zu laden kostet mehr): erst kurz, und ohne FLINT dann
    // bis zum Ende.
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
    // Der allgemeine Beweis: APR-CL über FLINT (im Kindprozess, der Stoppwunsch beendet ihn).
    if (FlintVerfuegbar()) {
        melde("APR-CL");
        if (const std::optional<bool> prim = AprclIstPrim(n, steuerung, threads)) {
            return {*prim ? TBeweis::Prim : TBeweis::Zusammengesetzt, "APR-CL"};
        }
    }
    // Ohne FLINT bleibt über 128 Bit kein Beweis, der sicher endet.
    if (klein) {
        melde("Pocklington mit ECM-Zerlegung von n − 1");
        if (const auto b = pocklingtonMitEcm(std::chrono::hours(24))) return {*b, "Pocklington"};
    }
    return {TBeweis::Offen, ""};
}

} // namespace PrimzahlLauf::Schnell
