#include "app/Sorvanel.h"

#include "platform/Plattform.h"
#include "platform/PlattformQt.h"
#include "run/Register.h"
#include "run/Zertifikat.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace Sorvanel {

using namespace PrimzahlLauf;

namespace {

// Lage und Außenmaß des Fensters auf dem Bildschirm, der Rahmen eingeschlossen.
constexpr int fensterLinks = 210;
constexpr int fensterOben = 202;
constexpr int aussenBreite = 659;
constexpr int aussenHoehe = 265;

// Wie oft der Lauf-Thread höchstens Fortschritt meldet: das Fenster braucht nur einige Bilder je Sekunde.
constexpr std::int64_t meldeAbstandMs = 200;

// "MS Sans Serif" und "Courier New" gibt es unter Linux nicht; Liberation Sans und Liberation Mono
// haben dieselben Zeichenbreiten, so bleiben Beschriftungen und die zehn Spalten der Liste gleich breit.
QFont Schrift(const char* familie, QFont::StyleHint art, int pixel, bool fett) {
    QFont f{QString::fromLatin1(familie)};
    f.setStyleHint(art);
    f.setPixelSize(pixel);
    f.setBold(fett);
    return f;
}
QFont Formschrift(bool fett = false, int pixel = 11) {
    return Schrift("Liberation Sans", QFont::SansSerif, pixel, fett);
}

// Zeigt einen Wert; Eintippen, Einfügen und Ausschneiden sind gesperrt, nur die Pfeile (Knöpfe und
// Tasten) ändern ihn, in Schritten von 1.
class TSpinEdit final : public QSpinBox {
public:
    explicit TSpinEdit(QWidget* eltern) : QSpinBox(eltern) {
        lineEdit()->setReadOnly(true);
        lineEdit()->setMaxLength(3);
    }
    void stepBy(int schritte) override {
        // Bild auf/ab und Strg+Mausrad gingen sonst um 10.
        if (schritte != 0) QSpinBox::stepBy(schritte > 0 ? 1 : -1);
    }
};

// Die Ausgabeliste zeigt, dass sie den Fokus hat: ein Rahmen in der Auswahlfarbe, zwei Pixel breit. Der
// Stil markiert sonst nur die aktuelle Zeile, und die fehlt in einer leeren Liste oder ehe eine Zeile
// gewählt ist. Der Rahmen ist ein eigenes Element über dem Inhalt: so verschiebt das Blättern ihn nicht
// mit, und Maus und Kontextmenü gehen durch ihn hindurch an die Liste.
class TFokusRahmen final : public QWidget {
public:
    explicit TFokusRahmen(QWidget* liste) : QWidget(liste) {
        setObjectName(QStringLiteral("FokusRahmen"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter maler(this);
        QPen stift(palette().color(QPalette::Active, QPalette::Highlight), 2);
        stift.setJoinStyle(Qt::MiterJoin);
        maler.setPen(stift);
        maler.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

class TAusgabeListe final : public QListView {
public:
    explicit TAusgabeListe(QWidget* eltern) : QListView(eltern), rahmen(new TFokusRahmen(this)) {}

protected:
    void focusInEvent(QFocusEvent* ereignis) override {
        QListView::focusInEvent(ereignis);
        rahmen->setGeometry(rect());
        rahmen->raise();
        rahmen->show();
    }
    void focusOutEvent(QFocusEvent* ereignis) override {
        QListView::focusOutEvent(ereignis);
        rahmen->hide();
    }
    void resizeEvent(QResizeEvent* ereignis) override {
        QListView::resizeEvent(ereignis);
        rahmen->setGeometry(rect());
    }

private:
    TFokusRahmen* rahmen;
};

// Jede Zeile der Liste 16 Pixel hoch.
class TZeilenHoehe final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize groesse = QStyledItemDelegate::sizeHint(option, index);
        groesse.setHeight(16);
        return groesse;
    }
};

QLabel* NeuesLabel(QWidget* eltern, const char* name, const QString& text, const QRect& lage, const QFont& schrift) {
    auto* label = new QLabel(text, eltern);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(schrift);
    label->setGeometry(lage);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Ein Label wächst und schrumpft mit seiner Beschriftung; die linke obere Ecke bleibt.
void PasseGroesseAn(QLabel* label) { label->resize(label->sizeHint()); }

// a zum Anteil anteilA, b zum Rest.
QColor Mische(const QColor& a, const QColor& b, double anteilA) {
    const auto kanal = [anteilA](int x, int y) { return static_cast<int>(std::lround(x * anteilA + y * (1 - anteilA))); };
    return QColor(kanal(a.red(), b.red()), kanal(a.green(), b.green()), kanal(a.blue(), b.blue()));
}

// Die relative Helligkeit einer Farbe (sRGB, linearisiert) und der Kontrast zweier Farben, 1 bis 21.
double Helligkeit(const QColor& c) {
    const auto Linear = [](int kanal) {
        const double x = kanal / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}
double Kontrast(const QColor& a, const QColor& b) {
    const double ha = Helligkeit(a);
    const double hb = Helligkeit(b);
    return (std::max(ha, hb) + 0.05) / (std::min(ha, hb) + 0.05);
}
// Das Urteil soll auf einen Blick lesbar sein: mindestens 4 : 1 für Rot und für Limette.
constexpr double mindestKontrast = 4.0;

// Passt der Text eines umbrechenden Labels nicht in seine Fläche, wird die Schrift kleiner, bis er passt
// (nicht unter kleinstePixel): so steht er ganz da, ohne dass Lage und Größe sich ändern. Der Tooltip
// zeigt ihn immer ganz.
void ZeigeGanz(QLabel* label, const QString& text, int pixel, int kleinstePixel) {
    QFont schrift = label->font();
    label->setText(text);
    for (int p = pixel; p >= kleinstePixel; --p) {
        schrift.setPixelSize(p);
        label->setFont(schrift);
        if (label->heightForWidth(label->width()) <= label->height()) break;
    }
    label->setToolTip(text);
}

// Die Schriftgröße der Hinweise und des Fortschritts und die kleinste, auf die sie schrumpfen.
constexpr int hinweisPixel = 11;
constexpr int hinweisKleinstePixel = 7;

// Welche Zahl ein Lauf prüft, für den Tooltip des Ergebnisses: "2^521 − 1" oder die Ziffern, lange
// Zahlen gekürzt ("1234567890…, 1.000 Ziffern").
QString ZahlName(const TEingaben& eingaben) {
    if (eingaben.modus == 1) return QStringLiteral("2^%1 − 1").arg(eingaben.exponent);
    const QString text = Plattform::ZuQString(eingaben.zahlText);
    if (text.size() <= 24) return text;
    QString ziffern = QString::number(text.size());
    for (qsizetype i = ziffern.size() - 3; i > 0; i -= 3) ziffern.insert(i, u'.');
    return text.left(20) + QStringLiteral("…, ") + ziffern + QStringLiteral(" Zeichen");
}

// Die Teile der Ausgabeliste: die Zahl bis zur ersten Leerzeile, der Teiler zwischen "Teiler sind:"
// und "und", der Kofaktor danach.
struct TListenTeile {
    QStringList zahl, teiler, kofaktor;
};
TListenTeile TeileDerListe(const QStringList& zeilen) {
    TListenTeile t;
    // Erst die Leerzeile schließt die Zahl ab: davor ist sie vielleicht noch nicht ganz aufgelistet.
    const qsizetype leer = zeilen.indexOf(QString());
    if (leer > 0) t.zahl = zeilen.mid(0, leer);
    const qsizetype teiler = zeilen.indexOf(QStringLiteral("Teiler sind:"));
    const qsizetype und = teiler < 0 ? -1 : zeilen.indexOf(QStringLiteral("und"), teiler);
    if (und > teiler + 1 && und + 1 < zeilen.size()) {
        t.teiler = zeilen.mid(teiler + 1, und - teiler - 1);
        t.kofaktor = zeilen.mid(und + 1);
    }
    return t;
}

QStringList ZuQStringList(const std::vector<std::string>& zeilen) {
    QStringList liste;
    liste.reserve(static_cast<qsizetype>(zeilen.size()));
    for (const std::string& z : zeilen) liste.push_back(Plattform::ZuQString(z));
    return liste;
}

} // namespace

TKelvaro::TKelvaro(QWidget* eltern) : TKelvaro(TVerfahrenFabrik{}, eltern) {}

TKelvaro::TKelvaro(TVerfahrenFabrik fabrik, QWidget* eltern)
    : QWidget(eltern, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      verfahrenFabrik(std::move(fabrik)) {
    // Das voreingestellte Verfahren liest den Eintrag "ohne Tabelle rechnen" bei jedem Lauf.
    if (!verfahrenFabrik) verfahrenFabrik = [this] { return ErzeugeStandardVerfahren(0, !ohneTabelle->isChecked()); };
    waehleZertifikatDatei = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Zertifikat speichern"),
                                            QStringLiteral("zertifikat.gp"),
                                            QStringLiteral("Zertifikate für PARI/GP (*.gp);;Alle Dateien (*)"));
    };
    setObjectName(QStringLiteral("Kelvaro"));
    setWindowTitle(QStringLiteral("Primzahltest für lange Zahlen"));
    QIcon symbol;
    for (int groesse : {16, 32, 48, 128, 256}) {
        symbol.addFile(QStringLiteral(":/icons/primzahltest-%1.png").arg(groesse), QSize(groesse, groesse));
    }
    setWindowIcon(symbol);
    setFont(Formschrift());
    // Der Hintergrund in der Farbe der Knopfflächen. Über die Farbe, nicht über die Rolle: die Rolle
    // erbten alle Elemente, und das Urteil zeichnete dann mit den Farben der Knöpfe.
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        setPalette(p);
    }
    setAutoFillBackground(true);
    BaueElemente();
    // Ohne Rahmen ist das Außenmaß das Innenmaß; hat die Plattform einen Rahmen, zieht showEvent ihn ab.
    resize(aussenBreite, aussenHoehe);
    move(fensterLinks, fensterOben);
}

TKelvaro::~TKelvaro() {
    HalteLaufAn();
    if (zertifikatSteuerung) zertifikatSteuerung->Stoppe();
    if (zertifikatThread.joinable()) zertifikatThread.join();
}

void TKelvaro::BaueElemente() {
    labelExpo = NeuesLabel(this, "LabelExpo", QStringLiteral("2-er Exponent"), {16, 16, 80, 13}, Formschrift(true));

    spinEditN = new TSpinEdit(this);
    spinEditN->setObjectName(QStringLiteral("SpinEditN"));
    spinEditN->setRange(1, 999);
    spinEditN->setValue(13);
    spinEditN->setGeometry(104, 12, 49, 22);

    ausgabe = new TAusgabeListe(this);
    ausgabe->setObjectName(QStringLiteral("Ausgabe"));
    ausgabe->setGeometry(16, 48, 265, 169);
    ausgabe->setFont(Schrift("Liberation Mono", QFont::Monospace, 13, true));
    ausgabeModell = new QStringListModel(ausgabe);
    ausgabe->setModel(ausgabeModell);
    ausgabe->setItemDelegate(new TZeilenHoehe(ausgabe));
    ausgabe->setUniformItemSizes(true);
    ausgabe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ausgabe->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ausgabe->setLayoutMode(QListView::Batched);
    ausgabe->setBatchSize(2000);
    kopieren = new QAction(QStringLiteral("Kopieren"), ausgabe);
    kopieren->setObjectName(QStringLiteral("Kopieren"));
    kopieren->setShortcut(QKeySequence::Copy);
    kopieren->setShortcutContext(Qt::WidgetShortcut);
    connect(kopieren, &QAction::triggered, this, &TKelvaro::KopiereAusgabe);
    ausgabe->addAction(kopieren);
    // Die Zahlen als bloße Ziffern, bereit zum Einfügen in "deine Zahl".
    auto* trenner = new QAction(ausgabe);
    trenner->setSeparator(true);
    ausgabe->addAction(trenner);
    const auto NeuerEintrag = [this](const char* name, const QString& text, void (TKelvaro::*slot)()) {
        auto* eintrag = new QAction(text, ausgabe);
        eintrag->setObjectName(QString::fromLatin1(name));
        eintrag->setEnabled(false);
        connect(eintrag, &QAction::triggered, this, slot);
        ausgabe->addAction(eintrag);
        return eintrag;
    };
    kopiereZahl = NeuerEintrag("KopiereZahl", QStringLiteral("Zahl kopieren"), &TKelvaro::KopiereZahl);
    kopiereTeiler = NeuerEintrag("KopiereTeiler", QStringLiteral("Teiler kopieren"), &TKelvaro::KopiereTeiler);
    kopiereKofaktor = NeuerEintrag("KopiereKofaktor", QStringLiteral("Kofaktor kopieren"), &TKelvaro::KopiereKofaktor);
    // Nach einer bewiesenen Primzahl über 2^64: der Beweis als Datei, die ein anderes Werkzeug prüfen kann.
    zertifikatSpeichern = NeuerEintrag("ZertifikatSpeichern", QStringLiteral("Zertifikat speichern …"),
                                       &TKelvaro::SpeichereZertifikat);
    // 2^e − 1 ohne die Tabelle bekannter Zerlegungen rechnen (voreingestellt: mit, jeder Faktor bewiesen).
    auto* trennerTabelle = new QAction(ausgabe);
    trennerTabelle->setSeparator(true);
    ausgabe->addAction(trennerTabelle);
    ohneTabelle = new QAction(QStringLiteral("Ohne Tabelle bekannter Zerlegungen rechnen"), ausgabe);
    ohneTabelle->setObjectName(QStringLiteral("OhneTabelle"));
    ohneTabelle->setCheckable(true);
    ohneTabelle->setChecked(false);
    ausgabe->addAction(ohneTabelle);
    ausgabe->setContextMenuPolicy(Qt::ActionsContextMenu);

    rechne = new QPushButton(QStringLiteral("Rechne"), this);
    rechne->setObjectName(QStringLiteral("Rechne"));
    rechne->setGeometry(432, 32, 57, 25);
    rechne->setFont(Formschrift(true));
    // Der Standardknopf: Eingabetaste in den Feldern und auf dem Knopf startet den Lauf (keyPressEvent).
    rechne->setDefault(true);
    connect(rechne, &QPushButton::clicked, this, &TKelvaro::RechneClick);

    daten = new QGroupBox(QStringLiteral("Daten"), this);
    daten->setObjectName(QStringLiteral("Daten"));
    daten->setGeometry(296, 8, 113, 65);
    daten->setFont(Formschrift(true, 13));
    eingebenKnopf = new QRadioButton(QStringLiteral("eingeben"), daten);
    eingebenKnopf->setObjectName(QStringLiteral("eingeben"));
    eingebenKnopf->setGeometry(8, 19, 100, 20);
    berechnenKnopf = new QRadioButton(QStringLiteral("berechnen"), daten);
    berechnenKnopf->setObjectName(QStringLiteral("berechnen"));
    berechnenKnopf->setGeometry(8, 40, 100, 20);
    datenGruppe = new QButtonGroup(daten);
    datenGruppe->setObjectName(QStringLiteral("DatenGruppe"));
    datenGruppe->addButton(eingebenKnopf, 0);
    datenGruppe->addButton(berechnenKnopf, 1);
    berechnenKnopf->setChecked(true);
    // Auch die Pfeiltasten wechseln den Knopf: es zählt jeder Wechsel des gewählten Eintrags.
    connect(datenGruppe, &QButtonGroup::idToggled, this, [this](int, bool gewaehlt) {
        if (gewaehlt) DatenClick();
    });

    labelZahl = NeuesLabel(this, "LabelZahl", QStringLiteral("deine Zahl"), {296, 104, 61, 13}, Formschrift(true));
    labelZahl->hide();

    eingabe = new QLineEdit(QStringLiteral("147573952589676412927"), this);
    eingabe->setObjectName(QStringLiteral("Eingabe"));
    eingabe->setGeometry(360, 100, 273, 21);
    eingabe->setMaxLength(std::numeric_limits<int>::max());
    eingabe->hide();

    labelErg = NeuesLabel(this, "LabelErg", QStringLiteral("Primzahl"), {296, 152, 69, 20}, Formschrift(true, 16));
    labelErg->setAutoFillBackground(true);
    SetzeUrteilFarbe(QColor(Limette.rot, Limette.gruen, Limette.blau));

    labelRZ = NeuesLabel(this, "LabelRZ", QStringLiteral("Rechenzeit"), {296, 200, 78, 16}, Formschrift(true, 13));
    {
        // Gedimmt (während eines Laufs): die Schrift halb in den Hintergrund, wie es jedes Schema zeigt.
        QPalette p = labelRZ->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText,
                   Mische(p.color(QPalette::Active, QPalette::WindowText), p.color(QPalette::Active, QPalette::Window), 0.4));
        labelRZ->setPalette(p);
    }

