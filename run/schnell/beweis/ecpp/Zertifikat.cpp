#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Umwandlung.h"
#include "run/schnell/beweis/Primtests.h"

#include <atomic>
#include <cctype>
#include <limits>
#include <sstream>

namespace PrimzahlLauf::Schnell {

namespace {

mpz_class Modulo(const mpz_class& x, const mpz_class& n) {
    mpz_class r;
    mpz_mod(r.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
    return r;
}

bool IstDirektBewiesenPrim(const mpz_class& q) {
    if (q < 2 || mpz_sizeinbase(q.get_mpz_t(), 2) > 64) return false;
    return IstPrimBewiesen(GmpZuU128(q));
}

// Die Zeichen nach dem Entfernen der Kommentare und Fortsetzungen, als Folge von Zeichen
// '[', ']', ',' und ganzen Zahlen.
class TLeser {
public:
    explicit TLeser(const std::string& roh) {
        for (size_t i = 0; i < roh.size(); ++i) {
            if (roh[i] == '\\') {
                if (i + 1 < roh.size() && roh[i + 1] == '\\') { // Kommentar bis zum Zeilenende
                    while (i < roh.size() && roh[i] != '\n') ++i;
                }
                text += ' '; // sonst eine Fortsetzung der Zeile
                continue;
            }
            text += roh[i];
        }
    }

    void UeberspringeLeer() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
    }
    bool IstAmEnde() {
        UeberspringeLeer();
        return pos == text.size();
    }
    bool Zeichen(char c) {
        UeberspringeLeer();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool SiehtZeichen(char c) {
        UeberspringeLeer();
        return pos < text.size() && text[pos] == c;
    }
    std::optional<mpz_class> Zahl() {
        UeberspringeLeer();
        size_t ende = pos;
        if (ende < text.size() && (text[ende] == '-' || text[ende] == '+')) ++ende;
        const size_t ziffern = ende;
        while (ende < text.size() && std::isdigit(static_cast<unsigned char>(text[ende])) != 0) ++ende;
        if (ende == ziffern) return std::nullopt;
        std::string s = text.substr(pos, ende - pos);
        if (s[0] == '+') s.erase(0, 1);
        pos = ende;
        return mpz_class(s, 10);
    }

private:
    std::string text;
    size_t pos = 0;
};

std::optional<TEcppSchritt> LiesSchritt(TLeser& leser) {
    TEcppSchritt s;
    if (!leser.Zeichen('[')) return std::nullopt;
    mpz_class* felder[] = {&s.N, &s.t, &s.s, &s.a4};
    for (mpz_class* feld : felder) {
        auto z = leser.Zahl();
        if (!z || !leser.Zeichen(',')) return std::nullopt;
        *feld = *z;
    }
    if (!leser.Zeichen('[')) return std::nullopt;
    auto x = leser.Zahl();
    if (!x || !leser.Zeichen(',')) return std::nullopt;
    auto y = leser.Zahl();
    if (!y || !leser.Zeichen(']') || !leser.Zeichen(']')) return std::nullopt;
    s.x = *x;
    s.y = *y;
    return s;
}

std::string Ungueltig(size_t schritt, const std::string& grund) {
    return "Schritt " + std::to_string(schritt) + ": " + grund + ".";
}

} // namespace

std::string SchrittPruefungText(TSchrittPruefung pruefung) {
    switch (pruefung) {
    case TSchrittPruefung::Gueltig: return "gültig";
    case TSchrittPruefung::NichtTeilerfremdZu6: return "N ist nicht größer als 1 oder durch 2 oder 3 teilbar";
    case TSchrittPruefung::STeiltNicht: return "s teilt m = N + 1 − t nicht (oder s < 1, m ≤ 0)";
    case TSchrittPruefung::QZuKlein: return "q = m/s ist nicht größer als (N^(1/4) + 1)²";
    case TSchrittPruefung::Singulaer: return "die Kurve ist modulo N singulär (4·a4³ + 27·a6² nicht teilerfremd zu N)";
    case TSchrittPruefung::NichtInvertierbar: return "beim Rechnen mit dem Punkt war ein Nenner modulo N nicht invertierbar";
    case TSchrittPruefung::SPunktUnendlich: return "s·P ist der unendlich ferne Punkt";
    case TSchrittPruefung::QPunktNichtUnendlich: return "q·(s·P) ist nicht der unendlich ferne Punkt";
    }
    return "unbekannt";
}

bool IstUeberHasseSchranke(const mpz_class& q, const mpz_class& N) {
    // q > (N^(1/4) + 1)² ⇔ (√q − 1)⁴ > N (q ≥ 2) ⇔ L = (q + 1)² + 4q − N > 4(q + 1)√q
    // ⇔ L > 0 und L² > 16·(q + 1)²·q
    if (q < 2) return false;
    const mpz_class q1 = q + 1;
    const mpz_class L = q1 * q1 + 4 * q - N;
    if (L <= 0) return false;
    return L * L > 16 * q1 * q1 * q;
}

TSchrittPruefung PruefeEcppSchritt(const TEcppSchritt& schritt, const TSteuerung& steuerung) {
    const mpz_class& N = schritt.N;
    if (N <= 1 || mpz_gcd_ui(nullptr, N.get_mpz_t(), 6) != 1) return TSchrittPruefung::NichtTeilerfremdZu6;
    const mpz_class m = N + 1 - schritt.t;
    if (schritt.s < 1 || m <= 0 || !mpz_divisible_p(m.get_mpz_t(), schritt.s.get_mpz_t())) {
        return TSchrittPruefung::STeiltNicht;
    }
    const mpz_class q = m / schritt.s;
    if (!IstUeberHasseSchranke(q, N)) return TSchrittPruefung::QZuKlein;
    const mpz_class a4 = Modulo(schritt.a4, N);
    const TPunkt p{Modulo(schritt.x, N), Modulo(schritt.y, N)};
    const mpz_class a6 = Modulo(p.y * p.y - p.x * p.x * p.x - a4 * p.x, N);
    const mpz_class diskriminante = Modulo(4 * a4 * a4 * a4 + 27 * a6 * a6, N);
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), diskriminante.get_mpz_t(), N.get_mpz_t());
    if (g != 1) return TSchrittPruefung::Singulaer;
    // Q = s·P und A = (q − 1)·Q in Jacobi-Koordinaten; ist Z von Q und von A zu N teilerfremd, so
    // stimmen beide modulo jedem Primteiler p von N und sind dort nicht O (TKurve::VervielfacheJacobi).
    // A = −Q heißt dann q·Q = O modulo jedem p.
    const TKurve kurve(N, a4);
    const TJacobiPunkt sp = kurve.VervielfacheJacobi(p, schritt.s, steuerung);
    mpz_class inv;
    if (mpz_invert(inv.get_mpz_t(), sp.Z.get_mpz_t(), N.get_mpz_t()) == 0) {
        return Modulo(sp.Z, N) == 0 ? TSchrittPruefung::SPunktUnendlich : TSchrittPruefung::NichtInvertierbar;
    }
    const mpz_class inv2 = inv * inv % N;
    const TPunkt q1{sp.X * inv2 % N, sp.Y * inv2 % N * inv % N};
    const TJacobiPunkt a = kurve.VervielfacheJacobi(q1, q - 1, steuerung);
    mpz_gcd(g.get_mpz_t(), a.Z.get_mpz_t(), N.get_mpz_t());
    if (g == N) return TSchrittPruefung::QPunktNichtUnendlich; // für eine Primzahl N: (q − 1)·Q = O
    if (g != 1) return TSchrittPruefung::NichtInvertierbar;
    const mpz_class zz = a.Z * a.Z % N;
    if (Modulo(a.X - q1.x * zz, N) != 0 || Modulo(a.Y + q1.y * zz * a.Z, N) != 0) {
        return TSchrittPruefung::QPunktNichtUnendlich;
    }
    return TSchrittPruefung::Gueltig;
}

