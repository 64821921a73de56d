#include "run/schnell/beweis/ecpp/Kette.h"

#include "run/schnell/Politik.h"
#include "run/schnell/ablauf/Team.h"
#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/beweis/ecpp/Diskriminanten.h"
#include "run/schnell/beweis/ecpp/Kurve.h"
#include "run/schnell/beweis/ecpp/Ordnungen.h"
#include "run/schnell/kern/Umwandlung.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace PrimzahlLauf::Schnell {

namespace {

// Fermat zur Basis 2 (PotenzKleineBasis: Verdoppeln statt Multiplizieren): verwirft die meisten
// zusammengesetzten q mit einer Potenz; BPSW prüft nur das genommene.
bool IstFermatPseudoprimzahlBasis2(const mpz_class& q) {
    const mpz_class q1 = q - 1;
    mpz_class x;
    PotenzKleineBasis(x, 2, q1, q);
    return x == 1;
}

// Die Liste, die eine Stufe prüft: EcppDiskriminanten.
const std::vector<const TDiskriminante*>& Pruefreihenfolge() {
    static const std::vector<const TDiskriminante*> liste = [] {
        std::vector<const TDiskriminante*> r;
        for (const TDiskriminante& d : EcppDiskriminanten()) r.push_back(&d);
        return r;
    }();
    return liste;
}

const TReihenfolgeTafel& Tafel() {
    static const TReihenfolgeTafel tafel(Pruefreihenfolge());
    return tafel;
}

// D = −3 kommt erst ganz am Ende der Liste. Eine Kurve mit j = 0 (y² = x³ + a6, a6 folgt im Zertifikat
// aus dem Punkt) nähme ein verfälschtes x oder y mit Wahrscheinlichkeit 1/6 hin: die verfälschte Kurve
// ist wieder eine der sechs Drehungen, und hat sie die Ordnung m, ist auch der verfälschte Schritt
// gültig. So bemerkt die Prüfung jede Änderung eines Felds, und −3 bleibt für Stufen, in denen sonst
// nichts passt.
bool IstMinusDrei(const TDiskriminante* d) { return d->D == -3; }

// Die ganze Reihenfolge für N (EcppReihenfolge), −3 zuletzt.
std::vector<const TDiskriminante*> Stufenreihenfolge(const mpz_class& N) {
    std::vector<long> gut;
    std::vector<const TDiskriminante*> r = Tafel().Ganz(N, gut);
    std::stable_partition(r.begin(), r.end(), [](const TDiskriminante* d) { return !IstMinusDrei(d); });
    return r;
}

// Der Anfang der Reihenfolge (TReihenfolgeTafel::Vorne) ohne −3, das erst am Ende der ganzen kommt.
std::vector<const TDiskriminante*> Anfang(const mpz_class& N, std::vector<long>& gut) {
    std::vector<const TDiskriminante*> r = Tafel().Vorne(N, VorneStaffeln, gut);
    std::erase_if(r, IstMinusDrei);
    return r;
}

// Was die Stufe zu q in ihrem Anfang verspricht: die Ordnungen, die seine Diskriminanten im Mittel geben
// (je D die Spuren, 2 oder bei −4 vier, mal 2^(t−1)/h, die Wahrscheinlichkeit von 4q = u² + |D|·v² im
// Hauptgeschlecht). Je kleiner, desto öfter findet der Anfang nichts, und die Stufe geht zurück oder
// prüft den Rest der Liste (Politik::ecppAussichtMindestens).
double Aussicht(const mpz_class& q) {
    std::vector<long> gut;
    double aussicht = 0;
    for (const TDiskriminante* d : Anfang(q, gut)) {
        const double spuren = d->D == -4 ? 4.0 : 2.0;
        aussicht += spuren * std::ldexp(1.0, static_cast<int>(d->primdiskriminanten.size()) - 1) / d->h;
    }
    return aussicht;
}

// Die Aussicht zählt bei langen N und kleinen Teams (auf vielen Threads ist schon das Bündel groß).
bool MitAussicht(const mpz_class& N, unsigned threads) {
    return mpz_sizeinbase(N.get_mpz_t(), 2) >= Politik::ecppAussichtAbBits &&
           threads <= Politik::ecppAussichtBisThreads;
}

// Nach der Liste der Nachschlag: für n selbst, und ab nachschlagAbBits für jede Stufe, bevor sie
// zurückgeht (darunter ist der Rückschritt billiger als eine Nullstelle hohen Grades).
std::vector<const TDiskriminante*> Nachschlagreihenfolge(const mpz_class& N) {
    static const TReihenfolgeTafel tafel = [] {
        std::vector<const TDiskriminante*> nachschlag;
        for (const TDiskriminante& d : EcppNachschlag()) nachschlag.push_back(&d);
        return TReihenfolgeTafel(nachschlag);
    }();
    std::vector<long> gut;
    return tafel.Ganz(N, gut);
}

// Eine Stufe des Abstiegs: was nur von N abhängt (die Reihenfolge der Diskriminanten, Wurzeln der
// Primdiskriminanten, N + 1 modulo der kleinen Primzahlen) und der gemeinsame Zähler über die Liste.
// Die Liste ist zuerst nur ihr Anfang (Anfang); reicht er nicht, hängt Vervollstaendige den Rest an.
struct TStufe {
    explicit TStufe(const mpz_class& N, unsigned threads = 1) : TStufe(N, std::vector<long>{}, threads) {}
    const mpz_class N;
    std::vector<const TDiskriminante*> liste; ///< was die Stufe prüft (im Lauf unter dessen Sperre)
    bool vollstaendig = false;                ///< die ganze Reihenfolge steht in der Liste
    bool mitNachschlag = false;               ///< der Nachschlag hängt schon an der Liste
    const TWurzelVorrat wurzeln;
    const TProbeTeiler probeteiler;
    std::atomic<size_t> naechste{0};      ///< die nächste Diskriminante der Liste
    std::atomic<bool> entschieden{false}; ///< ein q ist genommen, oder die Stufe ist gescheitert
    // Im Lauf, unter dessen Sperre:
    std::vector<size_t> inArbeit;         ///< die Stellen der Liste, die Arbeiter gerade prüfen
    size_t grenze = SIZE_MAX;             ///< nach dem ersten Fund: bis hierher wird noch geprüft
    std::vector<TEcppAbstieg> kandidaten; ///< was Fermat bestand, nach Bewertung (der billigste zuerst)
    unsigned verlaengert = 0;             ///< Bündel, die die Stufe der Aussicht wegen weiter prüfte
    const bool mitAussicht;               ///< die Stufe wählt auch nach der Aussicht (MitAussicht)

