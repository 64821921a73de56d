#include "run/schnell/beweis/Flint.h"

#include "run/GmpSpeicher.h"
#include "run/schnell/Politik.h"

#include "platform/Plattform.h"
#include "run/schnell/ablauf/Kindprozess.h"
#include "run/schnell/ablauf/Team.h"
#include "run/schnell/kern/Zahlen.h"

// Nur die Typen und Signaturen: gebunden wird libflint nicht, die Funktionen kommen aus dlsym.
#include <flint/aprcl.h>
#include <flint/flint.h>
#include <flint/fmpz.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace PrimzahlLauf::Schnell {

namespace {

// Die Funktionen, die wir aus libflint.so.17 brauchen. fmpz_init ist inline (setzt 0); fmpz_clear
// braucht das Hilfsprogramm nicht, es endet nach der einen Rechnung.
struct TFlint {
    bool geladen = false;
    decltype(&::aprcl_is_prime) aprclIstPrim = nullptr;
    decltype(&::fmpz_set_str) setzeText = nullptr;
    decltype(&::fmpz_get_str) holeText = nullptr;
    // Die Bausteine von APR-CL für die Prüfungen nebeneinander (fehlen sie, bleibt aprcl_is_prime).
    bool bausteine = false;
    decltype(&::aprcl_config_jacobi_init) konfiguriere = nullptr;
    decltype(&::aprcl_is_mul_coprime_ui_fmpz) teilerfremd = nullptr;
    decltype(&::unity_zp_init) einheitInit = nullptr;
    decltype(&::unity_zp_clear) einheitFrei = nullptr;
    decltype(&::unity_zp_jacobi_sum_pq) jacobiPq = nullptr;
    decltype(&::unity_zp_jacobi_sum_2q_one) jacobi2qEins = nullptr;
    decltype(&::unity_zp_jacobi_sum_2q_two) jacobi2qZwei = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_pk) pruefePk = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_22) pruefe22 = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_check_2k) pruefe2k = nullptr;
    decltype(&::_aprcl_is_prime_jacobi_additional_test) zusatztest = nullptr;
    decltype(&::fmpz_tdiv_q_ui) teileGanz = nullptr;
    decltype(&::fmpz_clear) zahlFrei = nullptr;
};

template <typename TZeiger> bool Hole(void* griff, const char* name, TZeiger& zeiger) {
    zeiger = reinterpret_cast<TZeiger>(dlsym(griff, name));
    return zeiger != nullptr;
}

TFlint LadeFlint() {
    TFlint f;
    if (const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT"); aus != nullptr && std::string_view(aus) == "1")
        return f;
    // RTLD_LOCAL: FLINTs Symbole (und die seines GMP) bleiben unter sich und verdecken nichts von uns.
    void* griff = dlopen("libflint.so.17", RTLD_NOW | RTLD_LOCAL);
    if (griff == nullptr) return f;
    f.geladen = Hole(griff, "aprcl_is_prime", f.aprclIstPrim) && Hole(griff, "fmpz_set_str", f.setzeText) &&
                Hole(griff, "fmpz_get_str", f.holeText);
    f.bausteine = f.geladen && Hole(griff, "aprcl_config_jacobi_init", f.konfiguriere) &&
                  Hole(griff, "aprcl_is_mul_coprime_ui_fmpz", f.teilerfremd) &&
                  Hole(griff, "unity_zp_init", f.einheitInit) && Hole(griff, "unity_zp_clear", f.einheitFrei) &&
                  Hole(griff, "unity_zp_jacobi_sum_pq", f.jacobiPq) &&
                  Hole(griff, "unity_zp_jacobi_sum_2q_one", f.jacobi2qEins) &&
                  Hole(griff, "unity_zp_jacobi_sum_2q_two", f.jacobi2qZwei) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_pk", f.pruefePk) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_22", f.pruefe22) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_check_2k", f.pruefe2k) &&
                  Hole(griff, "_aprcl_is_prime_jacobi_additional_test", f.zusatztest) &&
                  Hole(griff, "fmpz_tdiv_q_ui", f.teileGanz) && Hole(griff, "fmpz_clear", f.zahlFrei);
    // Die Bibliothek bleibt geladen, solange der Prozess läuft (kein dlclose).
    return f;
}

const TFlint& Flint() {
    static const TFlint flint = LadeFlint();
    return flint;
}

