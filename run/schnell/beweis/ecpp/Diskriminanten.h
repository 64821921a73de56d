#pragma once
// Die Diskriminanten des ECPP-Abstiegs: Fundamentaldiskriminanten D < 0 nach den Kosten ihres
// Klassenpolynoms geordnet, die Quadratwurzel von D modulo N und die Darstellung 4N = u² + |D|·v²
// nach Cornacchia, aus der die möglichen Spuren t der Kurvenordnungen N + 1 − t folgen.

#include <gmpxx.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace PrimzahlLauf::Schnell {

struct TDiskriminante {
    long D = 0;     ///< Fundamentaldiskriminante < 0
    unsigned h = 0; ///< ihre Klassenzahl (Grad des Klassenpolynoms)
    /// D als Produkt von Primdiskriminanten: p* = (−1)^((p−1)/2)·p für die ungeraden p | D, dazu −4,
    /// 8 oder −8 für den geraden Teil.
    std::vector<long> primdiskriminanten;
};

/// 1, wenn N im Hauptgeschlecht von D liegt, d. h. (e/N) = 1 für jede Primdiskriminante e von D; sonst
/// −1, oder 0, wenn ein e mit N einen Teiler teilt (N > |D| ist dann zusammengesetzt). Das
/// Hauptgeschlecht ist notwendig für 4N = u² + |D|·v² mit einer Primzahl N (jede Norm eines zu D
/// teilerfremden Elements der Maximalordnung hat die Geschlechtercharaktere 1), enthält (D/N) = 1 und
/// kostet nur Jacobi-Symbole kleiner Zahlen.
int PruefeHauptgeschlecht(const TDiskriminante& d, const mpz_class& N);

/// Die Primdiskriminanten von D (siehe TDiskriminante).
std::vector<long> Primdiskriminanten(long D);

/// Die Fundamentaldiskriminanten −3 ≥ D ≥ −DiskriminantenGrenze mit Klassenzahl bis
/// KlassenZahlGrenze, nach h, dann |D| aufsteigend (die Wurzel des Klassenpolynoms modulo N kostet
/// etwa h Potenzen; kleine h zuerst). Einmal berechnet, threadsicher.
const std::vector<TDiskriminante>& EcppDiskriminanten();
inline constexpr long DiskriminantenGrenze = 60000;
inline constexpr unsigned KlassenZahlGrenze = 40;

/// Der Nachschlag für eine Zahl, zu der die Liste keine Ordnung hat (bei 1000 Ziffern etwa jede sechste):
/// die übrigen Fundamentaldiskriminanten bis −NachschlagDiskriminantenGrenze mit Klassenzahl bis
/// NachschlagKlassenZahlGrenze, in derselben Ordnung. Ihre Klassenpolynome haben höhere Grade (die
/// Nullstelle kostet mehr), darum erst nach der Liste. Beim ersten Aufruf berechnet, threadsicher.
const std::vector<TDiskriminante>& EcppNachschlag();
inline constexpr long NachschlagDiskriminantenGrenze = 150000;
inline constexpr unsigned NachschlagKlassenZahlGrenze = 100;

/// Die Reihenfolge, in der eine Stufe zu N die Diskriminanten aus liste prüft. Zuerst die D im
/// Hauptgeschlecht von N, deren Primdiskriminanten alle unter den ersten WurzelStaffel Primdiskriminanten
/// e mit (e/N) = 1 (nach |e|) liegen, dann die mit den nächsten WurzelStaffel, und so fort; innerhalb
/// einer Staffel nach dem Grad h/2^(t−1) des Geschlechterfaktors (t Primdiskriminanten), dann |D|. So
/// kostet eine Stufe nur wenige Wurzeln modulo N (jede eine Potenz; die Liste in der Ordnung nach h
/// brauchte fast für jede Diskriminante eine neue), und 4N = u² + |D|·v² gelingt für ein D im
/// Hauptgeschlecht mit der Wahrscheinlichkeit 2^(t−1)/h: kleine Grade zuerst heißt auch billige
/// Nullstellen. Davor die D mit einem gemeinsamen Teiler von e und N (die Prüfung erkennt N daran als
/// zusammengesetzt), dahinter die übrigen: es ist stets eine Umordnung. TReihenfolgeTafel(liste).Ganz.
std::vector<const TDiskriminante*> EcppReihenfolge(const mpz_class& N, const std::vector<const TDiskriminante*>& liste);
inline constexpr size_t WurzelStaffel = 6;

