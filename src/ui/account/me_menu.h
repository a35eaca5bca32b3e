#pragma once

#include <QList>
#include <QString>

#include <span>

class AppL10n;

// The menu of the "Other" tab, one row each in `meMenuTable()`: what an entry is, how it
// looks, when it is shown and what a tap on it opens.

enum class MeMenuEntry {
    language,
    workOrders,
    userManual,
    viewLogs,
    settings,
    aboutApp,
    contactUs,
    termsOfService,
    privacyPolicy,
};

// When an entry is in the menu.
enum class MeMenuShownFor {
    always,
    signedIn,
    debugMode,
};

struct MeMenuRow {
    MeMenuEntry entry;
    int group; // the rows of a group share a card, groups in order
    // A 24 by 24 line drawing, "C" standing for the colour; null for the language row,
    // which is the language tile.
    const char* icon;
    QString (AppL10n::*label)() const;
    MeMenuShownFor shownFor;
    // The route a tap pushes; null for the language row, which opens its own picker.
    const QString* route;
};

// The rows in the menu's order.
std::span<const MeMenuRow> meMenuTable();
const MeMenuRow& meMenuRow(MeMenuEntry entry);

// The groups shown: language, work orders (signed in) and manual; logs (debug mode),
// settings, about and contact; terms and privacy policy.
QList<QList<MeMenuEntry>> meMenuGroups(bool signedIn, bool debugMode);
// The route an entry pushes; empty for the language row.
QString meMenuRoute(MeMenuEntry entry);
