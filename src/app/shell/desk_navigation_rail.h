#pragma once

#include "app/shell/app_tab.h"

#include <QWidget>

class AppConfigBloc;
class LoginState;
class Router;
class QVBoxLayout;
class MenuCell;
class LocaleChangeMenu;
class QLabel;

// The dark navigation rail of the desktop frame: the maker's logo and brand line, one
// cell per tab of deskTabs, and the language button. It follows the login state and the
// router's location; built signed out at "/project_list" it moves to "/account" after
// the current frame.
class DeskNavigationRail : public QWidget {
    Q_OBJECT
public:
    DeskNavigationRail(Router& router, LoginState& login, AppConfigBloc& bloc, QWidget* parent = nullptr);

    static constexpr int kWidth = 140;

    QList<MenuCell*> cells() const { return m_cells; }
    LocaleChangeMenu* languageButton() const { return m_language; }
    QString brandLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void relabel();

    Router& m_router;
    LoginState& m_login;
    QVBoxLayout* m_cellLayout;
    QList<MenuCell*> m_cells;
    QLabel* m_brand;
    LocaleChangeMenu* m_language;
};