/// Die Reihenfolge von EcppReihenfolge aus dem, was nur von der Liste abhängt und einmal je Liste
/// berechnet wird: die verschiedenen e nach |e| und zu jedem D die Stellen seiner e. Vorne liefert damit
/// den Anfang der Reihenfolge für die Kosten der Jacobi-Symbole der kleinsten e: die ganze kostet je
/// Stufe etwa 1,4 ms (bei 100 Ziffern mehr als der übrige Beweis), und fast jede Stufe braucht nur
/// ihren Anfang.
class TReihenfolgeTafel {
public:
    explicit TReihenfolgeTafel(const std::vector<const TDiskriminante*>& liste);
    /// Der Anfang von EcppReihenfolge(N, liste): die D der ersten staffeln Staffeln in derselben
    /// Ordnung, davor die D mit einem gemeinsamen Teiler von N und einem der dafür geprüften e.
    /// gut: die e mit (e/N) = 1 dieser Staffeln nach Rang (die Reihenfolge, in der die Stufe ihre
    /// Wurzeln braucht).
    std::vector<const TDiskriminante*> Vorne(const mpz_class& N, size_t staffeln, std::vector<long>& gut) const;
    /// Die ganze Reihenfolge (EcppReihenfolge) und alle e mit (e/N) = 1 nach Rang.
    std::vector<const TDiskriminante*> Ganz(const mpz_class& N, std::vector<long>& gut) const;

private:
    /// Die Jacobi-Symbole der e nach |e|, bis ziel gute gefunden sind, und die D, deren e alle darunter
    /// liegen, geordnet; mitUebrigen auch die außerhalb des Hauptgeschlechts, zuletzt.
    std::vector<const TDiskriminante*> Ordne(const mpz_class& N, size_t ziel, std::vector<long>& gut, bool mitUebrigen) const;
    struct TEintrag {
        const TDiskriminante* d = nullptr;
        size_t hoechste = 0;         ///< Stelle des größten e in e
        std::vector<size_t> stellen; ///< Stellen aller e von d in e
    };
    std::vector<long> e;                 ///< die verschiedenen e nach |e| (bei gleichem |e| das negative zuerst)
    std::vector<TEintrag> nachHoechstem; ///< die D nach hoechste
};
inline constexpr size_t VorneStaffeln = 8;

/// Ist D < 0 eine Fundamentaldiskriminante?
bool IstFundamentaldiskriminante(long D);

/// Quadratwurzeln modulo der ungeraden Zahl n > 2 (Tonelli–Shanks). Was nur von n abhängt (die
/// Zweierpotenz in n − 1, eine Nichtquadratzahl z und z^q), wird einmal beim Anlegen berechnet; jede
/// Wurzel kostet danach eine Potenz modulo n und einige Quadrate.
class TWurzelZiehen {
public:
    explicit TWurzelZiehen(const mpz_class& n);
    /// Eine Wurzel r von a mit (a/n) = 1: 0 ≤ r < n, r² ≡ a. Leer, wenn der Algorithmus nicht aufgeht:
    /// das geschieht nur für zusammengesetztes n (für eine Primzahl findet er die Wurzel stets).
    std::optional<mpz_class> Wurzel(const mpz_class& a) const;

private:
    mpz_class n, q, y; ///< n − 1 = 2^e · q mit q ungerade; y = z^q hat die Ordnung 2^e (n prim)
    unsigned long e = 0;
    bool ohneNichtquadrat = false; ///< keine Nichtquadratzahl unter 10^5 gefunden (n zusammengesetzt)
};

/// Die Wurzeln der Diskriminanten einer Stufe modulo N aus den Wurzeln ihrer Primdiskriminanten: je
/// Primdiskriminante e eine Wurzel (eine Potenz modulo N), beim ersten Bedarf berechnet und behalten;
/// √D ist dann das Produkt der √e über die e von D (einige Produkte statt einer Potenz je D).
/// Threadsicher. Braucht ein Thread ein e, an dem ein anderer gerade rechnet, rechnet er derweil das
/// nächste noch offene e aus vorrang (das gut von TReihenfolgeTafel: die Reihenfolge, in der die Stufe
/// sie braucht) aus derselben Staffel oder einer früheren, statt dasselbe e doppelt; gibt es keines mehr,
/// wartet er (höchstens eine Potenz lang).
class TWurzelVorrat {
public:
    explicit TWurzelVorrat(const mpz_class& N, std::vector<long> vorrang = {});
    /// Eine Wurzel r von D modulo N (0 ≤ r < N, r² ≡ D: jeder Faktor ist nachgerechnet). Leer, wenn
    /// eine Primdiskriminante keine Wurzel hat; nach PruefeHauptgeschlecht = 1 heißt das: N ist
    /// zusammengesetzt.
    std::optional<mpz_class> Wurzel(const TDiskriminante& d) const;

private:
    struct TEintrag {
        bool fertig = false; ///< sonst rechnet ein Thread gerade daran
        std::optional<mpz_class> wurzel; ///< leer: keine
    };
    /// Rechnet √e außerhalb der Sperre l und legt sie ab (e ist als in Arbeit eingetragen).
    void Rechne(std::unique_lock<std::mutex>& l, long e) const;

    mpz_class N;
    TWurzelZiehen wurzeln;
    std::vector<long> vorrang;
    std::unordered_map<long, size_t> rang; ///< e → Stelle in vorrang
    mutable std::mutex mx;
    mutable std::condition_variable fertig;
    mutable std::unordered_map<long, TEintrag> vorrat;
    mutable size_t naechsterVorrang = 0; ///< vor dieser Stelle von vorrang ist jedes e eingetragen
};

/// TWurzelZiehen(n).Wurzel(a) für eine einzelne Wurzel.
std::optional<mpz_class> WurzelModulo(const mpz_class& a, const mpz_class& n);

/// u, v ≥ 0 mit 4n = u² + |D|·v² (Cornacchia, in der Form für 4n), wurzel eine Quadratwurzel von D
/// modulo n. Leer, wenn der Algorithmus keine findet (für Primzahlen n > |D|/4: es gibt keine). Eine
/// gelieferte Lösung ist stets nachgerechnet, auch für zusammengesetztes n.
std::optional<std::pair<mpz_class, mpz_class>> Cornacchia(long D, const mpz_class& n, const mpz_class& wurzel);

/// Die Spuren t der Kurven mit komplexer Multiplikation durch D zu 4n = u² + |D|·v²: ±u, für D = −4
/// auch ±2v, für D = −3 auch ±(u + 3v)/2 und ±(u − 3v)/2.
std::vector<mpz_class> Spuren(long D, const mpz_class& u, const mpz_class& v);

} // namespace PrimzahlLauf::Schnell
