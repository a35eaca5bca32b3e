/*
 * Puts the theme built from the settings into force across the application. The constructor
 * installs the base style and watches the settings; apply() then builds the theme, sets palette,
 * style sheet, font and kit style, and announces the result with themeChanged. The style sheet is
 * a template whose @name@ markers are replaced by colours and by paths of arrow images written to
 * a temporary directory. The system's dark preference is read from the palette once, before
 * apply() replaces that palette.
 */
#include "app/theme/theme_applier.h"

#include "app/settings/app_config_bloc.h"
#include "app/theme/app_fonts.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <tuple>

namespace {

bool initialSystemDark()
{
    // Kept from the first call on, because apply() overwrites the application palette: read again
    // under the dark theme, it would report the theme's own window colour. A lightness below 128,
    // on a scale up to 255, counts as dark.
    static const bool dark = [] {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightness() < 128;
    }();
    return dark;
}

bool runningOnWindows()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

qreal devicePixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QString readStyleSheetTemplate()
{
    QFile file(QStringLiteral(":/assets/themes/app.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

bool ThemeApplier::systemPrefersDark()
{
    return initialSystemDark();
}

ThemeApplier::ThemeApplier(AppConfigBloc& bloc, QObject* parent)
    : QObject(parent)
    , m_systemDark(initialSystemDark())
{
    // The factory returns null for a style it does not have; the current style then stays.
    // QApplication takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    // These are the settings apply() and the theme builders read. A setting newly used by the
    // theme has to be added to this tuple as well.
    bloc.watch(
        this, [](const AppConfig& c) { return std::tuple(c.fontFamily, c.themeColor, c.themeMode, c.language); },
        [this](const AppConfig& c) { apply(c); });
}

ThemeApplier::~ThemeApplier() = default;

QString ThemeApplier::arrowImage(const QString& direction, const QColor& colour)
{
    // Created on first need and kept as long as this object, since the style sheet refers to files
    // in it; QTemporaryDir removes the directory when destroyed.
    if (!m_arrows) {
        m_arrows = std::make_unique<QTemporaryDir>();
    }
    // Named by colour: the style sheet's image cache keeps a file once it has read it.
    const QString path = m_arrows->filePath(direction + u'-' + colour.name().mid(1) + QStringLiteral(".svg"));
    // The up arrow in #1f1f1f is up-1f1f1f.svg, so returning to an earlier colour reuses its file.
    if (!QFile::exists(path)) {
        // In SVG y grows downwards: the up arrow has its base at y 6 and its tip at y 0.
        const QString points = direction == u"up" ? QStringLiteral("0,6 10,6 5,0") : QStringLiteral("0,0 10,0 5,6");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"6\" "
                                      "viewBox=\"0 0 10 6\"><polygon points=\"%1\" fill=\"%2\"/></svg>")
                           .arg(points, colour.name())
                           .toUtf8());
        }
    }
    return path;
}

void ThemeApplier::apply(const AppConfig& config)
{
    const qreal dpr = devicePixelRatio();
    const AppTheme theme = showsDarkTheme(config.themeMode, m_systemDark) ? darkTheme(config, dpr)
                                                                          : lightTheme(config, runningOnWindows(), dpr);
    m_current = theme;

    QPalette pal;
    pal.setColor(QPalette::Window, theme.scaffoldBackground);
    pal.setColor(QPalette::WindowText, theme.text);
    pal.setColor(QPalette::Base, theme.canvas);
    pal.setColor(QPalette::AlternateBase, theme.scaffoldBackground);
    pal.setColor(QPalette::Text, theme.text);
    pal.setColor(QPalette::Button, theme.canvas);
    pal.setColor(QPalette::ButtonText, theme.text);
    pal.setColor(QPalette::Highlight, theme.textSelection);
    pal.setColor(QPalette::HighlightedText, theme.text);
    pal.setColor(QPalette::Link, theme.primary);
    pal.setColor(QPalette::ToolTipBase, theme.canvas);
    pal.setColor(QPalette::ToolTipText, theme.text);
    pal.setColor(QPalette::PlaceholderText, theme.secondaryText);
    // These must follow the calls above: setColor() without a group sets the role for all groups,
    // disabled included.
    pal.setColor(QPalette::Disabled, QPalette::Text, theme.secondaryText);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, theme.secondaryText);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, theme.secondaryText);
    QApplication::setPalette(pal);

    // The style sheet only styles scroll bars, fields and tool tips. The first one is put
    // into force at once, while no page exists yet: pages are then polished with it once,
    // when they first show (applied later, it would polish every shown widget again before
    // the first frame). Later ones follow at the next turn of the event loop, once for a
    // burst of changes.
    m_pendingSheet = theme;
    if (!m_sheetInForce) {
        m_sheetInForce = true;
        applyStyleSheet(theme);
    } else if (!m_sheetQueued) {
        m_sheetQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared first, so a later change can queue a call again. Three changes within one
            // turn queue one call, which uses the theme of the last.
            m_sheetQueued = false;
            applyStyleSheet(m_pendingSheet);
        });
    }

    QFont font = AppFonts::uiFont(theme.fontFamily, config.language);
    font.setPixelSize(14);
    QApplication::setFont(font);

    // Set before the signal, so slots of themeChanged already find the new kit style.
    KitResources::instance().setStyle(kitStyleFor(theme));
    emit themeChanged(theme);
}

void ThemeApplier::applyStyleSheet(const AppTheme& theme)
{
    // If the template cannot be opened the text is empty, the replacements find nothing, and an
    // empty style sheet is set.
    QString sheet = readStyleSheetTemplate();
    const QColor handle = kitColor(KitColor::scrollHandle, theme.dark);
    sheet.replace(QStringLiteral("@surface@"), theme.listTileBackground.name());
    sheet.replace(QStringLiteral("@text@"), theme.text.name());
    sheet.replace(QStringLiteral("@divider@"), theme.divider.name());
    sheet.replace(QStringLiteral("@primary@"), theme.primary.name());
    // The plain name() drops the alpha; HexArgb keeps the selection translucent, as #4d2196f3.
    sheet.replace(QStringLiteral("@selection@"), theme.textSelection.name(QColor::HexArgb));
    // The closing @ keeps this marker from matching the start of @arrowDownDim@.
    sheet.replace(QStringLiteral("@arrowDown@"), arrowImage(QStringLiteral("down"), theme.text));
    sheet.replace(QStringLiteral("@arrowUp@"), arrowImage(QStringLiteral("up"), theme.text));
    sheet.replace(QStringLiteral("@arrowDownDim@"), arrowImage(QStringLiteral("down"), theme.secondaryText));
    sheet.replace(QStringLiteral("@arrowUpDim@"), arrowImage(QStringLiteral("up"), theme.secondaryText));
    sheet.replace(QStringLiteral("@scrollHandle@"),
        QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alpha()));
    qApp->setStyleSheet(sheet);
}
