/*
 * Connects the Qt-free text services to the Qt window: strings cross between UTF-8 and QString in
 * ZuQString and ZuUtf8, errors appear in a modal box, and TSanduhr shows a busy cursor for as long
 * as it lives or until Beende.
 */
#include "platform/PlattformQt.h"

#include "platform/Plattform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMessageBox>

#include <cmath>

namespace Plattform {

QString AnwendungsTitel() { return QCoreApplication::applicationName(); }

void ZeigeFehlerkasten(std::string_view meldung, QWidget* eltern) {
    QMessageBox kasten(QMessageBox::Critical, AnwendungsTitel(), ZuQString(FehlerkastenText(meldung)),
                       QMessageBox::Ok, eltern);
    kasten.setObjectName(QStringLiteral("Fehlerkasten"));
    // Otherwise Qt could take a message containing tags for rich text.
    kasten.setTextFormat(Qt::PlainText);
    kasten.setWindowModality(Qt::ApplicationModal);
    kasten.exec();
}

TSanduhr::TSanduhr() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }

TSanduhr::~TSanduhr() { Beende(); }

void TSanduhr::Beende() {
    // Qt stacks override cursors, so a second restore, from the destructor after an explicit
    // Beende, would remove another owner's cursor.
    if (!aktiv) return;
    aktiv = false;
    QApplication::restoreOverrideCursor();
}

QString ZuQString(std::string_view text) {
    // The length is passed along because a string_view need not end in a NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ZuUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString DauerText(double sekunden) {
    if (!std::isfinite(sekunden) || sekunden < 0) return QStringLiteral("?");
    // Rounded before the unit is chosen, so 59.6 becomes "1 min 00 s" and not "60 s".
    const auto s = static_cast<long long>(std::llround(sekunden));
    if (s < 60) return QString::number(s) + QStringLiteral(" s");
    if (s < 3600) return QString::number(s / 60) + QStringLiteral(" min ") +
                         QString::number(s % 60).rightJustified(2, u'0') + QStringLiteral(" s");
    if (s < 86400LL * 365) return QString::number(s / 3600) + QStringLiteral(" h ") +
                                  QString::number((s % 3600) / 60).rightJustified(2, u'0') + QStringLiteral(" min");
    return QStringLiteral("über ein Jahr");
}

} // namespace Plattform