    // Hängt an die Liste, was von der ganzen Reihenfolge fehlt (unter der Sperre des Laufs).
    void Vervollstaendige() {
        std::vector<const TDiskriminante*> schon = liste;
        std::sort(schon.begin(), schon.end());
        for (const TDiskriminante* d : Stufenreihenfolge(N)) {
            if (!std::binary_search(schon.begin(), schon.end(), d)) liste.push_back(d);
        }
        vollstaendig = true;
    }

private:
    TStufe(const mpz_class& N, std::vector<long> gut, unsigned threads)
        : N(N), liste(Anfang(N, gut)), wurzeln(N, std::move(gut)), probeteiler(N, ProbeSchranke(N), threads),
          mitAussicht(MitAussicht(N, threads)) {}
};

enum class TBefund { Nichts, Kandidat, Zusammengesetzt };

// Die Nullstelle des Geschlechterfaktors vom Grad g kostet bei 1000 Ziffern (ein Thread gemessen) für
// g = 3 und 4 etwa 90 ms, für g = 9 420 ms, für g = 19 1,3 s: etwa 6·g^1,5 Potenzen modulo N. Eine
// Stufe kostet etwa 80 Potenzen (Fermat, Wurzeln, Kurve) und nimmt etwa 23 Bits ab, ein Bit also
// etwa 3,5 Potenzen. So wiegt der Grad g etwa 2·g^1,5 Bits; Grad 1 und 2 nichts (keine Nullstelle
// oder eine Quadratwurzel). Beide Kosten wachsen mit N gleich schnell: die Gewichte gelten für jede Länge.
double Strafbits(unsigned grad) {
    return grad <= 2 ? 0.0 : 2.0 * grad * std::sqrt(static_cast<double>(grad));
}

// Was ein Kandidat kostet, in Bits: log2(q) (was noch abzusteigen bleibt) und die Nullstelle. Die
// Stufe nimmt den billigsten.
double Bewertung(const TEcppAbstieg& a) {
    long exponent = 0;
    const double mantisse = mpz_get_d_2exp(&exponent, a.q.get_mpz_t());
    return static_cast<double>(exponent) + std::log2(mantisse) + Strafbits(a.grad);
}

// Prüft die Diskriminante d für die Stufe (q aus verboten und Kandidaten ab der Bewertung schranke
// übergangen): Hauptgeschlecht, √D aus dem Vorrat, Cornacchia, die Ordnungen aller Spuren probegeteilt,
// dann ihre q aufsteigend (der größte Abstieg zuerst) mit Fermat zur Basis 2; das erste, das besteht,
// wird kandidat. Ist die Stufe inzwischen entschieden, endet die Prüfung vor der nächsten Potenz.
TBefund PruefeDiskriminante(const TStufe& stufe, const TDiskriminante& d,
                            const std::vector<mpz_class>& verboten, const std::optional<double>& schranke,
                            std::optional<TEcppAbstieg>& kandidat) {
    const mpz_class& N = stufe.N;
    // das Hauptgeschlecht vor der Wurzel: es verwirft die meisten D ohne Potenz
    const int k = PruefeHauptgeschlecht(d, N);
    if (k == 0) return TBefund::Zusammengesetzt; // gemeinsamer Teiler mit |D| < N
    if (k != 1) return TBefund::Nichts;
    const std::optional<mpz_class> wurzel = stufe.wurzeln.Wurzel(d);
    if (!wurzel) return TBefund::Zusammengesetzt;
    const auto uv = Cornacchia(d.D, N, *wurzel);
    if (!uv) return TBefund::Nichts;
    std::vector<TEcppAbstieg> ordnungen;
    // die Spuren kommen paarweise (t, −t): beide Ordnungen aus einer Probedivision
    const std::vector<mpz_class> spuren = Spuren(d.D, uv->first, uv->second);
    std::vector<TEcppAbstieg> geteilt;
    const unsigned grad = d.h >> (d.primdiskriminanten.size() - 1);
    for (size_t i = 0; i < spuren.size(); ++i) {
        TEcppAbstieg a{N, d.D, spuren[i], 0, 0, grad};
        if (i + 1 < spuren.size() && spuren[i + 1] == -spuren[i]) {
            TEcppAbstieg b{N, d.D, spuren[i + 1], 0, 0, grad};
            stufe.probeteiler.TeilePaar(a.t, a.s, a.q, b.s, b.q);
            geteilt.push_back(std::move(a));
            geteilt.push_back(std::move(b));
            ++i;
        } else {
            stufe.probeteiler.Teile(a.t, a.s, a.q);
            geteilt.push_back(std::move(a));
        }
    }
    for (TEcppAbstieg& a : geteilt) {
        if (a.s == 1 || !IstUeberHasseSchranke(a.q, N)) continue;
        if (std::find(verboten.begin(), verboten.end(), a.q) != verboten.end()) continue;
        if (schranke && Bewertung(a) >= *schranke) continue; // ein billigerer Kandidat ist schon gefunden
        ordnungen.push_back(std::move(a));
    }
    std::sort(ordnungen.begin(), ordnungen.end(),
              [](const TEcppAbstieg& x, const TEcppAbstieg& y) { return x.q < y.q; });
    for (TEcppAbstieg& a : ordnungen) {
        if (stufe.entschieden.load(std::memory_order_relaxed)) return TBefund::Nichts;
        if (IstFermatPseudoprimzahlBasis2(a.q)) {
            if (stufe.mitAussicht) a.aussicht = Aussicht(a.q);
            kandidat = std::move(a);
            return TBefund::Kandidat;
        }
    }
    return TBefund::Nichts;
}

// Ein Glied der Kette: der Schritt des Abstiegs und, sobald gebaut, Kurve und Punkt dazu.
struct TGlied {
    TEcppAbstieg abstieg;
    std::shared_ptr<TStufe> herkunft; ///< die Stufe, die q nahm: ein Rückschritt setzt sie fort
    unsigned long zufall = 0;         ///< Startwert der Kurvenversuche
    bool entfernt = false;            ///< ein Rückschritt nahm das Glied aus der Kette
    bool qGeprueft = false;           ///< q hat BPSW bestanden
    bool kurveFertig = false;
    std::optional<TEcppSchritt> schritt;
};
using TGliedZeiger = std::shared_ptr<TGlied>;

// Der ganze Beweis auf einem Team: jeder Arbeiter nimmt, was gerade ansteht, in dieser Reihenfolge:
// BPSW für ein genommenes q (ein zusammengesetztes nimmt die Kette bis dorthin zurück), Kurve und Punkt
// eines entschiedenen Schritts (die großen Klassenpolynome oben im Abstieg beginnen so früh), sonst
// die nächste Diskriminante der laufenden Stufe. Eine Stufe nimmt das erste q, das Fermat besteht,
// und die nächste Stufe beginnt sofort; was andere Arbeiter an der alten noch rechnen, verfällt.
class TEcppLauf {
public:
    TEcppLauf(const mpz_class& n, const TSteuerung& steuerung) : n(n), steuerung(steuerung) {
        verbotenJetzt = std::make_shared<const std::vector<mpz_class>>();
    }

