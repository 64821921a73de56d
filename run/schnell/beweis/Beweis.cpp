#include "run/schnell/beweis/Beweis.h"

#include "run/schnell/beweis/Flint.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/Kerne.h"
#include "run/schnell/kern/Zahlen.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

// Wie lange Pocklington den Rest von n − 1 bis 128 Bit zerlegen darf (im Bau mit AddressSanitizer
// rechnen rho und ECM einige Male langsamer).
constexpr auto restFrist = std::chrono::milliseconds(mitAddressSanitizer ? 50 : 5);

bool UnterMillerRabinSchranke(const mpz_class& n) {
    if (mpz_sizeinbase(n.get_mpz_t(), 2) > 82) return false;
    return GmpZuU128(n) < MillerRabinSchranke;
}

// 2^e − 1 = n mit e ≥ 1, sonst 0.
unsigned MersenneExponentGross(const mpz_class& n) {
    const mpz_class n1 = n + 1;
    if (mpz_popcount(n1.get_mpz_t()) != 1) return 0;
    return static_cast<unsigned>(mpz_scan1(n1.get_mpz_t(), 0));
}

int JacobiKleinGross(long d, const mpz_class& n) { return mpz_si_kronecker(d, n.get_mpz_t()); }

// Starker Fermat-Test zur Basis 2: x = 2^d durch Quadrieren und Verdoppeln (Verschieben), damit der
// Stoppwunsch auch bei sehr langen n alle 64 Bits geprüft wird.
bool IstStarkePseudoprimzahlZurBasis2(const mpz_class& n, const TSteuerung& steuerung) {
    const mpz_class n1 = n - 1;
    const mp_bitcnt_t s = mpz_scan1(n1.get_mpz_t(), 0);
    mpz_class d = n1 >> s;
    mpz_class x = 1;
    for (mp_bitcnt_t i = mpz_sizeinbase(d.get_mpz_t(), 2); i-- > 0;) {
        x *= x;
        if (mpz_tstbit(d.get_mpz_t(), i)) x <<= 1;
        mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    if (x == 1 || x == n1) return true;
    for (mp_bitcnt_t r = 1; r < s; ++r) {
        x *= x;
        mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
        if (x == n1) return true;
        if (x == 1) return false;
    }
    return false;
}

// Starker Lucas-Test mit P = 1, Q = (1 − D)/4, D das erste aus 5, −7, 9, −11, … mit (D/n) = −1.
// Leiter über (V_k, V_{k+1}, Q^k); D · U_d = 2 V_{d+1} − P V_d, also U_d ≡ 0 genau dann, wenn
// 2 V_{d+1} ≡ V_d (D ist zu n teilerfremd).
bool IstStarkeLucasPseudoprimzahl(const mpz_class& n, const TSteuerung& steuerung) {
    long D = 5;
    for (;;) {
        const int j = JacobiKleinGross(D, n);
        if (j == -1) break;
        if (j == 0 && n != (D < 0 ? -D : D)) return false; // gemeinsamer Teiler mit |D|
        D = D < 0 ? -D + 2 : -(D + 2);
        // ein Quadrat hat kein solches D; nach einigen Versuchen prüfen
        if (D == -15 && mpz_perfect_square_p(n.get_mpz_t())) return false;
    }
    const long Q = (1 - D) / 4;
    const mpz_class n1 = n + 1;
    const mp_bitcnt_t s = mpz_scan1(n1.get_mpz_t(), 0);
    const mpz_class d = n1 >> s;
    auto mod = [&n](mpz_class& x) { mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t()); };
    mpz_class v = 2, v1 = 1, qk = 1, t;
    mpz_class q = Q;
    mod(q);
    for (mp_bitcnt_t i = mpz_sizeinbase(d.get_mpz_t(), 2); i-- > 0;) {
        t = v * v1 - qk; // V_{2k+1} = V_k V_{k+1} − P Q^k
        mod(t);
        if (mpz_tstbit(d.get_mpz_t(), i)) {
            mpz_class qk1 = qk * q; // Q^{k+1}
            mod(qk1);
            v1 = v1 * v1 - 2 * qk1;
            mod(v1);
            v = t;
            qk = qk * qk1; // Q^{2k+1}
        } else {
            v = v * v - 2 * qk;
            mod(v);
            v1 = t;
            qk *= qk;
        }
        mod(qk);
        if (i % 64 == 0) steuerung.PruefeStop();
    }
    t = 2 * v1 - v;
    mod(t);
    if (t == 0 || v == 0) return true;
    for (mp_bitcnt_t r = 1; r < s; ++r) {
        v = v * v - 2 * qk; // V_{2k} = V_k² − 2 Q^k
        mod(v);
        if (v == 0) return true;
        qk *= qk;
        mod(qk);
    }
    return false;
}

