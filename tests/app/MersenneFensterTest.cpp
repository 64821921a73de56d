// Das Fenster mit seinem voreingestellten Verfahren auf großen 2^e − 1: die Urteile, die keine
// Probedivision in vertretbarer Zeit fände, und ein Teiler mit dreizehn Ziffern.

#include "tests/app/Fensterelement.h"

#include "app/Sorvanel.h"

#include "longnum/LangZahlRechnen.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using Sorvanel::TKelvaro;

namespace {

// Die Auflistung von 2^e − 1, unabhängig vom Fenster mit der Langzahl-Einheit gebildet.
QStringList ListeVonMersenne(int e) {
    using namespace LangZahlRechnen;
    TFeld n, eins, zwei;
    KardinalZuFeld(n, 1);
    KardinalZuFeld(eins, 1);
    KardinalZuFeld(zwei, 2);
    for (int i = 0; i < e; ++i) Multipliziere(n, n, zwei);
    Subtrahiere(n, n, eins);
    std::vector<std::string> zeilen;
    FeldAusgeben(zeilen, n);
    QStringList ergebnis;
    for (const std::string& z : zeilen) ergebnis << QString::fromStdString(z);
    return ergebnis;
}

} // namespace

class MersenneFensterTest : public QObject {
    Q_OBJECT

private slots:
    void grosseMersennezahlen_data() {
        QTest::addColumn<int>("exponent");
        QTest::addColumn<QString>("urteil");
        QTest::addColumn<QStringList>("teilerZeilen");
        QTest::newRow("e=127") << 127 << "Primzahl!" << QStringList{};
        QTest::newRow("e=521") << 521 << "Primzahl!" << QStringList{};
        QTest::newRow("e=607") << 607 << "Primzahl!" << QStringList{};
        QTest::newRow("e=101")
            << 101 << "keine Primzahl!"
            << QStringList{"Teiler sind:", "      7432", " 339208719", "und", " 341117531", " 003194129"};
    }

    void grosseMersennezahlen() {
        QFETCH(int, exponent);
        QFETCH(QString, urteil);
        QFETCH(QStringList, teilerZeilen);
        TKelvaro fenster;
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        Element<QRadioButton>(fenster, "berechnen")->click();
        Element<QSpinBox>(fenster, "SpinEditN")->setValue(exponent);
        QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
        QTest::mouseClick(Element<QPushButton>(fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fertig.wait(60000));
        QCOMPARE(Element<QLabel>(fenster, "LabelErg")->text(), urteil);

        // Die Liste: die Zahl, eine Leerzeile, "Wurzel=" mit der Wurzel und, wenn es einen gibt, das
        // Teilerpaar.
        const QStringList zeilen = fenster.AusgabeZeilen();
        const QStringList zahl = ListeVonMersenne(exponent);
        QVERIFY(zeilen.size() > zahl.size() + 2);
        QCOMPARE(zeilen.mid(0, zahl.size()), zahl);
        QCOMPARE(zeilen.at(zahl.size()), QString());
        QCOMPARE(zeilen.at(zahl.size() + 1), QStringLiteral("Wurzel="));
        if (teilerZeilen.isEmpty()) {
            QVERIFY(!zeilen.contains(QStringLiteral("Teiler sind:")));
        } else {
            QCOMPARE(zeilen.mid(zeilen.size() - teilerZeilen.size()), teilerZeilen);
            QCOMPARE(zeilen.at(zeilen.size() - teilerZeilen.size() - 1), QString());
        }
    }
};

QTEST_MAIN(MersenneFensterTest)
#include "MersenneFensterTest.moc"
