/*
 * Answers every question about the menu from one constant table, so an entry's place, look,
 * visibility and route are changed in its row alone. The lookups by entry search that table, and
 * the grouping walks it once in order, which makes the order of the rows the order on screen.
 */
#include "ui/account/me_menu.h"

#include "app/l10n/app_l10n.h"
#include "app/router/route_table.h"
#include "ui/account/account_widgets.h"

#include <algorithm>
#include <vector>

namespace {

using E = MeMenuEntry;
using Shown = MeMenuShownFor;

// Made on first use: the drawings are defined in another file.
const std::vector<MeMenuRow>& rows()
{
    static const std::vector<MeMenuRow> table {
        {E::language, 0, nullptr, &AppL10n::settingLanguage, Shown::always, nullptr},
        {E::workOrders, 0, account::icons::assignment, &AppL10n::workOrders, Shown::signedIn, &paths::workorder},
        {E::userManual, 0, account::icons::book, &AppL10n::userManual, Shown::always, &paths::manual},
        {E::viewLogs, 1, account::icons::article, &AppL10n::viewLogs, Shown::debugMode, &paths::appLog},
        {E::settings, 1, account::icons::settings, &AppL10n::settings, Shown::always, &paths::settings},
        {E::aboutApp, 1, account::icons::info, &AppL10n::aboutApp, Shown::always, &paths::aboutApp},
        {E::contactUs, 1, account::icons::contact, &AppL10n::contactUs, Shown::always, &paths::aboutMe},
        {E::termsOfService, 2, account::icons::article, &AppL10n::termsOfService, Shown::always, &paths::termOfService},
        {E::privacyPolicy, 2, account::icons::article, &AppL10n::privacyPolicy, Shown::always, &paths::privacyPolicy},
    };
    return table;
}

} // namespace

std::span<const MeMenuRow> meMenuTable()
{
    // The span stays valid for the rest of the run, as the table is static and never changes.
    return rows();
}

const MeMenuRow& meMenuRow(MeMenuEntry entry)
{
    const std::vector<MeMenuRow>& table = rows();
    const auto found
        = std::find_if(table.begin(), table.end(), [entry](const MeMenuRow& row) { return row.entry == entry; });
    // A new entry needs a row in the table. Without one a debug build stops here, and a release
    // build falls back to the first row, so the returned reference is valid either way.
    Q_ASSERT(found != table.end());
    return found != table.end() ? *found : table.front();
}

QList<QList<MeMenuEntry>> meMenuGroups(bool signedIn, bool debugMode)
{
    QList<QList<MeMenuEntry>> groups;
    for (const MeMenuRow& row : rows()) {
        // The group is made before the row is tested, so a group number is always a valid index,
        // even if its rows are hidden. Signed out and without debug mode, the result is language
        // and manual; settings, about and contact; terms and privacy.
        while (groups.size() <= row.group) {
            groups.append(QList<MeMenuEntry>());
        }
        const bool shown = row.shownFor == Shown::always || (row.shownFor == Shown::signedIn && signedIn)
            || (row.shownFor == Shown::debugMode && debugMode);
        if (shown) {
            groups[row.group] << row.entry;
        }
    }
    return groups;
}

QString meMenuRoute(MeMenuEntry entry)
{
    const QString* route = meMenuRow(entry).route;
    return route ? *route : QString();
}
