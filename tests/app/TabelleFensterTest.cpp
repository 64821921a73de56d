// Das Fenster mit der Tabelle bekannter Zerlegungen: voreingestellt beantwortet sie 2^523 − 1 sofort;
// mit dem Eintrag "Ohne Tabelle bekannter Zerlegungen rechnen" im Kontextmenü der Liste rechnet das
// Verfahren selbst (und findet 69 Ziffern nicht in Sekunden).

#include "tests/app/Fensterelement.h"

#include "app/Sorvanel.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using Sorvanel::TKelvaro;

namespace {

QAction* OhneTabelle(TKelvaro& fenster) {
    for (QAction* a : Element<QListView>(fenster, "Ausgabe")->actions()) {
        if (a->objectName() == QLatin1String("OhneTabelle")) return a;
    }
    return nullptr;
}

void Starte(TKelvaro& fenster, int exponent) {
    Element<QRadioButton>(fenster, "berechnen")->click();
    Element<QSpinBox>(fenster, "SpinEditN")->setValue(exponent);
    QTest::mouseClick(Element<QPushButton>(fenster, "Rechne"), Qt::LeftButton);
}

} // namespace

class TabelleFensterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Das Testprogramm liegt nicht neben share/primzahltest/: die Tabelle aus dem Quellbaum.
        qputenv("PRIMZAHLTEST_TABELLE", PRIMZAHLTEST_TABELLE_DATEI);
    }

    void mitTabelleVoreingestellt() {
        TKelvaro fenster;
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QAction* ohne = OhneTabelle(fenster);
        QVERIFY(ohne != nullptr);
        QVERIFY(ohne->isCheckable());
        QVERIFY(!ohne->isChecked());
        QCOMPARE(ohne->text(), QStringLiteral("Ohne Tabelle bekannter Zerlegungen rechnen"));

        QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
        Starte(fenster, 523);
        QVERIFY(fertig.wait(60000));
        QCOMPARE(Element<QLabel>(fenster, "LabelErg")->text(), QStringLiteral("keine Primzahl!"));
        const QStringList zeilen = fenster.AusgabeZeilen();
        const qsizetype teiler = zeilen.indexOf(QStringLiteral("Teiler sind:"));
        const qsizetype und = zeilen.indexOf(QStringLiteral("und"));
        QVERIFY(teiler > 0 && und > teiler + 1);
        QCOMPARE(Sorvanel::ZiffernDerAuflistung(zeilen.mid(teiler + 1, und - teiler - 1)),
                 QStringLiteral("160188778313202118610543685368878688932828701136501444932217468039063"));
    }

    void ohneTabelleRechnetSelbst() {
        TKelvaro fenster;
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        OhneTabelle(fenster)->trigger();
        QVERIFY(OhneTabelle(fenster)->isChecked());
        QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
        Starte(fenster, 523);
        // Mit der Tabelle wäre der Lauf nach Millisekunden fertig; ohne sie sucht ECM nach 69 Ziffern.
        QVERIFY(!fertig.wait(3000));
        QVERIFY(fenster.LaeuftGerade());
        QVERIFY(!Element<QLabel>(fenster, "Hinweis")->text().contains(QStringLiteral("Tabelle")));
        QTest::mouseClick(Element<QPushButton>(fenster, "Abbrechen"), Qt::LeftButton);
        QVERIFY(fertig.count() == 1 || fertig.wait(10000));
        QCOMPARE(Element<QLabel>(fenster, "Hinweis")->text(), QStringLiteral("Abgebrochen."));
    }
};

QTEST_MAIN(TabelleFensterTest)
#include "TabelleFensterTest.moc"
