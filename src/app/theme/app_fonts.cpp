#include "app/theme/app_fonts.h"

#include "core/log.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>

#include <optional>

namespace {

// Each shipped family is registered the first time it is asked for.
QString registeredFamily(const QString& settingsName)
{
    static QHash<QString, QString> families;
    if (const auto it = families.constFind(settingsName); it != families.constEnd()) {
        return *it;
    }
    // The regular face first: its family name is the one set. A family with a bold face
    // ships it beside the regular one (one release, one family name); the others are
    // thickened by the toolkit for bold text.
    static const QHash<QString, QStringList> files {
        {QStringLiteral("ComicNeue"),
            {QStringLiteral(":/assets/fonts/ComicNeue-Regular.ttf"),
                QStringLiteral(":/assets/fonts/ComicNeue-Bold.ttf")}},
        {QStringLiteral("IndieFlower"), {QStringLiteral(":/assets/fonts/IndieFlower-Regular.ttf")}},
        {QStringLiteral("BalooBhai2"),
            {QStringLiteral(":/assets/fonts/BalooBhai2-Regular.ttf"),
                QStringLiteral(":/assets/fonts/BalooBhai2-Bold.ttf")}},
        {QStringLiteral("Inconsolata"),
            {QStringLiteral(":/assets/fonts/Inconsolata-Regular.ttf"),
                QStringLiteral(":/assets/fonts/Inconsolata-Bold.ttf")}},
        {QStringLiteral("Neucha"), {QStringLiteral(":/assets/fonts/Neucha-Regular.ttf")}},
    };
    QString family = settingsName;
    if (const auto faces = files.constFind(settingsName); faces != files.constEnd()) {
        for (const QString& file : *faces) {
            const int id = QFontDatabase::addApplicationFont(file);
            const QStringList found = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (found.isEmpty()) {
                debugLog(QStringLiteral("字体加载失败: ") + file);
            } else if (family == settingsName) {
                family = found.first();
            }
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

namespace {

// The alphabet an interface language is written in, where a shipped font may lack it.
std::optional<QFontDatabase::WritingSystem> alphabetOf(Language language)
{
    switch (language) {
    case Language::ru_RU:
        return QFontDatabase::Cyrillic;
    case Language::en_US:
        return QFontDatabase::Latin;
    case Language::zh_CN:
    case Language::zh_HK:
        break;
    }
    return std::nullopt;
}

} // namespace

QString AppFonts::uiFamilyFor(const QString& settingsName, Language language)
{
    const QString family = familyFor(settingsName);
    const std::optional<QFontDatabase::WritingSystem> alphabet = alphabetOf(language);
    if (!alphabet || QFontDatabase::writingSystems(family).contains(*alphabet)) {
        return family;
    }
    // The family the platform's font resolves to (its name may be an alias such as
    // "Sans Serif").
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
}

QFont AppFonts::uiFont(const QString& settingsName, Language language, int pixelSize)
{
    QFont f = QGuiApplication::font();
    f.setFamilies({uiFamilyFor(settingsName, language)});
    if (pixelSize > 0) {
        f.setPixelSize(pixelSize);
    }
    return f;
}
