#include "run/schnell/Kerne.h"

#include "run/schnell/Politik.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Montgomery.h"
#include "run/schnell/zerlegen/Ecm.h"
#include "run/schnell/zerlegen/PMinus1.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>

namespace PrimzahlLauf::Schnell {

namespace {

u128 PotenzModulo(const TMont128& m, u128 basis, u128 exponent) {
    u128 x = m.Eins();
    const u128 b = m.Darstellung(basis);
    for (int i = 127; i >= 0; --i) {
        x = m.Mul(x, x);
        if ((exponent >> i) & 1u) x = m.Mul(x, b);
    }
    return x;
}

// Die Kette mit Frist für eine Zahl unter 2^128: jeder Teil wird eingeordnet (Miller-Rabin unter der
// Schranke, Lucas-Lehmer für 2^p − 1, sonst BPSW), eine wahrscheinliche Primzahl bewiesen, ein
// zusammengesetzter Teil geteilt und beide Teile weiter genommen.
class TVollstaendig {
public:
    TVollstaendig(TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads)
        : frist(frist), steuerung(steuerung), threads(threads) {}

    void Nimm(u128 n, int tiefe) {
        if (n == 1) return;
        // Quadrat: beide Hälften weiter zerlegen. ECM fände p in p² für p nahe 2^64 nicht sicher im
        // Budget, und danach liefe die Probedivision bis p.
        const u128 wurzel = GanzeWurzel(n);
        if (wurzel * wurzel == n) {
            Nimm(wurzel, tiefe);
            Nimm(wurzel, tiefe);
            return;
        }
        const TFaktor::TStatus status = Einordnen(n, tiefe);
        if (status != TFaktor::TStatus::Zusammengesetzt) {
            faktoren.push_back({n, status});
            return;
        }
        const u128 teiler = TeileKlein(n, frist, steuerung, threads);
        if (teiler == 0) {
            faktoren.push_back({n, TFaktor::TStatus::Zusammengesetzt});
            return;
        }
        Nimm(teiler, tiefe);
        Nimm(n / teiler, tiefe);
    }

    std::vector<TFaktor> faktoren;

private:
    // Für n > 1 ungerade, keine Quadratzahl.
    TFaktor::TStatus Einordnen(u128 n, int tiefe) {
        using enum TFaktor::TStatus;
        if (n < MillerRabinSchranke) return IstPrimBewiesen(n) ? Prim : Zusammengesetzt;
        const TLimbs limbs = LimbsAusU128(n);
        const unsigned e = MersenneExponent(limbs);
        if (e != 0 && IstPrimKlein(e)) return IstMersennePrim(e, steuerung) ? Prim : Zusammengesetzt;
        if (!IstBpswWahrscheinlichPrim(n, steuerung)) return Zusammengesetzt;
        return BeweiseMitFrist(n, tiefe) ? Prim : WahrscheinlichPrim;
    }

    // Pocklington für ein wahrscheinlich primes n über der Miller-Rabin-Schranke mit der Frist des
    // Aufrufers: ist n − 1 = F · G mit bewiesen zerlegtem F, F² > n, und gibt es zu jedem Primteiler q
    // von F ein a mit a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1, so ist n prim. n − 1 zerlegt diese
    // Kette selbst, eine Stufe tiefer. BeweisePocklington (beweis/Beweis.h) zerlegt den Rest von n − 1
    // nur einige Millisekunden lang; findet ECPP keinen Abstieg, beweist erst diese Frist Primzahlen mit
    // schwerem n − 1.
    bool BeweiseMitFrist(u128 n, int tiefe) {
        if (tiefe > Politik::pocklingtonTiefe) return false;
        TVollstaendig teile(frist, steuerung, threads);
        u128 rest = n - 1;
        while (rest % 2 == 0) {
            rest /= 2;
            teile.faktoren.push_back({2, TFaktor::TStatus::Prim});
        }
        for (std::uint32_t p : KleinePrimzahlen()) {
            if (p > 1000) break;
            while (rest % p == 0) {
                rest /= p;
                teile.faktoren.push_back({p, TFaktor::TStatus::Prim});
            }
        }
        teile.Nimm(rest, tiefe + 1);
        u128 f = 1;
        std::vector<u128> q;
        for (const TFaktor& t : teile.faktoren) {
            if (t.status != TFaktor::TStatus::Prim) continue;
            f *= t.wert; // f teilt n − 1 < 2^128: kein Überlauf
            if (std::find(q.begin(), q.end(), t.wert) == q.end()) q.push_back(t.wert);
        }
        // F² > n, ohne Überlauf: F > ⌊√n⌋
        if (f <= GanzeWurzel(n)) return false;
        return ErfuelltPocklington(n, q);
    }

    static bool ErfuelltPocklington(u128 n, const std::vector<u128>& primteiler) {
        const TMont128 m(n);
        for (u128 q : primteiler) {
            bool gezeigt = false;
            for (u64 a = 2; a < 200 && !gezeigt; ++a) {
                if (PotenzModulo(m, a, n - 1) != m.Eins()) return false; // Fermat verletzt: zusammengesetzt
                const u128 g = Ggt(m.Sub(PotenzModulo(m, a, (n - 1) / q), m.Eins()), n);
                if (g == 1) gezeigt = true;
                else if (g != n) return false; // echter Teiler: zusammengesetzt
            }
            if (!gezeigt) return false;
        }
        return true;
    }

    TUhr::time_point frist;
    const TSteuerung& steuerung;
    unsigned threads;
};

} // namespace

bool IstUnterMillerRabinSchranke(const mpz_class& x) {
    // Erst die Länge, dann der Wert (GmpZuU128 verlangt x < 2^128).
    if (mpz_sizeinbase(x.get_mpz_t(), 2) > millerRabinSchrankeBits) return false;
    return GmpZuU128(x) < MillerRabinSchranke;
}

u128 TeileKlein(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    const bool unterSchranke = n < MillerRabinSchranke;
    u128 teiler = FindeTeilerRhoKurz(n, Politik::rhoKurzBloecke);
    const unsigned e = MersenneExponent(LimbsAusU128(n));
    if (teiler == 0 && e != 0) teiler = FindeTeilerPMinus1(n, Politik::pMinus1B1, 2 * u64{e}, steuerung);
    if (teiler == 0) {
        const TUhr::time_point ecmBis = unterSchranke ? TUhr::now() + Politik::ecmUnterSchranke : frist;
        teiler = FindeTeilerEcm(n, ecmBis, steuerung, threads, Politik::ecmParallelAb);
    }
    if (teiler == 0 && unterSchranke) teiler = FindeTeilerRho(n, TUhr::time_point::max(), steuerung, threads);
    assert(teiler == 0 || (teiler > 1 && teiler < n && n % teiler == 0));
    return teiler;
}

std::vector<TFaktor> Zerlege(u128 n, TUhr::time_point frist, const TSteuerung& steuerung, unsigned threads) {
    TVollstaendig kette(frist, steuerung, threads);
    kette.Nimm(n, 0);
    return std::move(kette.faktoren);
}

} // namespace PrimzahlLauf::Schnell
