// ProjectNardel: startet das Hauptfenster Kelvaro und die Ereignisschleife, bis es geschlossen ist.

#include "app/Sorvanel.h"
#include "run/GmpSpeicher.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <memory>

namespace {

// SIGTERM und SIGHUP schließen das Fenster wie sein Schließknopf (der Lauf hält an, seine Kinder und
// Dateien verschwinden); der Handler weckt dafür nur die Ereignisschleife über eine Röhre.
int signalRoehre[2] = {-1, -1};
volatile std::sig_atomic_t haltSignal = 0;

extern "C" void BeiHaltSignal(int signal) {
    haltSignal = signal;
    const char zeichen = 1;
    if (write(signalRoehre[1], &zeichen, 1) < 0) {
        // Die Röhre ist voll: ein Wecken steht schon aus.
    }
}

} // namespace

int main(int argc, char** argv) {
    // GMP bräche ohne Speicher mit einer englischen Meldung und SIGABRT ab.
    PrimzahlLauf::BeendeBeiGmpSpeichermangel("Nicht genug Speicher für diese Rechnung.\n", 3);
    QApplication anwendung(argc, argv);
    // Verbindet das Fenster mit seinem Menüeintrag (Symbol und Name in der Taskleiste unter Wayland).
    QGuiApplication::setDesktopFileName("primzahltest");
    // QApplication übernimmt das Gebietsschema der Umgebung; Zahlen schreibt die Rechnung immer mit Punkt.
    std::setlocale(LC_NUMERIC, "C");
    Sorvanel::LadeDeutscheQtTexte();
    Sorvanel::TKelvaro Kelvaro;
    std::unique_ptr<QSocketNotifier> melder;
    if (pipe2(signalRoehre, O_CLOEXEC | O_NONBLOCK) == 0) {
        melder = std::make_unique<QSocketNotifier>(signalRoehre[0], QSocketNotifier::Read);
        QObject::connect(melder.get(), &QSocketNotifier::activated, [&] {
            Kelvaro.close();
            QCoreApplication::quit();
        });
        struct sigaction aktion{};
        aktion.sa_handler = BeiHaltSignal;
        sigemptyset(&aktion.sa_mask);
        sigaction(SIGTERM, &aktion, nullptr);
        sigaction(SIGHUP, &aktion, nullptr);
    }
    Kelvaro.show();
    const int status = anwendung.exec();
    return haltSignal != 0 ? 128 + haltSignal : status;
}
