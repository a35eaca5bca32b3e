#pragma once

#include "kit/kit_icons.h"

#include <QList>
#include <QString>

#include <optional>

// The main tabs, in order.
enum class AppTab { projectList, wyHome, dataCenter, mine };

QString appTabPath(AppTab tab); // "/project_list", "/wy_home", "/data_center", "/account"
QString appTabLabel(AppTab tab); // in the active language
KitIcon appTabIcon(AppTab tab);

// The tabs shown: all four while signed in, without the project list otherwise.
QList<AppTab> deskTabs(bool authenticated);

// One cell of the rail.
struct RailCell {
    AppTab tab;
    bool active = false;
    bool operator==(const RailCell&) const = default;
};

// The rail's cells for the login state and router location: a cell is active when its
// path equals the location's active path ("/settings/version" activates nothing).
QList<RailCell> railCells(bool authenticated, const QString& location);

// Whether the rail, built signed out at this location, must move to "/account" (the
// project list is not for signed-out users).
bool railRedirectsToAccount(bool authenticated, const QString& location);

// The phone-style frame's current tab across login changes.
class PhoneNavModel {
public:
    explicit PhoneNavModel(bool authenticated);

    const QList<AppTab>& tabs() const { return m_tabs; }
    AppTab current() const { return m_current; }
    // The bottom bar's selected index: the current tab's position, or 0.
    int selectedIndex() const;

    // Tap on item i: the tab at i of the tabs taken at that moment.
    void tap(int index);
    // Login change: the tabs are taken again; a current tab that is gone becomes the first.
    // Returns the page index to jump to.
    int loginChanged(bool authenticated);

private:
    QList<AppTab> m_tabs;
    AppTab m_current;
};
