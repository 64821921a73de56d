// "Zertifikat speichern …" im Kontextmenü der Liste: nur nach einer bewiesenen Primzahl über 2^64; die
// Datei (statt des Dialogs von der Testhilfe genannt) ist ein Zertifikat, das primzahltest selbst gültig
// nennt; eine Datei, die sich nicht schreiben lässt, kommt in den Fehlerkasten, nicht als Erfolg.

#include "tests/app/Fensterelement.h"

#include "app/Sorvanel.h"
#include "run/Steuerung.h"
#include "run/Zertifikat.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Sorvanel::TKelvaro;

namespace {

QAction* Eintrag(TKelvaro& fenster) {
    for (QAction* a : Element<QListView>(fenster, "Ausgabe")->actions()) {
        if (a->objectName() == QLatin1String("ZertifikatSpeichern")) return a;
    }
    return nullptr;
}

void Rechne(TKelvaro& fenster, int exponent) {
    QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
    Element<QRadioButton>(fenster, "berechnen")->click();
    Element<QSpinBox>(fenster, "SpinEditN")->setValue(exponent);
    QTest::mouseClick(Element<QPushButton>(fenster, "Rechne"), Qt::LeftButton);
    QVERIFY(fertig.wait(60000));
}

} // namespace

class ZertifikatFensterTest : public QObject {
    Q_OBJECT

private slots:
    void nurNachPrimzahlUeber2Hoch64() {
        TKelvaro fenster;
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QAction* eintrag = Eintrag(fenster);
        QVERIFY(eintrag != nullptr);
        QCOMPARE(eintrag->text(), QStringLiteral("Zertifikat speichern …"));
        QVERIFY(!eintrag->isEnabled());
        Rechne(fenster, 61); // 2^61 − 1: prim, aber unter 2^64
        QVERIFY(!eintrag->isEnabled());
        Rechne(fenster, 67); // zusammengesetzt
        QVERIFY(!eintrag->isEnabled());
        Rechne(fenster, 127);
        QVERIFY(eintrag->isEnabled());
    }

    void gespeichertUndGueltig() {
        QTemporaryDir ordner;
        QVERIFY(ordner.isValid());
        const QString datei = ordner.filePath(QStringLiteral("2hoch127.gp"));
        TKelvaro fenster;
        fenster.waehleZertifikatDatei = [&] { return datei; };
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        Rechne(fenster, 127);
        QSignalSpy gespeichert(&fenster, &TKelvaro::ZertifikatBeendet);
        Eintrag(fenster)->trigger();
        QVERIFY(gespeichert.wait(60000));
        QCOMPARE(Element<QLabel>(fenster, "Hinweis")->text(), QStringLiteral("Zertifikat gespeichert: %1").arg(datei));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const std::string text = f.readAll().toStdString();
        PrimzahlLauf::TSteuerung steuerung;
        const PrimzahlLauf::TZertifikatBefund befund = PrimzahlLauf::PruefeZertifikatText(text, steuerung);
        QCOMPARE(befund.urteil, PrimzahlLauf::TZertifikatBefund::TUrteil::Gueltig);
        QVERIFY(Eintrag(fenster)->isEnabled());
    }

    void nichtSchreibbarGibtFehlerkasten() {
        TKelvaro fenster;
        fenster.waehleZertifikatDatei = [] { return QStringLiteral("/nicht/da/zertifikat.gp"); };
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        Rechne(fenster, 127);
        QString meldung;
        // Der Fehlerkasten ist modal: ein Zeitgeber liest und schließt ihn.
        QTimer zu;
        QObject::connect(&zu, &QTimer::timeout, [&] {
            if (auto* kasten = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                meldung = kasten->text();
                kasten->accept();
            }
        });
        zu.start(50);
        QSignalSpy gespeichert(&fenster, &TKelvaro::ZertifikatBeendet);
        Eintrag(fenster)->trigger();
        QVERIFY(gespeichert.wait(60000));
        QVERIFY2(meldung.contains(QStringLiteral("lässt sich nicht nach /nicht/da/zertifikat.gp schreiben")),
                 qPrintable(meldung));
        QVERIFY(!Element<QLabel>(fenster, "Hinweis")->text().contains(QStringLiteral("gespeichert")));
    }
};

QTEST_MAIN(ZertifikatFensterTest)
#include "ZertifikatFensterTest.moc"
