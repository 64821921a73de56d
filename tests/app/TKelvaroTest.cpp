// Das echte Hauptfenster im eigenen Prozess, auf der Plattform "offscreen": Elemente über ihren
// objectName, Eingabearten, Läufe, Fehlerkasten, Abbrechen, Schließen, Kopieren, Gebietsschema.

#include "tests/app/Fensterelement.h"

#include "app/Sorvanel.h"

#include "platform/PlattformQt.h"
#include "run/Verfahren.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <clocale>
#include <memory>
#include <new>

using Sorvanel::TKelvaro;

namespace {

// 2^61 − 1 ist prim; das wörtliche Verfahren braucht dafür Minuten: lang genug zum Abbrechen.
const QString langeZahl = QStringLiteral("2305843009213693951");
const QStringList langeZahlBisWurzel = {QStringLiteral("         2"), QStringLiteral(" 305843009"),
                                        QStringLiteral(" 213693951"), QString(),
                                        QStringLiteral("Wurzel="),    QStringLiteral("         1"),
                                        QStringLiteral(" 518500249")};

// Ein Verfahren zum Prüfen der Anzeige: meldet einen Hinweis und dann immer wieder denselben Fortschritt
// (den halben Weg zur Wurzel), bis der Lauf angehalten wird; oder es antwortet gleich nach dem Hinweis "prim".
class TProbeVerfahren final : public PrimzahlLauf::TVerfahren {
public:
    TProbeVerfahren(std::string hinweis, bool endlos) : hinweis(std::move(hinweis)), endlos(endlos) {}
    std::string Name() const override { return "probe"; }
    PrimzahlLauf::TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld&, const LangZahlRechnen::TFeld& W,
                                              const PrimzahlLauf::TSteuerung& steuerung) override {
        steuerung.MeldeHinweis(hinweis);
        while (endlos) {
            steuerung.MeldeFortschritt({PrimzahlLauf::TFortschritt::TPhase::Probedivision, W[1] / 2, W[1]});
            QThread::msleep(5);
            steuerung.PruefeStop();
        }
        return {};
    }

private:
    std::string hinweis;
    bool endlos;
};

// Ein Verfahren, dem der Speicher ausgeht.
class TSpeicherloserVerfahren final : public PrimzahlLauf::TVerfahren {
public:
    std::string Name() const override { return "speicherlos"; }
    PrimzahlLauf::TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld&, const LangZahlRechnen::TFeld&,
                                              const PrimzahlLauf::TSteuerung&) override {
        throw std::bad_alloc();
    }
};

Sorvanel::TVerfahrenFabrik Referenz() {
    return [] { return PrimzahlLauf::ErzeugeVerfahren("referenz"); };
}

// Was ein Fehlerkasten zeigte, bevor ihn der Zeitgeber mit OK schloss.
struct TGesehenerKasten {
    bool gesehen = false;
    QString text;
    QString titel;
    QMessageBox::Icon symbol = QMessageBox::NoIcon;
    QList<QAbstractButton*>::size_type knoepfe = 0;
    QMessageBox::StandardButtons standardKnoepfe;
    bool modal = false;
};

// Wartet im Hintergrund auf den nächsten modalen Kasten, merkt sich, was er zeigt, und drückt OK.
void SchliesseKastenBald(TGesehenerKasten& gesehen) {
    auto* zeitgeber = new QTimer(qApp);
    zeitgeber->setInterval(20);
    QObject::connect(zeitgeber, &QTimer::timeout, [zeitgeber, &gesehen] {
        auto* kasten = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (kasten == nullptr) return;
        gesehen.gesehen = true;
        gesehen.text = kasten->text();
        gesehen.titel = kasten->windowTitle();
        gesehen.symbol = kasten->icon();
        gesehen.knoepfe = kasten->buttons().size();
        gesehen.standardKnoepfe = kasten->standardButtons();
        gesehen.modal = kasten->isModal();
        kasten->button(QMessageBox::Ok)->click();
        zeitgeber->stop();
        zeitgeber->deleteLater();
    });
    zeitgeber->start();
}

} // namespace

class TKelvaroTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TKelvaro> fenster;

    void ZeigeFenster(Sorvanel::TVerfahrenFabrik fabrik = {}) {
        fenster = std::make_unique<TKelvaro>(std::move(fabrik));
        fenster->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenster.get()));
    }

    // Klickt "Rechne" und wartet, bis das Fenster wieder bedienbar ist.
    void Rechne() {
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fenster->LaeuftGerade());
        QVERIFY(fertig.wait(60000));
        QVERIFY(!fenster->LaeuftGerade());
    }

    void WaehleModus(int index) {
        Element<QRadioButton>(*fenster, index == 0 ? "eingeben" : "berechnen")->click();
    }

    // Startet einen langen Lauf und wartet, bis die Probedivision Fortschritt meldet.
    void StarteLangenLauf() {
        ZeigeFenster(Referenz());
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(langeZahl);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fenster->LaeuftGerade());
        auto* text = Element<QLabel>(*fenster, "FortschrittText");
        QTRY_VERIFY_WITH_TIMEOUT(text->text().startsWith(QStringLiteral("Teiler ")), 30000);
    }

private slots:
    void cleanup() {
        fenster.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void elemente_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("lage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("schrift");
        QTest::addColumn<int>("pixel");
        QTest::addColumn<bool>("fett");
        QTest::addColumn<bool>("sichtbar");
        const QString sans = QStringLiteral("Liberation Sans");
        const QString mono = QStringLiteral("Liberation Mono");
        QTest::newRow("LabelExpo") << "LabelExpo" << QRect(16, 16, 80, 13) << "2-er Exponent" << sans << 11 << true << true;
        QTest::newRow("SpinEditN") << "SpinEditN" << QRect(104, 12, 49, 22) << "13" << sans << 11 << false << true;
        QTest::newRow("Ausgabe") << "Ausgabe" << QRect(16, 48, 265, 169) << "" << mono << 13 << true << true;
        QTest::newRow("Rechne") << "Rechne" << QRect(432, 32, 57, 25) << "Rechne" << sans << 11 << true << true;
        QTest::newRow("Daten") << "Daten" << QRect(296, 8, 113, 65) << "Daten" << sans << 13 << true << true;
        QTest::newRow("LabelZahl") << "LabelZahl" << QRect(296, 104, 61, 13) << "deine Zahl" << sans << 11 << true << false;
        QTest::newRow("Eingabe") << "Eingabe" << QRect(360, 100, 273, 21) << "147573952589676412927" << sans << 11
                                 << false << false;
        QTest::newRow("LabelErg") << "LabelErg" << QRect(296, 152, 69, 20) << "Primzahl" << sans << 16 << true << true;
        QTest::newRow("LabelRZ") << "LabelRZ" << QRect(296, 200, 78, 16) << "Rechenzeit" << sans << 13 << true << true;
    }

    void elemente() {
        QFETCH(QString, name);
        QFETCH(QRect, lage);
        QFETCH(QString, text);
        QFETCH(QString, schrift);
        QFETCH(int, pixel);
        QFETCH(bool, fett);
        QFETCH(bool, sichtbar);
        ZeigeFenster();
        auto* w = fenster->findChild<QWidget*>(name);
        QVERIFY(w != nullptr);
        QCOMPARE(w->parentWidget(), fenster.get());
        QCOMPARE(w->geometry(), lage);
        QCOMPARE(w->isVisible(), sichtbar);
        QString gezeigt;
        if (auto* l = qobject_cast<QLabel*>(w)) gezeigt = l->text();
        if (auto* k = qobject_cast<QPushButton*>(w)) gezeigt = k->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) gezeigt = g->title();
        if (auto* e = qobject_cast<QLineEdit*>(w)) gezeigt = e->text();
        if (auto* s = qobject_cast<QSpinBox*>(w)) gezeigt = s->text();
        QCOMPARE(gezeigt, text);
        // Die Schrift, die tatsächlich gezeichnet wird: fehlt Liberation, greift eine andere.
        const QFontInfo info(w->font());
        QCOMPARE(info.family(), schrift);
        QCOMPARE(info.pixelSize(), pixel);
        QCOMPARE(info.bold(), fett);
    }

    void fenster_() {
        ZeigeFenster();
        QCOMPARE(fenster->windowTitle(), QStringLiteral("Primzahltest für lange Zahlen"));
        QTRY_COMPARE(fenster->frameGeometry(), QRect(210, 202, 659, 265));
        const Qt::WindowFlags f = fenster->windowFlags();
        QVERIFY(f & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QVERIFY(f & Qt::WindowSystemMenuHint);
        QVERIFY(fenster->minimumSize() != fenster->maximumSize()); // in der Größe veränderbar
        QVERIFY(!fenster->windowIcon().isNull());
        QVERIFY(fenster->windowIcon().availableSizes().contains(QSize(32, 32)));

        // Die Zeilen der Liste sind 16 Pixel hoch, die zehn Spalten gleich breit.
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        QVERIFY(liste->uniformItemSizes());
        QVERIFY(QFontInfo(liste->font()).fixedPitch());
        QCOMPARE(liste->sizeHintForRow(0), -1); // leer
        fenster->findChild<QSpinBox*>(QStringLiteral("SpinEditN"))->setValue(4);
        Rechne();
        QCOMPARE(liste->sizeHintForRow(0), 16);
        QCOMPARE(liste->visualRect(liste->model()->index(1, 0)).top() -
                     liste->visualRect(liste->model()->index(0, 0)).top(),
                 16);
        const QFontMetrics m(liste->font());
        QCOMPARE(m.horizontalAdvance(QStringLiteral("         1")), m.horizontalAdvance(QStringLiteral(" 999999999")));

        // Die Radioknöpfe: "eingeben" ist Eintrag 0, "berechnen" Eintrag 1 und gewählt.
        auto* daten = Element<QGroupBox>(*fenster, "Daten");
        auto* eingeben = Element<QRadioButton>(*fenster, "eingeben");
        auto* berechnen = Element<QRadioButton>(*fenster, "berechnen");
        QCOMPARE(eingeben->parentWidget(), daten);
        QCOMPARE(eingeben->text(), QStringLiteral("eingeben"));
        QCOMPARE(berechnen->text(), QStringLiteral("berechnen"));
        QVERIFY(!eingeben->isChecked());
        QVERIFY(berechnen->isChecked());
        QVERIFY(eingeben->geometry().bottom() < berechnen->geometry().top());
        QVERIFY(daten->contentsRect().contains(berechnen->geometry()));

        // Das Eingabefeld hat keine Längengrenze (QLineEdit kappt sonst bei 32767 Zeichen).
        auto* eingabe = Element<QLineEdit>(*fenster, "Eingabe");
        eingabe->setText(QString(100000, u'7'));
        QCOMPARE(eingabe->text().size(), 100000);
    }

    void tabReihenfolge() {
        ZeigeFenster();
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        const auto Kette = [this](const char* erster, int schritte) {
            Element<QWidget>(*fenster, erster)->setFocus();
            QStringList namen;
            for (int i = 0; i < schritte; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                namen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            }
            return namen;
        };
        // Modus "berechnen": die Zahl ist verborgen; vom Radioknopf nimmt nur der gewählte den Fokus.
        QCOMPARE(Kette("SpinEditN", 4),
                 QStringList({"Ausgabe", "Rechne", "berechnen", "SpinEditN"}));
        WaehleModus(0);
        QCOMPARE(Kette("Ausgabe", 4), QStringList({"Rechne", "eingeben", "Eingabe", "Ausgabe"}));
        // Rückwärts mit Umschalt+Tab.
        Element<QWidget>(*fenster, "Eingabe")->setFocus();
        QStringList rueckwaerts;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            rueckwaerts << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(rueckwaerts, QStringList({"eingeben", "Rechne", "Ausgabe"}));
        WaehleModus(1);
        Element<QWidget>(*fenster, "Ausgabe")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("SpinEditN"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("berechnen"));
        for (const char* ohne : {"LabelExpo", "LabelZahl", "LabelErg", "LabelRZ", "Daten"}) {
            QCOMPARE(Element<QWidget>(*fenster, ohne)->focusPolicy(), Qt::NoFocus);
        }
    }

    void datenClick() {
        ZeigeFenster();
        fenster->findChild<QSpinBox*>(QStringLiteral("SpinEditN"))->setValue(4);
        Rechne();
        const QStringList liste = fenster->AusgabeZeilen();
        const QString urteil = Element<QLabel>(*fenster, "LabelErg")->text();
        auto* spin = Element<QSpinBox>(*fenster, "SpinEditN");
        auto* eingabe = Element<QLineEdit>(*fenster, "Eingabe");
        eingabe->setText(QStringLiteral("77"));

        const auto Sichtbar = [this] {
            QStringList s;
            for (const char* n : {"LabelExpo", "SpinEditN", "LabelZahl", "Eingabe"}) {
                if (Element<QWidget>(*fenster, n)->isVisible()) s << QString::fromLatin1(n);
            }
            return s;
        };
        QTest::mouseClick(Element<QRadioButton>(*fenster, "eingeben"), Qt::LeftButton);
        QCOMPARE(Sichtbar(), QStringList({"LabelZahl", "Eingabe"}));
        QTest::mouseClick(Element<QRadioButton>(*fenster, "berechnen"), Qt::LeftButton);
        QCOMPARE(Sichtbar(), QStringList({"LabelExpo", "SpinEditN"}));
        // Auch mit der Tastatur: der Pfeil wählt den anderen Eintrag.
        Element<QRadioButton>(*fenster, "berechnen")->setFocus();
        QTest::keyClick(Element<QRadioButton>(*fenster, "berechnen"), Qt::Key_Up);
        QCOMPARE(Sichtbar(), QStringList({"LabelZahl", "Eingabe"}));
        // Nichts sonst ändert sich; verborgene Elemente behalten ihre Werte.
        QCOMPARE(fenster->AusgabeZeilen(), liste);
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), urteil);
        QCOMPARE(spin->value(), 4);
        QCOMPARE(eingabe->text(), QStringLiteral("77"));
    }

    void laeufe_data() {
        QTest::addColumn<int>("modus");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<QString>("zahl");
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("urteil");
        QTest::addColumn<QColor>("farbe");
        const QColor limette(0, 255, 0);
        const QColor rot(255, 0, 0);
        QTest::newRow("e=13 prim") << 1 << 13 << QString()
                                   << QStringList{"      8191", "", "Wurzel=", "        90"} << "Primzahl!" << limette;
        QTest::newRow("e=29 Teiler 233")
            << 1 << 29 << QString()
            << QStringList{" 536870911", "", "Wurzel=", "     23170", "", "Teiler sind:", "       233", "und",
                           "   2304167"}
            << "keine Primzahl!" << rot;
        QTest::newRow("25 getippt")
            << 0 << 13 << QStringLiteral("25")
            << QStringList{"        25", "", "Wurzel=", "         5", "", "Teiler sind:", "         5", "und",
                           "         5"}
            << "keine Primzahl!" << rot;
        QTest::newRow("1000000007 zwei Gruppen")
            << 0 << 13 << QStringLiteral("1000000007")
            << QStringList{"         1", " 000000007", "", "Wurzel=", "     31622"} << "Primzahl!" << limette;
    }

    void laeufe() {
        QFETCH(int, modus);
        QFETCH(int, exponent);
        QFETCH(QString, zahl);
        QFETCH(QStringList, zeilen);
        QFETCH(QString, urteil);
        QFETCH(QColor, farbe);
        ZeigeFenster();
        WaehleModus(modus);
        Element<QSpinBox>(*fenster, "SpinEditN")->setValue(exponent);
        if (modus == 0) Element<QLineEdit>(*fenster, "Eingabe")->setText(zahl);
        Rechne();
        QCOMPARE(fenster->AusgabeZeilen(), zeilen);
        auto* erg = Element<QLabel>(*fenster, "LabelErg");
        QCOMPARE(erg->text(), urteil);
        QCOMPARE(erg->palette().color(QPalette::WindowText), farbe);
        QVERIFY(erg->autoFillBackground());
        QVERIFY(erg->palette().color(QPalette::Window) != farbe);
        // Gezeichnet wird wirklich in diesen Farben: Hintergrund in der Ecke, Schrift irgendwo im Label.
        const QImage bild = erg->grab().toImage();
        QCOMPARE(bild.pixelColor(0, 0), erg->palette().color(QPalette::Window));
        bool schriftfarbe = false;
        for (int y = 0; y < bild.height() && !schriftfarbe; ++y) {
            for (int x = 0; x < bild.width() && !schriftfarbe; ++x) schriftfarbe = bild.pixelColor(x, y) == farbe;
        }
        QVERIFY(schriftfarbe);
        // Das Label wächst mit seiner Beschriftung.
        QCOMPARE(erg->size(), erg->sizeHint());
        QVERIFY(erg->width() >= erg->fontMetrics().horizontalAdvance(urteil));
        auto* rz = Element<QLabel>(*fenster, "LabelRZ");
        QVERIFY2(QRegularExpression(QStringLiteral("^Rechenzeit=\\d+\\.\\d\\d Sek\\.$")).match(rz->text()).hasMatch(),
                 qPrintable(rz->text()));
        QCOMPARE(rz->size(), rz->sizeHint());
        // Nach dem Lauf ist alles wieder bedienbar, Fortschritt und Abbrechen sind verborgen.
        QVERIFY(Element<QPushButton>(*fenster, "Rechne")->isEnabled());
        QVERIFY(Element<QGroupBox>(*fenster, "Daten")->isEnabled());
        QVERIFY(!Element<QPushButton>(*fenster, "Abbrechen")->isVisible());
        QVERIFY(!Element<QProgressBar>(*fenster, "Fortschritt")->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void zusatzVerdecktNichts() {
        // Das breiteste Urteil und eine lange Rechenzeit neben dem, was nur der Lauf zeigt.
        ZeigeFenster();
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("25"));
        Rechne();
        Element<QLabel>(*fenster, "LabelRZ")->setText(QStringLiteral("Rechenzeit=12345.67 Sek."));
        Element<QLabel>(*fenster, "LabelRZ")->adjustSize();
        const QStringList tabelle = {"LabelExpo", "SpinEditN", "Ausgabe", "Rechne",  "Daten",
                                     "LabelZahl", "Eingabe",   "LabelErg", "LabelRZ"};
        for (const char* zusatz : {"Abbrechen", "Fortschritt", "FortschrittText", "Hinweis"}) {
            auto* z = Element<QWidget>(*fenster, zusatz);
            QVERIFY(fenster->rect().contains(z->geometry()));
            for (const QString& name : tabelle) {
                auto* t = fenster->findChild<QWidget*>(name);
                QVERIFY2(!z->geometry().intersects(t->geometry()), qPrintable(QString::fromLatin1(zusatz) + " " + name));
            }
        }
    }

    void fehlerkasten() {
        ZeigeFenster();
        WaehleModus(0);
        auto* eingabe = Element<QLineEdit>(*fenster, "Eingabe");
        eingabe->setText(QStringLiteral("25"));
        Rechne();
        auto* erg = Element<QLabel>(*fenster, "LabelErg");
        auto* rz = Element<QLabel>(*fenster, "LabelRZ");
        const QString urteil = erg->text();
        const QString zeit = rz->text();
        const QColor farbe = erg->palette().color(QPalette::WindowText);

        struct TFall {
            const char* text;
            const char* kasten;
        };
        for (const TFall& fall : {TFall{"12a4", "'a' ist kein gültiger Integerwert."},
                                  TFall{"12ä", "'ä' ist kein gültiger Integerwert."},
                                  TFall{"", "'' ist kein gültiger Integerwert."}}) {
            eingabe->setText(QString::fromUtf8(fall.text));
            TGesehenerKasten gesehen;
            SchliesseKastenBald(gesehen);
            Rechne();
            QVERIFY(gesehen.gesehen);
            QCOMPARE(gesehen.text, QString::fromUtf8(fall.kasten));
            QCOMPARE(gesehen.symbol, QMessageBox::Critical);
            QCOMPARE(gesehen.knoepfe, 1);
            QCOMPARE(gesehen.standardKnoepfe, QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(gesehen.modal);
            // Der Titel der Anwendung ist der Name der Programmdatei.
            QCOMPARE(gesehen.titel, QStringLiteral("TKelvaroTest"));
            // Die Liste wurde zu Beginn des Laufs geleert; sonst bleibt alles.
            QCOMPARE(fenster->AusgabeZeilen(), QStringList());
            QCOMPARE(erg->text(), urteil);
            QCOMPARE(erg->palette().color(QPalette::WindowText), farbe);
            QCOMPARE(rz->text(), zeit);
            QCOMPARE(eingabe->text(), QString::fromUtf8(fall.text));
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            QVERIFY(Element<QPushButton>(*fenster, "Rechne")->isEnabled());
        }
        // Nach OK arbeitet das Fenster weiter.
        eingabe->setText(QStringLiteral("1000000007"));
        Rechne();
        QCOMPARE(erg->text(), QStringLiteral("Primzahl!"));
    }

    void speichermangel() {
        // Der erste Lauf bekommt keinen Speicher: der Fehlerkasten sagt es auf Deutsch, und der nächste
        // Lauf rechnet wie immer.
        int laeufe = 0;
        ZeigeFenster([&laeufe]() -> std::unique_ptr<PrimzahlLauf::TVerfahren> {
            if (laeufe++ == 0) return std::make_unique<TSpeicherloserVerfahren>();
            return PrimzahlLauf::ErzeugeVerfahren("referenz");
        });
        WaehleModus(0);
        auto* eingabe = Element<QLineEdit>(*fenster, "Eingabe");
        eingabe->setText(QStringLiteral("25"));
        TGesehenerKasten gesehen;
        SchliesseKastenBald(gesehen);
        Rechne();
        QVERIFY(gesehen.gesehen);
        QCOMPARE(gesehen.text, QStringLiteral("Nicht genug Speicher für diese Rechnung."));
        QCOMPARE(gesehen.symbol, QMessageBox::Critical);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        Rechne();
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("keine Primzahl!"));
    }

    void spinEditN() {
        ZeigeFenster();
        auto* spin = Element<QSpinBox>(*fenster, "SpinEditN");
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 999);
        QCOMPARE(spin->value(), 13);
        auto* zeile = spin->findChild<QLineEdit*>();
        QVERIFY(zeile != nullptr);
        QCOMPARE(zeile->maxLength(), 3);
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        spin->setFocus();

        // Tippen, Einfügen, Ausschneiden, Löschen: alles abgewiesen.
        QTest::keyClicks(spin, QStringLiteral("5"));
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClick(spin, Qt::Key_Delete);
        QCOMPARE(spin->value(), 13);
        QCOMPARE(zeile->text(), QStringLiteral("13"));
        QApplication::clipboard()->setText(QStringLiteral("777"));
        zeile->selectAll();
        QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(zeile->text(), QStringLiteral("13"));
        zeile->selectAll();
        QTest::keyClick(spin, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(zeile->text(), QStringLiteral("13"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("777"));
        QCOMPARE(spin->value(), 13);

        // Die Pfeiltasten und Bild auf/ab gehen um 1 und bleiben im Bereich.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->value(), 14);
        QTest::keyClick(spin, Qt::Key_Down);
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->value(), 12);
        QTest::keyClick(spin, Qt::Key_PageUp);
        QCOMPARE(spin->value(), 13);
        spin->setValue(999);
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->value(), 999);
        spin->setValue(1);
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->value(), 1);
        spin->stepUp();
        QCOMPARE(spin->value(), 2);
    }

    void abbrechen() {
        StarteLangenLauf();
        auto* rechne = Element<QPushButton>(*fenster, "Rechne");
        auto* knopf = Element<QPushButton>(*fenster, "Abbrechen");
        // Während des Laufs: Sanduhr, Eingaben gesperrt, Fortschritt und Abbrechen sichtbar.
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        for (const char* gesperrt : {"Rechne", "SpinEditN", "Daten", "Eingabe"}) {
            QVERIFY2(!Element<QWidget>(*fenster, gesperrt)->isEnabled(), gesperrt);
        }
        QVERIFY(knopf->isVisible());
        QVERIFY(knopf->isEnabled());
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        QVERIFY(balken->isVisible());
        QCOMPARE(balken->maximum(), 1000);
        // Was vor der Probedivision aufgelistet war, steht schon da.
        QCOMPARE(fenster->AusgabeZeilen(), langeZahlBisWurzel);

        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        QTest::mouseClick(knopf, Qt::LeftButton);
        QVERIFY(fertig.wait(10000));
        QVERIFY(!fenster->LaeuftGerade());
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QStringLiteral("Abgebrochen."));
        QCOMPARE(fenster->AusgabeZeilen(), langeZahlBisWurzel);
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("Primzahl"));
        QCOMPARE(Element<QLabel>(*fenster, "LabelRZ")->text(), QStringLiteral("Rechenzeit"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(rechne->isEnabled());
        QVERIFY(Element<QLineEdit>(*fenster, "Eingabe")->isEnabled());
        QVERIFY(!knopf->isVisible());
        QVERIFY(!balken->isVisible());

        // Danach läuft der nächste Lauf wie immer.
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("25"));
        Rechne();
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("keine Primzahl!"));
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QString());
    }

    void abbrechenMitEscape() {
        StarteLangenLauf();
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        QCOMPARE(QApplication::focusWidget(), Element<QWidget>(*fenster, "Abbrechen"));
        QTest::keyClick(fenster.get(), Qt::Key_Escape);
        QVERIFY(fertig.wait(10000));
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QStringLiteral("Abgebrochen."));
        // Der Fokus ist wieder auf "Rechne": Leertaste startet den nächsten Lauf.
        QCOMPARE(QApplication::focusWidget(), Element<QWidget>(*fenster, "Rechne"));
    }

    void hinweisUndFortschritt_data() {
        QTest::addColumn<QString>("hinweis");
        QTest::newRow("BPSW") << QStringLiteral("wahrscheinlich prim (BPSW-Test), Beweis durch Probedivision läuft …");
        QTest::newRow("Lucas-Lehmer")
            << QStringLiteral("zusammengesetzt (Lucas-Lehmer-Test), kleinster Teiler wird gesucht …");
    }

    void hinweisUndFortschritt() {
        QFETCH(QString, hinweis);
        const std::string text = Plattform::ZuUtf8(hinweis);
        ZeigeFenster([text] { return std::make_unique<TProbeVerfahren>(text, true); });
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007")); // W = 31622
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        auto* hinweisLabel = Element<QLabel>(*fenster, "Hinweis");
        QTRY_COMPARE(hinweisLabel->text(), hinweis);
        // Der Satz passt umbrochen in seinen Platz.
        QVERIFY(hinweisLabel->isVisible());
        QVERIFY(hinweisLabel->heightForWidth(hinweisLabel->width()) <= hinweisLabel->height());
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        auto* text2 = Element<QLabel>(*fenster, "FortschrittText");
        QTRY_COMPARE(balken->value(), 500);
        QVERIFY(text2->text().startsWith(QStringLiteral("Teiler 15811\n")));
        // Der Teiler bleibt stehen: die Restzeit lässt sich nicht schätzen.
        QVERIFY2(text2->text().endsWith(QStringLiteral("Restzeit wird geschätzt …")), qPrintable(text2->text()));
        QVERIFY(text2->heightForWidth(text2->width()) <= text2->height());

        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Abbrechen"), Qt::LeftButton);
        QVERIFY(fertig.wait(10000));
        QCOMPARE(hinweisLabel->text(), QStringLiteral("Abgebrochen."));
    }

    void hinweisVerschwindetMitDerAntwort() {
        ZeigeFenster([] { return std::make_unique<TProbeVerfahren>("zusammengesetzt", false); });
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007"));
        Rechne();
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("Primzahl!"));
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QString());
    }

    void restzeit() {
        // Der Teiler wächst gleichmäßig: die Restzeit wird geschätzt und als Dauer gezeigt.
        StarteLangenLauf();
        auto* text = Element<QLabel>(*fenster, "FortschrittText");
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains(QStringLiteral("\nnoch etwa ")), 10000);
        QVERIFY2(QRegularExpression(QStringLiteral("^Teiler \\d+\nnoch etwa (\\d+ s|\\d+ min \\d\\d s|\\d+ h \\d\\d min|über ein Jahr)$"))
                     .match(text->text())
                     .hasMatch(),
                 qPrintable(text->text()));
    }

    void schliessenWaehrendDesLaufs() {
        StarteLangenLauf();
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        QVERIFY(fenster->close());
        QVERIFY(!fenster->LaeuftGerade());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Die letzte Meldung des angehaltenen Threads verfällt, statt das Fenster zu ändern.
        QTest::qWait(300);
        QCOMPARE(fertig.count(), 0);
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("Primzahl"));
    }

    void zerstoerenWaehrendDesLaufs() {
        // Gleich nach dem Klick, mitten in Wurzel oder Auflistung: kein Hängen, kein Absturz.
        ZeigeFenster(Referenz());
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(langeZahl + langeZahl + langeZahl);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fenster->LaeuftGerade());
        fenster.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QTest::qWait(100);
    }

    void kopieren() {
        ZeigeFenster();
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("25"));
        Rechne();
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        QCOMPARE(liste->selectionMode(), QAbstractItemView::ExtendedSelection);
        QAction* kopieren = nullptr;
        for (QAction* a : liste->actions()) {
            if (a->text() == QStringLiteral("Kopieren")) kopieren = a;
        }
        QVERIFY(kopieren != nullptr);
        QCOMPARE(liste->contextMenuPolicy(), Qt::ActionsContextMenu);

        // Ohne Auswahl alle Zeilen, genau wie aufgelistet, jede mit Zeilenende.
        QApplication::clipboard()->clear();
        kopieren->trigger();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("        25\n\nWurzel=\n         5\n\nTeiler sind:\n         5\nund\n         5\n"));

        // Gewählte Zeilen in der Reihenfolge der Liste, auch wenn von unten nach oben gewählt; mit Strg+C.
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        liste->setFocus();
        auto* wahl = liste->selectionModel();
        wahl->select(liste->model()->index(5, 0), QItemSelectionModel::Select);
        wahl->select(liste->model()->index(0, 0), QItemSelectionModel::Select);
        wahl->select(liste->model()->index(2, 0), QItemSelectionModel::Select);
        QApplication::clipboard()->clear();
        QTest::keyClick(liste, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("        25\nWurzel=\nTeiler sind:\n"));
    }

    void deutschesGebietsschema() {
        // Ein deutsches Gebietsschema (Komma als Dezimaltrenner, Punkt für Tausender) ändert weder die
        // Liste noch die Rechenzeit. Fehlt de_DE im System, wird es aus den Quellen des Pakets locales gebaut.
        const QLocale vorher;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QTemporaryDir ordner;
        bool cDeutsch = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (!cDeutsch && ordner.isValid()) {
            const int rc = QProcess::execute(QStringLiteral("localedef"),
                                             {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                              QStringLiteral("UTF-8"), ordner.filePath(QStringLiteral("de_DE.UTF-8"))});
            if (rc == 0) {
                qputenv("LOCPATH", ordner.path().toLocal8Bit());
                cDeutsch = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
            }
        }
        if (cDeutsch) {
            char probe[32];
            std::snprintf(probe, sizeof probe, "%.2f", 0.5);
            QCOMPARE(QByteArray(probe), QByteArray("0,50")); // das Gebietsschema wirkt wirklich
        } else {
            qWarning("de_DE.UTF-8 fehlt und lässt sich nicht bauen: nur QLocale ist deutsch");
        }

        ZeigeFenster();
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007"));
        Rechne();
        const QStringList zeilen = fenster->AusgabeZeilen();
        const QString zeit = Element<QLabel>(*fenster, "LabelRZ")->text();
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(vorher);
        QCOMPARE(zeilen, QStringList({"         1", " 000000007", "", "Wurzel=", "     31622"}));
        QVERIFY2(QRegularExpression(QStringLiteral("^Rechenzeit=\\d+\\.\\d\\d Sek\\.$")).match(zeit).hasMatch(),
                 qPrintable(zeit));
        if (!cDeutsch) QSKIP("nur mit QLocale geprüft");
    }

    void deutscheQtTexte() {
        if (!Sorvanel::LadeDeutscheQtTexte()) QSKIP("qtbase_de fehlt (Paket qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Kopieren"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }
};

QTEST_MAIN(TKelvaroTest)
#include "TKelvaroTest.moc"