// Liest den Dezimaltext in die FLINT-Zahl (im Kind).
bool SetzeZahl(const TFlint& f, fmpz_t z, const std::string& text) {
    fmpz_init(z);
    return f.setzeText(z, text.c_str(), 10) == 0;
}

// APR-CL mit Jacobi-Summen (Cohen, Algorithmus 9.1.28), die Prüfungen nebeneinander. FLINTs
// aprcl_is_prime geht die Paare (p, q) mit q | s und p^k ‖ q − 1 nacheinander durch; jede Prüfung
// hängt aber nur von n, p, k und q ab. Hier verteilt ein gemeinsamer Zähler sie auf die Threads (die
// teuersten, mit großem p^k, zuerst), die Ergebnisse werden danach wie in FLINTs Schleife verknüpft:
// ein Paar ohne Einheitswurzel ζ^h beweist "zusammengesetzt", und die Bedingung (Lp) gilt für p, sobald
// ein Paar sie zeigt. Dann folgen, wie bei FLINT, die Zusatztests für jedes p ohne (Lp) und die
// abschließende Probedivision durch die n^i mod s. Die Rechnungen selbst sind FLINTs (unity_zp und die
// check-Funktionen), wir ordnen sie nur anders an.
struct TAprclPaar {
    unsigned long q = 0, p = 0, k = 0, r = 0; ///< r = p^k
    std::size_t pIndex = 0;                   ///< Index von p unter den Primteilern von R
};

struct TAprclTeil {
    bool zusammengesetzt = false; ///< j0^u · jv ist keine Einheitswurzel
    bool lambda = false;          ///< dieses Paar zeigt (Lp) für sein p
};

// Die Prüfung eines Paars (im Kind, in einem der Threads). n1 = n − 1, halb = (n − 1) / 2.
TAprclTeil PruefeAprclPaar(const TFlint& f, const fmpz_t n, const mpz_class& nz, const mpz_class& n1,
                           const mpz_class& halb, unsigned long nmod4, const TAprclPaar& a) {
    TAprclTeil teil;
    // q^((n−1)/2) ≡ −1 (mod n)? Für p = 2 die zweite Hälfte von (Lp).
    const auto qHochHalbIstMinusEins = [&] {
        mpz_class x = a.q;
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), halb.get_mpz_t(), nz.get_mpz_t());
        return x == n1;
    };
    long h = -1;
    if (a.p == 2 && a.k == 1) {
        // (−q)^((n−1)/2) ist ±1: h = 0 für 1, h = 1 für −1.
        mpz_class x = nz - a.q;
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), halb.get_mpz_t(), nz.get_mpz_t());
        h = x == 1 ? 0 : x == n1 ? 1 : -1;
        teil.lambda = h == 1 && nmod4 == 1;
    } else {
        fmpz_t u;
        fmpz_init(u);
        f.teileGanz(u, n, a.r);
        const unsigned long v = mpz_fdiv_ui(nz.get_mpz_t(), a.r);
        unity_zp j;
        f.einheitInit(j, a.p, a.k, n);
        f.jacobiPq(j, a.q, a.p);
        if (a.p == 2 && a.k == 2) {
            h = f.pruefe22(j, u, v, a.q);
        } else if (a.p == 2) {
            unity_zp j21, j22;
            f.einheitInit(j21, a.p, a.k, n);
            f.einheitInit(j22, a.p, a.k, n);
            f.jacobi2qEins(j21, a.q);
            f.jacobi2qZwei(j22, a.q);
            h = f.pruefe2k(j, j21, j22, u, v);
            f.einheitFrei(j21);
            f.einheitFrei(j22);
        } else {
            h = f.pruefePk(j, u, v);
        }
        f.einheitFrei(j);
        f.zahlFrei(u);
        if (h >= 0) {
            if (a.p == 2) teil.lambda = h % 2 != 0 && qHochHalbIstMinusEins();
            else teil.lambda = static_cast<unsigned long>(h) % a.p != 0;
        }
    }
    teil.zusammengesetzt = h < 0;
    return teil;
}

