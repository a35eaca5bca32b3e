#include "ui/device_settings/logic/time_rules.h"

#include <QDateTime>
#include <QRegularExpression>

std::optional<QString> formatDateTimeWithoutTimezone(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression zone(QStringLiteral(R"(\s?(?:Z|[+\-]\d{2}:?\d{2})$)"));
    QString local = trimmed;
    const QRegularExpressionMatch match = zone.match(local);
    if (match.hasMatch()) {
        local.remove(match.capturedStart(), match.capturedLength());
    }
    // Read as UTC so that the device's wall-clock time is shown exactly as it is (no
    // conversion, no daylight-saving gap of the computer's zone).
    QDateTime parsed = QDateTime::fromString(local + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        QString withT = local;
        const qsizetype space = withT.indexOf(QLatin1Char(' '));
        if (space >= 0) {
            withT[space] = QLatin1Char('T');
            parsed = QDateTime::fromString(withT + QLatin1Char('Z'), Qt::ISODateWithMs);
        }
    }
    return parsed.isValid() ? parsed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : local;
}
