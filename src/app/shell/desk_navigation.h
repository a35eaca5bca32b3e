#pragma once

#include "app/router/router_view.h"

class AppConfigBloc;
class LoginState;
class Router;
class TitleBar;
class DeskNavigationRail;
class QShortcut;

// The desktop frame around the shell routes: the title bar over a row of the rail and
// the routed page. Ctrl+F is bound to a global find that does nothing yet. When the
// platform ends the sign-in, a message says so over the page.
class AppDeskNavigation : public ShellFrame {
    Q_OBJECT
public:
    static constexpr int kSessionEndedToastMs = 5000;

    AppDeskNavigation(Router& router, LoginState& login, AppConfigBloc& bloc, QWidget* parent = nullptr);

    QStackedWidget* pageArea() const override { return m_pages; }
    TitleBar* titleBar() const { return m_titleBar; }
    DeskNavigationRail* rail() const { return m_rail; }
    QShortcut* globalFindShortcut() const { return m_find; }

signals:
    void globalFind();

private:
    TitleBar* m_titleBar;
    DeskNavigationRail* m_rail;
    QStackedWidget* m_pages;
    QShortcut* m_find;
};
