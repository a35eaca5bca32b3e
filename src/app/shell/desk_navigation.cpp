#include "app/shell/desk_navigation.h"

#include "app/l10n/app_l10n.h"
#include "app/login/login_state.h"
#include "app/shell/desk_navigation_rail.h"
#include "app/shell/title_bar.h"
#include "kit/kit_toast.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

AppDeskNavigation::AppDeskNavigation(Router& router, LoginState& login, AppConfigBloc& bloc, QWidget* parent)
    : ShellFrame(parent)
    , m_titleBar(new TitleBar(this))
    , m_rail(new DeskNavigationRail(router, login, bloc, this))
    , m_pages(new QStackedWidget(this))
    , m_find(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    row->addWidget(m_pages, 1);
    column->addLayout(row, 1);
    m_find->setContext(Qt::WindowShortcut);
    // The global find has no action yet: the binding only raises the intent.
    connect(m_find, &QShortcut::activated, this, &AppDeskNavigation::globalFind);
    // Whatever page is open: the user learns why they are signed out, also when it
    // ended before this frame was shown (at start-up).
    const auto tell = [this, &login] {
        if (login.takeSessionEnded()) {
            KitToast::show(m_pages, AppL10n::current().signInEnded(), KitToast::Kind::info, kSessionEndedToastMs);
        }
    };
    connect(&login, &LoginState::sessionEnded, this, tell);
    QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
}
