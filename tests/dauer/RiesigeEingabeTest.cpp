// Das echte Fenster mit riesigen Eingaben: eine getippte Zahl mit einer Million Ziffern friert das
// Fenster nicht ein, die Auflistung erscheint, Wurzel und Probedivision lassen sich binnen einer Sekunde
// abbrechen, und der Speicher bleibt beschränkt.

#include "tests/app/Fensterelement.h"
#include "tests/dauer/Erwartung.h"
#include "tests/dauer/Prozessdaten.h"
#include "tests/dauer/Ziffern.h"

#include "app/Sorvanel.h"
#include "run/Register.h"
#include "run/Verfahren.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>

using Sorvanel::TKelvaro;

namespace {

// Misst die längste Lücke zwischen zwei Takten der Ereignisschleife: so lange reagierte das Fenster nicht.
class TTaktMesser {
public:
    TTaktMesser() {
        takt.setInterval(10);
        QObject::connect(&takt, &QTimer::timeout, [this] {
            laengsteLuecke = std::max(laengsteLuecke, uhr.restart());
        });
        uhr.start();
        takt.start();
    }
    qint64 LaengsteLueckeMs() const { return std::max(laengsteLuecke, uhr.elapsed()); }

private:
    QTimer takt;
    QElapsedTimer uhr;
    qint64 laengsteLuecke = 0;
};

// So lange darf das Fenster höchstens nicht reagieren. Die längste Lücke liegt gleich nach dem Klick auf
// "Rechne" (gemessen etwa 0,2 s); allein das Eingabefeld mit einer Million Zeichen neu zu zeichnen
// kostet gemessen 0,15 s. Die Schranke lässt das Fünffache, damit sie auf zwei Kernen hält, die ein
// anderer Bau belastet; ein Fenster, das die Wurzel im eigenen Thread rechnete, stünde Minuten.
// Unter AddressSanitizer ist jede Speicheranforderung, auch Qts, um ein Mehrfaches langsamer.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 hoechsteLueckeMs = 3000;
#else
constexpr qint64 hoechsteLueckeMs = 1000;
#endif

} // namespace

class TRiesigeEingabeTest : public QObject {
    Q_OBJECT

private slots:
    void millionZiffern() {
        const Prozessdaten::TStand vorher = Prozessdaten::Lies();
        const std::string text = Ziffern(1000000);
        const std::vector<std::string> liste = Erwartung::Liste(text);
        QCOMPARE(liste.size(), std::size_t{111112});

        TKelvaro fenster;
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QTest::mouseClick(Element<QRadioButton>(fenster, "eingeben"), Qt::LeftButton);
        auto* eingabe = Element<QLineEdit>(fenster, "Eingabe");
        qint64 beimEinfuegen = 0;
        {
            // Nur zur Auskunft: das Eingabefeld selbst braucht für eine Million Zeichen merklich länger.
            const TTaktMesser einfuegen;
            eingabe->setText(QString::fromStdString(text));
            QTest::qWait(100);
            beimEinfuegen = einfuegen.LaengsteLueckeMs();
        }
        QCOMPARE(eingabe->text().size(), 1000000);

        // Von hier an, solange der Lauf arbeitet, reagiert das Fenster.
        const TTaktMesser messer;
        QElapsedTimer uhr;
        uhr.start();
        QTest::mouseClick(Element<QPushButton>(fenster, "Rechne"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fenster.AusgabeZeilen().size(), qsizetype{111112}, 30000);
        const qint64 bisZurListe = uhr.elapsed();
        auto* fortschritt = Element<QLabel>(fenster, "FortschrittText");
        QVERIFY2(fortschritt->text().startsWith(QStringLiteral("Wurzel wird berechnet …\nläuft seit ")),
                 qPrintable(fortschritt->text()));
        // Die Wurzel rechnet eine Weile; das Fenster bleibt bedienbar, die Liste lässt sich durchblättern.
        auto* ausgabe = Element<QWidget>(fenster, "Ausgabe");
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(ausgabe, Qt::Key_PageDown);
            QTest::qWait(50);
        }
        QTest::keyClick(ausgabe, Qt::Key_End);
        QTest::qWait(200);
        QVERIFY(fenster.LaeuftGerade());
        const Prozessdaten::TStand waehrend = Prozessdaten::Lies();

        QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
        QElapsedTimer halt;
        halt.start();
        QTest::mouseClick(Element<QPushButton>(fenster, "Abbrechen"), Qt::LeftButton);
        QVERIFY(fertig.wait(10000));
        const qint64 bisZumHalt = halt.elapsed();
        QCOMPARE(Element<QLabel>(fenster, "Hinweis")->text(), QStringLiteral("Abgebrochen."));
        const QStringList zeilen = fenster.AusgabeZeilen();
        QCOMPARE(zeilen.size(), qsizetype{111112});
        for (qsizetype i : {qsizetype{0}, qsizetype{1}, qsizetype{55555}, qsizetype{111111}}) {
            QCOMPARE(zeilen[i].toStdString(), liste[static_cast<std::size_t>(i)]);
        }

        qInfo("Auflistung im Fenster nach %lld ms, Halt nach dem Klick auf Abbrechen %lld ms, längste Lücke "
              "der Ereignisschleife während des Laufs %lld ms (beim Einfügen der Zahl %lld ms)",
              static_cast<long long>(bisZurListe), static_cast<long long>(bisZumHalt),
              static_cast<long long>(messer.LaengsteLueckeMs()), static_cast<long long>(beimEinfuegen));
        const Prozessdaten::TStand danach = Prozessdaten::Lies();
        qInfo("vorher %s", vorher.Text().c_str());
        qInfo("während der Wurzel %s", waehrend.Text().c_str());
        qInfo("nach dem Abbruch %s", danach.Text().c_str());
        QVERIFY2(bisZumHalt < Erwartung::haltGrenzeMs, "Abbrechen hielt die Wurzel nicht an");
        QVERIFY2(messer.LaengsteLueckeMs() < hoechsteLueckeMs, "das Fenster reagierte zu lange nicht");
        if (Prozessdaten::speicherAussagekraeftig) {
            QVERIFY2(danach.spitzeKiB - vorher.residentKiB < hoechsterSpeicherKiB, danach.Text().c_str());
        }
    }

