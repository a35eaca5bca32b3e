#include "app/theme/app_fonts.h"

#include "core/log.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace {

// Each shipped family is registered the first time it is asked for.
QString registeredFamily(const QString& settingsName)
{
    static QHash<QString, QString> families;
    if (const auto it = families.constFind(settingsName); it != families.constEnd()) {
        return *it;
    }
    static const QHash<QString, QString> files {
        {QStringLiteral("ComicNeue"), QStringLiteral(":/assets/fonts/ComicNeue-Regular.ttf")},
        {QStringLiteral("IndieFlower"), QStringLiteral(":/assets/fonts/IndieFlower-Regular.ttf")},
        {QStringLiteral("BalooBhai2"), QStringLiteral(":/assets/fonts/BalooBhai2-Regular.ttf")},
        {QStringLiteral("Inconsolata"), QStringLiteral(":/assets/fonts/Inconsolata-Regular.ttf")},
        {QStringLiteral("Neucha"), QStringLiteral(":/assets/fonts/Neucha-Regular.ttf")},
    };
    QString family = settingsName;
    if (const auto file = files.constFind(settingsName); file != files.constEnd()) {
        const int id = QFontDatabase::addApplicationFont(*file);
        const QStringList found = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (found.isEmpty()) {
            debugLog(QStringLiteral("字体加载失败: ") + *file);
        } else {
            family = found.first();
        }
    }
    families.insert(settingsName, family);
    return family;
}

} // namespace

QString AppFonts::familyFor(const QString& settingsName)
{
#ifndef Q_OS_WIN
    // "宋体" names a Windows font; elsewhere the platform's default stands in for it.
    if (settingsName == u"宋体") {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
#endif
    if (settingsName == u"local") {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return registeredFamily(settingsName);
}

QFont AppFonts::font(const QString& settingsName, int pixelSize)
{
    QFont f = QGuiApplication::font();
    f.setFamilies({familyFor(settingsName)});
    if (pixelSize > 0) {
        f.setPixelSize(pixelSize);
    }
    return f;
}