    TEcppErgebnis Rechne(unsigned zahl) {
        threads = zahl;
        stufe = std::make_shared<TStufe>(n, threads);
        buendel = std::max<size_t>(16, 4 * static_cast<size_t>(zahl));
        std::atomic<bool> halt{false};
        Parallel(
            zahl, [&](unsigned) { Arbeite(halt); }, halt);
        steuerung.PruefeStop();
        TEcppErgebnis ergebnis;
        if (beendet) {
            ergebnis.urteil = urteil;
            return ergebnis;
        }
        TZertifikat zertifikat{n, {}};
        for (const TGliedZeiger& g : kette) {
            if (!g->schritt) return ergebnis; // Offen
            zertifikat.schritte.push_back(std::move(*g->schritt));
        }
        // Jeder Schritt ist geprüft; hier noch die Kette und das letzte q, wie PruefeZertifikat sie prüft.
        for (size_t i = 0; i < kette.size(); ++i) {
            const TEcppSchritt& s = zertifikat.schritte[i];
            const mpz_class q = (s.N + 1 - s.t) / s.s;
            const mpz_class& weiter = i + 1 < kette.size() ? zertifikat.schritte[i + 1].N : q;
            if (q != weiter) return ergebnis;
        }
        if (zertifikat.schritte.empty() || zertifikat.schritte.front().N != n) return ergebnis;
        const mpz_class& letztes = kette.back()->abstieg.q;
        if (mpz_sizeinbase(letztes.get_mpz_t(), 2) > 64 || !IstPrimBewiesen(GmpZuU128(letztes)))
            return ergebnis;
        ergebnis.urteil = TEcppUrteil::Prim;
        ergebnis.zertifikat = std::move(zertifikat);
        return ergebnis;
    }

private:
    // Höchstens so viele Rückschritte (eine Stufe ohne Ordnung oder ein zusammengesetztes q), dann Offen:
    // 32, bei langen n mehr (bei 1000 Ziffern findet etwa jede sechste Stufe unter der Liste nichts).
    // Nach dem ersten Fund prüft eine Stufe noch ihr Bündel zu Ende und nimmt das billigste q (Bewertung):
    // der größere Abstieg spart Stufen und Kurven (mit dem ersten Fund allein bei 300 Ziffern 48 statt 40
    // Schritte). Auf mehr Threads ein größeres Bündel: die Arbeiter rechnen es nebeneinander.
    size_t buendel = 16;
    unsigned threads = 1;
    static constexpr size_t behalteneStufen = 8;
    // Ab dieser Länge sucht auch eine Stufe unter n im Nachschlag, statt zurückzugehen: bei 1500 Ziffern
    // fand etwa jede vierte Stufe in der Liste nichts, und jeder Rückschritt kostete dort Hunderte Wurzeln
    // und die Fermat-Tests einer ganzen Stufe. Bei 1000 Ziffern ist der Rückschritt billiger.
    static constexpr size_t nachschlagAbBits = 4000;

