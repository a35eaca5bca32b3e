#include "app/shell/desk_navigation_rail.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/login/login_state.h"
#include "app/router/router.h"
#include "app/shell/locale_change_menu.h"
#include "app/shell/menu_cell.h"
#include "app/shell/window_drag.h"
#include "kit/circle_image.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A white line of height 1 with an empty stretch at one end.
QWidget* railDivider(QWidget* parent, bool indentLeft)
{
    auto* holder = new QWidget(parent);
    holder->setFixedHeight(1);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indentLeft ? 20 : 0, 0, indentLeft ? 0 : 20, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kitColor(KitColor::railForeground));
    line->setPalette(pal);
    row->addWidget(line);
    return holder;
}

// The logo: a double tap on it is caught and does nothing.
class RailLogo : public CircleImage {
public:
    using CircleImage::CircleImage;

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
};

} // namespace

DeskNavigationRail::DeskNavigationRail(Router& router, LoginState& login, AppConfigBloc& bloc, QWidget* parent)
    : QWidget(parent)
    , m_router(router)
    , m_login(login)
    , m_logo(new RailLogo(QStringLiteral(":/assets/images/favicon.png"), 60))
    , m_cellArea(new QScrollArea(this))
    , m_cellHolder(new QWidget())
    , m_cellLayout(new QVBoxLayout(m_cellHolder))
    , m_brand(new QLabel(this))
    , m_language(new LocaleChangeMenu(bloc, this))
{
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTopMargin.full, 0, 0);
    column->setSpacing(0);
    const auto gap = [this, column](Gap spec) {
        auto* item = new QSpacerItem(0, spec.full, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column->addItem(item);
        m_gaps.append({item, spec});
    };

    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    gap({8, 0});
    m_brand->setAlignment(Qt::AlignCenter);
    m_brand->setWordWrap(true);
    m_brand->setContentsMargins(4, 0, 4, 0);
    QPalette pal = m_brand->palette();
    QColor faded = kitColor(KitColor::railForeground);
    faded.setAlphaF(0.7);
    pal.setColor(QPalette::WindowText, faded);
    m_brand->setPalette(pal);
    QFont bf = m_brand->font();
    bf.setPixelSize(12);
    m_brand->setFont(bf);
    column->addWidget(m_brand);
    gap({8, 6});
    column->addWidget(railDivider(this, false));
    gap({16, 8});

    m_cellLayout->setContentsMargins(0, 0, 0, 0);
    m_cellLayout->setSpacing(8);
    m_cellHolder->setAutoFillBackground(false);
    m_cellArea->setWidget(m_cellHolder);
    m_cellArea->setWidgetResizable(true);
    m_cellArea->setFrameShape(QFrame::NoFrame);
    // Scrolled by the wheel only: a bar would cover the active cell's rounded end.
    m_cellArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cellArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cellArea->viewport()->setAutoFillBackground(false);
    m_cellArea->setMinimumHeight(1);
    column->addWidget(m_cellArea, 1);

    column->addWidget(railDivider(this, true));
    gap({8, 6});
    column->addWidget(m_language, 0, Qt::AlignHCenter);
    gap({10, 6});

    WindowDrag::install(this);
    connect(&login, &LoginState::authenticatedChanged, this, &DeskNavigationRail::rebuild);
    connect(&router, &Router::locationChanged, this, &DeskNavigationRail::rebuild);
    KitResources::followStyle(this, [this] {
        for (MenuCell* cell : m_cells) {
            cell->setPrimary(KitResources::style().primary);
        }
    });
    AppLocalizer::bind(this, [this] {
        relabel();
        fitHeight(); // the brand line may take another number of lines
    });
    rebuild();
}

QString DeskNavigationRail::brandLine() const
{
    return m_brand->text();
}

void DeskNavigationRail::rebuild()
{
    while (QLayoutItem* item = m_cellLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_cells.clear();
    const bool signedIn = m_login.authenticated();
    const QString location = m_router.location();
    for (const RailCell& c : railCells(signedIn, location)) {
        auto* cell = new MenuCell(c.tab, c.active, this);
        cell->setPrimary(KitResources::style().primary);
        connect(cell, &MenuCell::tapped, this, [this](AppTab tab) { m_router.go(appTabPath(tab)); });
        m_cellLayout->addWidget(cell, 0, Qt::AlignLeft);
        m_cells.append(cell);
    }
    m_cellLayout->addStretch();
    relabel();
    fitHeight();
    if (railRedirectsToAccount(signedIn, location)) {
        QPointer<DeskNavigationRail> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && !self->m_login.authenticated()
                && railRedirectsToAccount(false, self->m_router.location())) {
                self->m_router.go(QStringLiteral("/account"));
            }
        });
    }
}

void DeskNavigationRail::relabel()
{
    m_brand->setText(AppL10n::current().brandLine());
    for (MenuCell* cell : m_cells) {
        cell->setLabel(appTabLabel(cell->tab()));
    }
}

bool DeskNavigationRail::showsLogo() const
{
    return !m_logo->isHidden();
}

void DeskNavigationRail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void DeskNavigationRail::setCompact(bool compact)
{
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    m_logo->setHidden(compact);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(0, compact ? kTopMargin.compact : kTopMargin.full, 0, 0);
    for (const auto& [item, spec] : std::as_const(m_gaps)) {
        item->changeSize(0, compact ? spec.compact : spec.full, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    column->invalidate();
}

void DeskNavigationRail::fitHeight()
{
    // What the rail needs in full: everything but the cells at their least, the logo
    // and the gaps at their full size, and the cells at their full height. A shorter
    // rail gives up the logo and tightens the gaps, so that the cells show whole; only
    // a rail too short even for that scrolls them.
    int gaps = kTopMargin.full;
    for (const auto& [item, spec] : std::as_const(m_gaps)) {
        gaps += spec.full;
    }
    // Widgets of a fixed size may have no size hint: their minimum is their size.
    const auto heightOf = [](const QWidget* w) { return std::max(w->sizeHint().height(), w->minimumHeight()); };
    const int brand = m_brand->heightForWidth(width());
    const int fixed = heightOf(m_logo) + brand + 2 /* the two dividers */ + heightOf(m_language);
    // The cells by their own heights: new cells are shown only after the current event,
    // and until then their layout counts them as empty.
    int cells = 0;
    for (const MenuCell* cell : std::as_const(m_cells)) {
        cells += heightOf(cell) + (cells > 0 ? m_cellLayout->spacing() : 0);
    }
    const int needed = gaps + fixed + cells;
    setCompact(height() < needed);
}

void DeskNavigationRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kitColor(KitColor::railBackground));
}