    // Was nur während eines Laufs zu sehen ist, steht rechts neben und über den Ergebnissen, wo es
    // nichts verdeckt: neben "Rechne" der Knopf zum Abbrechen, darunter Hinweise und Fortschritt.
    abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    abbrechen->setGeometry(496, 32, 81, 25);
    abbrechen->setFont(Formschrift(true));
    abbrechen->setShortcut(QKeySequence(Qt::Key_Escape));
    abbrechen->hide();
    connect(abbrechen, &QPushButton::clicked, this, &TKelvaro::AbbrechenClick);

    // Drei Zeilen für den Hinweis, vier für den Fortschritt: zwischen "Abbrechen" und "deine Zahl" und
    // zwischen dem Balken und der Rechenzeit.
    hinweis = NeuesLabel(this, "Hinweis", QString(), {440, 59, 193, 40}, Formschrift(false, hinweisPixel));
    hinweis->setWordWrap(true);
    hinweis->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fortschrittsBalken = new QProgressBar(this);
    fortschrittsBalken->setObjectName(QStringLiteral("Fortschritt"));
    fortschrittsBalken->setGeometry(440, 126, 193, 17);
    fortschrittsBalken->setRange(0, 1000);
    fortschrittsBalken->setFormat(QStringLiteral("%p %"));
    fortschrittsBalken->hide();

