/*
 * Chooses the manual text for a locale and turns picture references found in it into a display
 * width and a Qt resource path, with no state kept between calls.
 */
#include "ui/account/logic/document_rules.h"

#include <QStringList>

QString manualAssetFor(const QLocale& locale)
{
    const bool chinese = locale.language() == QLocale::Chinese;
    const bool traditional = locale.script() == QLocale::TraditionalHanScript || locale.territory() == QLocale::HongKong
        || locale.territory() == QLocale::Taiwan;
    return chinese && traditional ? QStringLiteral("manual/manual-tr.md") : QStringLiteral("manual/manual.md");
}

int manualPictureWidth(const QString& reference, int viewWidth)
{
    // In a view 800 wide, a reference under "images/50/" gets 400 - 104 = 296 and another gets
    // 696.
    const int width = reference.startsWith(QLatin1String("images/50/")) ? viewWidth / 2 - 104 : viewWidth - 104;
    return qMax(0, width);
}

QString manualPicturePath(const QString& reference)
{
    if (reference.isEmpty() || reference.startsWith(QLatin1Char('/')) || reference.contains(QLatin1Char(':'))
        || reference.contains(QLatin1Char('\\'))) {
        return {};
    }
    // Whole parts are compared, so "a..b.png" passes while "a/../b.png" gives an empty path.
    for (const QString& part : reference.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            return {};
        }
    }
    return QStringLiteral(":/assets/manual/") + reference;
}