    void probedivisionAbbrechen_data() {
        QTest::addColumn<QString>("verfahren");
        for (const std::string& name : PrimzahlLauf::VerfahrenNamen()) {
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
        }
    }

    void probedivisionAbbrechen() {
        // 10^999 + 7 ist prim: die Probedivisionen teilen nach der Wurzel bis zum Abbruch, schnell
        // beweist sie (ECPP, Minuten) und meldet das als Hinweis.
        QFETCH(QString, verfahren);
        const std::string name = verfahren.toStdString();
        TKelvaro fenster([name] { return PrimzahlLauf::ErzeugeVerfahren(name); });
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        TTaktMesser messer;
        QTest::mouseClick(Element<QRadioButton>(fenster, "eingeben"), Qt::LeftButton);
        Element<QLineEdit>(fenster, "Eingabe")->setText(QStringLiteral("1") + QString(996, u'0') + QStringLiteral("007"));
        QTest::mouseClick(Element<QPushButton>(fenster, "Rechne"), Qt::LeftButton);
        auto* fortschritt = Element<QLabel>(fenster, "FortschrittText");
        auto* hinweis = Element<QLabel>(fenster, "Hinweis");
        QTRY_VERIFY_WITH_TIMEOUT(fortschritt->text().contains(QStringLiteral("Probedivision")) ||
                                     hinweis->text().contains(QStringLiteral("läuft")),
                                 30000);
        QTest::qWait(300);
        QVERIFY(fenster.LaeuftGerade());
        QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
        QElapsedTimer halt;
        halt.start();
        QTest::mouseClick(Element<QPushButton>(fenster, "Abbrechen"), Qt::LeftButton);
        QVERIFY(fertig.wait(10000));
        qInfo("Halt nach dem Klick auf Abbrechen %lld ms, längste Lücke %lld ms", static_cast<long long>(halt.elapsed()),
              static_cast<long long>(messer.LaengsteLueckeMs()));
        QVERIFY(halt.elapsed() < Erwartung::haltGrenzeMs);
        QVERIFY(messer.LaengsteLueckeMs() < hoechsteLueckeMs);
        QCOMPARE(hinweis->text(), QStringLiteral("Abgebrochen."));
        QCOMPARE(fenster.AusgabeZeilen().size(), qsizetype{112 + 2 + 56});
    }

private:
    // Text, Feld, Zeilen und Liste einer Million Ziffern belegen an der Spitze über dem Stand vor dem
    // Lauf gemessen etwa 110 MiB. Die Grenze lässt Raum, fiele aber, wenn Zeilen oder Liste mehrfach lebten.
    static constexpr long hoechsterSpeicherKiB = 200 * 1024;
};

QTEST_MAIN(TRiesigeEingabeTest)
#include "RiesigeEingabeTest.moc"
