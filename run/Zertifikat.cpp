#include "run/Zertifikat.h"

#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>

namespace PrimzahlLauf {

namespace {

// Die Zahl und ihr Name für die Kommentarzeile: "2^e − 1" oder die Ziffern.
std::optional<std::pair<mpz_class, std::string>> ZahlDerEingaben(const TEingaben& eingaben) {
    if (eingaben.modus == 1) {
        if (eingaben.exponent < 1) return std::nullopt;
        return std::make_pair((mpz_class(1) << eingaben.exponent) - 1,
                              "2^" + std::to_string(eingaben.exponent) + " - 1");
    }
    mpz_class n;
    if (eingaben.zahlText.empty() || eingaben.zahlText.find_first_not_of("0123456789") != std::string::npos ||
        n.set_str(eingaben.zahlText, 10) != 0)
        return std::nullopt;
    return std::make_pair(n, std::string());
}

} // namespace

std::optional<std::string> ZertifikatDerZahl(const TEingaben& eingaben, const TSteuerung& steuerung,
                                             unsigned threads) {
    const auto zahl = ZahlDerEingaben(eingaben);
    if (!zahl || zahl->first < 2) return std::nullopt;
    // Hat der Lauf die Zahl mit ECPP bewiesen, liegt sein Zertifikat schon vor; sonst zuerst die Form
    // N − 1 (Millisekunden, wo n − 1 sich zerlegen lässt: so bewies der Lauf sie mit Pocklington), dann
    // ECPP (auch für die von Lucas–Lehmer bewiesenen 2^p − 1).
    if (auto gemerkt = Schnell::GemerktesZertifikat(zahl->first))
        return Schnell::ZertifikatText(*gemerkt, zahl->second);
    if (auto pocklington = Schnell::PocklingtonZertifikat(zahl->first, steuerung))
        return Schnell::ZertifikatText(*pocklington, zahl->second);
    const Schnell::TEcppErgebnis e = Schnell::BeweiseEcpp(zahl->first, steuerung, ThreadZahl(threads));
    if (e.urteil != Schnell::TEcppUrteil::Prim || !e.zertifikat) return std::nullopt;
    return Schnell::ZertifikatText(*e.zertifikat, zahl->second);
}

bool IstUeber2Hoch64(const TEingaben& eingaben) {
    const auto zahl = ZahlDerEingaben(eingaben);
    return zahl && mpz_sizeinbase(zahl->first.get_mpz_t(), 2) > 64;
}

TZertifikatBefund PruefeZertifikatText(const std::string& text, const TSteuerung& steuerung, unsigned threads) {
    const Schnell::TZertifikatPruefung p = Schnell::PruefeZertifikatText(text, steuerung, ThreadZahl(threads));
    TZertifikatBefund b;
    switch (p.urteil) {
    case Schnell::TZertifikatUrteil::Gueltig:
        b.urteil = TZertifikatBefund::TUrteil::Gueltig;
        b.text = "Das Zertifikat ist gültig: " + p.zahl.get_str() + " ist prim.";
        break;
    case Schnell::TZertifikatUrteil::Ungueltig:
        b.urteil = TZertifikatBefund::TUrteil::Ungueltig;
        b.text = "Das Zertifikat ist ungültig: " + p.grund;
        break;
    case Schnell::TZertifikatUrteil::Unlesbar:
        b.urteil = TZertifikatBefund::TUrteil::Unlesbar;
        b.text = "Kein lesbares Zertifikat: " + p.grund;
        break;
    }
    return b;
}

} // namespace PrimzahlLauf
