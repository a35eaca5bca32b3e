#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

// The kit's built-in texts, supplied by the application in its active language.
struct KitTexts {
    QString cancel = QStringLiteral("Cancel");
    QString confirm = QStringLiteral("Confirm");
    QString successful = QStringLiteral("Successful");
    QString failed = QStringLiteral("Failed");
    QString loading = QStringLiteral("Loading…");
    QString pullToRefresh = QStringLiteral("Pull to refresh");
    QString releaseToRefresh = QStringLiteral("Release to refresh");
    QString refreshing = QStringLiteral("Refreshing");
    QString refreshComplete = QStringLiteral("Refresh complete");
    QString year = QStringLiteral("Year");
    QString month = QStringLiteral("Month");
    QString day = QStringLiteral("Day");
    QString week = QStringLiteral("Week");
    QString hour = QStringLiteral("h");
    QString minute = QStringLiteral("m");
    QString second = QStringLiteral("s");
    QString yearSuffix = QStringLiteral(" "); // after the year in the calendar's month title
    QString switchOn = QStringLiteral("On");
    QString switchOff = QStringLiteral("Off");
    std::array<QString, 7> weekdays {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")}; // Sunday first
    std::array<QString, 12> months {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"),
        QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
        QStringLiteral("Dec")};
};

// The colours and font the kit draws with, set from the application's theme.
struct KitStyle {
    bool dark = false;
    QString fontFamily; // empty: the application font
    QColor primary {0xFF2196F3}; // theme primary colour
    QColor brand {0xFF2196F3}; // selected items of bottom bars and tabs
    QColor background {0xFFF3F4F6}; // page background
    QColor surface {0xFFFFFFFF}; // cards, tiles, dialogs
    QColor text {0xFF1F1F1F};
    QColor secondaryText {0xFF8A8F99};
    QColor divider {0xFFDEE0E2};
    qreal dividerWidth = 1.0; // one physical pixel, in logical units
    QColor appBarBackground {0xFFFFFFFF};
    QColor appBarText {0xFF000000};
    QColor success {0xFF4CAF50};
    QColor danger {0xFFF44336};
    QColor info {0xFF03A9F4}; // light blue
    QColor warning {0xFFFF9800};

    bool operator==(const KitStyle&) const = default;
};

// Where the kit gets its texts and style. The application registers a text provider
// (consulted on every lookup) and the style, and says when either changed; every kit
// piece follows those changes while it lives.
class KitResources : public QObject {
    Q_OBJECT
public:
    using TextProvider = std::function<KitTexts()>;

    static KitResources& instance();

    static KitTexts texts();
    static const KitStyle& style();

    void setTextProvider(TextProvider provider); // emits textsChanged
    void notifyTextsChanged();
    void setStyle(const KitStyle& style); // emits styleChanged when different

    // Runs `apply` now and after every change of the texts or the style while `owner` lives.
    static void follow(QObject* owner, const std::function<void()>& apply);
    static void followTexts(QObject* owner, const std::function<void()>& apply);
    static void followStyle(QObject* owner, const std::function<void()>& apply);

signals:
    void textsChanged();
    void styleChanged();

private:
    KitResources() = default;

    TextProvider m_provider;
    KitStyle m_style;
};
