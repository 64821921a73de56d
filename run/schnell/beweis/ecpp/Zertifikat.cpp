#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include "run/schnell/ablauf/Team.h"
#include "run/schnell/beweis/Beweis.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/kern/Umwandlung.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <ostream>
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

// Der Text als Baum: eine ganze Zahl oder ein Vektor von Knoten.
struct TKnoten {
    std::optional<mpz_class> zahl; ///< sonst ein Vektor
    std::vector<TKnoten> liste;
};

// Tiefer verschachtelt schreibt kein Zertifikat (N − 1 braucht drei Klammern je Stufe, und jede Stufe
// mindestens halbiert die Zahl); die Grenze schützt den Stapel vor böswilligen Dateien.
constexpr int tiefsteKlammer = 3000;

std::optional<TKnoten> LiesKnoten(TLeser& leser, int tiefe) {
    TKnoten k;
    if (!leser.Zeichen('[')) {
        k.zahl = leser.Zahl();
        if (!k.zahl) return std::nullopt;
        return k;
    }
    if (tiefe >= tiefsteKlammer) return std::nullopt;
    if (leser.Zeichen(']')) return k;
    do {
        auto kind = LiesKnoten(leser, tiefe + 1);
        if (!kind) return std::nullopt;
        k.liste.push_back(std::move(*kind));
    } while (leser.Zeichen(','));
    if (!leser.Zeichen(']')) return std::nullopt;
    return k;
}

std::optional<TEcppSchritt> SchrittAusKnoten(const TKnoten& k) {
    if (k.zahl || k.liste.size() != 5) return std::nullopt;
    TEcppSchritt s;
    mpz_class* felder[] = {&s.N, &s.t, &s.s, &s.a4};
    for (size_t i = 0; i < 4; ++i) {
        if (!k.liste[i].zahl) return std::nullopt;
        *felder[i] = *k.liste[i].zahl;
    }
    const TKnoten& punkt = k.liste[4];
    if (punkt.zahl || punkt.liste.size() != 2 || !punkt.liste[0].zahl || !punkt.liste[1].zahl) return std::nullopt;
    s.x = *punkt.liste[0].zahl;
    s.y = *punkt.liste[1].zahl;
    return s;
}

std::optional<TZertifikat> ZertifikatAusKnoten(const TKnoten& k, std::string& fehler);

// [N, [p1, …]]: jeder Eintrag eine Zahl oder [p, a, Zertifikat von p].
std::optional<TZertifikat> NMinus1AusKnoten(const TKnoten& k, std::string& fehler) {
    if (k.liste.size() != 2 || k.liste[1].zahl || k.liste[1].liste.empty()) {
        fehler = "Ein Zertifikat nach N − 1 hat nicht die Form [N, [p1, …]].";
        return std::nullopt;
    }
    TZertifikat z;
    z.zahl = *k.liste[0].zahl;
    for (const TKnoten& eintrag : k.liste[1].liste) {
        TNMinus1Faktor f;
        if (eintrag.zahl) {
            f.p = *eintrag.zahl;
        } else {
            if (eintrag.liste.size() != 3 || !eintrag.liste[0].zahl || !eintrag.liste[1].zahl) {
                fehler = "Ein Primteiler von N − 1 hat nicht die Form p oder [p, a, Zertifikat von p].";
                return std::nullopt;
            }
            f.p = *eintrag.liste[0].zahl;
            f.zeuge = *eintrag.liste[1].zahl;
            auto unter = ZertifikatAusKnoten(eintrag.liste[2], fehler);
            if (!unter) return std::nullopt;
            f.unter.push_back(std::move(*unter));
        }
        z.faktoren.push_back(std::move(f));
    }
    return z;
}

std::optional<TZertifikat> ZertifikatAusKnoten(const TKnoten& k, std::string& fehler) {
    TZertifikat z;
    if (k.zahl) {
        z.zahl = *k.zahl;
        return z;
    }
    if (k.liste.empty()) {
        fehler = "Das Zertifikat enthält keine Schritte.";
        return std::nullopt;
    }
    if (k.liste.front().zahl) return NMinus1AusKnoten(k, fehler);
    for (const TKnoten& schritt : k.liste) {
        auto s = SchrittAusKnoten(schritt);
        if (!s) {
            fehler = "Schritt " + std::to_string(z.schritte.size() + 1) +
                     " hat nicht die Form [N, t, s, a4, [x, y]] mit ganzen Zahlen.";
            return std::nullopt;
        }
        z.schritte.push_back(std::move(*s));
    }
    z.zahl = z.schritte.front().N;
    return z;
}

std::string Ungueltig(size_t schritt, const std::string& grund) {
    return "Schritt " + std::to_string(schritt) + ": " + grund + ".";
}

