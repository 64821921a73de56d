// Misst für eine Zahl mit gegebener Ziffernzahl, was der Lauf vor der Probedivision tut: die Umwandlung
// des Textes, die Auflistung der Zahl, die Wurzel und ihre Auflistung. Die Wurzel bricht nach der
// Zeitgrenze ab. Aufruf: MesseGrosseZahl ZIFFERN [GRENZE_SEKUNDEN]
// Die Ziffern sind fest gewählt (Startwert 1), die erste nicht 0, die letzte ungerade.

#include "longnum/LangZahlRechnen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct EZeitUm {};

double Sekunden(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: MesseGrosseZahl ZIFFERN [GRENZE_SEKUNDEN]\n");
        return 2;
    }
    const std::size_t ziffern = std::strtoull(argv[1], nullptr, 10);
    const double grenze = argc > 2 ? std::strtod(argv[2], nullptr) : 1800.0;
    if (ziffern == 0) return 2;

    std::mt19937_64 zufall(1);
    std::string text(ziffern, '0');
    for (char& c : text) c = static_cast<char>('0' + zufall() % 10);
    if (text.front() == '0') text.front() = '1';
    if ((text.back() - '0') % 2 == 0) ++text.back();

    using Uhr = std::chrono::steady_clock;
    const auto t0 = Uhr::now();
    LangZahlRechnen::TFeld N;
    LangZahlRechnen::TextZuFeld(text, N);
    const auto t1 = Uhr::now();
    std::vector<std::string> zeilen;
    LangZahlRechnen::FeldAusgeben(zeilen, N);
    const auto t2 = Uhr::now();
    std::printf("Ziffern %zu, Gruppen %zu\n", ziffern, N.size() - 1);
    std::printf("Umwandlung     %10.4f s\n", Sekunden(t1 - t0));
    std::printf("Auflistung     %10.4f s (%zu Zeilen)\n", Sekunden(t2 - t1), zeilen.size());
    std::fflush(stdout);

    LangZahlRechnen::TFeld W;
    std::size_t schritte = 0;
    const auto grenzeZeit = t2 + std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(grenze));
    try {
        LangZahlRechnen::Wurzel(W, N, [&] {
            ++schritte;
            if (Uhr::now() > grenzeZeit) throw EZeitUm{};
        });
    } catch (const EZeitUm&) {
        std::printf("Wurzel         > %.0f s (abgebrochen nach %zu Aufrufen der Rückmeldung)\n", grenze, schritte);
        return 1;
    }
    const auto t3 = Uhr::now();
    std::vector<std::string> wurzelZeilen;
    LangZahlRechnen::FeldAusgeben(wurzelZeilen, W);
    const auto t4 = Uhr::now();
    std::printf("Wurzel         %10.4f s (%zu Aufrufe der Rückmeldung)\n", Sekunden(t3 - t2), schritte);
    std::printf("Auflistung W   %10.4f s (%zu Zeilen)\n", Sekunden(t4 - t3), wurzelZeilen.size());
    return 0;
}
