#pragma once

#include "app/router/router.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;

// The frame around the shell routes' pages (the desktop frame): it gives the area where
// the pages go.
class ShellFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QStackedWidget* pageArea() const = 0;
};

// Shows what the router says: the start routes fill the window; the shell routes show in
// the shell frame (created when a shell route shows, removed when a start route shows).
// A child route keeps its parent's page below it; pushed pages (a route's page or a page
// of its own) go over the current page and are removed by the next navigation.
class RouterView : public QWidget {
    Q_OBJECT
public:
    using ShellFactory = std::function<ShellFrame*(QWidget* parent)>;

    RouterView(Router& router, ShellFactory shellFactory, QWidget* parent = nullptr);

    static RouterView* instance();
    static void setInstance(RouterView* view);

    // The page on top (a pushed page, else the route's leaf page).
    QWidget* currentPage() const;
    // The pages of the current route, outermost first.
    QList<QWidget*> routePages() const;
    QList<QWidget*> pushedPages() const;
    ShellFrame* shellFrame() const { return m_shell; }
    // Where dialogs of the pages go: the shell's page area, or the window for start pages.
    QWidget* pageArea() const;

private:
    void show(const RouteMatch& match);
    void push(QWidget* page);
    void pushRoute(const RouteMatch& match);
    void popPushed();
    QStackedWidget* hostFor(bool inShell);
    void showTop();

    Router& m_router;
    ShellFactory m_shellFactory;
    QStackedWidget* m_stack;
    QStackedWidget* m_global;
    QPointer<ShellFrame> m_shell;
    struct Entry {
        QString key;
        QVariant extra;
        QPointer<QWidget> page;
    };
    QList<Entry> m_routePages;
    QList<QPointer<QWidget>> m_pushed;
    bool m_inShell = false;
};