// Der Zeuge a für den Primteiler p von N − 1: a^(N−1) ≡ 1 und ggT(a^((N−1)/p) − 1, N) = 1. Leer, wenn
// er es ist; sonst der Grund. Ein a mit a^((N−1)/p) ≡ 1 ist nur kein Zeuge (suche: dann "weiter").
std::string PruefeZeuge(const mpz_class& N, const mpz_class& n1, const mpz_class& p, const mpz_class& a,
                        bool* weiter = nullptr) {
    mpz_class e, x, y, g;
    mpz_divexact(e.get_mpz_t(), n1.get_mpz_t(), p.get_mpz_t());
    const mpz_class basis = Modulo(a, N);
    mpz_powm(x.get_mpz_t(), basis.get_mpz_t(), e.get_mpz_t(), N.get_mpz_t());
    mpz_powm(y.get_mpz_t(), x.get_mpz_t(), p.get_mpz_t(), N.get_mpz_t());
    if (y != 1) return "a^(N − 1) ist für a = " + a.get_str() + " nicht 1 modulo N";
    if (x == 1 && weiter != nullptr) {
        *weiter = true;
        return {};
    }
    x -= 1;
    mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), N.get_mpz_t());
    if (g != 1) return "a^((N − 1)/p) − 1 ist für a = " + a.get_str() + " nicht teilerfremd zu N";
    return {};
}

// So viele a sucht die Prüfung für einen bloßen Primteiler: für eine Primzahl N ist jedes a mit
// Wahrscheinlichkeit 1 − 1/p ein Zeuge (für p = 2 jeder quadratische Nichtrest), der erste liegt fast
// immer unter 10.
constexpr unsigned long zeugenSuche = 10000;

// Das Zertifikat nach N − 1: leer, wenn es zahl prim beweist, sonst der Grund.
std::string PruefeNMinus1(const TZertifikat& z, const TSteuerung& steuerung) {
    const mpz_class& N = z.zahl;
    if (N < 3 || mpz_even_p(N.get_mpz_t())) return "N = " + N.get_str() + " ist nicht ungerade und größer als 2.";
    const mpz_class n1 = N - 1;
    mpz_class F = 1, rest = n1;
    std::vector<mpz_class> gesehen;
    for (const TNMinus1Faktor& f : z.faktoren) {
        steuerung.PruefeStop();
        const std::string wer = "Primteiler " + f.p.get_str() + " von N − 1: ";
        if (f.p < 2) return wer + "keine Primzahl.";
        if (std::find(gesehen.begin(), gesehen.end(), f.p) != gesehen.end()) return wer + "steht doppelt da.";
        gesehen.push_back(f.p);
        if (!mpz_divisible_p(n1.get_mpz_t(), f.p.get_mpz_t())) return wer + "teilt N − 1 nicht.";
        if (f.unter.empty()) {
            if (mpz_sizeinbase(f.p.get_mpz_t(), 2) > 64) return wer + "liegt nicht unter 2^64 und hat kein Zertifikat.";
            if (!IstDirektBewiesenPrim(f.p)) return wer + "keine Primzahl.";
            bool gefunden = false;
            for (unsigned long a = 2; a < zeugenSuche && !gefunden; ++a) {
                bool weiter = false;
                const std::string grund = PruefeZeuge(N, n1, f.p, a, &weiter);
                if (!grund.empty()) return wer + grund + ".";
                gefunden = !weiter;
            }
            if (!gefunden) return wer + "kein Zeuge a unter " + std::to_string(zeugenSuche) + ".";
        } else {
            const TZertifikat& unter = f.unter.front();
            if (unter.zahl != f.p) return wer + "sein Zertifikat gilt " + unter.zahl.get_str() + ".";
            if (!unter.schritte.empty()) return wer + "sein Zertifikat hat nicht die Form N − 1 (gp nimmt dort nur sie).";
            if (unter.faktoren.empty()) {
                if (!IstDirektBewiesenPrim(f.p)) return wer + "ohne Primteiler nur unter 2^64 und prim.";
            } else if (const std::string grund = PruefeNMinus1(unter, steuerung); !grund.empty()) {
                return wer + "in seinem Zertifikat: " + grund;
            }
            if (const std::string grund = PruefeZeuge(N, n1, f.p, f.zeuge); !grund.empty()) return wer + grund + ".";
        }
        do {
            mpz_divexact(rest.get_mpz_t(), rest.get_mpz_t(), f.p.get_mpz_t());
            F *= f.p;
        } while (mpz_divisible_p(rest.get_mpz_t(), f.p.get_mpz_t()));
    }
    // Jeder Primteiler von N ist jetzt ≡ 1 (mod F). F² > N: N ist prim (Pocklington). F³ ≥ N: ein
    // zusammengesetztes N wäre (aF + 1)(bF + 1) mit a + b < F, also N = c2·F² + c1·F + 1 mit c1 = a + b,
    // c2 = ab und c1² − 4·c2 = (a − b)² (Brillhart, Lehmer, Selfridge).
    if (F * F > N) return {};
    if (F * F * F < N) return "der zerlegte Teil F von N − 1 ist kleiner als N^(1/3).";
    const mpz_class R = n1 / F;
    const mpz_class c1 = R % F, c2 = R / F;
    const mpz_class d = c1 * c1 - 4 * c2;
    if (d >= 0 && mpz_perfect_square_p(d.get_mpz_t()) != 0)
        return "N − 1 = c2·F² + c1·F mit c1² − 4·c2 ein Quadrat: N ist zusammengesetzt.";
    return {};
}

