#include "run/schnell/Hinweise.h"

#include "platform/Plattform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace PrimzahlLauf::Schnell::Hinweis {

namespace {

// Dezimalkomma statt Punkt.
std::string MitKomma(std::string s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

} // namespace

unsigned Ziffern(const mpz_class& x) {
    // mpz_sizeinbase zählt höchstens eine Ziffer zu viel
    const std::size_t z = mpz_sizeinbase(x.get_mpz_t(), 10);
    mpz_class zehn;
    mpz_ui_pow_ui(zehn.get_mpz_t(), 10, z - 1);
    return static_cast<unsigned>(x < zehn ? z - 1 : z);
}

std::string Kurz(const mpz_class& x) {
    if (Ziffern(x) <= 20) return x.get_str();
    long exp2 = 0;
    const double mant = mpz_get_d_2exp(&exp2, x.get_mpz_t());
    const double lg = std::log10(mant) + static_cast<double>(exp2) * std::log10(2.0);
    const double ganz = std::floor(lg);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f·10^%.0f", std::pow(10.0, lg - ganz), ganz);
    return MitKomma(text);
}

std::string Dauer(double sekunden) {
    char text[64];
    if (sekunden < 120)
        std::snprintf(text, sizeof text, "%.0f s", std::max(1.0, sekunden));
    else if (sekunden < 7200)
        std::snprintf(text, sizeof text, "%.0f min", sekunden / 60);
    else if (sekunden < 3 * 86400.0)
        std::snprintf(text, sizeof text, "%.0f h", sekunden / 3600);
    else if (sekunden < 3 * 31557600.0)
        std::snprintf(text, sizeof text, "%.0f Tage", sekunden / 86400);
    else if (const double jahre = sekunden / 31557600; jahre < 1e6)
        return Plattform::DauerWorte(sekunden).substr(5); // ohne "etwa ": "1.234 Jahre"
    else
        return Plattform::DauerWorte(sekunden); // "mehr als 10^20 Jahre", nie eine lange Ziffernfolge
    return MitKomma(text);
}

std::string Potenz(unsigned k) {
    return k == 2 ? "zusammengesetzt (Quadratzahl)" : "zusammengesetzt (" + std::to_string(k) + ". Potenz)";
}
std::string BpswZusammengesetzt() { return "zusammengesetzt (BPSW-Test)"; }
std::string BpswWahrscheinlichPrim() { return "wahrscheinlich prim (BPSW-Test)"; }
std::string ZusammengesetztDurch(const std::string& verfahren) { return "zusammengesetzt (" + verfahren + ")"; }
std::string LucasLehmerZusammengesetzt() { return "zusammengesetzt (Lucas-Lehmer-Test)"; }
std::string MersenneTeilerTeilt(u64 r) { return "zusammengesetzt (2^" + std::to_string(r) + " − 1 teilt die Zahl)"; }

std::string BpswLaeuft() { return "BPSW-Test läuft"; }
std::string LucasLehmerLaeuft() { return "Lucas-Lehmer-Test läuft"; }

std::string BeweisLaeuft(unsigned ziffern, const std::string& verfahren) {
    return std::string("Beweis") + (ziffern == 0 ? "" : " eines Faktors mit " + std::to_string(ziffern) + " Ziffern") +
           " durch " + verfahren + " läuft …";
}

std::string KandidatenBis(const mpz_class& bis) { return "Suche unter 2kp + 1 bis " + Kurz(bis); }
std::string ProbedivisionBis(const mpz_class& bis) { return "Probedivision bis " + Kurz(bis); }
std::string Zerlegen() { return "ECM"; }

std::string Ausschluss(bool zerlegbar, bool kandidaten, const mpz_class& bis, double schaetzung,
                       bool ausserReichweite) {
    std::string text = (zerlegbar ? "" : "Beweis durch ") + (kandidaten ? KandidatenBis(bis) : ProbedivisionBis(bis)) +
                       (schaetzung > 10 ? " (geschätzt " + Dauer(schaetzung) + ")" : "");
    if (!zerlegbar && ausserReichweite) {
        text += ", kein anderes Verfahren in Reichweite";
    }
    return text;
}

std::string Nebeneinander(const std::string& ausschluss, const std::string& zerlegen) {
    return ausschluss + "; " + zerlegen;
}

std::string Stand(const std::string& urteil, const mpz_class* kleinsterPrimfaktor, const std::string& suche,
                  bool teilerSuche) {
    if (urteil.empty()) return suche + " …";
    std::string text = urteil;
    if (kleinsterPrimfaktor != nullptr) text += ", Primfaktor " + Kurz(*kleinsterPrimfaktor) + " bewiesen";
    text += teilerSuche ? (kleinsterPrimfaktor == nullptr ? ", kleinster Teiler wird gesucht: "
                                                          : ", kleinerer Teiler erst sicher, wenn der Rest zerlegt ist: ")
                        : ", ";
    return text + suche;
}

namespace {

std::string MitRelationen(std::string text, std::size_t gefunden, std::size_t noetig) {
    if (noetig != 0) text += ", " + std::to_string(gefunden) + " von " + std::to_string(noetig) + " Relationen";
    return text;
}

} // namespace

std::string SiebNebenKurven(std::size_t gefunden, std::size_t noetig) {
    return MitRelationen("ECM (eigene Kurven) und quadratisches Sieb", gefunden, noetig);
}

std::string Sieb(std::size_t gefunden, std::size_t noetig) {
    return MitRelationen("quadratisches Sieb", gefunden, noetig);
}

std::string EcmKurve(std::uint64_t kurve, std::uint64_t b1, bool vorSieb) {
    return std::string(vorSieb ? "ECM vor dem Sieb" : "ECM") + ", Kurve " + std::to_string(kurve) +
           ", B1 = " + std::to_string(b1);
}

} // namespace PrimzahlLauf::Schnell::Hinweis
