/*
 * Shows one page per available tab above a painted bottom bar. PhoneNavModel holds the tabs and
 * the selection; the stack and the bar are brought in line with it by showCurrent. A tap on the
 * bar goes to tapItem, which updates the model first. A login change updates the model too, then
 * rebuildPages drops, creates and reorders pages before showing the current one. Pages of tabs
 * that stay are reused, so they keep their state.
 */
#include "app/shell/phone_navigation.h"

#include "app/l10n/app_localizer.h"
#include "app/login/login_state.h"
#include "app/router/page_registry.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

PureBottomBar::PureBottomBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(58);
    // Colours and labels are read afresh in paintEvent, so a repaint is enough after a style or
    // language change.
    KitResources::followStyle(this, [this] { update(); });
    AppLocalizer::bind(this, [this] { update(); });
}

void PureBottomBar::setTabs(const QList<AppTab>& tabs, int selected)
{
    m_tabs = tabs;
    m_selected = selected;
    update();
}

void PureBottomBar::paintEvent(QPaintEvent*)
{
    const KitStyle& s = KitResources::style();
    QPainter p(this);
    p.fillRect(rect(), s.surface);
    p.fillRect(QRectF(0, 0, width(), s.dividerWidth), s.divider);
    // Also guards the division by the number of tabs below.
    if (m_tabs.isEmpty()) {
        return;
    }
    const qreal slot = static_cast<qreal>(width()) / m_tabs.size();
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QColor c = i == m_selected ? s.brand : s.secondaryText;
        const QRectF cell(slot * i, 0, slot, height());
        // The icon is 24 wide, so 12 to the left of the slot's centre places it in the middle.
        p.drawPixmap(
            QPointF(cell.center().x() - 12, 7), kitIconPixmap(appTabIcon(m_tabs.at(i)), c, 24, devicePixelRatioF()));
        p.setPen(c);
        p.drawText(QRectF(cell.left(), 33, cell.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
            fontMetrics().elidedText(appTabLabel(m_tabs.at(i)), Qt::ElideRight, static_cast<int>(slot) - 4));
    }
}

void PureBottomBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tabs.isEmpty() || event->button() != Qt::LeftButton) {
        return;
    }
    // Inverts the slot layout of paintEvent: at width 360 with 4 tabs a slot is 90, so x = 200
    // gives 2.2, cut to index 2. A release at x = 400 gives 4 and is dropped by the range check.
    const int index = static_cast<int>(event->position().x() / (static_cast<qreal>(width()) / m_tabs.size()));
    if (index >= 0 && index < m_tabs.size()) {
        emit tapped(index);
    }
}

QuenloPhoneNavigation::QuenloPhoneNavigation(LoginState& login, QWidget* parent)
    : QWidget(parent)
    , m_login(login)
    , m_model(login.authenticated())
    , m_pages(new QStackedWidget(this))
    , m_bar(new PureBottomBar(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);
    column->addWidget(m_bar);
    connect(m_bar, &PureBottomBar::tapped, this, &QuenloPhoneNavigation::tapItem);
    connect(&login, &LoginState::authenticatedChanged, this, [this](bool signedIn) {
        // The model must change first, because rebuildPages reads its tabs.
        m_model.loginChanged(signedIn);
        rebuildPages();
    });
    rebuildPages();
}

void QuenloPhoneNavigation::rebuildPages()
{
    // One page per tab, in the tabs' order; pages of tabs that are gone are released.
    const QList<AppTab> tabs = m_model.tabs();
    for (auto it = m_pageOf.begin(); it != m_pageOf.end();) {
        if (!tabs.contains(it.key())) {
            if (*it) {
                // removeWidget takes the page out of the stack without deleting it. Deletion waits
                // for the event loop, so a page whose own code led to the login change is not
                // destroyed while that code still runs.
                m_pages->removeWidget(*it);
                (*it)->deleteLater();
            }
            it = m_pageOf.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < tabs.size(); ++i) {
        const AppTab tab = tabs.at(i);
        // A reference into the hash: a new tab gets a null entry here, and the assignment below
        // fills it. A page destroyed elsewhere reads as null too and is created again.
        QPointer<QWidget>& page = m_pageOf[tab];
        if (!page) {
            // The registry key is the path without its first character, such as "account" for
            // "/account".
            const QString key = appTabPath(tab).mid(1);
            RouteMatch match;
            match.location = appTabPath(tab);
            match.chain = {key};
            match.inShell = true;
            page = PageRegistry::instance().create(key, match);
            if (!page) {
                // A tab without a page keeps its place in the stack, empty.
                page = new QWidget();
            }
        }
        // Taking the page out and inserting it at i puts kept and new pages alike in tab order, so
        // that stack index and tab index agree. The insertion also makes the stack the page's
        // parent.
        m_pages->removeWidget(page);
        m_pages->insertWidget(i, page);
    }
    // Removing and inserting can shift the stack's current index, so the selection is applied
    // again at the end.
    showCurrent();
}

void QuenloPhoneNavigation::tapItem(int index)
{
    m_model.tap(index);
    // The selection is read back from the model, not taken from index, so the model has the last
    // word.
    showCurrent();
}

void QuenloPhoneNavigation::showCurrent()
{
    m_pages->setCurrentIndex(m_model.selectedIndex());
    m_bar->setTabs(m_model.tabs(), m_model.selectedIndex());
}

int QuenloPhoneNavigation::currentPageIndex() const
{
    return m_pages->currentIndex();
}

QWidget* QuenloPhoneNavigation::currentPage() const
{
    return m_pages->currentWidget();
}
