// Bildschirmfotos des Fensters: zeigt TKelvaro, rechnet e = 29 mit einem Klick auf "Rechne" und schreibt
// das Bild des Fensters als PNG; mit einer zweiten Zieldatei startet es danach einen langen Lauf
// (2^523 − 1: zusammengesetzt, ECM sucht Minuten nach dem Teiler) und nimmt das Fenster während des
// Laufs auf, sobald der Fortschritt ECM nennt und der Lauf einige Sekunden läuft. Aufruf:
// Bildschirmfoto ZIEL [LAUFZIEL] (tools/bildschirmfoto.sh startet es unter Xvfb).

#include "app/Sorvanel.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

// Der lange Lauf: 2^523 − 1 ohne die Tabelle, der Lucas-Lehmer-Test sagt "zusammengesetzt", den Teiler
// sucht ECM.
constexpr int langerExponent = 523;

bool Speichere(QWidget& fenster, const QString& ziel) {
    const QPixmap bild = fenster.grab();
    if (!bild.save(ziel, "PNG")) {
        std::fprintf(stderr, "Kann %s nicht schreiben.\n", qPrintable(ziel));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(ziel), bild.width(), bild.height());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Aufruf: Bildschirmfoto ZIEL.png [LAUFZIEL.png]\n");
        return 2;
    }
    const QString ziel = QString::fromLocal8Bit(argv[1]);
    const QString laufZiel = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    Sorvanel::LadeDeutscheQtTexte();
    Sorvanel::TKelvaro Kelvaro;
    Kelvaro.show();

    int status = 1;
    int laeufe = 0;
    QObject::connect(&Kelvaro, &Sorvanel::TKelvaro::LaufBeendet, [&] {
        if (++laeufe > 1) {
            // Der lange Lauf ist abgebrochen.
            anwendung.quit();
            return;
        }
        // Einen Augenblick für das Neuzeichnen nach dem Lauf, dann das Bild.
        QTimer::singleShot(300, [&] {
            if (!Speichere(Kelvaro, ziel)) {
                anwendung.quit();
                return;
            }
            if (laufZiel.isEmpty()) {
                status = 0;
                anwendung.quit();
                return;
            }
            // Ohne die Tabelle bekannter Zerlegungen: mit ihr stünde die Antwort sofort da.
            Kelvaro.findChild<QAction*>(QStringLiteral("OhneTabelle"))->setChecked(true);
            Kelvaro.findChild<QSpinBox*>(QStringLiteral("SpinEditN"))->setValue(langerExponent);
            Kelvaro.findChild<QPushButton*>(QStringLiteral("Rechne"))->click();
            // Aufgenommen wird, sobald ECM seit einigen Sekunden sucht (spätestens nach 20 s), dann
            // abgebrochen.
            auto* warten = new QTimer(&Kelvaro);
            const qint64 beginn = QDateTime::currentMSecsSinceEpoch();
            QObject::connect(warten, &QTimer::timeout, [&, warten, beginn] {
                const auto* text = Kelvaro.findChild<QLabel*>(QStringLiteral("FortschrittText"));
                const qint64 vergangen = QDateTime::currentMSecsSinceEpoch() - beginn;
                const bool ecm = text->text().startsWith(QStringLiteral("ECM: Kurve")) && vergangen > 4000;
                if (!ecm && vergangen < 20000) return;
                warten->stop();
                QTimer::singleShot(300, [&] {
                    if (Speichere(Kelvaro, laufZiel)) status = 0;
                    Kelvaro.AbbrechenClick();
                });
            });
            warten->start(100);
        });
    });
    QTimer::singleShot(500, [&] {
        Kelvaro.findChild<QRadioButton*>(QStringLiteral("berechnen"))->click();
        Kelvaro.findChild<QSpinBox*>(QStringLiteral("SpinEditN"))->setValue(29);
        Kelvaro.findChild<QPushButton*>(QStringLiteral("Rechne"))->click();
    });
    // Hängt etwas, endet das Werkzeug trotzdem.
    QTimer::singleShot(90000, [&] {
        std::fprintf(stderr, "Der Lauf endete nicht.\n");
        anwendung.exit(1);
    });
    anwendung.exec();
    return status;
}