    int RueckschritteGrenze() const { return 32 + static_cast<int>(mpz_sizeinbase(n.get_mpz_t(), 2) / 16); }

    bool IstFertig() const {
        if (beendet) return true;
        if (!abstiegFertig) return false;
        return std::all_of(kette.begin(), kette.end(),
                           [](const TGliedZeiger& g) { return g->qGeprueft && g->kurveFertig; });
    }

    void Beende(TEcppUrteil u) {
        beendet = true;
        urteil = u;
        bereit.notify_all();
    }

    void Arbeite(const std::atomic<bool>& halt) {
        std::unique_lock<std::mutex> l(mx);
        while (!halt.load(std::memory_order_relaxed) && !IstFertig()) {
            steuerung.PruefeStop();
            if (!pruefauftraege.empty()) {
                const TGliedZeiger g = pruefauftraege.front();
                pruefauftraege.pop_front();
                if (g->entfernt) continue;
                l.unlock();
                const bool prim = IstBpswWahrscheinlichPrim(g->abstieg.q, steuerung);
                l.lock();
                if (g->entfernt) continue;
                if (prim) {
                    g->qGeprueft = true;
                    bereit.notify_all();
                } else {
                    GeheZurueckVor(l, g);
                }
                continue;
            }
            if (!kurvenauftraege.empty()) {
                const TGliedZeiger g = kurvenauftraege.front();
                kurvenauftraege.pop_front();
                if (g->entfernt) continue;
                l.unlock();
                const TEcppAbstieg& a = g->abstieg;
                std::optional<TEcppSchritt> schritt =
                    BaueEcppSchritt(a.N, a.D, a.t, a.s, g->zufall, steuerung);
                l.lock();
                g->schritt = std::move(schritt);
                g->kurveFertig = true;
                if (!g->schritt && !g->entfernt) Beende(TEcppUrteil::Offen); // keine Kurve: kein Beweis
                bereit.notify_all();
                continue;
            }
            if (const std::shared_ptr<TStufe> s = stufe;
                s && s->naechste.load() < std::min(s->grenze, s->liste.size())) {
                const size_t i = s->naechste.fetch_add(1);
                s->inArbeit.push_back(i);
                const TDiskriminante& d = *s->liste[i];
                const std::shared_ptr<const std::vector<mpz_class>> verbotenHier = verbotenJetzt;
                std::optional<double> schranke;
                if (!s->kandidaten.empty()) schranke = Bewertung(s->kandidaten.front());
                l.unlock();
                std::optional<TEcppAbstieg> kandidat;
                const TBefund befund = PruefeDiskriminante(*s, d, *verbotenHier, schranke, kandidat);
                l.lock();
                s->inArbeit.erase(std::find(s->inArbeit.begin(), s->inArbeit.end(), i));
                if (s != stufe || s->entschieden.load()) continue; // veraltet
                if (befund == TBefund::Zusammengesetzt) {
                    Scheitere(l, *s, TEcppUrteil::Zusammengesetzt);
                    continue;
                }
                if (befund == TBefund::Kandidat && !IstVerboten(kandidat->q)) {
                    // das Bündel der Stelle i noch zu Ende, dann das billigste q
                    if (s->grenze == SIZE_MAX) s->grenze = (i / buendel + 1) * buendel;
                    s->kandidaten.push_back(std::move(*kandidat));
                    std::sort(s->kandidaten.begin(), s->kandidaten.end(),
                              [](const TEcppAbstieg& x, const TEcppAbstieg& y) {
                                  return Bewertung(x) < Bewertung(y);
                              });
                }
                EntscheideStufe(l, s);
                continue;
            }
            bereit.wait_for(l, std::chrono::milliseconds(20));
        }
        bereit.notify_all();
    }

