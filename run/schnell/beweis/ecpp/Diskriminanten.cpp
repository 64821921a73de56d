#include "run/schnell/beweis/ecpp/Diskriminanten.h"

#include "run/schnell/beweis/Primtests.h"
#include "run/schnell/beweis/ecpp/Klassenpolynom.h"

#include <algorithm>
#include <cassert>

namespace PrimzahlLauf::Schnell {

namespace {

bool IstQuadratfrei(long x) {
    for (long p = 2; p * p <= x; ++p) {
        if (x % (p * p) == 0) return false;
    }
    return true;
}

} // namespace

bool IstFundamentaldiskriminante(long D) {
    if (D >= 0) return false;
    const long betrag = -D;
    if (betrag % 4 == 3) return IstQuadratfrei(betrag); // D ≡ 1 (mod 4)
    if (betrag % 4 != 0) return false;
    const long m = betrag / 4; // D/4 = −m ≡ 2, 3 (mod 4)
    return (m % 4 == 2 || m % 4 == 1) && IstQuadratfrei(m);
}

std::vector<long> Primdiskriminanten(long D) {
    assert(IstFundamentaldiskriminante(D));
    std::vector<long> e;
    long rest = -D, produkt = 1;
    while (rest % 2 == 0) rest /= 2;
    // |D| quadratfrei: nach den Teilern bis √rest ist der Rest 1 oder eine Primzahl (die Liste wird je
    // Prozess einmal gebaut; bis rest gezählt kostete sie bei kurzen Beweisen mehr als der Beweis).
    for (long p = 3; p * p <= rest || rest > 1; p += 2) {
        if (p * p > rest) p = rest;
        if (rest % p != 0) continue;
        rest /= p;
        const long stern = p % 4 == 1 ? p : -p;
        e.push_back(stern);
        produkt *= stern;
    }
    if (D % 4 == 0) e.push_back(D / produkt); // −4, 8 oder −8
    return e;
}

int PruefeHauptgeschlecht(const TDiskriminante& d, const mpz_class& N) {
    for (long e : d.primdiskriminanten) {
        const int k = mpz_si_kronecker(e, N.get_mpz_t());
        if (k != 1) return k;
    }
    return 1;
}

const std::vector<TDiskriminante>& EcppDiskriminanten() {
    static const std::vector<TDiskriminante> liste = [] {
        const std::vector<unsigned> h = KlassenZahlenBis(DiskriminantenGrenze);
        std::vector<TDiskriminante> l;
        for (long betrag = 3; betrag <= DiskriminantenGrenze; ++betrag) {
            const unsigned zahl = h[static_cast<size_t>(betrag)];
            if (zahl == 0 || zahl > KlassenZahlGrenze || !IstFundamentaldiskriminante(-betrag)) continue;
            l.push_back({-betrag, zahl, Primdiskriminanten(-betrag)});
        }
        std::stable_sort(l.begin(), l.end(),
                         [](const TDiskriminante& x, const TDiskriminante& y) { return x.h < y.h; });
        return l;
    }();
    return liste;
}

const std::vector<TDiskriminante>& EcppNachschlag() {
    static const std::vector<TDiskriminante> liste = [] {
        const std::vector<unsigned> h = KlassenZahlenBis(NachschlagDiskriminantenGrenze);
        std::vector<TDiskriminante> l;
        for (long betrag = 3; betrag <= NachschlagDiskriminantenGrenze; ++betrag) {
            const unsigned zahl = h[static_cast<size_t>(betrag)];
            if (zahl == 0 || zahl > NachschlagKlassenZahlGrenze || !IstFundamentaldiskriminante(-betrag))
                continue;
            if (zahl <= KlassenZahlGrenze && betrag <= DiskriminantenGrenze) continue; // schon in der Liste
            l.push_back({-betrag, zahl, Primdiskriminanten(-betrag)});
        }
        std::stable_sort(l.begin(), l.end(),
                         [](const TDiskriminante& x, const TDiskriminante& y) { return x.h < y.h; });
        return l;
    }();
    return liste;
}

namespace {

// Die Ordnung der Primdiskriminanten: nach |e|, bei gleichem |e| (8 und −8) das negative zuerst.
bool NachBetrag(long x, long y) {
    return std::labs(x) < std::labs(y) || (std::labs(x) == std::labs(y) && x < y);
}

} // namespace

TWurzelZiehen::TWurzelZiehen(const mpz_class& n) : n(n) {
    const mpz_class n1 = n - 1;
    e = mpz_scan1(n1.get_mpz_t(), 0);
    q = n1 >> e;
    if (e == 1) return; // n ≡ 3 (mod 4): r = a^((n+1)/4), ohne z
    unsigned long z = 2;
    for (;; ++z) {
        const int j = mpz_ui_kronecker(z, n.get_mpz_t());
        if (j == -1) break;
        if (j == 0 || z > 100000) { // gemeinsamer Teiler oder n ein Quadrat
            ohneNichtquadrat = true;
            return;
        }
    }
    const mpz_class zz = z;
    mpz_powm(y.get_mpz_t(), zz.get_mpz_t(), q.get_mpz_t(), n.get_mpz_t());
}

std::optional<mpz_class> TWurzelZiehen::Wurzel(const mpz_class& a0) const {
    mpz_class a = a0 % n;
    if (a < 0) a += n;
    if (a == 0) return mpz_class(0);
    mpz_class r;
    // a^k: für kleine |a0| (die Primdiskriminanten) über PotenzKleineBasis, mit (−|a0|)^k = ±|a0|^k
    const bool klein = mpz_cmpabs_ui(a0.get_mpz_t(), 1ul << 32) < 0;
    auto potenz = [&](mpz_class& ziel, const mpz_class& k) {
        if (!klein) {
            mpz_powm(ziel.get_mpz_t(), a.get_mpz_t(), k.get_mpz_t(), n.get_mpz_t());
            return;
        }
        PotenzKleineBasis(ziel, mpz_get_ui(a0.get_mpz_t()), k, n); // mpz_get_ui: |a0|
        if (a0 < 0 && mpz_odd_p(k.get_mpz_t()) != 0 && ziel != 0) ziel = n - ziel;
    };
    auto pruefe = [&]() -> std::optional<mpz_class> {
        mpz_class probe = r * r % n;
        if (probe != a) return std::nullopt;
        return r;
    };
    if (e == 1) {
        const mpz_class exponent = (n + 1) >> 2;
        potenz(r, exponent);
        return pruefe();
    }
    if (ohneNichtquadrat) return std::nullopt;
    // x = a^((q−1)/2): r = a·x = a^((q+1)/2), b = r·x = a^q, eine Potenz für beide
    mpz_class x, b, t;
    const mpz_class halb = (q - 1) >> 1;
    potenz(x, halb);
    r = a * x % n;
    b = r * x % n;
    mpz_class c = y;
    unsigned long ordnung = e; // c hat die Ordnung 2^ordnung, b eine Ordnung 2^m mit m < ordnung
    while (b != 1) {
        unsigned long m = 0;
        t = b;
        while (t != 1) {
            t = t * t % n;
            if (++m >= ordnung) return std::nullopt; // für eine Primzahl n unmöglich
        }
        t = c;
        for (unsigned long i = 0; i + m + 1 < ordnung; ++i) t = t * t % n;
        c = t * t % n;
        ordnung = m;
        r = r * t % n;
        b = b * c % n;
    }
    return pruefe();
}

TReihenfolgeTafel::TReihenfolgeTafel(const std::vector<const TDiskriminante*>& liste) {
    for (const TDiskriminante* d : liste)
        e.insert(e.end(), d->primdiskriminanten.begin(), d->primdiskriminanten.end());
    std::sort(e.begin(), e.end(), NachBetrag);
    e.erase(std::unique(e.begin(), e.end()), e.end());
    for (const TDiskriminante* d : liste) {
        TEintrag eintrag{d, 0, {}};
        for (long x : d->primdiskriminanten) {
            const size_t stelle =
                static_cast<size_t>(std::lower_bound(e.begin(), e.end(), x, NachBetrag) - e.begin());
            eintrag.stellen.push_back(stelle);
            eintrag.hoechste = std::max(eintrag.hoechste, stelle);
        }
        nachHoechstem.push_back(std::move(eintrag));
    }
    std::stable_sort(nachHoechstem.begin(), nachHoechstem.end(),
                     [](const TEintrag& x, const TEintrag& y) { return x.hoechste < y.hoechste; });
}

std::vector<const TDiskriminante*> TReihenfolgeTafel::Vorne(const mpz_class& N, size_t staffeln,
                                                            std::vector<long>& gut) const {
    return Ordne(N, staffeln * WurzelStaffel, gut, false);
}

std::vector<const TDiskriminante*> TReihenfolgeTafel::Ganz(const mpz_class& N, std::vector<long>& gut) const {
    return Ordne(N, SIZE_MAX, gut, true);
}

std::vector<const TDiskriminante*> TReihenfolgeTafel::Ordne(const mpz_class& N, size_t ziel,
                                                            std::vector<long>& gut, bool mitUebrigen) const {
    // die e nach |e|, bis ziel gute gefunden sind: jedes e der D bis zur letzten vollen Staffel liegt davor
    std::vector<int> charakter;
    std::vector<size_t> rang;
    gut.clear();
    for (size_t i = 0; i < e.size() && gut.size() < ziel; ++i) {
        charakter.push_back(mpz_si_kronecker(e[i], N.get_mpz_t()));
        rang.push_back(gut.size());
        if (charakter.back() == 1) gut.push_back(e[i]);
    }
    struct THaupt {
        const TDiskriminante* d;
        size_t staffel;
        unsigned grad;
    };
    std::vector<const TDiskriminante*> r, uebrige;
    std::vector<THaupt> haupt;
    for (const TEintrag& x : nachHoechstem) {
        if (x.hoechste >= charakter.size()) break;
        bool imHaupt = true, gemeinsam = false;
        for (size_t stelle : x.stellen) {
            if (charakter[stelle] == 0) gemeinsam = true;
            if (charakter[stelle] != 1) imHaupt = false;
        }
        if (gemeinsam) {
            r.push_back(x.d);
        } else if (imHaupt) {
            const unsigned t = static_cast<unsigned>(x.d->primdiskriminanten.size());
            haupt.push_back({x.d, rang[x.hoechste] / WurzelStaffel, x.d->h >> (t - 1)});
        } else if (mitUebrigen) {
            uebrige.push_back(x.d);
        }
    }
    std::sort(haupt.begin(), haupt.end(), [](const THaupt& x, const THaupt& y) {
        if (x.staffel != y.staffel) return x.staffel < y.staffel;
        if (x.grad != y.grad) return x.grad < y.grad;
        return x.d->D > y.d->D; // |D| aufsteigend
    });
    for (const THaupt& x : haupt) r.push_back(x.d);
    r.insert(r.end(), uebrige.begin(), uebrige.end());
    return r;
}

std::vector<const TDiskriminante*> EcppReihenfolge(const mpz_class& N,
                                                   const std::vector<const TDiskriminante*>& liste) {
    std::vector<long> gut;
    return TReihenfolgeTafel(liste).Ganz(N, gut);
}

TWurzelVorrat::TWurzelVorrat(const mpz_class& N, std::vector<long> vorrang)
    : N(N), wurzeln(N), vorrang(std::move(vorrang)) {
    for (size_t i = 0; i < this->vorrang.size(); ++i) rang.emplace(this->vorrang[i], i);
}

void TWurzelVorrat::Rechne(std::unique_lock<std::mutex>& l, long e) const {
    l.unlock();
    std::optional<mpz_class> we = wurzeln.Wurzel(e); // außerhalb der Sperre: die Potenz hält niemanden auf
    l.lock();
    TEintrag& eintrag = vorrat.at(e);
    eintrag.wurzel = std::move(we);
    eintrag.fertig = true;
    fertig.notify_all();
}

std::optional<mpz_class> TWurzelVorrat::Wurzel(const TDiskriminante& d) const {
    mpz_class r = 1;
    std::unique_lock<std::mutex> l(mx);
    for (long e : d.primdiskriminanten) {
        for (;;) {
            const auto it = vorrat.find(e);
            if (it == vorrat.end()) {
                vorrat.emplace(e, TEintrag{});
                Rechne(l, e);
                continue;
            }
            if (it->second.fertig) break;
            // ein anderer Thread rechnet an e: derweil das nächste offene e bis zum Ende der Staffel von e
            const auto eRang = rang.find(e);
            const size_t bis = eRang == rang.end() ? 0 : (eRang->second / WurzelStaffel + 1) * WurzelStaffel;
            while (naechsterVorrang < std::min(bis, vorrang.size()) &&
                   vorrat.contains(vorrang[naechsterVorrang])) {
                ++naechsterVorrang;
            }
            if (naechsterVorrang < std::min(bis, vorrang.size())) {
                const long voraus = vorrang[naechsterVorrang++];
                vorrat.emplace(voraus, TEintrag{});
                Rechne(l, voraus);
                continue;
            }
            fertig.wait(l);
        }
        const TEintrag& eintrag = vorrat.at(e);
        if (!eintrag.wurzel) return std::nullopt;
        r = r * *eintrag.wurzel % N;
    }
    return r;
}

std::optional<mpz_class> WurzelModulo(const mpz_class& a, const mpz_class& n) {
    return TWurzelZiehen(n).Wurzel(a);
}

std::optional<std::pair<mpz_class, mpz_class>> Cornacchia(long D, const mpz_class& n,
                                                          const mpz_class& wurzel) {
    assert(D < 0);
    const mpz_class betrag = -D;
    mpz_class b = wurzel % n;
    if (b < 0) b += n;
    // b ≡ D (mod 2): dann ist b² ≡ D (mod 4n)
    if ((mpz_odd_p(b.get_mpz_t()) != 0) != ((-D) % 2 == 1)) b = n - b;
    mpz_class a = 2 * n;
    mpz_class grenze;
    mpz_class vier = 4 * n;
    mpz_sqrt(grenze.get_mpz_t(), vier.get_mpz_t()); // ⌊2√n⌋
    while (b > grenze) {
        mpz_class r = a % b;
        a = b;
        b = r;
    }
    mpz_class rest = vier - b * b;
    if (rest < 0 || !mpz_divisible_p(rest.get_mpz_t(), betrag.get_mpz_t())) return std::nullopt;
    rest /= betrag;
    if (mpz_perfect_square_p(rest.get_mpz_t()) == 0) return std::nullopt;
    mpz_class v;
    mpz_sqrt(v.get_mpz_t(), rest.get_mpz_t());
    if (b * b + betrag * v * v != vier) return std::nullopt;
    return std::pair{b, v};
}

std::vector<mpz_class> Spuren(long D, const mpz_class& u, const mpz_class& v) {
    std::vector<mpz_class> t{u, -u};
    if (D == -4) {
        t.push_back(2 * v);
        t.push_back(-2 * v);
    } else if (D == -3) {
        for (const mpz_class& x : {mpz_class((u + 3 * v) / 2), mpz_class((u - 3 * v) / 2)}) {
            t.push_back(x);
            t.push_back(-x);
        }
    }
    return t;
}

} // namespace PrimzahlLauf::Schnell