// Das Urteil von APR-CL über die ungerade Zahl n > 2^64 (Dezimaltext), mit den Paarprüfungen auf
// threads Threads: 'P' prim, 'Z' zusammengesetzt, 'U' unentschieden (FLINT gäbe dann auch auf). Im Kind.
char AprclNebeneinander(const TFlint& f, const std::string& text, unsigned threads,
                        const std::function<void(std::size_t, std::size_t)>& stand) {
    fmpz_t n;
    if (!SetzeZahl(f, n, text)) return 'U';
    const mpz_class nz(text, 10);
    const mpz_class n1 = nz - 1;
    const mpz_class halb = n1 >> 1;
    const unsigned long nmod4 = mpz_fdiv_ui(nz.get_mpz_t(), 4);
    aprcl_config konfig;
    f.konfiguriere(konfig, n);
    const n_factor_t& rs = konfig->rs;
    // (Lp) für p ≥ 3 schon, wenn n^(p−1) ≢ 1 (mod p²).
    std::vector<char> lambdas(static_cast<std::size_t>(rs.num), 0);
    for (int i = 0; i < rs.num; ++i) {
        const unsigned long p = rs.p[i];
        if (p == 2) continue;
        mpz_class x;
        const mpz_class p2 = mpz_class(p) * p;
        mpz_powm_ui(x.get_mpz_t(), nz.get_mpz_t(), p - 1, p2.get_mpz_t());
        lambdas[static_cast<std::size_t>(i)] = x != 1;
    }
    if (f.teilerfremd(konfig->R, konfig->s, n) == 0) return 'Z';
    std::vector<TAprclPaar> paare;
    for (slong i = 0; i < konfig->qs->num; ++i) {
        if (konfig->qs_used[i] == 0) continue;
        const fmpz qWert = konfig->qs->p[i];
        if (COEFF_IS_MPZ(qWert) || qWert < 2) return 'U';
        const auto q = static_cast<unsigned long>(qWert);
        if (nz == q) return 'P';
        if (q == 2) continue; // q − 1 = 1: kein Paar
        for (const u64 p : Primteiler(q - 1)) {
            TAprclPaar a;
            a.q = q;
            a.p = p;
            for (a.r = p, a.k = 1; (q - 1) % (a.r * p) == 0; a.r *= p) ++a.k; // p^k ‖ q − 1
            std::size_t index = 0;
            while (index < static_cast<std::size_t>(rs.num) && rs.p[index] != p) ++index;
            if (index == static_cast<std::size_t>(rs.num)) return 'U'; // p | q − 1 teilt R nicht: falsche Konfiguration
            a.pIndex = index;
            paare.push_back(a);
        }
    }
    // Die teuren Paare zuerst (Grad φ(p^k) der Polynome), damit am Ende keiner allein rechnet.
    std::stable_sort(paare.begin(), paare.end(), [](const TAprclPaar& x, const TAprclPaar& y) { return x.r > y.r; });
    std::vector<TAprclTeil> teile(paare.size());
    std::atomic<std::size_t> naechstes{0}, erledigt{0};
    std::atomic<bool> zusammengesetzt{false};
    const auto arbeite = [&] {
        for (std::size_t i; !zusammengesetzt.load(std::memory_order_relaxed) && (i = naechstes.fetch_add(1)) < paare.size();) {
            teile[i] = PruefeAprclPaar(f, n, nz, n1, halb, nmod4, paare[i]);
            if (teile[i].zusammengesetzt) zusammengesetzt.store(true);
            if (stand) stand(erledigt.fetch_add(1) + 1, paare.size());
        }
    };
    std::atomic<bool> halt{false};
    Parallel(static_cast<unsigned>(std::min<std::size_t>(threads, paare.size())), [&](unsigned) { arbeite(); }, halt);
    if (zusammengesetzt.load()) return 'Z';
    for (std::size_t i = 0; i < paare.size(); ++i)
        if (teile[i].lambda) lambdas[paare[i].pIndex] = 1;
    // Für jedes p ohne (Lp) der Zusatztest mit einem weiteren q ≡ 1 (mod 2p).
    for (std::size_t i = 0; i < lambdas.size(); ++i) {
        if (lambdas[i] != 0) continue;
        const int r = f.zusatztest(n, rs.p[i]);
        if (r == 2) return 'Z';
        if (r != 1) return 'U';
    }
    // Jeder Teiler von n ist jetzt ≡ n^i (mod s) für ein i < R: die abschließende Probedivision.
    char* sText = f.holeText(nullptr, 10, konfig->s);
    if (sText == nullptr) return 'U';
    const mpz_class sz(sText, 10);
    return HatTeilerUnterPotenzen(nz, sz, konfig->R, threads) ? 'Z' : 'P';
}

