#pragma once
// Die Fenstereinheit Sorvanel: das Hauptfenster TKelvaro mit seinen Bedienelementen, der Umschaltung
// der beiden Eingabearten (DatenClick) und dem Primzahltest-Lauf hinter "Rechne" (RechneClick).

#include "run/PrimzahlLauf.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QAction;
class QPalette;
class QButtonGroup;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStringListModel;
class QTimer;

namespace Plattform {
class TSanduhr;
}

namespace Sorvanel {

/// Liefert für jeden Lauf ein frisches Verfahren der Probedivision.
using TVerfahrenFabrik = std::function<std::unique_ptr<PrimzahlLauf::TVerfahren>()>;

/// Das Hauptfenster. Der Lauf arbeitet in einem eigenen Thread; das Fenster zeichnet sich weiter,
/// zeigt den Fortschritt und lässt sich abbrechen oder schließen. Alle Elemente tragen ihren Namen
/// als objectName.
class TKelvaro : public QWidget {
    Q_OBJECT

public:
    /// Das Fenster mit dem voreingestellten Verfahren.
    explicit TKelvaro(QWidget* eltern = nullptr);
    /// Das Fenster mit einem bestimmten Verfahren (für Tests und Messungen).
    explicit TKelvaro(TVerfahrenFabrik fabrik, QWidget* eltern = nullptr);
    /// Hält einen laufenden Lauf an und wartet auf seinen Thread.
    ~TKelvaro() override;

    /// true, solange ein Lauf arbeitet.
    bool LaeuftGerade() const { return laufNummer != 0; }

    /// Die Zeilen der Ausgabeliste, wie sie dastehen.
    QStringList AusgabeZeilen() const;

public slots:
    /// Der Primzahltest-Lauf mit den Eingaben des Fensters; kehrt sofort zurück, der Lauf arbeitet weiter.
    void RechneClick();
    /// Zeigt die Elemente der gewählten Eingabeart.
    void DatenClick();
    /// Setzt den Stoppwunsch des laufenden Laufs.
    void AbbrechenClick();
    /// Kopiert die gewählten Zeilen der Liste (ohne Wahl alle) als Text, eine je Zeile.
    void KopiereAusgabe();
    /// Kopiert die geprüfte Zahl, den Teiler oder den Kofaktor aus der Liste als bloße Ziffern, ohne
    /// Leerzeichen und Zeilenumbrüche, so wie "deine Zahl" sie nimmt. Fehlt der Teil, tut es nichts.
    void KopiereZahl();
    void KopiereTeiler();
    void KopiereKofaktor();
    /// Nach einem fertigen Lauf mit "Primzahl!" über 2^64: fragt nach einer Datei (waehleZertifikatDatei)
    /// und schreibt den Beweis als Zertifikat dorthin, in der Form, die PARI/GP mit primecertisvalid
    /// prüft. Der Beweis rechnet in einem eigenen Thread; das Fenster bleibt bedienbar, der Hinweis
    /// sagt, was geschieht, ein Fehler kommt in den Fehlerkasten.
    void SpeichereZertifikat();

signals:
    /// Nach jedem Lauf, auch nach Abbruch und Fehler, wenn das Fenster wieder bedienbar ist.
    void LaufBeendet();
    /// Nach dem Speichern eines Zertifikats (auch wenn es scheiterte).
    void ZertifikatBeendet();

public:
    /// Fragt nach der Datei für das Zertifikat; leer heißt abgebrochen. Voreingestellt der Dateidialog.
    std::function<QString()> waehleZertifikatDatei;

protected:
    void closeEvent(QCloseEvent* ereignis) override;
    void keyPressEvent(QKeyEvent* ereignis) override;
    void showEvent(QShowEvent* ereignis) override;
    bool focusNextPrevChild(bool vorwaerts) override;

private:
    void BaueElemente();
    void SetzeBedienbar(bool bedienbar);
    void HalteLaufAn();
    void PasseAussenmassAn();
    void SetzeUrteilFarbe(const QColor& schrift);
    void ZeigeVorigesErgebnis(bool vorig);
    void PruefeKopierEintraege();
    void ZeigeStand();

