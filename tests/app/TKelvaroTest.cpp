// Das echte Hauptfenster im eigenen Prozess, auf der Plattform "offscreen": Elemente über ihren
// objectName, Eingabearten, Läufe, Fehlerkasten, Abbrechen, Schließen, Kopieren, Gebietsschema.

#include "tests/app/Fensterelement.h"

#include "app/Sorvanel.h"
#include "run/Register.h"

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
#include <QMap>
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

#include <atomic>
#include <clocale>
#include <cmath>
#include <functional>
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
// (voreingestellt den halben Weg zur Wurzel), bis der Lauf angehalten wird; oder es antwortet gleich nach
// dem Hinweis "prim".
class TProbeVerfahren final : public PrimzahlLauf::TVerfahren {
public:
    using TMeldung = std::function<PrimzahlLauf::TFortschritt(long double wurzel)>;
    TProbeVerfahren(std::string hinweis, bool endlos, TMeldung meldung = {})
        : hinweis(std::move(hinweis)), endlos(endlos), meldung(std::move(meldung)) {
        if (!this->meldung) {
            this->meldung = [](long double w) {
                return PrimzahlLauf::TFortschritt{PrimzahlLauf::TFortschritt::TPhase::Probedivision, w / 2, w};
            };
        }
    }
    std::string Name() const override { return "probe"; }
    PrimzahlLauf::TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld&, const LangZahlRechnen::TFeld& W,
                                              const PrimzahlLauf::TSteuerung& steuerung) override {
        steuerung.MeldeHinweis(hinweis);
        while (endlos) {
            steuerung.MeldeFortschritt(meldung(W[1]));
            QThread::msleep(5);
            steuerung.PruefeStop();
        }
        return {};
    }

private:
    std::string hinweis;
    bool endlos;
    TMeldung meldung;
};