// Die Speicherhaken für FLINT und sein GMP: ohne Speicher endet der Prozess, wie BeendeBeiGmpSpeichermangel
// es festlegte (das Hilfsprogramm mit seinem Rückgabewert dafür, primzahltest und das Fenster mit ihrer
// Meldung); FLINT und GMP brächen sonst mit einer englischen Meldung und SIGABRT ab.
using PrimzahlLauf::EndeOhneSpeicher;
void* SpeicherOderEnde(std::size_t groesse) {
    void* p = std::malloc(groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* SpeicherNullOderEnde(std::size_t zahl, std::size_t groesse) {
    void* p = std::calloc(zahl, groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* SpeicherNeuOderEnde(void* alt, std::size_t groesse) {
    void* p = std::realloc(alt, groesse);
    if (p == nullptr) EndeOhneSpeicher();
    return p;
}
void* GmpSpeicherNeuOderEnde(void* alt, std::size_t, std::size_t groesse) { return SpeicherNeuOderEnde(alt, groesse); }
void GmpSpeicherFrei(void* p, std::size_t) { std::free(p); }

} // namespace

bool HatTeilerUnterPotenzen(const mpz_class& n, const mpz_class& s, unsigned long R, unsigned threads) {
    const mpz_class basis = n % s;
    std::atomic<bool> gefunden{false};
    const unsigned long zahl = std::max(1ul, std::min<unsigned long>(ThreadZahl(threads), R / 256));
    // Abschnitte der i über einen gemeinsamen Zähler, etwa acht je Thread: jeder beginnt mit einer
    // eigenen Potenz basis^von, startet ein Thread nicht, rechnen die übrigen seine Abschnitte.
    const unsigned long abschnitt = std::max(256ul, (R + 8 * zahl - 1) / (8 * zahl));
    std::atomic<unsigned long> naechster{0};
    const auto pruefe = [&](unsigned long von, unsigned long bis) { // i von … bis − 1
        mpz_class x;
        mpz_powm_ui(x.get_mpz_t(), basis.get_mpz_t(), von, s.get_mpz_t());
        for (unsigned long i = von; i < bis; ++i) {
            if (x != 1 && x != n && mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t()) != 0) {
                gefunden.store(true);
                return;
            }
            if ((i & 255) == 0 && gefunden.load(std::memory_order_relaxed)) return;
            x *= basis;
            mpz_tdiv_r(x.get_mpz_t(), x.get_mpz_t(), s.get_mpz_t());
        }
    };
    std::atomic<bool> halt{false};
    Parallel(static_cast<unsigned>(zahl), [&](unsigned) {
        for (;;) {
            const unsigned long von = 1 + naechster.fetch_add(1) * abschnitt;
            if (von > R || gefunden.load(std::memory_order_relaxed)) return;
            pruefe(von, std::min(R + 1, von + abschnitt));
        }
    }, halt);
    return gefunden.load();
}

namespace {

// Lädt FLINT: 'J' geladen, 'N' fehlt (oder PRIMZAHLTEST_OHNE_FLINT=1, oder es fehlen Funktionen), 'S' das
// Laden scheiterte am Speicher (ulimit -v): dann fehlt FLINT nicht.
char LadeFlintMitGrund() {
    if (Flint().geladen) return 'J';
    if (const char* aus = std::getenv("PRIMZAHLTEST_OHNE_FLINT"); aus != nullptr && std::string_view(aus) == "1")
        return 'N';
    if (dlopen("libflint.so.17", RTLD_NOW | RTLD_LOCAL) != nullptr) return 'N';
    const char* fehler = dlerror();
    const std::string text = fehler != nullptr ? fehler : "";
    return text.find("memory") != std::string::npos || text.find("map segment") != std::string::npos ? 'S' : 'N';
}

} // namespace

bool FlintVerfuegbar() {
    const char geladen = LadeFlintMitGrund();
    if (geladen == 'S') throw std::bad_alloc();
    return geladen == 'J';
}

char AprclImProzess(const mpz_class& n, unsigned threads, const std::function<void(std::size_t, std::size_t)>& stand) {
    const TFlint& f = Flint();
    if (!f.geladen) return 'U';
    if (n < 2) return 'Z';
    const std::string text = n.get_str();
    // Bis 64 Bit entscheidet aprcl_is_prime ohne Jacobi-Summen (n_is_prime), darüber die Paare nebeneinander.
    if (f.bausteine && mpz_sizeinbase(n.get_mpz_t(), 2) > 64)
        return AprclNebeneinander(f, text, ThreadZahl(threads), stand);
    fmpz_t z;
    if (!SetzeZahl(f, z, text)) return 'U';
    return f.aprclIstPrim(z) != 0 ? 'P' : 'Z';
}

void BeendeFlintBeiSpeichermangel() {
    if (!Flint().geladen) return;
    using TSetze = void (*)(void* (*)(std::size_t), void* (*)(std::size_t, std::size_t),
                            void* (*)(void*, std::size_t), void (*)(void*));
    using TSetzeGmp = void (*)(void* (*)(std::size_t), void* (*)(void*, std::size_t, std::size_t),
                               void (*)(void*, std::size_t));
    // FLINT hat seine eigenen Haken, sein GMP (libgmp.so, von FLINT geladen) andere als unser gebundenes.
    if (void* griff = dlopen("libflint.so.17", RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto setze = reinterpret_cast<TSetze>(dlsym(griff, "__flint_set_memory_functions")))
            setze(SpeicherOderEnde, SpeicherNullOderEnde, SpeicherNeuOderEnde, std::free);
    }
    if (void* griff = dlopen("libgmp.so.10", RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto setze = reinterpret_cast<TSetzeGmp>(dlsym(griff, "__gmp_set_memory_functions")))
            setze(SpeicherOderEnde, GmpSpeicherNeuOderEnde, GmpSpeicherFrei);
    }
}

std::optional<bool> AprclIstPrim(const mpz_class& n, const TSteuerung& steuerung, unsigned threads) {
    if (!FlintVerfuegbar()) return std::nullopt;
    if (n < 2) return false;
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= Politik::aprclImProzessBisBits) {
        // Kurz genug, um es nicht unterbrechen zu müssen: im Prozess, ohne das Kind zu starten, das FLINT
        // erst noch laden müsste (das kostet mehr als der Beweis).
        steuerung.PruefeStop();
        static std::once_flag haken;
        std::call_once(haken, BeendeFlintBeiSpeichermangel);
        const char urteil = AprclImProzess(n, threads);
        steuerung.PruefeStop();
        if (urteil == 'P' || urteil == 'Z') return urteil == 'P';
        return std::nullopt;
    }
    // Die Paare (p, q) als Schritte des Beweises: "S erledigt gesamt" je fertigem Paar aus dem Kind.
    const auto zwischen = [&](std::string_view zeile) {
        unsigned long erledigt = 0, gesamt = 0;
        if (std::sscanf(std::string(zeile).c_str(), "S %lu %lu", &erledigt, &gesamt) == 2 && gesamt > 0) {
            TFortschritt f;
            f.phase = TFortschritt::TPhase::Beweis;
            f.teiler = static_cast<long double>(erledigt);
            f.wurzel = static_cast<long double>(gesamt);
            f.anteil = static_cast<long double>(erledigt) / static_cast<long double>(gesamt);
            steuerung.MeldeFortschritt(f);
        }
    };
    const auto antwort =
        RechneImKind("aprcl " + std::to_string(ThreadZahl(threads)) + ' ' + n.get_str(), steuerung, zwischen);
    // Ein Kind, das ohne Antwort endet (abgestürzt, von außen beendet), ist kein "unentschieden": der
    // Lauf fiele sonst auf eine Probedivision über Jahre zurück, als sei das eine Suche.
    if (!antwort)
        throw Plattform::ESystemGrenze("Der Beweis mit APR-CL brach ab: sein Rechenprozess endete ohne Antwort");
    if (antwort->empty() || ((*antwort)[0] != 'P' && (*antwort)[0] != 'Z')) return std::nullopt;
    unsigned long fehlend = 0, verfuegbar = 0;
    if (std::sscanf(antwort->c_str() + 1, " %lu %lu", &fehlend, &verfuegbar) == 2)
        ZaehleFehlendeThreads(static_cast<unsigned>(fehlend), static_cast<unsigned>(verfuegbar));
    return (*antwort)[0] == 'P';
}

} // namespace PrimzahlLauf::Schnell