    // Im Thread des Fensters, über die Ereignisschleife aus dem Lauf-Thread gerufen.
    void ZeigeFortschritt(unsigned nummer, PrimzahlLauf::TFortschritt fortschritt, std::int64_t zeitpunkt);
    void ZeigeHinweis(unsigned nummer, const QString& text);
    void HaengeZeilenAn(unsigned nummer, const QStringList& zeilen);
    void BeendeLauf(unsigned nummer);

    TVerfahrenFabrik verfahrenFabrik;

    QLabel* labelExpo = nullptr;
    QSpinBox* spinEditN = nullptr;
    QListView* ausgabe = nullptr;
    QStringListModel* ausgabeModell = nullptr;
    QPushButton* rechne = nullptr;
    QGroupBox* daten = nullptr;
    QButtonGroup* datenGruppe = nullptr;
    QRadioButton* eingebenKnopf = nullptr;
    QRadioButton* berechnenKnopf = nullptr;
    QLabel* labelZahl = nullptr;
    QLineEdit* eingabe = nullptr;
    QLabel* labelErg = nullptr;
    QLabel* labelRZ = nullptr;
    QPushButton* abbrechen = nullptr;
    QProgressBar* fortschrittsBalken = nullptr;
    QLabel* fortschrittsText = nullptr;
    QLabel* hinweis = nullptr;
    QAction* kopieren = nullptr;
    QAction* kopiereZahl = nullptr;
    QAction* kopiereTeiler = nullptr;
    QAction* kopiereKofaktor = nullptr;
    QAction* ohneTabelle = nullptr; ///< im Kontextmenü der Liste, abgehakt: schnell ohne Tabelle
    QAction* zertifikatSpeichern = nullptr; ///< im Kontextmenü, nach einer bewiesenen Primzahl über 2^64
    PrimzahlLauf::TEingaben laufEingaben;   ///< die Eingaben des laufenden bzw. letzten Laufs
    std::optional<PrimzahlLauf::TEingaben> zertifikatZahl; ///< die Primzahl, für die es ein Zertifikat gibt
    std::thread zertifikatThread;
    std::unique_ptr<PrimzahlLauf::TSteuerung> zertifikatSteuerung;
    void BeendeZertifikat(const QString& datei, std::optional<std::string> text, std::optional<std::string> fehler);

    // Der laufende Lauf: Nummer 0 heißt keiner. Meldungen früherer Läufe werden an der Nummer erkannt.
    unsigned laufNummer = 0;
    unsigned letzteNummer = 0;
    std::thread laufThread;
    std::unique_ptr<PrimzahlLauf::TSteuerung> steuerung;
    std::unique_ptr<Plattform::TSanduhr> sanduhr;

    // Das Ergebnis des Lauf-Threads, geschrieben vor seiner letzten Meldung, gelesen nach join().
    struct TAusgang {
        QStringList zeilen;
        PrimzahlLauf::TLaufErgebnis ergebnis;
        bool abgebrochen = false;
        std::optional<std::string> fehler;
    };
    TAusgang ausgang;

    // Was der laufende Lauf tut und seit wann; die Uhr erneuert die Anzeige jede Sekunde.
    std::unique_ptr<PrimzahlLauf::TLaufStand> stand;
    QTimer* uhr = nullptr;
    bool aussenmassAngepasst = false;
    // Die Zahl des laufenden Laufs und die, zu der Urteil und Rechenzeit gehören ("2^521 − 1").
    QString laufZahl;
    QString ergebnisZahl;
};

/// Die Ziffern einer Auflistung von FeldAusgeben (Zeilen zu zehn Zeichen, höchste Gruppe zuerst) als
/// eine Dezimalzahl ohne führende Nullen; "0" für den Wert null.
QString ZiffernDerAuflistung(const QStringList& zeilen);

/// Die Farbe hinter dem Urteil: die der aktiven Titelleiste. Die Auswahlfarbe des Schemas, wenn Rot und
/// Limette darauf mindestens 4 : 1 Kontrast haben, sonst das klassische Dunkelblau (0, 0, 128).
QColor UrteilHintergrund(const QPalette& schema);

/// Lädt Qts eigene Texte (Standardknöpfe, Kontextmenüs) auf Deutsch, wenn das System sie mitbringt
/// (Debian qt6-translations-l10n). Braucht das Anwendungsobjekt; gibt zurück, ob sie geladen sind.
bool LadeDeutscheQtTexte();

} // namespace Sorvanel
