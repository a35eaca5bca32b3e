#pragma once

#include "app/shell/app_tab.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class LoginState;
class QStackedWidget;
class QHBoxLayout;

// The bottom bar of the phone-style frame: one item per tab, the selected one in the
// kit's brand colour.
class PureBottomBar : public QWidget {
    Q_OBJECT
public:
    explicit PureBottomBar(QWidget* parent = nullptr);

    void setTabs(const QList<AppTab>& tabs, int selected);
    int selectedIndex() const { return m_selected; }
    int count() const { return static_cast<int>(m_tabs.size()); }

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<AppTab> m_tabs;
    int m_selected = 0;
};

// The phone-style frame: the tab pages in a page view (no swiping) over the bottom bar.
// The current tab survives login changes while it stays available.
class QuenloPhoneNavigation : public QWidget {
    Q_OBJECT
public:
    explicit QuenloPhoneNavigation(LoginState& login, QWidget* parent = nullptr);

    const PhoneNavModel& model() const { return m_model; }
    int currentPageIndex() const;
    QWidget* currentPage() const;
    PureBottomBar* bottomBar() const { return m_bar; }
    void tapItem(int index);

private:
    void rebuildPages();
    void showCurrent();

    LoginState& m_login;
    PhoneNavModel m_model;
    QStackedWidget* m_pages;
    PureBottomBar* m_bar;
    QHash<AppTab, QPointer<QWidget>> m_pageOf;
};
