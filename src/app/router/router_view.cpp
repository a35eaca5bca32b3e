/*
 * Turns the router's signals into widgets in nested stacks. m_stack holds the stack for pages
 * outside the shell and, while one exists, the shell frame, whose own stack takes the shell pages.
 * A location change arrives in show(), which removes pushed pages, keeps the route pages that
 * still fit and creates the rest; pushes and pops change only m_pushed. These paths end in
 * showTop(), which raises the page currentPage() gives. Pages are held by QPointer, so one deleted
 * elsewhere reads as null.
 */
#include "app/router/router_view.h"

#include "app/router/page_registry.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPointer<RouterView> g_view;

// Pages may navigate from inside their own handlers: take them out now, delete later.
void retire(QWidget* page)
{
    if (!page) {
        return;
    }
    if (auto* host = qobject_cast<QStackedWidget*>(page->parentWidget())) {
        host->removeWidget(page);
    }
    // removeWidget() leaves the page a child of the stack, so it is hidden here until the event
    // loop deletes it.
    page->hide();
    page->deleteLater();
}

} // namespace

RouterView::RouterView(Router& router, ShellFactory shellFactory, QWidget* parent)
    : QWidget(parent)
    , m_router(router)
    , m_shellFactory(std::move(shellFactory))
    , m_stack(new QStackedWidget(this))
    , m_global(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_global);
    connect(&router, &Router::locationChanged, this, &RouterView::show);
    connect(&router, &Router::pagePushRequested, this, &RouterView::push);
    connect(&router, &Router::routePushRequested, this, &RouterView::pushRoute);
    connect(&router, &Router::pagePopRequested, this, &RouterView::popPushed);
    if (!router.location().isEmpty()) {
        show(router.current());
    }
}

RouterView* RouterView::instance()
{
    return g_view;
}

void RouterView::setInstance(RouterView* view)
{
    g_view = view;
}

// Pushed entries whose widget is gone are skipped. With none left, only the leaf entry counts: the
// result is null when the leaf route has no page, even if its parent has one.
QWidget* RouterView::currentPage() const
{
    for (auto it = m_pushed.crbegin(); it != m_pushed.crend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return m_routePages.isEmpty() ? nullptr : m_routePages.last().page.data();
}

QList<QWidget*> RouterView::routePages() const
{
    QList<QWidget*> out;
    for (const Entry& e : m_routePages) {
        out.append(e.page);
    }
    return out;
}

QList<QWidget*> RouterView::pushedPages() const
{
    QList<QWidget*> out;
    for (const auto& p : m_pushed) {
        if (p) {
            out.append(p);
        }
    }
    return out;
}

QWidget* RouterView::pageArea() const
{
    if (m_inShell && m_shell) {
        return m_shell->pageArea();
    }
    return m_global;
}

// Creates the shell on first need. Without a factory, or with one that gives null, shell pages
// land in m_global.
QStackedWidget* RouterView::hostFor(bool inShell)
{
    if (!inShell) {
        return m_global;
    }
    if (!m_shell) {
        m_shell = m_shellFactory ? m_shellFactory(m_stack) : nullptr;
        if (!m_shell) {
            return m_global;
        }
        m_stack->addWidget(m_shell);
    }
    return m_shell->pageArea();
}

void RouterView::show(const RouteMatch& match)
{
    // Pushed pages belong to the location they were pushed on.
    for (const auto& p : m_pushed) {
        retire(p);
    }
    m_pushed.clear();

    // Pages live in one host's stack, so a move between shell and start routes keeps none of them.
    const bool hostChanged = match.inShell != m_inShell;
    QList<Entry> kept;
    if (!hostChanged) {
        // Keeps the leading pages up to the first mismatch. From "/settings" to
        // "/settings/version", depth 1 is no longer the leaf, so its extra value is not compared
        // and the settings page can stay; depth 2 has no entry yet and is created below.
        for (int depth = 1; depth <= match.chain.size() && depth <= m_routePages.size(); ++depth) {
            const Entry& e = m_routePages.at(depth - 1);
            const bool leaf = depth == match.chain.size();
            if (e.key != PageRegistry::keyOf(match.chain, depth) || !e.page || (leaf && e.extra != match.extra)) {
                break;
            }
            kept.append(e);
        }
    }
    for (int i = static_cast<int>(kept.size()); i < m_routePages.size(); ++i) {
        retire(m_routePages.at(i).page);
    }
    m_routePages = kept;
    m_inShell = match.inShell;
    if (!m_inShell && m_shell) {
        retire(m_shell);
        // The frame is deleted later, so the pointer is cleared now; otherwise hostFor() would
        // hand out the dying frame.
        m_shell = nullptr;
    }
    QStackedWidget* host = hostFor(m_inShell);
    for (int depth = static_cast<int>(m_routePages.size()) + 1; depth <= match.chain.size(); ++depth) {
        const QString key = PageRegistry::keyOf(match.chain, depth);
        // A route without a page adds none: the entry stays empty.
        QWidget* page = PageRegistry::instance().create(key, match);
        if (page) {
            page->setObjectName(key);
            host->addWidget(page);
        }
        m_routePages.append(Entry {key, depth == match.chain.size() ? match.extra : QVariant(), page});
    }
    m_stack->setCurrentWidget(m_inShell && m_shell ? static_cast<QWidget*>(m_shell.data()) : m_global);
    showTop();
}

void RouterView::push(QWidget* page)
{
    if (!page) {
        return;
    }
    hostFor(m_inShell)->addWidget(page);
    m_pushed.append(page);
    showTop();
}

void RouterView::pushRoute(const RouteMatch& match)
{
    const QString key = PageRegistry::keyOf(match.chain, static_cast<int>(match.chain.size()));
    QWidget* page = PageRegistry::instance().create(key, match);
    if (!page) {
        return;
    }
    page->setObjectName(key);
    push(page);
}

void RouterView::popPushed()
{
    // An entry whose widget is already gone is dropped without counting as the page to remove.
    while (!m_pushed.isEmpty()) {
        QPointer<QWidget> top = m_pushed.takeLast();
        if (top) {
            retire(top);
            break;
        }
    }
    showTop();
}

void RouterView::showTop()
{
    if (QWidget* top = currentPage()) {
        if (auto* host = qobject_cast<QStackedWidget*>(top->parentWidget())) {
            host->setCurrentWidget(top);
        }
    }
}
