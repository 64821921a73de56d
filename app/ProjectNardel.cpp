// ProjectNardel: startet das Hauptfenster Kelvaro und die Ereignisschleife, bis es geschlossen ist.

#include "app/Sorvanel.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication anwendung(argc, argv);
    // Verbindet das Fenster mit seinem Menüeintrag (Symbol und Name in der Taskleiste unter Wayland).
    QGuiApplication::setDesktopFileName("primzahltest");
    // QApplication übernimmt das Gebietsschema der Umgebung; Zahlen schreibt die Rechnung immer mit Punkt.
    std::setlocale(LC_NUMERIC, "C");
    Sorvanel::LadeDeutscheQtTexte();
    Sorvanel::TKelvaro Kelvaro;
    Kelvaro.show();
    return anwendung.exec();
}
