#include "run/WurzelBinaer.h"

#include "run/GrossZahl.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

namespace PrimzahlLauf {

namespace {

// Dividiere der Einheit liefert für den Divisor 0 den Quotienten 999.999.999 (0 div 0 und 1 div 0).
// Die Folge teilt nur für x = 0 und x = 1 durch 0, im ersten Schritt (Start x div 2 = 0).
constexpr unsigned long quotientDurchNull = 999999999UL;

std::size_t Bits(const mpz_class& x) { return x == 0 ? 0 : mpz_sizeinbase(x.get_mpz_t(), 2); }

// Geschätzte Arbeit der Iteration k für eine Zahl mit nb Bits, in Limb-Operationen. Sie folgt den
// zwei Abschnitten von WurzelBinaer: im ersten kosten die Zahlen der Länge 2k, im zweiten kommen die
// Additionen über w (Länge nb − k) und die Division mit einem Quotienten von etwa 3k − nb Bits dazu.
double Arbeit(std::size_t k, std::size_t nb) {
    const double limbs = 64.0;
    if (3 * k + 3 <= nb && 2 * k + 5 <= nb) return 0.5 * static_cast<double>(2 * k) / limbs + 1.0;
    const double lang = static_cast<double>(nb - std::min(nb, k)) / limbs;
    const std::size_t quotientBits = std::min(3 * k + 3 - std::min(3 * k + 3, nb), k + 1);
    const double q = static_cast<double>(quotientBits) / limbs;
    return 4.0 * lang + 2.0 * std::pow(q, 1.5) + 1.0;
}

} // namespace

std::uint64_t ErwarteteWurzelSchritte(std::size_t bits) {
    if (bits < 4) return 30; // 0 und 1 halbieren 999.999.999 herab, 2 und 3 brauchen weniger
    // Gemessen: 127 Bits 68, 3322 Bits 1669, 33219 Bits 16621, 332193 Bits 166111 Iterationen.
    return bits / 2 + static_cast<std::uint64_t>(std::log2(static_cast<double>(bits))) - 3;
}

mpz_class WurzelSchlicht(const mpz_class& x, std::uint64_t* schritte) {
    mpz_class w = x >> 1;
    mpz_class q;
    mpz_class y;
    std::uint64_t n = 0;
    for (;;) {
        ++n;
        if (w == 0) {
            q = quotientDurchNull;
        } else {
            mpz_tdiv_q(q.get_mpz_t(), x.get_mpz_t(), w.get_mpz_t());
        }
        y = (q + w) >> 1;
        const mpz_class d = y - w;
        if (abs(d) < 2) break;
        swap(w, y);
    }
    if (schritte != nullptr) *schritte = n;
    return y;
}

// Die Folge ist w₀ = ⌊x/2⌋, qₖ = ⌊x/wₖ⌋, wₖ₊₁ = ⌊(qₖ + wₖ)/2⌋, fertig, sobald |wₖ₊₁ − wₖ| < 2.
// Statt qₖ aus x und wₖ zu teilen, führt die Rechnung den kleinen Abstand
//     Dₖ = 2^(k+1) · wₖ − x
// mit. Dann ist x/wₖ = 2^(k+1) − Dₖ/wₖ, also genau qₖ = 2^(k+1) − ⌈Dₖ/wₖ⌉. Solange wₖ weit über der Wurzel
// liegt, ist wₖ ≈ x/2^(k+1) und Dₖ ≈ (4/3)·4^k hat nur etwa 2k Bits: der Quotient ⌈Dₖ/wₖ⌉ ist klein
// (erst 0 oder 1, später etwa 3k − nb Bits statt der k Bits von qₖ) und billig.
// Fortschreibung, exakt: mit s = qₖ + wₖ und b = s mod 2 ist 2^(k+2)·wₖ₊₁ = 2^(k+1)·(s − b), also
//     Dₖ₊₁ = Dₖ + 2^(k+1)·(qₖ − b).
// Die Abbruchprüfung: wₖ₊₁ − wₖ = ⌊(qₖ − wₖ)/2⌋, und |⌊(qₖ − wₖ)/2⌋| < 2 genau für −2 ≤ qₖ − wₖ ≤ 3.
mpz_class WurzelBinaer(const mpz_class& x, std::uint64_t* schritte,
                       const std::function<void(const TWurzelStand&)>& proSchritt) {
    if (x < 2) return WurzelSchlicht(x, schritte); // der Start ist 0: die Division durch 0 der Einheit

    const std::size_t nb = Bits(x);
    TWurzelStand stand;
    stand.erwartet = std::max<std::uint64_t>(ErwarteteWurzelSchritte(nb), 1);
    double gesamt = 0;
    for (std::uint64_t k = 0; k < stand.erwartet; ++k) gesamt += Arbeit(k, nb);
    double erledigt = 0;
    const auto Melde = [&](std::size_t k) {
        if (!proSchritt) return;
        erledigt += Arbeit(k, nb);
        stand.schritt = k + 1;
        stand.anteil = static_cast<long double>(std::min(erledigt / gesamt, 0.999));
        proSchritt(stand);
    };

    std::size_t k = 0;
    mpz_class D = -mpz_class(x & 1); // D₀ = 2·⌊x/2⌋ − x
    mpz_class t;
    mpz_class xUnten;

    // Abschnitt 1: wₖ wird nie gebildet. Es gilt wₖ ≥ ⌊x/2^(k+1)⌋ (w₀ = ⌊x/2⌋ und wₖ₊₁ ≥ ⌊wₖ/2⌋, weil
    // qₖ ≥ 0), und ⌊x/2^(k+1)⌋ ≥ 2^(nb−k−2), weil x ≥ 2^(nb−1). Ist |Dₖ| < 2^(nb−k−2) ≤ wₖ, so liegt
    // Dₖ/wₖ in (−1, 1): ⌈Dₖ/wₖ⌉ ist 1 für Dₖ > 0 und 0 sonst, qₖ entscheidet also der Vergleich von
    // 2^(k+1)·wₖ mit x allein. Ist außerdem nb − k − 2 ≥ k + 3, so ist qₖ ≤ 2^(k+1) und
    // wₖ ≥ 2^(k+3), also qₖ − wₖ ≤ −6: die Folge ist hier nie fertig.
    while (2 * k + 5 <= nb && (D == 0 || mpz_sizeinbase(D.get_mpz_t(), 2) <= nb - k - 2)) {
        const int delta = sgn(D) > 0 ? 1 : 0;
        // qₖ = 2^(k+1) − δ hat die Parität von δ; wₖ die des Bits k+1 von x + Dₖ = 2^(k+1)·wₖ,
        // das die unteren k+2 Bits von x und Dₖ festlegen (tstbit rechnet im Zweierkomplement).
        mpz_fdiv_r_2exp(xUnten.get_mpz_t(), x.get_mpz_t(), k + 2);
        xUnten += D;
        const int b = (delta + mpz_tstbit(xUnten.get_mpz_t(), k + 1)) & 1;
        // Dₖ₊₁ = Dₖ + 2^(k+1)·(2^(k+1) − δ − b)
        t = 0;
        mpz_setbit(t.get_mpz_t(), k + 1);
        t -= delta + b;
        t <<= k + 1;
        D += t;
        Melde(k);
        ++k;
    }

    // Abschnitt 2: wₖ = (x + Dₖ) / 2^(k+1), die Division geht auf.
    mpz_class w = x + D;
    assert(mpz_scan1(w.get_mpz_t(), 0) >= k + 1);
    w >>= k + 1;
    mpz_class delta;
    mpz_class q;
    for (;;) {
        // ⌈Dₖ/wₖ⌉: für Dₖ > 0 als ⌊(Dₖ + wₖ − 1)/wₖ⌋, sonst ist der Quotient zur Null hin gerundet schon
        // die Aufrundung. mpz_tdiv_q rechnet bei kurzem Quotienten nur mit den oberen Stellen.
        if (sgn(D) > 0) {
            t = D + w;
            t -= 1;
            mpz_tdiv_q(delta.get_mpz_t(), t.get_mpz_t(), w.get_mpz_t());
        } else {
            mpz_tdiv_q(delta.get_mpz_t(), D.get_mpz_t(), w.get_mpz_t());
        }
        q = 0;
        mpz_setbit(q.get_mpz_t(), k + 1);
        q -= delta;
        t = q - w;
        if (t >= -2 && t <= 3) {
            if (schritte != nullptr) *schritte = k + 1;
            Melde(k);
            return (q + w) >> 1;
        }
        t = q + w;
        const int b = mpz_odd_p(t.get_mpz_t()) ? 1 : 0;
        w = t >> 1;
        t = q - b;
        t <<= k + 1;
        D += t;
        Melde(k);
        ++k;
    }
}

void BerechneWurzelBinaer(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                          const TSteuerung& steuerung) {
    using Uhr = std::chrono::steady_clock;
    const Uhr::time_point beginn = Uhr::now();
    const mpz_class x = FeldZuGross(N);
    steuerung.PruefeStop();
    Uhr::time_point zuletzt = beginn;
    const mpz_class w = WurzelBinaer(x, nullptr, [&](const TWurzelStand& stand) {
        steuerung.PruefeStop();
        if (!steuerung.fortschritt) return;
        const Uhr::time_point jetzt = Uhr::now();
        if (jetzt - zuletzt < std::chrono::milliseconds(200)) return;
        zuletzt = jetzt;
        TFortschritt f;
        f.phase = TFortschritt::TPhase::Wurzel;
        f.anteil = stand.anteil;
        // Die Restzeit aus der gemessenen Rate; erst nach einer halben Sekunde, vorher ist sie Zufall.
        const long double vergangen = std::chrono::duration<long double>(jetzt - beginn).count();
        if (vergangen >= 0.5L && stand.anteil > 0) {
            f.restSekunden = vergangen * (1 - stand.anteil) / stand.anteil;
        }
        steuerung.MeldeFortschritt(f);
    });
    steuerung.PruefeStop();
    W = GrossZuFeld(w);
}

} // namespace PrimzahlLauf
