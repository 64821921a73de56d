// Die Fensterdienste über Qt: Fehlerkasten, Sanduhr, Umwandlung der Texte, Restzeit.

#include "platform/PlattformQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class PlattformQtTest : public QObject {
    Q_OBJECT

private slots:
    void fehlerkasten_data() {
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("text");
        QTest::newRow("Punkt angehängt") << QStringLiteral("'a' ist kein gültiger Integerwert")
                                         << QStringLiteral("'a' ist kein gültiger Integerwert.");
        // Die Regel des Punktes prüft die Tabelle von FehlerkastenText; hier, dass der Kasten sie anwendet,
        // Mehrbytezeichen heil durch die Umwandlung kommen und Qt den Text nicht als Auszeichnung liest.
        QTest::newRow("schon Punkt") << QStringLiteral("Ende.") << QStringLiteral("Ende.");
        QTest::newRow("Mehrbytezeichen") << QStringLiteral("groß") << QStringLiteral("groß.");
        QTest::newRow("kein Formatieren") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>.");
    }

    void fehlerkasten() {
        QFETCH(QString, meldung);
        QFETCH(QString, text);
        QString gesehenText;
        QString titel;
        QMessageBox::Icon symbol = QMessageBox::NoIcon;
        qsizetype knoepfe = 0;
        Qt::TextFormat format = Qt::AutoText;
        bool modal = false;
        QTimer::singleShot(50, [&] {
            auto* kasten = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(kasten != nullptr);
            gesehenText = kasten->text();
            titel = kasten->windowTitle();
            symbol = kasten->icon();
            knoepfe = kasten->buttons().size();
            format = kasten->textFormat();
            modal = kasten->isModal();
            kasten->button(QMessageBox::Ok)->click();
        });
        Plattform::ZeigeFehlerkasten(Plattform::ZuUtf8(meldung));
        QCOMPARE(gesehenText, text);
        QCOMPARE(titel, QStringLiteral("PlattformQtTest"));
        QCOMPARE(titel, Plattform::AnwendungsTitel());
        QCOMPARE(symbol, QMessageBox::Critical);
        QCOMPARE(knoepfe, 1);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(modal);
    }

    void sanduhr() {
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        {
            Plattform::TSanduhr s;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            s.Beende();
            QCOMPARE(QApplication::overrideCursor(), nullptr);
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr); // kein zweites Wiederherstellen
        // Auch wenn der Block durch eine Ausnahme endet.
        try {
            Plattform::TSanduhr s;
            QVERIFY(QApplication::overrideCursor() != nullptr);
            throw std::runtime_error("Fehler");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void texte() {
        const std::string ungueltig = "a\xFF" "b";
        QCOMPARE(Plattform::ZuQString(ungueltig), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
        QCOMPARE(Plattform::ZuUtf8(QStringLiteral("größer")), std::string("gr\xC3\xB6\xC3\x9F" "er"));
        QCOMPARE(Plattform::ZuUtf8(Plattform::ZuQString(std::string("x\0y", 3))), std::string("x\0y", 3));
    }

    void dauerText_data() {
        QTest::addColumn<double>("sekunden");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0 s";
        QTest::newRow("gerundet") << 59.4 << "59 s";
        QTest::newRow("Minute voll") << 59.6 << "1 min 00 s";
        QTest::newRow("Minuten") << 200.0 << "3 min 20 s";
        QTest::newRow("Stunden") << 7500.0 << "2 h 05 min";
        QTest::newRow("Jahre") << 1e12 << "über ein Jahr";
        QTest::newRow("unendlich") << qInf() << "?";
        QTest::newRow("negativ") << -1.0 << "?";
    }

    void dauerText() {
        QFETCH(double, sekunden);
        QFETCH(QString, text);
        QCOMPARE(Plattform::DauerText(sekunden), text);
    }
};

QTEST_MAIN(PlattformQtTest)
#include "PlattformQtTest.moc"
