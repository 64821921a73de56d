// Der ECPP-Beweis mit Zertifikat gegen PARI/GP, im selben Lauf auf derselben Maschine: je Länge eine
// zufällige Primzahl (Saat im Protokoll), unser Beweis auf 1, 2 und allen Threads (Wanduhr, im
// Prozess, ohne den Start des Programms), die eigene Prüfung des Zertifikats, gp isprime mit
// nbthreads = 2 und mit seiner Voreinstellung und gp primecert (Zeit in gp mit getabstime, ohne den
// Start von gp); gp prüft jedes unserer Zertifikate mit primecertisvalid.
// Aufruf: EcppBench [Ziffern …]   (ohne Angabe 100 200 300 500); ECPPBENCH_OHNE_GP=1 lässt gp aus
// (die Spalten von gp dann −1), für den Vergleich zweier Stände im selben Lauf.

#include "tests/run/Zufallszahlen.h"

#include "run/schnell/beweis/ecpp/Kette.h"
#include "run/schnell/beweis/ecpp/Zertifikat.h"

#include <gmpxx.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PrimzahlLauf;
using namespace PrimzahlLauf::Schnell;
using TUhr = std::chrono::steady_clock;

double Sekunden(TUhr::time_point a) { return std::chrono::duration<double>(TUhr::now() - a).count(); }

// Die Ausgabe von gp zu skript, Zeile für Zeile.
std::vector<std::string> Gp(const std::string& skript) {
    char pfad[] = "/tmp/ecppbench-gp-XXXXXX";
    const int fd = mkstemp(pfad);
    if (fd < 0) return {};
    close(fd);
    std::ofstream(pfad) << "default(parisizemax, 2^32);\n" << skript << "\n";
    std::vector<std::string> zeilen;
    if (FILE* aus = popen((std::string("gp -q -f < ") + pfad + " 2>/dev/null").c_str(), "r")) {
        char puffer[4096];
        while (std::fgets(puffer, sizeof(puffer), aus) != nullptr) {
            std::string z(puffer);
            while (!z.empty() && (z.back() == '\n' || z.back() == '\r')) z.pop_back();
            zeilen.push_back(z);
        }
        pclose(aus);
    }
    std::remove(pfad);
    return zeilen;
}

bool OhneGp() {
    const char* wert = std::getenv("ECPPBENCH_OHNE_GP");
    return wert != nullptr && std::string(wert) == "1";
}

double GpZeit(const std::string& befehl, const mpz_class& p, const std::string& vorher = {}) {
    if (OhneGp()) return -1;
    const auto z = Gp(vorher + "p=" + p.get_str() + "; t=getabstime(); " + befehl + "; print((getabstime()-t)/1000.);");
    return z.empty() ? -1 : std::atof(z.back().c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned long> laengen;
    for (int i = 1; i < argc; ++i) laengen.push_back(std::strtoul(argv[i], nullptr, 10));
    if (laengen.empty()) laengen = {100, 200, 300, 500};
    const unsigned alle = ThreadZahl(0);
    // Einmal je Prozess: Liste der Diskriminanten, Primzahltabelle der Probedivision; nicht in der Tabelle.
    const auto vorlauf = TUhr::now();
    {
        TSteuerung steuerung;
        BeweiseEcpp(mpz_class("1000000000000000000000000000000000000000000000000000000000007"), steuerung, 1);
    }
    std::printf("Saat %lu, %u Threads; Zeiten in Sekunden (Wanduhr); Vorlauf je Prozess %.3f s (nicht in der Tabelle)\n\n",
                Zufallszahlen::saat, alle, Sekunden(vorlauf));
    std::printf("| Ziffern | Schritte | ECPP 1 Thr. | ECPP 2 Thr. | ECPP %u Thr. | Prüfung (alle) | gp isprime 2 Thr. | gp isprime vor. | gp primecert | "
                "isprime2/ECPP2 | isprime/ECPP alle | primecert/ECPP1 | gp nimmt an |\n",
                alle);
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:-:|\n");
    gmp_randclass zufall(gmp_randinit_default);
    zufall.seed(Zufallszahlen::saat);
    for (unsigned long ziffern : laengen) {
        const mpz_class p = Zufallszahlen::ZufallsPrimzahl(zufall, ziffern);
        TSteuerung steuerung;
        double zeit[3] = {};
        std::optional<TZertifikat> zertifikat;
        const unsigned threads[3] = {1, 2, alle};
        for (int k = 0; k < 3; ++k) {
            const auto start = TUhr::now();
            TEcppErgebnis e = BeweiseEcpp(p, steuerung, threads[k]);
            zeit[k] = Sekunden(start);
            if (e.urteil != TEcppUrteil::Prim) {
                std::printf("kein Beweis für %s\n", p.get_str().c_str());
                return 1;
            }
            if (k == 2) zertifikat = std::move(e.zertifikat);
        }
        const auto start = TUhr::now();
        const TZertifikatPruefung pruefung = PruefeZertifikat(*zertifikat, steuerung, 0);
        const double pruefzeit = Sekunden(start);
        if (pruefung.urteil != TZertifikatUrteil::Gueltig) {
            std::printf("eigene Prüfung lehnt ab: %s\n", pruefung.grund.c_str());
            return 1;
        }
        const double gp2 = GpZeit("isprime(p)", p, "default(nbthreads, 2); ");
        const double gpVor = GpZeit("isprime(p)", p);
        const double gpCert = GpZeit("primecert(p)", p);
        const std::string datei = "/tmp/ecppbench-zertifikat.gp";
        std::ofstream(datei) << ZertifikatText(*zertifikat);
        const auto an = OhneGp() ? std::vector<std::string>{} : Gp("print(primecertisvalid(read(\"" + datei + "\")));");
        std::remove(datei.c_str());
        std::printf("| %lu | %zu | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %s |\n", ziffern,
                    zertifikat->schritte.size(), zeit[0], zeit[1], zeit[2], pruefzeit, gp2, gpVor, gpCert, gp2 / zeit[1],
                    gpVor / zeit[2], gpCert / zeit[0], an.empty() ? "?" : an.back().c_str());
        std::fflush(stdout);
    }
    return 0;
}