    fortschrittsText = NeuesLabel(this, "FortschrittText", QString(), {440, 145, 193, 54}, Formschrift());
    fortschrittsText->setWordWrap(true);
    fortschrittsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fortschrittsText->hide();

    // Die Laufzeit zählt weiter, auch wenn das Verfahren gerade nichts meldet.
    uhr = new QTimer(this);
    uhr->setInterval(1000);
    connect(uhr, &QTimer::timeout, this, &TKelvaro::ZeigeStand);

    // Nur die Elemente mit einer Tab-Reihenfolge nehmen den Fokus.
    for (QWidget* w : {static_cast<QWidget*>(labelExpo), static_cast<QWidget*>(labelZahl),
                       static_cast<QWidget*>(labelErg), static_cast<QWidget*>(labelRZ), static_cast<QWidget*>(hinweis),
                       static_cast<QWidget*>(fortschrittsText), static_cast<QWidget*>(fortschrittsBalken),
                       static_cast<QWidget*>(daten)}) {
        w->setFocusPolicy(Qt::NoFocus);
    }
    setTabOrder(spinEditN, ausgabe);
    setTabOrder(ausgabe, rechne);
    setTabOrder(rechne, eingebenKnopf);
    setTabOrder(eingebenKnopf, berechnenKnopf);
    setTabOrder(berechnenKnopf, eingabe);
    setTabOrder(eingabe, abbrechen);
    spinEditN->setFocus();
}

QStringList TKelvaro::AusgabeZeilen() const { return ausgabeModell->stringList(); }

void TKelvaro::DatenClick() {
    if (datenGruppe->checkedId() == 0) {
        labelExpo->hide();
        spinEditN->hide();
        labelZahl->show();
        eingabe->show();
    } else {
        labelExpo->show();
        spinEditN->show();
        labelZahl->hide();
        eingabe->hide();
    }
}

void TKelvaro::SetzeBedienbar(bool bedienbar) {
    for (QWidget* w : {static_cast<QWidget*>(rechne), static_cast<QWidget*>(spinEditN),
                       static_cast<QWidget*>(daten), static_cast<QWidget*>(eingabe)}) {
        w->setEnabled(bedienbar);
    }
    if (bedienbar) {
        // Der Fokus kehrt vom verschwindenden "Abbrechen" zu "Rechne" zurück, wo der Lauf begann.
        if (abbrechen->hasFocus()) rechne->setFocus(Qt::OtherFocusReason);
    } else {
        abbrechen->setEnabled(true);
        abbrechen->show();
        if (rechne->hasFocus() || QApplication::focusWidget() == nullptr || !QApplication::focusWidget()->isEnabled()) {
            abbrechen->setFocus(Qt::OtherFocusReason);
        }
    }
    abbrechen->setVisible(!bedienbar);
    fortschrittsBalken->setVisible(!bedienbar);
    fortschrittsText->setVisible(!bedienbar);
}

void TKelvaro::RechneClick() {
    if (LaeuftGerade()) return;

    TEingaben eingaben;
    eingaben.modus = datenGruppe->checkedId() == 0 ? 0 : 1;
    eingaben.exponent = spinEditN->value();
    eingaben.zahlText = Plattform::ZuUtf8(eingabe->text());
    std::unique_ptr<TVerfahren> verfahren = verfahrenFabrik();

    // Der Lauf leert die Liste als Erstes; das Fenster zeigt es sofort.
    ausgabeModell->setStringList({});
    PruefeKopierEintraege();
    hinweis->clear();
    hinweis->setToolTip(QString());
    hinweis->setFont(Formschrift(false, hinweisPixel));
    fortschrittsBalken->setRange(0, 0);
    fortschrittsText->clear();
    laufZahl = ZahlName(eingaben);
    laufEingaben = eingaben;
    zertifikatZahl.reset();
    zertifikatSpeichern->setEnabled(false);
    stand = std::make_unique<TLaufStand>(Plattform::MonotoneMillisekunden());
    ZeigeVorigesErgebnis(true);
    sanduhr = std::make_unique<Plattform::TSanduhr>();
    SetzeBedienbar(false);

    const unsigned nummer = ++letzteNummer == 0 ? ++letzteNummer : letzteNummer;
    laufNummer = nummer;
    steuerung = std::make_unique<TSteuerung>();
    ausgang = TAusgang{};
    ZeigeStand();
    uhr->start();

    TSteuerung* st = steuerung.get();
    laufThread = std::thread([this, nummer, st, eingaben = std::move(eingaben),
                              verfahren = std::move(verfahren)]() {
        TLaufErgebnis ergebnis;
        // Rückmeldungen kommen aus dem Thread des Laufs (bei Verfahren mit mehreren Threads vielleicht
        // aus einem anderen): der Riegel schützt die Zählung der gemeldeten Zeilen und die Uhr.
        std::mutex riegel;
        std::size_t gemeldeteZeilen = 0;
        std::int64_t zuletztGemeldet = -meldeAbstandMs;
        // Neue Zeilen gehen mit ans Fenster, solange der Lauf in einer Rückmeldung steht und nicht schreibt.
        const auto meldeNeueZeilen = [&] {
            if (ergebnis.zeilen.size() <= gemeldeteZeilen) return;
            QStringList neu;
            for (std::size_t i = gemeldeteZeilen; i < ergebnis.zeilen.size(); ++i) {
                neu.push_back(Plattform::ZuQString(ergebnis.zeilen[i]));
            }
            gemeldeteZeilen = ergebnis.zeilen.size();
            QMetaObject::invokeMethod(this, [this, nummer, neu] { HaengeZeilenAn(nummer, neu); },
                                      Qt::QueuedConnection);
        };
        st->fortschritt = [&](const TFortschritt& f) {
            const std::lock_guard<std::mutex> sperre(riegel);
            const std::int64_t jetzt = Plattform::MonotoneMillisekunden();
            if (jetzt - zuletztGemeldet < meldeAbstandMs) return;
            zuletztGemeldet = jetzt;
            meldeNeueZeilen();
            QMetaObject::invokeMethod(this, [this, nummer, f, jetzt] { ZeigeFortschritt(nummer, f, jetzt); },
                                      Qt::QueuedConnection);
        };
        st->hinweis = [&](const std::string& text) {
            const std::lock_guard<std::mutex> sperre(riegel);
            meldeNeueZeilen();
            const QString q = Plattform::ZuQString(text);
            QMetaObject::invokeMethod(this, [this, nummer, q] { ZeigeHinweis(nummer, q); }, Qt::QueuedConnection);
        };

        // N und W erscheinen, sobald sie aufgelistet sind, nicht erst mit der nächsten Rückmeldung.
        const TZeilenFertig zeilenFertig = [&](const std::vector<std::string>&) {
            const std::lock_guard<std::mutex> sperre(riegel);
            meldeNeueZeilen();
        };

        TAusgang a;
        try {
            FuehreLaufAus(eingaben, *verfahren, *st, ergebnis, zeilenFertig);
        } catch (const EAbbruch&) {
            a.abgebrochen = true;
        } catch (const std::exception& fehler) {
            // Der Umwandlungsfehler und alles Unvorhergesehene (etwa zu wenig Speicher) zeigt der Fehlerkasten,
            // auf Deutsch.
            a.fehler = Plattform::FehlerText(fehler);
        }
        st->fortschritt = nullptr;
        st->hinweis = nullptr;
        a.zeilen = ZuQStringList(ergebnis.zeilen);
        ergebnis.zeilen.clear();
        a.ergebnis = std::move(ergebnis);
        // Das Fenster liest ausgang erst nach join(): der Thread ist dann fertig.
        ausgang = std::move(a);
        QMetaObject::invokeMethod(this, [this, nummer] { BeendeLauf(nummer); }, Qt::QueuedConnection);
    });
}

void TKelvaro::AbbrechenClick() {
    if (!LaeuftGerade()) return;
    // Der Knopf bleibt bedienbar (ein zweiter Klick tut nichts): gesperrt gäbe er den Fokus weiter.
    steuerung->Stoppe();
    hinweis->setText(QStringLiteral("Wird abgebrochen …"));
}

void TKelvaro::HaengeZeilenAn(unsigned nummer, const QStringList& zeilen) {
    if (nummer != laufNummer) return;
    // Ein neues Modell auf einmal statt Zeile für Zeile: so bleiben auch 100.000 Zeilen schnell.
    QStringList alle = ausgabeModell->stringList();
    alle += zeilen;
    ausgabeModell->setStringList(alle);
    PruefeKopierEintraege();
}

void TKelvaro::ZeigeFortschritt(unsigned nummer, TFortschritt f, std::int64_t zeitpunkt) {
    if (nummer != laufNummer || !stand) return;
    stand->Fortschritt(f, zeitpunkt);
    ZeigeStand();
}

void TKelvaro::ZeigeHinweis(unsigned nummer, const QString& text) {
    if (nummer != laufNummer || !stand) return;
    stand->Hinweis(Plattform::ZuUtf8(text), Plattform::MonotoneMillisekunden());
    ZeigeGanz(hinweis, text, hinweisPixel, hinweisKleinstePixel);
    ZeigeStand();
}

void TKelvaro::ZeigeStand() {
    if (!stand) return;
    const TLaufStand::TAnzeige a = stand->Stand(Plattform::MonotoneMillisekunden());
    if (!(a.anteil >= 0)) {
        fortschrittsBalken->setRange(0, 0); // unbekannt (auch NaN): der Balken läuft hin und her
    } else {
        fortschrittsBalken->setRange(0, 1000);
        fortschrittsBalken->setValue(static_cast<int>(std::min(a.anteil, 1.0L) * 1000));
    }
    QStringList zeilen;
    for (const std::string* teil : {&a.verfahren, &a.erwartung, &a.daneben, &a.seit}) {
        if (!teil->empty()) zeilen.push_back(Plattform::ZuQString(*teil));
    }
    ZeigeGanz(fortschrittsText, zeilen.join(u'\n'), hinweisPixel, hinweisKleinstePixel);
}

void TKelvaro::BeendeLauf(unsigned nummer) {
    if (nummer != laufNummer) return;
    if (laufThread.joinable()) laufThread.join();
    laufNummer = 0;
    steuerung.reset();
    TAusgang a = std::move(ausgang);
    ausgang = TAusgang{};

    ausgabeModell->setStringList(a.zeilen);
    PruefeKopierEintraege();
    uhr->stop();
    stand.reset();
    hinweis->setToolTip(QString());
    hinweis->setFont(Formschrift(false, hinweisPixel));
    // Nach Abbruch und Fehler bleiben Urteil und Rechenzeit des vorigen Laufs gedimmt stehen, mit der
    // Zahl, zu der sie gehören; erst ein fertiger Lauf zeigt wieder ein aktuelles Ergebnis.
    if (a.abgebrochen) {
        hinweis->setText(QStringLiteral("Abgebrochen."));
    } else if (!a.fehler) {
        hinweis->clear();
        ergebnisZahl = laufZahl;
        ZeigeVorigesErgebnis(false);
        const TFarbe farbe = a.ergebnis.farbe;
        SetzeUrteilFarbe(QColor(farbe.rot, farbe.gruen, farbe.blau));
        labelErg->setText(Plattform::ZuQString(a.ergebnis.urteil));
        PasseGroesseAn(labelErg);
        labelRZ->setText(Plattform::ZuQString(a.ergebnis.rechenzeit));
        PasseGroesseAn(labelRZ);
        if (a.ergebnis.prim && IstUeber2Hoch64(laufEingaben)) {
            zertifikatZahl = laufEingaben;
            zertifikatSpeichern->setEnabled(!zertifikatThread.joinable());
        }
    } else {
        hinweis->clear();
    }
    SetzeBedienbar(true);
    sanduhr.reset();
    if (a.fehler) Plattform::ZeigeFehlerkasten(*a.fehler, this);
    emit LaufBeendet();
}

void TKelvaro::HalteLaufAn() {
    if (!LaeuftGerade()) return;
    steuerung->Stoppe();
    if (laufThread.joinable()) laufThread.join();
    // Die Meldung des Threads, dass er fertig ist, trägt eine alte Nummer und verfällt.
    laufNummer = 0;
    steuerung.reset();
    ausgang = TAusgang{};
    uhr->stop();
    stand.reset();
    SetzeBedienbar(true);
    sanduhr.reset();
}

void TKelvaro::SetzeUrteilFarbe(const QColor& schrift) {
    QPalette p = labelErg->palette();
    const QColor grund = UrteilHintergrund(palette());
    for (QPalette::ColorGroup gruppe : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(gruppe, QPalette::Window, grund);
        p.setColor(gruppe, QPalette::WindowText, schrift);
    }
    // Gedimmt (das Urteil des vorigen Laufs, während ein neuer arbeitet): Grund und Schrift halb zur
    // Knopffläche hin, noch lesbar, aber sichtbar nicht mehr das aktuelle Urteil.
    const QColor flaeche = palette().color(QPalette::Active, QPalette::Window);
    const QColor grundGedimmt = Mische(grund, flaeche, 0.45);
    p.setColor(QPalette::Disabled, QPalette::Window, grundGedimmt);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Mische(schrift, grundGedimmt, 0.55));
    labelErg->setPalette(p);
}

