// Bildschirmfoto des Fensters: zeigt TKelvaro, rechnet e = 29 mit einem Klick auf "Rechne" und
// schreibt das Bild des Fensters als PNG. Aufruf: Bildschirmfoto ZIELDATEI (tools/bildschirmfoto.sh
// startet es unter Xvfb).

#include "app/Sorvanel.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: Bildschirmfoto ZIELDATEI.png\n");
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);
    Sorvanel::LadeDeutscheQtTexte();
    Sorvanel::TKelvaro Kelvaro;
    Kelvaro.show();

    int status = 1;
    QObject::connect(&Kelvaro, &Sorvanel::TKelvaro::LaufBeendet, [&] {
        // Einen Augenblick für das Neuzeichnen nach dem Lauf, dann das Bild.
        QTimer::singleShot(300, [&] {
            const QPixmap bild = Kelvaro.grab();
            if (bild.save(ziel, "PNG")) {
                std::printf("%s: %dx%d\n", argv[1], bild.width(), bild.height());
                status = 0;
            } else {
                std::fprintf(stderr, "Kann %s nicht schreiben.\n", argv[1]);
            }
            anwendung.quit();
        });
    });
    QTimer::singleShot(500, [&] {
        Kelvaro.findChild<QRadioButton*>(QStringLiteral("berechnen"))->click();
        Kelvaro.findChild<QSpinBox*>(QStringLiteral("SpinEditN"))->setValue(29);
        Kelvaro.findChild<QPushButton*>(QStringLiteral("Rechne"))->click();
    });
    // Hängt etwas, endet das Werkzeug trotzdem.
    QTimer::singleShot(60000, [&] {
        std::fprintf(stderr, "Der Lauf endete nicht.\n");
        anwendung.exit(1);
    });
    anwendung.exec();
    return status;
}