// Ein langsamer Stellvertreter, der die Phasen eines Laufs nach Ansage durchgeht: 0 die Wurzel (30 %,
// 20 s Rest), 1 die Probedivision (Teiler 1000), 2 ECM (nur ein Hinweis, danach keine Meldung mehr),
// bis der Lauf angehalten wird.
class TPhasenVerfahren final : public PrimzahlLauf::TVerfahren {
public:
    explicit TPhasenVerfahren(std::shared_ptr<std::atomic<int>> phase) : phase(std::move(phase)) {}
    std::string Name() const override { return "phasen"; }
    void BerechneWurzel(LangZahlRechnen::TFeld& W, const LangZahlRechnen::TFeld& N,
                        const PrimzahlLauf::TSteuerung& steuerung) override {
        while (phase->load() == 0) {
            steuerung.MeldeFortschritt({PrimzahlLauf::TFortschritt::TPhase::Wurzel, 0, 0, 0.3L, 20});
            QThread::msleep(5);
            steuerung.PruefeStop();
        }
        LangZahlRechnen::Wurzel(W, N);
    }
    PrimzahlLauf::TTeilerErgebnis SucheTeiler(const LangZahlRechnen::TFeld&, const LangZahlRechnen::TFeld& W,
                                              const PrimzahlLauf::TSteuerung& steuerung) override {
        while (phase->load() == 1) {
            steuerung.MeldeFortschritt({PrimzahlLauf::TFortschritt::TPhase::Probedivision, 1000, W[1]});
            QThread::msleep(5);
            steuerung.PruefeStop();
        }
        steuerung.MeldeHinweis("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht: ECM, Kurve 30, B1 = 11000");
        for (;;) {
            QThread::msleep(5);
            steuerung.PruefeStop();
        }
    }

private:
    std::shared_ptr<std::atomic<int>> phase;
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

// Der Text des Fortschritts: vorn, dann in der letzten Zeile die Laufzeit ("läuft seit 3 s").
bool MitLaufzeit(const QString& text, const QString& vorn) {
    static const QRegularExpression laufzeit(QStringLiteral("^läuft seit \\d+ (s|min|h)( \\d+ (s|min))?$"));
    return text.startsWith(vorn + u'\n') && laufzeit.match(text.mid(vorn.size() + 1)).hasMatch();
}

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
        QTRY_VERIFY_WITH_TIMEOUT(text->text().startsWith(QStringLiteral("Probedivision: Teiler ")), 30000);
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
        const QColor farbe = erg->palette().color(QPalette::Active, QPalette::WindowText);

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
            QCOMPARE(erg->palette().color(QPalette::Active, QPalette::WindowText), farbe);
            QCOMPARE(rz->text(), zeit);
            QCOMPARE(eingabe->text(), QString::fromUtf8(fall.text));
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            QVERIFY(Element<QPushButton>(*fenster, "Rechne")->isEnabled());
            // Urteil und Zeit gehören zu 25, nicht zur falschen Eingabe: gedimmt, der Tooltip sagt es.
            QVERIFY(!erg->isEnabled());
            QVERIFY(!rz->isEnabled());
            QCOMPARE(erg->toolTip(), QStringLiteral("Ergebnis des vorigen Laufs, für 25"));
            QCOMPARE(rz->toolTip(), erg->toolTip());
        }
        // Nach OK arbeitet das Fenster weiter; erst der fertige Lauf zeigt wieder ein aktuelles Ergebnis.
        eingabe->setText(QStringLiteral("1000000007"));
        Rechne();
        QCOMPARE(erg->text(), QStringLiteral("Primzahl!"));
        QVERIFY(erg->isEnabled());
        QVERIFY(rz->isEnabled());
        QCOMPARE(erg->toolTip(), QString());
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
        QVERIFY2(MitLaufzeit(text2->text(), QStringLiteral("Probedivision: Teiler 15811 von 31622\nRestzeit wird geschätzt …")),
                 qPrintable(text2->text()));
        // (Der Teiler bleibt stehen: die Restzeit lässt sich nicht schätzen.)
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
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains(QStringLiteral("\nRestzeit etwa ")), 10000);
        QVERIFY2(QRegularExpression(QStringLiteral("^Probedivision: Teiler \\d+ von 1518500249\n"
                                                   "Restzeit etwa \\d+ (s|min|h|Tage)\nläuft seit \\d+ s$"))
                     .match(text->text())
                     .hasMatch(),
                 qPrintable(text->text()));
        // Der Anteil ist Teiler durch Wurzel.
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        QCOMPARE(balken->maximum(), 1000);
        QVERIFY(balken->value() < 1000);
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

    void eingabetaste_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<int>("modus");
        QTest::addColumn<int>("taste");
        QTest::newRow("Zahlfeld Return") << "Eingabe" << 0 << int(Qt::Key_Return);
        QTest::newRow("Zahlfeld Enter") << "Eingabe" << 0 << int(Qt::Key_Enter);
        QTest::newRow("Exponent Return") << "SpinEditN" << 1 << int(Qt::Key_Return);
        QTest::newRow("Exponent Enter") << "SpinEditN" << 1 << int(Qt::Key_Enter);
        QTest::newRow("Rechne Return") << "Rechne" << 1 << int(Qt::Key_Return);
        QTest::newRow("Rechne Enter") << "Rechne" << 0 << int(Qt::Key_Enter);
    }

    void eingabetaste() {
        QFETCH(QString, feld);
        QFETCH(int, modus);
        QFETCH(int, taste);
        ZeigeFenster();
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        WaehleModus(modus);
        Element<QSpinBox>(*fenster, "SpinEditN")->setValue(4);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("25"));
        auto* w = Element<QWidget>(*fenster, qPrintable(feld));
        w->setFocus();
        QCOMPARE(QApplication::focusWidget(), w);
        QVERIFY(Element<QPushButton>(*fenster, "Rechne")->isDefault());

        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        // Über das Fenster der Plattform, wie eine echte Taste: Qt reicht sie dem Element mit dem Fokus.
        QTest::keyClick(fenster->windowHandle(), static_cast<Qt::Key>(taste));
        QVERIFY(fertig.count() == 1 || fertig.wait(20000));
        QCOMPARE(fertig.count(), 1);
        const QString erste = modus == 0 ? QStringLiteral("        25") : QStringLiteral("        15");
        QVERIFY(!fenster->AusgabeZeilen().isEmpty());
        QCOMPARE(fenster->AusgabeZeilen().first(), erste);
        QCOMPARE(Element<QLabel>(*fenster, "LabelErg")->text(), QStringLiteral("keine Primzahl!"));
        // Der Exponent bleibt, wie er war: die Eingabetaste ändert keinen Wert.
        QCOMPARE(Element<QSpinBox>(*fenster, "SpinEditN")->value(), 4);
    }

    void eingabetasteWaehrendDesLaufs() {
        // Während ein Lauf arbeitet, startet die Eingabetaste keinen zweiten und bricht nichts ab.
        StarteLangenLauf();
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        auto* abbrechen = Element<QPushButton>(*fenster, "Abbrechen");
        QCOMPARE(QApplication::focusWidget(), abbrechen);
        QTest::keyClick(abbrechen, Qt::Key_Return);
        QTest::keyClick(fenster.get(), Qt::Key_Enter);
        QTest::qWait(300);
        QVERIFY(fenster->LaeuftGerade());
        QCOMPARE(fertig.count(), 0);
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QString());
        QTest::keyClick(abbrechen, Qt::Key_Escape);
        QVERIFY(fertig.wait(10000));
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), QStringLiteral("Abgebrochen."));
    }

    void vorigesErgebnisGedimmt() {
        // Das Urteil eines Laufs steht während des nächsten gedimmt da: Text und Farben bleiben, aber
        // gezeichnet wird mit den Farben der gesperrten Gruppe. Nach Antwort, Abbruch und Fehler ist es
        // wieder normal.
        ZeigeFenster(Referenz());
        WaehleModus(0);
        auto* eingabe = Element<QLineEdit>(*fenster, "Eingabe");
        auto* erg = Element<QLabel>(*fenster, "LabelErg");
        auto* rz = Element<QLabel>(*fenster, "LabelRZ");
        const auto Normal = [&] {
            return erg->isEnabled() && rz->isEnabled() &&
                   erg->grab().toImage().pixelColor(0, 0) == erg->palette().color(QPalette::Active, QPalette::Window);
        };
        const auto Gedimmt = [&] {
            const QPalette p = erg->palette();
            return !erg->isEnabled() && !rz->isEnabled() &&
                   p.color(QPalette::Disabled, QPalette::Window) != p.color(QPalette::Active, QPalette::Window) &&
                   p.color(QPalette::Disabled, QPalette::WindowText) != p.color(QPalette::Active, QPalette::WindowText) &&
                   rz->palette().color(QPalette::Disabled, QPalette::WindowText) !=
                       rz->palette().color(QPalette::Active, QPalette::WindowText) &&
                   erg->grab().toImage().pixelColor(0, 0) == p.color(QPalette::Disabled, QPalette::Window);
        };
        QVERIFY(Normal());
        eingabe->setText(QStringLiteral("25"));
        Rechne();
        QVERIFY(Normal());
        const QString zeit = rz->text();
        const QColor rot = erg->palette().color(QPalette::Active, QPalette::WindowText);
        QCOMPARE(rot, QColor(255, 0, 0));

        // Während des langen Laufs: gedimmt, Text und Farbe unverändert.
        eingabe->setText(langeZahl);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fenster->LaeuftGerade());
        QVERIFY(Gedimmt());
        QCOMPARE(erg->text(), QStringLiteral("keine Primzahl!"));
        QCOMPARE(erg->palette().color(QPalette::Active, QPalette::WindowText), rot);
        QCOMPARE(rz->text(), zeit);
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Abbrechen"), Qt::LeftButton);
        QVERIFY(fertig.wait(10000));
        // Nach dem Abbruch bleibt das Urteil von 25 gedimmt stehen, der Tooltip nennt seine Zahl.
        QVERIFY(Gedimmt());
        QCOMPARE(erg->text(), QStringLiteral("keine Primzahl!"));
        QCOMPARE(rz->text(), zeit);
        QCOMPARE(erg->toolTip(), QStringLiteral("Ergebnis des vorigen Laufs, für 25"));
        QCOMPARE(rz->toolTip(), erg->toolTip());

        // Ein Fehler: der Kasten erscheint, danach bleibt das Urteil gedimmt.
        eingabe->setText(QStringLiteral("-7"));
        TGesehenerKasten gesehen;
        SchliesseKastenBald(gesehen);
        Rechne();
        QVERIFY(gesehen.gesehen);
        QVERIFY(Gedimmt());
        QCOMPARE(erg->text(), QStringLiteral("keine Primzahl!"));
        QCOMPARE(erg->toolTip(), QStringLiteral("Ergebnis des vorigen Laufs, für 25"));

        // Die Antwort des nächsten Laufs ersetzt das Urteil und zeigt es normal.
        eingabe->setText(QStringLiteral("1000000007"));
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QVERIFY(fenster->LaeuftGerade());
        QVERIFY(Gedimmt());
        QVERIFY(fertig.wait(60000));
        QVERIFY(Normal());
        QCOMPARE(erg->text(), QStringLiteral("Primzahl!"));
        QCOMPARE(erg->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(erg->toolTip(), QString());

        // Der nächste lange Lauf, abgebrochen: jetzt gehört das gedimmte Urteil zu 1000000007; eine
        // berechnete Zahl heißt 2^e − 1, eine lange eingegebene wird gekürzt.
        eingabe->setText(langeZahl);
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QCOMPARE(erg->toolTip(), QStringLiteral("Ergebnis des vorigen Laufs, für 1000000007"));
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
        QVERIFY(Gedimmt());
        QCOMPARE(erg->toolTip(), QStringLiteral("Ergebnis des vorigen Laufs, für 1000000007"));
    }

    void kontrastDesUrteils_data() {
        // Die Auswahlfarbe des Schemas (für die aktive Titelleiste der Stile) und der erwartete Grund.
        QTest::addColumn<QColor>("auswahl");
        QTest::addColumn<QColor>("grund");
        QTest::newRow("helle Auswahl: Dunkelblau") << QColor(0x30, 0x8c, 0xc6) << QColor(0, 0, 128);
        QTest::newRow("mittlere Auswahl: Dunkelblau") << QColor(0, 0, 200) << QColor(0, 0, 128);
        QTest::newRow("dunkle Auswahl gilt") << QColor(10, 10, 30) << QColor(10, 10, 30);
    }

    void kontrastDesUrteils() {
        QFETCH(QColor, auswahl);
        QFETCH(QColor, grund);
        // Kontrast nach der relativen Helligkeit von sRGB, 1 bis 21.
        const auto Helligkeit = [](const QColor& c) {
            double h = 0;
            const double gewicht[3] = {0.2126, 0.7152, 0.0722};
            const int kanal[3] = {c.red(), c.green(), c.blue()};
            for (int i = 0; i < 3; ++i) {
                const double x = kanal[i] / 255.0;
                h += gewicht[i] * (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
            }
            return h;
        };
        const auto Kontrast = [&](const QColor& a, const QColor& b) {
            const double ha = Helligkeit(a), hb = Helligkeit(b);
            return (std::max(ha, hb) + 0.05) / (std::min(ha, hb) + 0.05);
        };
        // Das Schema gilt für den ganzen Test und danach wieder das vorige, auch wenn ein Vergleich scheitert.
        struct TSchema {
            QPalette vorher = QApplication::palette();
            ~TSchema() { QApplication::setPalette(vorher); }
        } schutz;
        QPalette schema = schutz.vorher;
        schema.setColor(QPalette::Highlight, auswahl);
        QApplication::setPalette(schema);
        ZeigeFenster();
        WaehleModus(0);
        auto* erg = Element<QLabel>(*fenster, "LabelErg");
        for (const char* zahl : {"25", "1000000007"}) {
            Element<QLineEdit>(*fenster, "Eingabe")->setText(QString::fromLatin1(zahl));
            Rechne();
            const QPalette p = erg->palette();
            const QColor schrift = p.color(QPalette::Active, QPalette::WindowText);
            QVERIFY(schrift == QColor(255, 0, 0) || schrift == QColor(0, 255, 0));
            QCOMPARE(p.color(QPalette::Active, QPalette::Window), grund);
            const double k = Kontrast(schrift, p.color(QPalette::Active, QPalette::Window));
            QVERIFY2(k >= 4.0, qPrintable(QStringLiteral("%1 auf %2: %3 : 1")
                                              .arg(schrift.name(), grund.name())
                                              .arg(k, 0, 'f', 2)));
        }
    }

    void kopierEintraege_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("zahl");
        QTest::addColumn<QString>("teiler");
        QTest::addColumn<QString>("kofaktor");
        QTest::newRow("25") << "25" << "25" << "5" << "5";
        QTest::newRow("führende Nullgruppen") << "000000000000000000000000025" << "25" << "5" << "5";
        // Nullen innerhalb der Gruppen bleiben, die Auffüllung der Zeilen fällt weg.
        QTest::newRow("Teiler über zwei Gruppen") << "1000000016000000063" << "1000000016000000063" << "1000000007"
                                                  << "1000000009";
        QTest::newRow("Kofaktor null") << "0" << "0" << "2" << "0";
        QTest::newRow("prim: kein Teiler") << "8191" << "8191" << "" << "";
    }

    void kopierEintraege() {
        QFETCH(QString, eingabe);
        QFETCH(QString, zahl);
        QFETCH(QString, teiler);
        QFETCH(QString, kofaktor);
        ZeigeFenster();
        WaehleModus(0);
        auto* feld = Element<QLineEdit>(*fenster, "Eingabe");
        feld->setText(eingabe);
        Rechne();
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        struct TEintrag {
            const char* name;
            const char* text;
            QString ziffern;
        };
        for (const TEintrag& e : {TEintrag{"KopiereZahl", "Zahl kopieren", zahl},
                                  TEintrag{"KopiereTeiler", "Teiler kopieren", teiler},
                                  TEintrag{"KopiereKofaktor", "Kofaktor kopieren", kofaktor}}) {
            QAction* eintrag = nullptr;
            for (QAction* a : liste->actions()) {
                if (a->objectName() == QLatin1String(e.name)) eintrag = a;
            }
            QVERIFY2(eintrag != nullptr, e.name);
            QCOMPARE(eintrag->text(), QString::fromUtf8(e.text));
            QCOMPARE(eintrag->isEnabled(), !e.ziffern.isEmpty());
            QApplication::clipboard()->setText(QStringLiteral("vorher"));
            eintrag->trigger();
            QCOMPARE(QApplication::clipboard()->text(), e.ziffern.isEmpty() ? QStringLiteral("vorher") : e.ziffern);
        }
        if (teiler.isEmpty()) return;
        // Der kopierte Teiler geht so, wie er ist, zurück in "deine Zahl", und der Lauf nimmt ihn.
        for (QAction* a : liste->actions()) {
            if (a->objectName() == QLatin1String("KopiereTeiler")) a->trigger();
        }
        feld->clear();
        feld->setFocus();
        feld->paste();
        QCOMPARE(feld->text(), teiler);
        Rechne();
        const QStringList zeilen = fenster->AusgabeZeilen();
        QString gelistet;
        for (const QString& z : zeilen.mid(0, zeilen.indexOf(QString()))) gelistet += z.trimmed();
        QCOMPARE(gelistet, teiler);
    }

    void kopierEintraegeLeer() {
        // Vor dem ersten Lauf und nach einem Fehler ist die Liste leer: nichts zu kopieren.
        ZeigeFenster();
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        const auto Bereit = [liste] {
            QStringList bereit;
            for (QAction* a : liste->actions()) {
                if (a->objectName().startsWith(QLatin1String("Kopiere")) && a != liste->actions().first() && a->isEnabled()) bereit << a->objectName();
            }
            return bereit;
        };
        QCOMPARE(Bereit(), QStringList());
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("25"));
        Rechne();
        QCOMPARE(Bereit(), QStringList({"KopiereZahl", "KopiereTeiler", "KopiereKofaktor"}));
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("2x5"));
        TGesehenerKasten gesehen;
        SchliesseKastenBald(gesehen);
        Rechne();
        QVERIFY(gesehen.gesehen);
        QCOMPARE(Bereit(), QStringList());
    }

    void kopierEintraegeWaehrendDesLaufs() {
        // Die Zahl ist aufgelistet, die Probedivision läuft: die Zahl lässt sich kopieren, ein Teiler nicht.
        StarteLangenLauf();
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        QMap<QString, QAction*> eintrag;
        for (QAction* a : liste->actions()) eintrag[a->objectName()] = a;
        QVERIFY(eintrag[QStringLiteral("KopiereZahl")]->isEnabled());
        QVERIFY(!eintrag[QStringLiteral("KopiereTeiler")]->isEnabled());
        QVERIFY(!eintrag[QStringLiteral("KopiereKofaktor")]->isEnabled());
        eintrag[QStringLiteral("KopiereZahl")]->trigger();
        QCOMPARE(QApplication::clipboard()->text(), langeZahl);
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
    }

    void fokusDerListeSichtbar() {
        ZeigeFenster();
        fenster->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenster.get()));
        Element<QSpinBox>(*fenster, "SpinEditN")->setValue(4);
        Rechne();
        auto* liste = Element<QListView>(*fenster, "Ausgabe");
        Element<QWidget>(*fenster, "Rechne")->setFocus();
        const QImage ohne = liste->grab().toImage();
        // Von "SpinEditN" aus mit Tab, wie ein Mensch dahin käme.
        Element<QWidget>(*fenster, "SpinEditN")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), liste);
        const QImage mit = liste->grab().toImage();
        QVERIFY(ohne != mit);
        // Der Rahmen liegt am Rand, in der Auswahlfarbe.
        const QColor auswahl = liste->palette().color(QPalette::Active, QPalette::Highlight);
        QCOMPARE(mit.pixelColor(1, mit.height() / 2), auswahl);
        QVERIFY(ohne.pixelColor(1, ohne.height() / 2) != auswahl);
    }

    void aussichtsloseSuche_data() {
        QTest::addColumn<QString>("hinweis");
        QTest::addColumn<QString>("tun");
        QTest::newRow("wahrscheinlich prim")
            << QStringLiteral("wahrscheinlich prim (BPSW-Test), Beweis durch Probedivision läuft …")
            << QStringLiteral("Wahrscheinlich prim; den Beweis abwarten oder abbrechen.");
        QTest::newRow("zusammengesetzt")
            << QStringLiteral("zusammengesetzt (BPSW-Test), kleinster Teiler wird gesucht …")
            << QStringLiteral("Keine Primzahl, das steht fest; den Teiler abwarten oder abbrechen.");
        QTest::newRow("ECM") << QStringLiteral("zusammengesetzt, ECM sucht neben der Probedivision …")
                             << QStringLiteral("ECM sucht weiter: warten oder abbrechen.");
    }

    void aussichtsloseSuche() {
        // Die Probedivision meldet 40 Jahre Restzeit bei fast 0 %: statt eines stehenden Balkens die Dauer
        // und was man tun kann.
        QFETCH(QString, hinweis);
        QFETCH(QString, tun);
        const std::string text = Plattform::ZuUtf8(hinweis);
        ZeigeFenster([text] {
            return std::make_unique<TProbeVerfahren>(text, true, [](long double w) {
                return PrimzahlLauf::TFortschritt{PrimzahlLauf::TFortschritt::TPhase::Probedivision, 1001, w, -1,
                                                  40 * 365.25L * 86400};
            });
        });
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007"));
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        auto* fortschritt = Element<QLabel>(*fenster, "FortschrittText");
        QTRY_VERIFY2(MitLaufzeit(fortschritt->text(), QStringLiteral("Die Probedivision bis 31622 würde etwa 40 Jahre dauern. ") + tun),
                     qPrintable(fortschritt->text()));
        QCOMPARE(Element<QLabel>(*fenster, "Hinweis")->text(), hinweis);
        QVERIFY(fortschritt->heightForWidth(fortschritt->width()) <= fortschritt->height());
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        QCOMPARE(balken->maximum(), 0); // läuft hin und her statt bei 0 % zu stehen
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
    }

    void phasenDesLaufs() {
        // Der Fortschritt folgt dem Verfahren, das gerade arbeitet, und nennt immer die Laufzeit; sie zählt
        // weiter, auch wenn nichts gemeldet wird.
        auto phase = std::make_shared<std::atomic<int>>(0);
        ZeigeFenster([phase] { return std::make_unique<TPhasenVerfahren>(phase); });
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007")); // W = 31622
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        auto* text = Element<QLabel>(*fenster, "FortschrittText");
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        QTRY_VERIFY2(MitLaufzeit(text->text(), QStringLiteral("Wurzel wird berechnet …\nRestzeit etwa 20 s")),
                     qPrintable(text->text()));
        QCOMPARE(balken->value(), 300);

        phase->store(1);
        QTRY_VERIFY2(MitLaufzeit(text->text(), QStringLiteral("Probedivision: Teiler 1000 von 31622\nRestzeit wird geschätzt …")),
                     qPrintable(text->text()));
        QCOMPARE(balken->maximum(), 1000);
        QCOMPARE(balken->value(), 31); // 1000 / 31622, abgerundet auf Promille

        phase->store(2);
        const QString ecm = QStringLiteral("ECM: Kurve 30, B1 = 11.000 (5 von 90 für 20 Ziffern)\n"
                                           "deckt Teiler bis etwa 15 Ziffern ab; wann ECM trifft, ist offen");
        QTRY_VERIFY2(MitLaufzeit(text->text(), ecm), qPrintable(text->text()));
        QCOMPARE(balken->maximum(), 0); // ohne Anteil: der Balken läuft hin und her
        QVERIFY(text->heightForWidth(text->width()) <= text->height());
        QCOMPARE(text->toolTip(), text->text());
        // Ohne jede Meldung: nach gut einer Sekunde steht eine andere Laufzeit da.
        const QString vorher = text->text();
        QTest::qWait(1300);
        QVERIFY2(MitLaufzeit(text->text(), ecm), qPrintable(text->text()));
        QVERIFY(text->text() != vorher);

        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
    }

    void langerHinweisGanz() {
        // Ein Hinweis, der in elf Pixel nicht in seine drei Zeilen passt: die Schrift wird kleiner, Lage und
        // Größe bleiben, der ganze Satz steht da und im Tooltip; nach dem Lauf gilt wieder die alte Schrift.
        const QString lang = QStringLiteral(
            "zusammengesetzt (2^7 − 1 teilt die Zahl), Primfaktor 1,23·10^40 bewiesen, kleinerer Teiler erst "
            "sicher, wenn der Rest zerlegt ist: Probedivision bis 1,23·10^20 (geschätzt 3 h); ECM, Kurve 12, B1 = 2000");
        const std::string text = Plattform::ZuUtf8(lang);
        ZeigeFenster([text] { return std::make_unique<TProbeVerfahren>(text, true); });
        WaehleModus(0);
        Element<QLineEdit>(*fenster, "Eingabe")->setText(QStringLiteral("1000000007"));
        auto* hinweis = Element<QLabel>(*fenster, "Hinweis");
        const QRect lage = hinweis->geometry();
        const int pixel = hinweis->font().pixelSize();
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        QTRY_COMPARE(hinweis->text(), lang);
        QCOMPARE(hinweis->toolTip(), lang);
        QCOMPARE(hinweis->geometry(), lage);
        QVERIFY(hinweis->wordWrap());
        QVERIFY(hinweis->font().pixelSize() < pixel);
        QVERIFY(hinweis->heightForWidth(hinweis->width()) <= hinweis->height());
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
        QCOMPARE(hinweis->font().pixelSize(), pixel);
    }

    void fortschrittDerWurzel() {
        // Meldet die Wurzel ihren Anteil und die Restzeit, zeigt der Balken Prozente.
        ZeigeFenster([] {
            return std::make_unique<TProbeVerfahren>("", true, [](long double) {
                return PrimzahlLauf::TFortschritt{PrimzahlLauf::TFortschritt::TPhase::Wurzel, 0, 0, 0.25L, 180};
            });
        });
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        auto* balken = Element<QProgressBar>(*fenster, "Fortschritt");
        QTRY_COMPARE(balken->value(), 250);
        QCOMPARE(balken->maximum(), 1000);
        QCOMPARE(balken->text(), QStringLiteral("25 %"));
        QVERIFY2(MitLaufzeit(Element<QLabel>(*fenster, "FortschrittText")->text(),
                             QStringLiteral("Wurzel wird berechnet …\nRestzeit etwa 3 min")),
                 qPrintable(Element<QLabel>(*fenster, "FortschrittText")->text()));
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
    }

    void riesigeSchrankeKurz_data() {
        QTest::addColumn<double>("teiler");
        QTest::addColumn<double>("wurzel");
        QTest::addColumn<QString>("text");
        QTest::newRow("Zehnerpotenz") << 123456789012345.0 << 3.16e75
                                      << QStringLiteral("Probedivision: Teiler 1,2·10^14 von 3,2·10^75\nRestzeit etwa 2 min");
        QTest::newRow("aufgerundet") << 999999999999.0 << 9.96e299
                                     << QStringLiteral("Probedivision: Teiler 999999999999 von 1,0·10^300\nRestzeit etwa 2 min");
        QTest::newRow("über long double") << 1001.0 << qInf()
                                          << QStringLiteral("Probedivision: Teiler 1001 von über 10^4932\nRestzeit etwa 2 min");
    }

    void riesigeSchrankeKurz() {
        // Teiler und Wurzel einer riesigen Zahl passen gerundet in die Zeile.
        QFETCH(double, teiler);
        QFETCH(double, wurzel);
        QFETCH(QString, text);
        ZeigeFenster([teiler, wurzel] {
            return std::make_unique<TProbeVerfahren>("", true, [teiler, wurzel](long double) {
                return PrimzahlLauf::TFortschritt{PrimzahlLauf::TFortschritt::TPhase::Probedivision, teiler, wurzel,
                                                  0.5L, 90};
            });
        });
        QTest::mouseClick(Element<QPushButton>(*fenster, "Rechne"), Qt::LeftButton);
        auto* fortschritt = Element<QLabel>(*fenster, "FortschrittText");
        QTRY_VERIFY2(MitLaufzeit(fortschritt->text(), text), qPrintable(fortschritt->text()));
        QCOMPARE(Element<QProgressBar>(*fenster, "Fortschritt")->value(), 500);
        QSignalSpy fertig(fenster.get(), &TKelvaro::LaufBeendet);
        fenster->AbbrechenClick();
        QVERIFY(fertig.wait(10000));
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
