/*
 * Decides which main tabs are shown for a login state, and gives their paths, labels and icons.
 * The rail side works without state: its cells and its redirect are computed from the login state
 * and the router location. PhoneNavModel instead remembers the current tab and carries it over
 * login changes.
 */
#include "app/shell/app_tab.h"

#include "app/l10n/app_l10n.h"
#include "app/router/router.h"

QString appTabPath(AppTab tab)
{
    switch (tab) {
    case AppTab::projectList:
        return QStringLiteral("/project_list");
    case AppTab::wyHome:
        return QStringLiteral("/wy_home");
    case AppTab::dataCenter:
        return QStringLiteral("/data_center");
    case AppTab::mine:
        break;
    }
    return QStringLiteral("/account");
}

QString appTabLabel(AppTab tab)
{
    // The label is looked up on each call, so a caller that keeps the text must ask again after a
    // language change.
    const AppL10n& t = AppL10n::current();
    switch (tab) {
    case AppTab::projectList:
        return t.tabProjectList();
    case AppTab::wyHome:
        return t.tabDeviceHome();
    case AppTab::dataCenter:
        return t.tabDataCenter();
    case AppTab::mine:
        break;
    }
    return t.tabOther();
}

KitIcon appTabIcon(AppTab tab)
{
    switch (tab) {
    case AppTab::projectList:
        return KitIcon::projects;
    case AppTab::wyHome:
        return KitIcon::devices;
    case AppTab::dataCenter:
        return KitIcon::dataCenter;
    case AppTab::mine:
        break;
    }
    return KitIcon::person;
}

QList<AppTab> deskTabs(bool authenticated)
{
    if (authenticated) {
        return {AppTab::projectList, AppTab::wyHome, AppTab::dataCenter, AppTab::mine};
    }
    return {AppTab::wyHome, AppTab::dataCenter, AppTab::mine};
}

QList<RailCell> railCells(bool authenticated, const QString& location)
{
    const std::optional<QString> active = activePath(location);
    QList<RailCell> cells;
    for (AppTab tab : deskTabs(authenticated)) {
        cells.append(RailCell {tab, active && *active == appTabPath(tab)});
    }
    return cells;
}

bool railRedirectsToAccount(bool authenticated, const QString& location)
{
    // A location without an active path gives an empty optional, which equals no string, so there
    // is no redirect.
    return !authenticated && activePath(location) == appTabPath(AppTab::projectList);
}

// The current tab is read from m_tabs, which must therefore stay declared before m_current.
// deskTabs returns at least three tabs, so first() has an element.
PhoneNavModel::PhoneNavModel(bool authenticated)
    : m_tabs(deskTabs(authenticated))
    , m_current(m_tabs.first())
{
}

int PhoneNavModel::selectedIndex() const
{
    const qsizetype i = m_tabs.indexOf(m_current);
    return i < 0 ? 0 : static_cast<int>(i);
}

void PhoneNavModel::tap(int index)
{
    // An index outside the present tabs leaves the current tab as it was.
    if (index >= 0 && index < m_tabs.size()) {
        m_current = m_tabs.at(index);
    }
}

int PhoneNavModel::loginChanged(bool authenticated)
{
    m_tabs = deskTabs(authenticated);
    // The tab is kept, not its position: wyHome at index 1 while signed in stays current at index
    // 0 after signing out. projectList is gone then, so wyHome takes its place.
    if (!m_tabs.contains(m_current)) {
        m_current = m_tabs.first();
    }
    return selectedIndex();
}