std::string ZertifikatText(const TZertifikat& zertifikat, const std::string& name) {
    std::ostringstream aus;
    aus << "\\\\ Primzahlzertifikat (ECPP) für " << (name.empty() ? zertifikat.zahl.get_str() : name) << "\n";
    aus << "\\\\ erstellt von primzahltest; Schritte [N, t, s, a4, [x, y]]: y^2 = x^3 + a4*x + a6 mod N,\n";
    aus << "\\\\ N + 1 - t = s*q, s*P != O, q*(s*P) = O, q das N des nächsten Schritts, das letzte q < 2^64.\n";
    aus << "\\\\ Prüfen mit gp: primecertisvalid(read(\"DATEI\"))\n";
    if (zertifikat.schritte.empty()) {
        aus << zertifikat.zahl.get_str() << "\n";
        return aus.str();
    }
    aus << "[";
    for (size_t i = 0; i < zertifikat.schritte.size(); ++i) {
        const TEcppSchritt& s = zertifikat.schritte[i];
        if (i > 0) aus << ", \\\n ";
        aus << "[" << s.N.get_str() << ", " << s.t.get_str() << ", " << s.s.get_str() << ", " << s.a4.get_str()
            << ", [" << s.x.get_str() << ", " << s.y.get_str() << "]]";
    }
    aus << "]\n";
    return aus.str();
}

