#pragma once

#include "app/theme/app_theme.h"

#include <QObject>

#include <memory>

class QTemporaryDir;

class AppConfigBloc;

// Puts the theme that the settings choose into force: the application's palette, font
// and style sheet, and the kit's style. Follows the settings state holder.
class ThemeApplier : public QObject {
    Q_OBJECT
public:
    explicit ThemeApplier(AppConfigBloc& bloc, QObject* parent = nullptr);
    ~ThemeApplier() override;

    // The theme in force.
    const AppTheme& current() const { return m_current; }

    // Whether the operating system prefers a dark look (read once, before our palette
    // replaced the platform's).
    static bool systemPrefersDark();

signals:
    void themeChanged(const AppTheme& theme);

private:
    void apply(const AppConfig& config);
    void applyStyleSheet(const AppTheme& theme);
    // The file of a small arrow image ("up" or "down") in `colour`, made on first use.
    QString arrowImage(const QString& direction, const QColor& colour);

    AppTheme m_current;
    bool m_systemDark;
    AppTheme m_pendingSheet;
    bool m_sheetQueued = false;
    bool m_sheetInForce = false;
    std::unique_ptr<QTemporaryDir> m_arrows; // the arrow images of the style sheet
};
