/*
 * Builds three tool buttons that act on the top-level window holding this widget, and keeps their
 * icons and tooltips in step with it. Clicks only ask the window to change. The look is renewed in
 * refresh, which runs when the widget is shown, when the window's state changes, and on a change
 * of language or style.
 */
#include "app/shell/caption_buttons.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton* captionButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setFixedSize(30, 30);
    b->setAutoRaise(true);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    // A click on a caption button must not take the keyboard focus away from the page's input.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

CaptionButtons::CaptionButtons(QWidget* parent, const QColor& color)
    : QWidget(parent)
    , m_min(captionButton(this))
    , m_max(captionButton(this))
    , m_close(captionButton(this))
    , m_color(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(m_min);
    row->addWidget(m_max);
    row->addWidget(m_close);
    connect(m_min, &QToolButton::clicked, this, [this] {
        QWidget* w = window();
        if (w->isMinimized()) {
            w->showNormal();
        } else {
            w->showMinimized();
        }
    });
    connect(m_max, &QToolButton::clicked, this, [this] {
        QWidget* w = window();
        // Full screen counts as maximised here and in refresh, so the restore icon and what the
        // click does agree.
        if (w->isMaximized() || w->isFullScreen()) {
            w->showNormal();
        } else {
            w->showMaximized();
        }
    });
    connect(m_close, &QToolButton::clicked, this, [this] { window()->close(); });
    AppLocalizer::bind(this, [this] { refresh(); });
    connect(&KitResources::instance(), &KitResources::styleChanged, this, &CaptionButtons::refresh);
}

void CaptionButtons::showEvent(QShowEvent* event)
{
    // The top-level window can change when the widget is given another parent, so it is looked up
    // at each show. The filter moves from the old window to the new one, and a repeated show in
    // the same window changes nothing.
    if (m_watched != window()) {
        if (m_watched) {
            m_watched->removeEventFilter(this);
        }
        m_watched = window();
        m_watched->installEventFilter(this);
    }
    refresh();
    QWidget::showEvent(event);
}

bool CaptionButtons::eventFilter(QObject* watched, QEvent* event)
{
    // State changes are delivered to the window, not to its children, hence the filter; it also
    // catches changes made by the system or by code elsewhere.
    if (watched == m_watched && event->type() == QEvent::WindowStateChange) {
        refresh();
    }
    // The event is only observed: returning true would keep it from the window.
    return false;
}

void CaptionButtons::refresh()
{
    const AppL10n& t = AppL10n::current();
    const bool maximised = window()->isMaximized() || window()->isFullScreen();
    // A colour given to the constructor stays fixed. Otherwise the theme's colour is read anew
    // here, and the icons are made again because the colour is passed in when they are created.
    const QColor color = m_color.isValid() ? m_color : kitColor(KitColor::captionIcon);
    m_min->setIcon(kitIcon(KitIcon::minimize, color, 18));
    m_max->setIcon(kitIcon(maximised ? KitIcon::restore : KitIcon::maximize, color, 18));
    m_close->setIcon(kitIcon(KitIcon::close, color, 18));
    m_min->setToolTip(window()->isMinimized() ? t.restore() : t.minimize());
    m_max->setToolTip(maximised ? t.restore() : t.maximize());
    m_close->setToolTip(t.close());
}