void TKelvaro::ZeigeVorigesErgebnis(bool vorig) {
    // Gesperrt zeichnen die Labels mit ihren gedimmten Farben; Text und Farbe bleiben, wie sie sind.
    labelErg->setEnabled(!vorig);
    labelRZ->setEnabled(!vorig);
    QString tipp;
    if (vorig) {
        tipp = ergebnisZahl.isEmpty() ? QStringLiteral("Noch kein Lauf ist fertig geworden.")
                                      : QStringLiteral("Ergebnis des vorigen Laufs, für ") + ergebnisZahl;
    }
    labelErg->setToolTip(tipp);
    labelRZ->setToolTip(tipp);
}

void TKelvaro::PruefeKopierEintraege() {
    const TListenTeile teile = TeileDerListe(ausgabeModell->stringList());
    kopiereZahl->setEnabled(!teile.zahl.isEmpty());
    // Teiler und Kofaktor stehen erst nach dem Lauf sicher ganz da.
    kopiereTeiler->setEnabled(!LaeuftGerade() && !teile.teiler.isEmpty());
    kopiereKofaktor->setEnabled(!LaeuftGerade() && !teile.kofaktor.isEmpty());
}

void TKelvaro::KopiereZahl() {
    const TListenTeile teile = TeileDerListe(ausgabeModell->stringList());
    if (!teile.zahl.isEmpty()) QApplication::clipboard()->setText(ZiffernDerAuflistung(teile.zahl));
}