    // Nach einem Fund: ist bis zur Grenze alles geprüft (was darüber noch läuft, verfällt), nimmt die
    // Stufe das billigste q (Bewertung), mit mitAussicht das billigste mit genug Aussicht. Hat keines
    // genug, prüft sie erst noch bis zu ecppAussichtBuendel weitere Bündel (lagen die schon hinter ihr,
    // weil schnelle Arbeiter einem langsamen vorausliefen, gleich das nächste), dann nimmt sie das
    // billigste. Ohne Fund und mit der ganzen Liste geprüft scheitert sie.
    void EntscheideStufe(std::unique_lock<std::mutex>& l, const std::shared_ptr<TStufe>& s) {
        for (;;) {
            const size_t ende = std::min(s->grenze, s->liste.size());
            if (s->naechste.load() < ende) return;
            if (std::any_of(s->inArbeit.begin(), s->inArbeit.end(), [&](size_t i) { return i < ende; })) return;
            if (s->kandidaten.empty()) {
                if (s->naechste.load() >= s->liste.size()) Scheitere(l, *s, TEcppUrteil::Offen);
                return;
            }
            auto gewaehlt = s->kandidaten.begin();
            if (s->mitAussicht) {
                gewaehlt = std::find_if(s->kandidaten.begin(), s->kandidaten.end(), [](const TEcppAbstieg& a) {
                    return a.aussicht >= Politik::ecppAussichtMindestens;
                });
                if (gewaehlt == s->kandidaten.end()) {
                    if (s->verlaengert < Politik::ecppAussichtBuendel && ende < s->liste.size()) {
                        s->grenze = ende + buendel;
                        ++s->verlaengert;
                        bereit.notify_all();
                        continue;
                    }
                    gewaehlt = s->kandidaten.begin();
                }
            }
            TEcppAbstieg a = std::move(*gewaehlt);
            s->kandidaten.erase(gewaehlt);
            NimmKandidat(l, s, std::move(a));
            return;
        }
    }

