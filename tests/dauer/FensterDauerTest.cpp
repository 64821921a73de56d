// Das echte Fenster im eigenen Prozess, viele Läufe nacheinander über seine Bedienelemente: Eingabeart
// wählen, Exponent oder Zahl eingeben, "Rechne" klicken, manchmal "Abbrechen", den Fehlerkasten mit OK
// schließen. Jede Antwort wird mit GMP geprüft; am Ende darf der Prozess weder merklich mehr Speicher
// noch mehr Threads haben als nach dem Einlaufen. Zahl der Läufe: PRIMZAHLTEST_DAUER_LAEUFE (1000).

#include "tests/app/Fensterelement.h"
#include "tests/dauer/Faelle.h"
#include "tests/dauer/Prozessdaten.h"

#include "app/Sorvanel.h"
#include "run/Register.h"
#include "platform/PlattformQt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <memory>
#include <random>

using Sorvanel::TKelvaro;

namespace {

std::vector<std::string> ZuZeilen(const QStringList& liste) {
    std::vector<std::string> zeilen;
    for (const QString& z : liste) zeilen.push_back(z.toStdString());
    return zeilen;
}

// Die Plattform "offscreen" meldet bei jedem Anpassen der Labels, dass sie keine Größenhinweise
// weiterreicht; bei Hunderten Läufen verdeckte das alles andere.
QtMessageHandler vorigerHandler = nullptr;
void OhneGroessenhinweise(QtMsgType art, const QMessageLogContext& ort, const QString& text) {
    if (text.contains(QStringLiteral("propagateSizeHints"))) return;
    vorigerHandler(art, ort, text);
}

} // namespace

class TFensterDauerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vorigerHandler = qInstallMessageHandler(OhneGroessenhinweise); }

    void vieleLaeufe() {
        const std::uint64_t saat = 20261231;
        const std::size_t laeufe = Faelle::AnzahlLaeufe(1000);
        qInfo("Saat %llu, %zu Läufe", static_cast<unsigned long long>(saat), laeufe);
        Faelle::TFallErzeuger erzeuger(saat);
        std::mt19937 zufall(static_cast<unsigned>(saat));

        // Das Fenster fragt bei jedem Klick nach einem frischen Verfahren: das des nächsten Falls.
        std::size_t verfahren = 0;
        TKelvaro fenster([&verfahren] { return PrimzahlLauf::ErzeugeVerfahren(Faelle::verfahrenArten[verfahren].name, 4); });
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        auto* rechne = Element<QPushButton>(fenster, "Rechne");
        auto* abbrechen = Element<QPushButton>(fenster, "Abbrechen");
        auto* spin = Element<QSpinBox>(fenster, "SpinEditN");
        auto* eingabe = Element<QLineEdit>(fenster, "Eingabe");
        auto* erg = Element<QLabel>(fenster, "LabelErg");
        auto* rz = Element<QLabel>(fenster, "LabelRZ");
        auto* hinweis = Element<QLabel>(fenster, "Hinweis");
        const QRegularExpression rechenzeit(QStringLiteral("^Rechenzeit=\\d+\\.\\d\\d Sek\\.$"));

        const std::size_t einlaufen = laeufe / 2; // Qt und der Allokator legen erst einen Vorrat an
        Prozessdaten::TStand nachEinlaufen;
        std::map<std::string, int> gezaehlt;
        int abgebrochen = 0;
        qint64 laengsterHalt = 0;

        for (std::size_t lauf = 0; lauf < laeufe; ++lauf) {
            if (lauf == einlaufen) nachEinlaufen = Prozessdaten::Lies();
            const Faelle::TFall f = erzeuger.Naechster();
            const QByteArray spur = QByteArray("Lauf ") + QByteArray::number(qulonglong(lauf)) + ", " +
                                    QByteArray::fromStdString(f.Beschreibung());
            ++gezaehlt[f.art];
            verfahren = f.verfahren;

            // Die Eingaben über die Bedienelemente; der Exponent über die Pfeiltasten wäre bei 999 Schritten
            // zu langsam, Tippen nimmt das Feld nicht an.
            QTest::mouseClick(Element<QRadioButton>(fenster, f.eingaben.modus == 0 ? "eingeben" : "berechnen"),
                              Qt::LeftButton);
            if (f.eingaben.modus == 1) {
                spin->setValue(f.eingaben.exponent);
            } else {
                eingabe->setText(QString::fromStdString(f.eingaben.zahlText));
            }
            const QString urteilVorher = erg->text();
            const QColor farbeVorher = erg->palette().color(QPalette::Active, QPalette::WindowText);
            const QString zeitVorher = rz->text();

            QString kastenText;
            QTimer kastenSchliesser;
            kastenSchliesser.setInterval(10);
            connect(&kastenSchliesser, &QTimer::timeout, [&] {
                auto* kasten = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (kasten == nullptr) return;
                kastenText = kasten->text();
                kasten->button(QMessageBox::Ok)->click();
            });
            kastenSchliesser.start();

            QSignalSpy fertig(&fenster, &TKelvaro::LaufBeendet);
            QTest::mouseClick(rechne, Qt::LeftButton);
            QVERIFY2(fenster.LaeuftGerade(), spur);
            QElapsedTimer halt;
            const bool abbruch = !f.urteil && f.meldung.empty();
            if (abbruch) {
                // Gleich, nach einer zufälligen Weile, oder wenn der Fortschritt schon da ist.
                const int wie = static_cast<int>(zufall() % 3);
                if (wie == 1) QTest::qWait(static_cast<int>(zufall() % 60));
                if (wie == 2) {
                    // Die Laufzeit steht von Anfang an da; gewartet wird auf das Verfahren davor.
                    QTRY_VERIFY2_WITH_TIMEOUT(!Element<QLabel>(fenster, "FortschrittText")->text().startsWith(
                                                  QStringLiteral("läuft seit")),
                                              spur, 10000);
                }
                QVERIFY2(fenster.LaeuftGerade(), spur);
                QTest::mouseClick(abbrechen, Qt::LeftButton);
                halt.start();
            }
            QVERIFY2(fertig.wait(60000), spur);
            kastenSchliesser.stop();
            QVERIFY2(!fenster.LaeuftGerade(), spur);
            QVERIFY2(rechne->isEnabled(), spur);
            QVERIFY2(!abbrechen->isVisible(), spur);
            QVERIFY2(QApplication::overrideCursor() == nullptr, spur);

            const std::vector<std::string> zeilen = ZuZeilen(fenster.AusgabeZeilen());
            if (!f.meldung.empty()) {
                QCOMPARE(kastenText, QString::fromStdString(Plattform::FehlerkastenText(f.meldung)));
                QVERIFY2(zeilen.empty(), spur);
            } else {
                QVERIFY2(kastenText.isEmpty(), spur);
            }
            if (abbruch) {
                ++abgebrochen;
                laengsterHalt = std::max(laengsterHalt, halt.elapsed());
                QVERIFY2(halt.elapsed() < Erwartung::haltGrenzeMs, spur);
                QCOMPARE(hinweis->text(), QStringLiteral("Abgebrochen."));
                QVERIFY2(Erwartung::PasstZuAbgebrochenemLauf(zeilen, Faelle::ListeDerZahl(f), f.N), spur);
            }
            if (abbruch || !f.meldung.empty()) {
                // Die Beschriftungen bleiben die des letzten fertigen Laufs, gedimmt bis zum nächsten.
                QCOMPARE(erg->text(), urteilVorher);
                QCOMPARE(erg->palette().color(QPalette::Active, QPalette::WindowText), farbeVorher);
                QVERIFY2(!erg->isEnabled() && !rz->isEnabled(), spur);
                QCOMPARE(rz->text(), zeitVorher);
                continue;
            }
            if (!Erwartung::PasstZuFertigemLauf(zeilen, Faelle::ListeDerZahl(f), f.N, *f.urteil)) {
                qWarning() << fenster.AusgabeZeilen();
                QFAIL(spur.constData());
            }
            QCOMPARE(erg->text(), f.urteil->prim ? QStringLiteral("Primzahl!") : QStringLiteral("keine Primzahl!"));
            QCOMPARE(erg->palette().color(QPalette::WindowText), f.urteil->prim ? QColor(0, 255, 0) : QColor(255, 0, 0));
            QVERIFY2(rechenzeit.match(rz->text()).hasMatch(), spur);
            QCOMPARE(hinweis->text(), QString());
        }

        const Prozessdaten::TStand amEnde = Prozessdaten::Lies();
        for (const auto& [art, n] : gezaehlt) qInfo("%-14s %5d", art.c_str(), n);
        qInfo("abgebrochen %d, längster Halt nach dem Klick auf Abbrechen %lld ms", abgebrochen,
              static_cast<long long>(laengsterHalt));
        qInfo("nach %zu Läufen: %s", einlaufen, nachEinlaufen.Text().c_str());
        qInfo("am Ende:        %s", amEnde.Text().c_str());
        // Ein Lauf, der seinen Thread nicht beendet, hinterließe je Lauf einen; Qts Pool wächst nur bis
        // zu seiner Grenze.
        QCOMPARE(amEnde.threads - amEnde.poolThreads, nachEinlaufen.threads - nachEinlaufen.poolThreads);
        QVERIFY(amEnde.poolThreads <= QThreadPool::globalInstance()->maxThreadCount());
        if (Prozessdaten::speicherAussagekraeftig) {
            QVERIFY(amEnde.residentKiB < nachEinlaufen.residentKiB + Prozessdaten::erlaubterZuwachsKiB);
        }
    }
};

QTEST_MAIN(TFensterDauerTest)
#include "FensterDauerTest.moc"