void TKelvaro::KopiereTeiler() {
    const TListenTeile teile = TeileDerListe(ausgabeModell->stringList());
    if (!LaeuftGerade() && !teile.teiler.isEmpty()) QApplication::clipboard()->setText(ZiffernDerAuflistung(teile.teiler));
}

void TKelvaro::KopiereKofaktor() {
    const TListenTeile teile = TeileDerListe(ausgabeModell->stringList());
    if (!LaeuftGerade() && !teile.kofaktor.isEmpty()) QApplication::clipboard()->setText(ZiffernDerAuflistung(teile.kofaktor));
}

void TKelvaro::keyPressEvent(QKeyEvent* ereignis) {
    // Die Eingabetaste, die kein Element für sich nimmt (Zahlfeld, Exponent, Liste, Radioknöpfe,
    // "Rechne" selbst), wirkt wie ein Klick auf den Standardknopf. Während eines Laufs tut sie nichts.
    if (ereignis->key() == Qt::Key_Return || ereignis->key() == Qt::Key_Enter) {
        if (!LaeuftGerade() && rechne->isEnabled()) rechne->click();
        ereignis->accept();
        return;
    }
    QWidget::keyPressEvent(ereignis);
}

void TKelvaro::KopiereAusgabe() {
    const QStringList zeilen = ausgabeModell->stringList();
    QModelIndexList gewaehlt = ausgabe->selectionModel()->selectedRows();
    std::sort(gewaehlt.begin(), gewaehlt.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    if (gewaehlt.isEmpty()) {
        for (const QString& z : zeilen) text += z + u'\n';
    } else {
        for (const QModelIndex& i : gewaehlt) text += zeilen.at(i.row()) + u'\n';
    }
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TKelvaro::SpeichereZertifikat() {
    if (!zertifikatZahl || zertifikatThread.joinable()) return;
    const QString datei = waehleZertifikatDatei ? waehleZertifikatDatei() : QString();
    if (datei.isEmpty()) return;
    zertifikatSpeichern->setEnabled(false);
    if (!LaeuftGerade()) hinweis->setText(QStringLiteral("Zertifikat wird berechnet …"));
    zertifikatSteuerung = std::make_unique<TSteuerung>();
    TSteuerung* st = zertifikatSteuerung.get();
    zertifikatThread = std::thread([this, st, datei, eingaben = *zertifikatZahl] {
        std::optional<std::string> text, fehler;
        try {
            text = ZertifikatDerZahl(eingaben, *st);
        } catch (const EAbbruch&) {
            return; // nur beim Schließen des Fensters: dort wird der Thread abgeholt
        } catch (const std::exception& e) {
            fehler = Plattform::FehlerText(e);
        }
        QMetaObject::invokeMethod(
            this, [this, datei, text, fehler] { BeendeZertifikat(datei, text, fehler); }, Qt::QueuedConnection);
    });
}

void TKelvaro::BeendeZertifikat(const QString& datei, std::optional<std::string> text,
                                std::optional<std::string> fehler) {
    if (zertifikatThread.joinable()) zertifikatThread.join();
    zertifikatSteuerung.reset();
    if (!fehler && !text) fehler = "Kein Zertifikat: der Beweis fand keinen Abstieg";
    if (!fehler) {
        QSaveFile ziel(datei);
        const QByteArray inhalt = QByteArray::fromStdString(*text);
        if (!ziel.open(QIODevice::WriteOnly) || ziel.write(inhalt) != inhalt.size() || !ziel.commit())
            fehler = "Das Zertifikat lässt sich nicht nach " + Plattform::ZuUtf8(datei) + " schreiben";
    }
    if (!LaeuftGerade()) {
        hinweis->setText(fehler ? QString() : QStringLiteral("Zertifikat gespeichert: %1").arg(datei));
    }
    zertifikatSpeichern->setEnabled(zertifikatZahl.has_value());
    if (fehler) Plattform::ZeigeFehlerkasten(*fehler, this);
    emit ZertifikatBeendet();
}

void TKelvaro::closeEvent(QCloseEvent* ereignis) {
    HalteLaufAn();
    if (zertifikatSteuerung) zertifikatSteuerung->Stoppe();
    if (zertifikatThread.joinable()) zertifikatThread.join();
    QWidget::closeEvent(ereignis);
}

bool TKelvaro::focusNextPrevChild(bool vorwaerts) {
    // Die Radiogruppe ist ein Halt der Tab-Reihenfolge: den Fokus nimmt nur der gewählte Eintrag,
    // zwischen den Einträgen wechseln die Pfeiltasten.
    if (!QWidget::focusNextPrevChild(vorwaerts)) return false;
    auto* knopf = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    if (knopf != nullptr && knopf->parentWidget() == daten && !knopf->isChecked()) {
        if (QAbstractButton* gewaehlt = datenGruppe->checkedButton()) {
            gewaehlt->setFocus(vorwaerts ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
    }
    return true;
}

void TKelvaro::showEvent(QShowEvent* ereignis) {
    QWidget::showEvent(ereignis);
    if (aussenmassAngepasst) return;
    aussenmassAngepasst = true;
    // Den Rahmen kennt das Fenster erst, wenn es zu sehen ist; unter X11 meldet der Fenstermanager ihn
    // manchmal erst etwas später.
    QTimer::singleShot(0, this, &TKelvaro::PasseAussenmassAn);
    QTimer::singleShot(300, this, &TKelvaro::PasseAussenmassAn);
}

void TKelvaro::PasseAussenmassAn() {
    const QRect aussen = frameGeometry();
    const QRect innen = geometry();
    const int rahmenBreite = aussen.width() - innen.width();
    const int rahmenHoehe = aussen.height() - innen.height();
    if (size() != QSize(aussenBreite - rahmenBreite, aussenHoehe - rahmenHoehe)) {
        resize(aussenBreite - rahmenBreite, aussenHoehe - rahmenHoehe);
    }
    if (pos() != QPoint(fensterLinks, fensterOben)) move(fensterLinks, fensterOben);
}

QString ZiffernDerAuflistung(const QStringList& zeilen) {
    QString ziffern;
    for (const QString& z : zeilen) ziffern += z.trimmed();
    const qsizetype erste = ziffern.indexOf(QRegularExpression(QStringLiteral("[^0]")));
    return erste < 0 ? QStringLiteral("0") : ziffern.mid(erste);
}

QColor UrteilHintergrund(const QPalette& schema) {
    // Qt nennt die Farbe der Titelleiste nicht; die Stile zeichnen die aktive Titelleiste innerer Fenster
    // in der Auswahlfarbe. Die gilt, wenn Rot und Limette auf ihr gut lesbar sind, sonst das klassische
    // Dunkelblau (die helle Auswahlfarbe #308CC6 gäbe für Rot kaum 1,1 : 1).
    const QColor titel = schema.color(QPalette::Active, QPalette::Highlight);
    const QColor rot(Rot.rot, Rot.gruen, Rot.blau);
    const QColor limette(Limette.rot, Limette.gruen, Limette.blau);
    if (Kontrast(rot, titel) >= mindestKontrast && Kontrast(limette, titel) >= mindestKontrast) return titel;
    return QColor(0, 0, 128);
}

bool LadeDeutscheQtTexte() {
    // Die Übersetzung gehört der Anwendung und lebt so lange wie sie.
    auto* uebersetzung = new QTranslator(QCoreApplication::instance());
    if (!uebersetzung->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete uebersetzung;
        return false;
    }
    QCoreApplication::installTranslator(uebersetzung);
    return true;
}

} // namespace Sorvanel
