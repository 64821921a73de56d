#include "run/schnell/sieb/Sieb.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/sieb/Faktorbasis.h"
#include "run/schnell/sieb/Matrix.h"
#include "run/schnell/sieb/Parameter.h"
#include "run/schnell/sieb/Polynome.h"
#include "run/schnell/sieb/Quadratwurzel.h"
#include "run/schnell/sieb/Relationen.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace PrimzahlLauf::Schnell {

namespace {

constexpr unsigned runden = 4;        // so oft mehr Relationen, wenn keine Abhängigkeit trennt
constexpr std::size_t ueberZiel = 64; // so viele Relationen mehr als Spalten vor der ersten Matrix

bool IstImBereich(const mpz_class& n) {
    mpz_class unten, oben;
    mpz_ui_pow_ui(unten.get_mpz_t(), 10, 19);
    mpz_ui_pow_ui(oben.get_mpz_t(), 10, 60);
    return n >= unten && n < oben;
}

} // namespace

std::optional<mpz_class> SiebeTeiler(const mpz_class& n, unsigned threads, const TSteuerung& steuerung,
                                     const std::function<void(std::size_t, std::size_t)>& stand,
                                     std::optional<bool> doppelteGrossePrimzahlen) {
    using namespace Sieb;
    if (!IstImBereich(n)) return std::nullopt;
    steuerung.PruefeStop();
    const TSiebParameter parameter = WaehleParameter(std::log10(n.get_d()) + 1);
    TFaktorBasis basis;
    if (auto teiler = BaueFaktorBasis(basis, n, static_cast<std::size_t>(parameter.fb))) return teiler;
    if (mpz_class g = gcd(n, mpz_class(basis.k)); g > 1 && g < n) return g;
    const std::size_t spalten = basis.prim.size() + 1;
    TSammlung sammlung(n, spalten + ueberZiel);
    sammlung.melde = stand;
    sammlung.doppel = WaehleDoppelParameter(parameter.ziffern, doppelteGrossePrimzahlen);
    TVergebeneA vergebeneA;
    const unsigned zahl = ThreadZahl(threads);
    std::vector<TSiebArbeiter> arbeiter;
    arbeiter.reserve(zahl);
    for (unsigned t = 0; t < zahl; ++t)
        arbeiter.emplace_back(basis, parameter, sammlung, vergebeneA,
                              mpz_fdiv_ui(n.get_mpz_t(), 4294967291u) * 1000003ULL + t);
    const auto siebe = [&](unsigned i) { arbeiter[i].Laufe(steuerung); };
    for (unsigned runde = 0; runde < runden; ++runde) {
        // Halt des Teams ist genug der Sammlung: wirft ein Arbeiter, enden die anderen wie nach genug
        // Relationen. Startet ein Thread nicht, siebt sein Arbeiter diese Runde nicht mit.
        Parallel(zahl, siebe, sammlung.genug);
        steuerung.PruefeStop();
        if (!sammlung.genug.load()) return std::nullopt; // keine neuen A mehr
        const std::vector<TRelation> relationen = sammlung.Relationen(basis);
        const auto abhaengigkeiten = FindeAbhaengigkeiten(relationen, spalten, zahl, steuerung);
        if (auto teiler = TeilerAusAbhaengigkeiten(basis, relationen, abhaengigkeiten)) return teiler;
        sammlung.SetzeZiel(sammlung.Anzahl() + sammlung.Anzahl() / 10 + 32);
    }
    return std::nullopt;
}

} // namespace PrimzahlLauf::Schnell