// Pocklington: n − 1 = F · G mit vollständig in bewiesene Primzahlen zerlegtem F > √n, und zu jedem
// Primteiler q von F ein a mit a^(n−1) ≡ 1 und ggT(a^((n−1)/q) − 1, n) = 1; dann ist jeder Primteiler
// von n ≡ 1 (mod F), also größer als √n: n ist prim. F besteht aus den Primzahlen unter 2^16 und
// höchstens einem großen Rest, der auf dieselbe Weise bewiesen wird (tiefe Stufen).
TBeweis PocklingtonIn(const mpz_class& n, const TSteuerung& steuerung, int tiefe) {
    if (UnterMillerRabinSchranke(n))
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
        if (PocklingtonIn(rest, steuerung, tiefe + 1) != TBeweis::Prim) return TBeweis::Offen;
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

bool IstBpswWahrscheinlichPrim(const mpz_class& n, const TSteuerung& steuerung) {
    assert(n > 1 && mpz_odd_p(n.get_mpz_t()));
    if (n < 4) return true;
    for (unsigned long p : {3ul, 5ul, 7ul, 11ul, 13ul}) {
        if (n == p) return true;
        if (mpz_divisible_ui_p(n.get_mpz_t(), p)) return false;
    }
    return IstStarkePseudoprimzahlZurBasis2(n, steuerung) && IstStarkeLucasPseudoprimzahl(n, steuerung);
}

bool IstMersennePrimGross(unsigned p, const TSteuerung& steuerung) {
    if (p == 2) return true;
    assert(p > 2 && p % 2 == 1);
    const mpz_class m = (mpz_class(1) << p) - 1;
    mpz_class s = 4, oben;
    for (unsigned i = 0; i + 2 < p; ++i) {
        s *= s;
        // s < 2^(2p): zweimal falten gibt s < 2^p + 1, dann höchstens einmal m abziehen.
        for (int k = 0; k < 2; ++k) {
            mpz_tdiv_q_2exp(oben.get_mpz_t(), s.get_mpz_t(), p);
            mpz_tdiv_r_2exp(s.get_mpz_t(), s.get_mpz_t(), p);
            s += oben;
        }
        if (s >= m) s -= m;
        if (s < 2) s += m;
        s -= 2;
        steuerung.PruefeStop();
    }
    return s == 0 || s == m;
}

TBeweis BeweisePocklington(const mpz_class& n, const TSteuerung& steuerung) {
    return PocklingtonIn(n, steuerung, 0);
}

TBeweisErgebnis BeweisePrim(const mpz_class& n, const TSteuerung& steuerung,
                            const std::function<void(const std::string&)>& beginne, unsigned threads) {
    auto melde = [&beginne](const char* verfahren) {
        if (beginne) beginne(verfahren);
    };
    assert(n > 2 && mpz_odd_p(n.get_mpz_t()));
    if (UnterMillerRabinSchranke(n)) {
        return {IstPrimBewiesen(GmpZuU128(n)) ? TBeweis::Prim : TBeweis::Zusammengesetzt,
                "Miller-Rabin-Test"};
    }
    if (const unsigned e = MersenneExponentGross(n); e != 0) {
        // 2^e − 1 mit zusammengesetztem e hat den Teiler 2^r − 1 (r | e).
        if (!IstPrimKlein(e)) return {TBeweis::Zusammengesetzt, "2^r − 1 teilt die Zahl"};
        melde("Lucas-Lehmer-Test");
        return {IstMersennePrimGross(e, steuerung) ? TBeweis::Prim : TBeweis::Zusammengesetzt,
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