    bool IstVerboten(const mpz_class& q) const {
        return std::find(verboten.begin(), verboten.end(), q) != verboten.end();
    }

    void NimmKandidat(std::unique_lock<std::mutex>& l, const std::shared_ptr<TStufe>& s, TEcppAbstieg a) {
        s->entschieden.store(true);
        auto g = std::make_shared<TGlied>();
        g->abstieg = std::move(a);
        g->herkunft = s;
        g->zufall = 1000003ul * (kette.size() + 1);
        kette.push_back(g);
        // Die Stufen weit oben braucht nur ein tiefer Rückschritt: ihre Wurzeln und Reste (bei 1000
        // Ziffern etwa 1 MB je Stufe) freigeben; ein solcher Rückschritt beginnt die Stufe dann neu.
        if (kette.size() > behalteneStufen) kette[kette.size() - 1 - behalteneStufen]->herkunft.reset();
        pruefauftraege.push_back(g);
        kurvenauftraege.push_back(g);
        stufe.reset();
        bereit.notify_all();
        if (mpz_sizeinbase(g->abstieg.q.get_mpz_t(), 2) <= 64) {
            abstiegFertig = true;
            return;
        }
        BaueStufe(l, g->abstieg.q);
    }

    // Die Stufe fand keine Ordnung oder erkannte ihr N als zusammengesetzt.
    void Scheitere(std::unique_lock<std::mutex>& l, TStufe& s, TEcppUrteil u) {
        // Der Anfang reichte nicht: der Rest der Liste, außer die vorige Stufe hat noch einen Fund, der
        // Fermat bestand. Der ist billiger als der Rest (Hunderte Wurzeln, und oft findet auch er
        // nichts): dann zurück zu ihm wie unten.
        const bool ersatzDavor =
            !kette.empty() && kette.back()->herkunft && !kette.back()->herkunft->kandidaten.empty();
        if (u == TEcppUrteil::Offen && !s.vollstaendig && !ersatzDavor) {
            s.Vervollstaendige();
            bereit.notify_all();
            return;
        }
        if (s.vollstaendig && (kette.empty() || mpz_sizeinbase(s.N.get_mpz_t(), 2) >= nachschlagAbBits) &&
            u == TEcppUrteil::Offen && !s.mitNachschlag) {
            // n (oder ein langes N) ohne Ordnung in der Liste: weiter im Nachschlag (die Stufe zählt weiter)
            const std::vector<const TDiskriminante*> nachschlag = Nachschlagreihenfolge(s.N);
            s.liste.insert(s.liste.end(), nachschlag.begin(), nachschlag.end());
            s.mitNachschlag = true;
            bereit.notify_all();
            return;
        }
        s.entschieden.store(true);
        if (kette.empty()) { // n selbst: zusammengesetzt oder ohne passende Diskriminante
            Beende(u);
            return;
        }
        // Ein zusammengesetztes q weiter unten widerlegt n nicht: zurück zur vorigen Stufe.
        GeheZurueckVor(l, kette.back());
    }

