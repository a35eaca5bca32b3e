#pragma once

#include "app/settings/app_config.h"
#include "kit/kit_icons.h"

#include <QList>
#include <QWidget>

#include <span>
#include <utility>

class AppConfigBloc;
class AppL10n;
class KitAppBar;
class KitCell;
class KitSwitch;
class QLabel;
class QGridLayout;

// The language row: globe icon, "Setting Language", the current language's label and
// locale code ("English: en_US"); a tap opens the language list in a bottom sheet.
class LanguageSwitchTile : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSwitchTile(AppConfigBloc& bloc, QWidget* parent = nullptr);

    KitCell* cell() const { return m_cell; }
    void openSheet();

private:
    AppConfigBloc& m_bloc;
    KitCell* m_cell;
};

// The four languages with a check mark on the current one; a tap switches at once.
class LanguageSetting : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSetting(AppConfigBloc& bloc, QWidget* parent = nullptr);
    QList<KitCell*> rows() const { return m_rows; }

private:
    QList<KitCell*> m_rows;
};

// "Setting Language" over the language list (shown in a bottom sheet).
class LanguageSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSettingPage(AppConfigBloc& bloc, QWidget* parent = nullptr);
    KitAppBar* appBar() const { return m_bar; }
    LanguageSetting* list() const { return m_list; }

private:
    KitAppBar* m_bar;
    LanguageSetting* m_list;
};

// The rows of "/settings", in their order.
enum class AppSettingEntry {
    language, // the language tile: it opens its own picker
    versionInfo,
};

struct AppSettingRow {
    AppSettingEntry entry;
    KitIcon icon;
    QString (AppL10n::*label)() const;
    // The route a tap goes to; null for the language tile.
    const QString* route;
};
std::span<const AppSettingRow> appSettingTable();

// "/settings": a row per entry of `appSettingTable()`, and the site registration line.
class SettingPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingPage(AppConfigBloc& bloc, QWidget* parent = nullptr);
    KitCell* versionRow() const { return m_version; }
    LanguageSwitchTile* languageTile() const { return m_language; }

private:
    KitAppBar* m_bar;
    LanguageSwitchTile* m_language = nullptr;
    KitCell* m_version = nullptr;
    // The plain rows with their table rows, for their titles.
    QList<std::pair<KitCell*, const AppSettingRow*>> m_cells;
};

// "/settings/font_setting": one cell per font of the list, the current one marked.
class FontSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit FontSettingPage(AppConfigBloc& bloc, QWidget* parent = nullptr);
    QString title() const;
    QList<QWidget*> cells() const { return m_cells; }

private:
    void rebuild(const AppConfig& config);

    AppConfigBloc& m_bloc;
    KitAppBar* m_bar;
    QGridLayout* m_grid;
    QList<QWidget*> m_cells;
};

// "/settings/theme_color": one cell per theme colour with its code and label.
class ThemeColorSettingPage : public QWidget {
    Q_OBJECT
public:
    explicit ThemeColorSettingPage(AppConfigBloc& bloc, QWidget* parent = nullptr);
    QList<QWidget*> cells() const { return m_cells; }

private:
    void rebuild(const AppConfig& config);

    AppConfigBloc& m_bloc;
    QGridLayout* m_grid;
    QList<QWidget*> m_cells;
};

// "/settings/dark_mode": follow the system, or light or dark by hand.
class ThemeModelSetting : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModelSetting(AppConfigBloc& bloc, QWidget* parent = nullptr);
    KitSwitch* followSystem() const { return m_follow; }
    KitCell* lightRow() const { return m_light; }
    KitCell* darkRow() const { return m_dark; }

private:
    KitAppBar* m_bar;
    KitSwitch* m_follow;
    KitCell* m_light;
    KitCell* m_dark;
};

// The label of a theme colour in the active language.
QString themeColorLabel(ThemeColor color);
