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
class QScrollArea;
class QSpacerItem;

// The dark navigation rail of the desktop frame: the maker's logo and brand line, one
// cell per tab of deskTabs, and the language button. In a short window the logo gives
// way and the gaps tighten, so that every cell shows whole (down to the smallest
// window); only a shorter rail scrolls the cells. They never run into the language
// button. It follows the login state and the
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
    const QLabel* brandLabel() const { return m_brand; }
    bool showsLogo() const;
    // The scrolling area of the cells (between the brand line and the language button).
    QScrollArea* cellArea() const { return m_cellArea; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A gap of the column at its full and its compact size.
    struct Gap {
        int full;
        int compact;
    };
    static constexpr Gap kTopMargin {20, 10};

    void rebuild();
    void relabel();
    void fitHeight();
    void setCompact(bool compact);

    Router& m_router;
    LoginState& m_login;
    QWidget* m_logo;
    QScrollArea* m_cellArea;
    QWidget* m_cellHolder;
    QVBoxLayout* m_cellLayout;
    QList<MenuCell*> m_cells;
    QLabel* m_brand;
    LocaleChangeMenu* m_language;
    QList<std::pair<QSpacerItem*, Gap>> m_gaps;
    bool m_compact = false;
};