    // Nimmt g und alle Glieder danach aus der Kette, verbietet das q von g und setzt die Stufe, die g
    // nahm, hinter der Stelle fort, an der sie g fand (was davor lag, ist schon geprüft). g als Kopie:
    // der Zeiger in der Kette verschwindet unterwegs.
    void GeheZurueckVor(std::unique_lock<std::mutex>& l, const TGliedZeiger g) {
        const auto it = std::find(kette.begin(), kette.end(), g);
        if (it == kette.end()) return;
        if (++rueckschritte > RueckschritteGrenze()) {
            Beende(TEcppUrteil::Offen);
            return;
        }
        for (auto j = it; j != kette.end(); ++j) (*j)->entfernt = true;
        kette.erase(it, kette.end());
        verboten.push_back(g->abstieg.q);
        verbotenJetzt = std::make_shared<const std::vector<mpz_class>>(verboten);
        abstiegFertig = false;
        if (stufe) stufe->entschieden.store(true);
        ++stufenFolge; // eine Stufe, die gerade angelegt wird, gilt nicht mehr
        if (!g->herkunft) {
            stufe.reset();
            BaueStufe(l, g->abstieg.N);
            return;
        }
        stufe = g->herkunft;
        stufe->entschieden.store(false);
        bereit.notify_all();
        // die übrigen Funde der Stufe zuerst (das verbotene q ist schon heraus), sonst weiter in der Liste
        std::erase_if(stufe->kandidaten, [&](const TEcppAbstieg& a) { return IstVerboten(a.q); });
        stufe->grenze = stufe->kandidaten.empty() ? SIZE_MAX : stufe->naechste.load();
        EntscheideStufe(l, stufe);
    }

    // Legt die Stufe zu N außerhalb der Sperre an (eine Potenz, N + 1 modulo der kleinen Primzahlen);
    // die anderen Arbeiter bauen derweil Kurven. Kam inzwischen ein Rückschritt, gilt dessen Stufe.
    void BaueStufe(std::unique_lock<std::mutex>& l, const mpz_class& N) {
        const unsigned long meine = ++stufenFolge;
        const mpz_class kopie = N;
        l.unlock();
        auto neu = std::make_shared<TStufe>(kopie, threads);
        l.lock();
        if (stufenFolge != meine || beendet) return;
        stufe = std::move(neu);
        bereit.notify_all();
    }

