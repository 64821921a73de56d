#include "app/Sorvanel.h"

#include "platform/Plattform.h"
#include "platform/PlattformQt.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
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
    if (!verfahrenFabrik) verfahrenFabrik = [] { return ErzeugeStandardVerfahren(); };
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

TKelvaro::~TKelvaro() { HalteLaufAn(); }

void TKelvaro::BaueElemente() {
    labelExpo = NeuesLabel(this, "LabelExpo", QStringLiteral("2-er Exponent"), {16, 16, 80, 13}, Formschrift(true));

    spinEditN = new TSpinEdit(this);
    spinEditN->setObjectName(QStringLiteral("SpinEditN"));
    spinEditN->setRange(1, 999);
    spinEditN->setValue(13);
    spinEditN->setGeometry(104, 12, 49, 22);

    ausgabe = new QListView(this);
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
    ausgabe->setContextMenuPolicy(Qt::ActionsContextMenu);

    rechne = new QPushButton(QStringLiteral("Rechne"), this);
    rechne->setObjectName(QStringLiteral("Rechne"));
    rechne->setGeometry(432, 32, 57, 25);
    rechne->setFont(Formschrift(true));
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
    {
        QPalette p = labelErg->palette();
        // Qt kennt keine Farbe der aktiven Titelleiste; die Auswahlfarbe des Stils steht ihr am nächsten.
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::WindowText, QColor(Limette.rot, Limette.gruen, Limette.blau));
        labelErg->setPalette(p);
    }

    labelRZ = NeuesLabel(this, "LabelRZ", QStringLiteral("Rechenzeit"), {296, 200, 78, 16}, Formschrift(true, 13));

    // Was nur während eines Laufs zu sehen ist, steht rechts neben und über den Ergebnissen, wo es
    // nichts verdeckt: neben "Rechne" der Knopf zum Abbrechen, darunter Hinweise und Fortschritt.
    abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    abbrechen->setGeometry(496, 32, 81, 25);
    abbrechen->setFont(Formschrift(true));
    abbrechen->setShortcut(QKeySequence(Qt::Key_Escape));
    abbrechen->hide();
    connect(abbrechen, &QPushButton::clicked, this, &TKelvaro::AbbrechenClick);

    hinweis = NeuesLabel(this, "Hinweis", QString(), {440, 62, 193, 34}, Formschrift());
    hinweis->setWordWrap(true);
    hinweis->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fortschrittsBalken = new QProgressBar(this);
    fortschrittsBalken->setObjectName(QStringLiteral("Fortschritt"));
    fortschrittsBalken->setGeometry(440, 128, 193, 18);
    fortschrittsBalken->setRange(0, 1000);
    fortschrittsBalken->setFormat(QStringLiteral("%p %"));
    fortschrittsBalken->hide();

    fortschrittsText = NeuesLabel(this, "FortschrittText", QString(), {440, 150, 193, 30}, Formschrift());
    fortschrittsText->setWordWrap(true);
    fortschrittsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fortschrittsText->hide();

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
    hinweis->clear();
    fortschrittsBalken->setRange(0, 0);
    fortschrittsText->clear();
    schaetzBeginnZeit = -1;
    sanduhr = std::make_unique<Plattform::TSanduhr>();
    SetzeBedienbar(false);

    const unsigned nummer = ++letzteNummer == 0 ? ++letzteNummer : letzteNummer;
    laufNummer = nummer;
    steuerung = std::make_unique<TSteuerung>();
    ausgang = TAusgang{};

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

        TAusgang a;
        try {
            FuehreLaufAus(eingaben, *verfahren, *st, ergebnis);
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
}

void TKelvaro::ZeigeFortschritt(unsigned nummer, TFortschritt f, std::int64_t zeitpunkt) {
    if (nummer != laufNummer) return;
    if (f.phase == TFortschritt::TPhase::Wurzel) {
        fortschrittsBalken->setRange(0, 0);
        fortschrittsText->setText(QStringLiteral("Wurzel wird berechnet …"));
        return;
    }
    const long double anteil = f.wurzel > 0 ? std::clamp(f.teiler / f.wurzel, 0.0L, 1.0L) : 0.0L;
    fortschrittsBalken->setRange(0, 1000);
    fortschrittsBalken->setValue(static_cast<int>(anteil * 1000));
    QString rest;
    if (schaetzBeginnZeit < 0 || zeitpunkt <= schaetzBeginnZeit || f.teiler <= schaetzBeginnTeiler) {
        if (schaetzBeginnZeit < 0) {
            schaetzBeginnZeit = zeitpunkt;
            schaetzBeginnTeiler = f.teiler;
        }
        rest = QStringLiteral("Restzeit wird geschätzt …");
    } else {
        const long double jeMs = (f.teiler - schaetzBeginnTeiler) / static_cast<long double>(zeitpunkt - schaetzBeginnZeit);
        const long double sekunden = (f.wurzel - f.teiler) / jeMs / 1000.0L;
        rest = QStringLiteral("noch etwa ") + Plattform::DauerText(static_cast<double>(sekunden));
    }
    fortschrittsText->setText(QStringLiteral("Teiler ") + Plattform::ZuQString(Plattform::GanzzahlText(f.teiler)) +
                              QStringLiteral("\n") + rest);
}

void TKelvaro::ZeigeHinweis(unsigned nummer, const QString& text) {
    if (nummer != laufNummer) return;
    hinweis->setText(text);
}

void TKelvaro::BeendeLauf(unsigned nummer) {
    if (nummer != laufNummer) return;
    if (laufThread.joinable()) laufThread.join();
    laufNummer = 0;
    steuerung.reset();
    TAusgang a = std::move(ausgang);
    ausgang = TAusgang{};

    ausgabeModell->setStringList(a.zeilen);
    if (a.abgebrochen) {
        hinweis->setText(QStringLiteral("Abgebrochen."));
    } else if (!a.fehler) {
        hinweis->clear();
        const TFarbe farbe = a.ergebnis.farbe;
        QPalette p = labelErg->palette();
        p.setColor(QPalette::WindowText, QColor(farbe.rot, farbe.gruen, farbe.blau));
        labelErg->setPalette(p);
        labelErg->setText(Plattform::ZuQString(a.ergebnis.urteil));
        PasseGroesseAn(labelErg);
        labelRZ->setText(Plattform::ZuQString(a.ergebnis.rechenzeit));
        PasseGroesseAn(labelRZ);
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
    SetzeBedienbar(true);
    sanduhr.reset();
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

void TKelvaro::closeEvent(QCloseEvent* ereignis) {
    HalteLaufAn();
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