// Das Zertifikat roh, ohne Kommentarzeilen: die bloße Zahl, die Schritte oder [N, [p1, …]].
void SchreibeRoh(std::ostream& aus, const TZertifikat& z) {
    if (!z.faktoren.empty()) {
        aus << "[" << z.zahl.get_str() << ", [";
        for (size_t i = 0; i < z.faktoren.size(); ++i) {
            const TNMinus1Faktor& f = z.faktoren[i];
            if (i > 0) aus << ", ";
            if (f.unter.empty()) {
                aus << f.p.get_str();
            } else {
                aus << "\\\n [" << f.p.get_str() << ", " << f.zeuge.get_str() << ", ";
                SchreibeRoh(aus, f.unter.front());
                aus << "]";
            }
        }
        aus << "]]";
        return;
    }
    if (z.schritte.empty()) {
        aus << z.zahl.get_str();
        return;
    }
    aus << "[";
    for (size_t i = 0; i < z.schritte.size(); ++i) {
        const TEcppSchritt& s = z.schritte[i];
        if (i > 0) aus << ", \\\n ";
        aus << "[" << s.N.get_str() << ", " << s.t.get_str() << ", " << s.s.get_str() << ", " << s.a4.get_str()
            << ", [" << s.x.get_str() << ", " << s.y.get_str() << "]]";
    }
    aus << "]";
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
    const std::string zahl = name.empty() ? zertifikat.zahl.get_str() : name;
    if (!zertifikat.faktoren.empty()) {
        aus << "\\\\ Primzahlzertifikat (N - 1, Pocklington) für " << zahl << "\n";
        aus << "\\\\ erstellt von primzahltest; [N, [p1, ...]]: Primteiler p von N - 1, große als [p, a, Zertifikat\n";
        aus << "\\\\ von p] mit a^(N-1) = 1 und ggT(a^((N-1)/p) - 1, N) = 1 mod N; ihr Anteil F an N - 1 mit F^2 > N.\n";
    } else {
        aus << "\\\\ Primzahlzertifikat (ECPP) für " << zahl << "\n";
        aus << "\\\\ erstellt von primzahltest; Schritte [N, t, s, a4, [x, y]]: y^2 = x^3 + a4*x + a6 mod N,\n";
        aus << "\\\\ N + 1 - t = s*q, s*P != O, q*(s*P) = O, q das N des nächsten Schritts, das letzte q < 2^64.\n";
    }
    aus << "\\\\ Prüfen mit gp: primecertisvalid(read(\"DATEI\"))\n";
    SchreibeRoh(aus, zertifikat);
    aus << "\n";
    return aus.str();
}

std::optional<TZertifikat> LiesZertifikat(const std::string& text, std::string* fehler) {
    auto scheitere = [fehler](const std::string& grund) -> std::optional<TZertifikat> {
        if (fehler) *fehler = grund;
        return std::nullopt;
    };
    TLeser leser(text);
    if (leser.IstAmEnde()) return scheitere("Die Datei enthält kein Zertifikat.");
    const std::optional<TKnoten> baum = LiesKnoten(leser, 0);
    if (!baum) {
        return scheitere("Die Datei ist kein Zertifikat der Form [[N, t, s, a4, [x, y]], …] oder [N, [p1, …]] "
                         "aus ganzen Zahlen.");
    }
    if (!leser.IstAmEnde()) return scheitere("Nach dem Zertifikat folgt noch Text.");
    std::string grund;
    std::optional<TZertifikat> z = ZertifikatAusKnoten(*baum, grund);
    if (!z) return scheitere(grund);
    return z;
}

TZertifikatPruefung PruefeZertifikat(const TZertifikat& zertifikat, const TSteuerung& steuerung, unsigned threads) {
    TZertifikatPruefung ergebnis;
    ergebnis.zahl = zertifikat.zahl;
    ergebnis.urteil = TZertifikatUrteil::Ungueltig;
    if (!zertifikat.faktoren.empty()) {
        ergebnis.grund = PruefeNMinus1(zertifikat, steuerung);
        if (ergebnis.grund.empty()) ergebnis.urteil = TZertifikatUrteil::Gueltig;
        return ergebnis;
    }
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