    const mpz_class n;
    const TSteuerung& steuerung;
    std::mutex mx; // schützt alles darunter
    std::condition_variable bereit;
    std::shared_ptr<TStufe> stufe; ///< die laufende Stufe; leer, während die nächste angelegt wird
    unsigned long stufenFolge = 0;
    std::vector<TGliedZeiger> kette;
    std::deque<TGliedZeiger> pruefauftraege, kurvenauftraege;
    std::vector<mpz_class> verboten;
    std::shared_ptr<const std::vector<mpz_class>> verbotenJetzt; ///< verboten für die Arbeiter ohne Sperre
    int rueckschritte = 0;
    bool abstiegFertig = false;
    bool beendet = false; ///< mit urteil entschieden, ohne Zertifikat
    TEcppUrteil urteil = TEcppUrteil::Offen;
};

} // namespace

std::optional<TEcppAbstieg> SteigeAb(const mpz_class& N, const TSteuerung& steuerung, unsigned threads,
                                     TEcppUrteil& urteil, const std::vector<mpz_class>& verboten) {
    urteil = TEcppUrteil::Offen;
    TStufe stufe(N, ThreadZahl(threads));
    stufe.Vervollstaendige();
    const std::vector<const TDiskriminante*>& liste = stufe.liste;
    std::mutex mx;
    std::optional<TEcppAbstieg> bester;
    bool zusammengesetzt = false;
    std::atomic<bool> halt{false};
    Parallel(
        ThreadZahl(threads),
        [&](unsigned) {
            for (size_t i;
                 !halt.load(std::memory_order_relaxed) && (i = stufe.naechste.fetch_add(1)) < liste.size();) {
                steuerung.PruefeStop();
                std::optional<TEcppAbstieg> kandidat;
                const TBefund befund =
                    PruefeDiskriminante(stufe, *liste[i], verboten, std::nullopt, kandidat);
                if (befund == TBefund::Nichts) continue;
                if (befund == TBefund::Kandidat && !IstBpswWahrscheinlichPrim(kandidat->q, steuerung))
                    continue;
                const std::lock_guard<std::mutex> l(mx);
                if (befund == TBefund::Zusammengesetzt) {
                    zusammengesetzt = true;
                } else if (!bester || kandidat->q < bester->q) {
                    bester = std::move(kandidat);
                }
                stufe.entschieden.store(true);
                halt.store(true);
            }
        },
        halt);
    steuerung.PruefeStop();
    if (zusammengesetzt) {
        urteil = TEcppUrteil::Zusammengesetzt;
        return std::nullopt;
    }
    return bester;
}

TEcppErgebnis BeweiseEcpp(const mpz_class& n, const TSteuerung& steuerung, unsigned threads,
                          bool vorpruefen) {
    TEcppErgebnis ergebnis;
    if (n < 2) {
        ergebnis.urteil = TEcppUrteil::Zusammengesetzt;
        return ergebnis;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 64) {
        ergebnis.urteil = IstPrimBewiesen(GmpZuU128(n)) ? TEcppUrteil::Prim : TEcppUrteil::Zusammengesetzt;
        if (ergebnis.urteil == TEcppUrteil::Prim) ergebnis.zertifikat = TZertifikat{n, {}};
        return ergebnis;
    }
    if (mpz_gcd_ui(nullptr, n.get_mpz_t(), 6) != 1 ||
        (vorpruefen && !IstBpswWahrscheinlichPrim(n, steuerung))) {
        ergebnis.urteil = TEcppUrteil::Zusammengesetzt;
        return ergebnis;
    }
    TEcppLauf lauf(n, steuerung);
    return lauf.Rechne(ThreadZahl(threads));
}

} // namespace PrimzahlLauf::Schnell
