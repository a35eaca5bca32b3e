#include "app/theme/app_fonts.h"

#include "core/log.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace {

const QHash<QString, QString>& registered()
{
    static const QHash<QString, QString> families = [] {
        const std::pair<const char*, const char*> files[] = {
            {"ComicNeue", ":/assets/fonts/ComicNeue-Regular.ttf"},
            {"IndieFlower", ":/assets/fonts/IndieFlower-Regular.ttf"},
            {"BalooBhai2", ":/assets/fonts/BalooBhai2-Regular.ttf"},
            {"Inconsolata", ":/assets/fonts/Inconsolata-Regular.ttf"},
            {"Neucha", ":/assets/fonts/Neucha-Regular.ttf"},
        };
        QHash<QString, QString> out;
        for (const auto& [name, file] : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList found = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (found.isEmpty()) {
                debugLog(QStringLiteral("字体加载失败: ") + QString::fromLatin1(file));
                continue;
            }
            out.insert(QString::fromLatin1(name), found.first());
        }
        return out;
    }();
    return families;
}

} // namespace

QString AppFonts::familyFor(const QString& settingsName)
{
    if (settingsName == u"local") {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return registered().value(settingsName, settingsName);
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