std::optional<TZertifikat> LiesZertifikat(const std::string& text, std::string* fehler) {
    auto scheitere = [fehler](const std::string& grund) -> std::optional<TZertifikat> {
        if (fehler) *fehler = grund;
        return std::nullopt;
    };
    TLeser leser(text);
    TZertifikat z;
    if (leser.IstAmEnde()) return scheitere("Die Datei enthält kein Zertifikat.");
    if (!leser.SiehtZeichen('[')) {
        auto zahl = leser.Zahl();
        if (!zahl || !leser.IstAmEnde()) return scheitere("Die Datei ist kein Zertifikat der Form [[N, t, s, a4, [x, y]], …].");
        z.zahl = *zahl;
        return z;
    }
    leser.Zeichen('[');
    do {
        auto schritt = LiesSchritt(leser);
        if (!schritt) {
            return scheitere("Schritt " + std::to_string(z.schritte.size() + 1) +
                             " hat nicht die Form [N, t, s, a4, [x, y]] mit ganzen Zahlen.");
        }
        z.schritte.push_back(std::move(*schritt));
    } while (leser.Zeichen(','));
    if (!leser.Zeichen(']') || !leser.IstAmEnde()) return scheitere("Nach dem letzten Schritt folgt noch Text.");
    z.zahl = z.schritte.front().N;
    return z;
}

TZertifikatPruefung PruefeZertifikat(const TZertifikat& zertifikat, const TSteuerung& steuerung, unsigned threads) {
    TZertifikatPruefung ergebnis;
    ergebnis.zahl = zertifikat.zahl;
    ergebnis.urteil = TZertifikatUrteil::Ungueltig;
    const auto& schritte = zertifikat.schritte;
    if (schritte.empty()) {
        if (IstDirektBewiesenPrim(zertifikat.zahl)) {
            ergebnis.urteil = TZertifikatUrteil::Gueltig;
        } else {
            ergebnis.grund = "Die Zahl ist ohne Schritte angegeben, aber nicht unter 2^64 und prim.";
        }
        return ergebnis;
    }
    if (schritte.front().N != zertifikat.zahl) {
        ergebnis.grund = "Der erste Schritt beginnt nicht mit der Zahl.";
        return ergebnis;
    }
    // Erst die billige Kette, dann die Punkte nebeneinander.
    for (size_t i = 0; i + 1 < schritte.size(); ++i) {
        const TEcppSchritt& s = schritte[i];
        const mpz_class m = s.N + 1 - s.t;
        if (s.s < 1 || m <= 0 || !mpz_divisible_p(m.get_mpz_t(), s.s.get_mpz_t())) {
            ergebnis.grund = Ungueltig(i + 1, SchrittPruefungText(TSchrittPruefung::STeiltNicht));
            return ergebnis;
        }
        if (m / s.s != schritte[i + 1].N) {
            ergebnis.grund = Ungueltig(i + 1, "q = (N + 1 − t)/s ist nicht das N von Schritt " + std::to_string(i + 2));
            return ergebnis;
        }
    }
    std::vector<TSchrittPruefung> befund(schritte.size(), TSchrittPruefung::Gueltig);
    std::atomic<size_t> naechster{0};
    std::atomic<bool> halt{false};
    Parallel(std::min<unsigned>(ThreadZahl(threads), static_cast<unsigned>(schritte.size())), [&](unsigned) {
        for (size_t i; !halt.load(std::memory_order_relaxed) && (i = naechster.fetch_add(1)) < schritte.size();) {
            befund[i] = PruefeEcppSchritt(schritte[i], steuerung);
        }
    }, halt);
    steuerung.PruefeStop();
    for (size_t i = 0; i < schritte.size(); ++i) {
        if (befund[i] != TSchrittPruefung::Gueltig) {
            ergebnis.grund = Ungueltig(i + 1, SchrittPruefungText(befund[i]));
            return ergebnis;
        }
    }
    const TEcppSchritt& letzter = schritte.back();
    const mpz_class q = (letzter.N + 1 - letzter.t) / letzter.s;
    if (!IstDirektBewiesenPrim(q)) {
        ergebnis.grund = Ungueltig(schritte.size(), "das letzte q = " + q.get_str() +
                                                        (mpz_sizeinbase(q.get_mpz_t(), 2) > 64 ? " liegt nicht unter 2^64"
                                                                                                : " ist keine Primzahl"));
        return ergebnis;
    }
    ergebnis.urteil = TZertifikatUrteil::Gueltig;
    return ergebnis;
}

TZertifikatPruefung PruefeZertifikatText(const std::string& text, const TSteuerung& steuerung, unsigned threads) {
    std::string fehler;
    const std::optional<TZertifikat> z = LiesZertifikat(text, &fehler);
    if (!z) {
        TZertifikatPruefung ergebnis;
        ergebnis.urteil = TZertifikatUrteil::Unlesbar;
        ergebnis.grund = fehler;
        return ergebnis;
    }
    return PruefeZertifikat(*z, steuerung, threads);
}

} // namespace PrimzahlLauf::Schnell
