/*
 * Lays out a row of icon, title over subtitle, and end mark, and emits clicked() for the mouse and
 * the keyboard alike. The setters for icon, arrow, check and trailing widget store their value and
 * call restyle(), which settles the label colours, the pixmaps and what stands at the end. The
 * text setters write straight to their labels, which hold the only copy of the texts.
 */
#include "kit/kit_cell.h"

#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

KitCell::KitCell(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(this))
    , m_end(new QLabel(this))
    , m_row(new QHBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    m_row->setContentsMargins(16, 8, 12, 8);
    m_row->setSpacing(14);
    // Hidden labels take no room in the layout, so a cell with only a title has no gaps for the
    // others.
    m_icon->hide();
    m_subtitle->hide();
    m_end->hide();
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    m_row->addWidget(m_icon);
    // The stretch gives the texts the spare width and so pushes the end mark to the far edge.
    m_row->addLayout(texts, 1);
    m_row->addWidget(m_end);
    setTitleFont(16, false);
    QFont sub = m_subtitle->font();
    sub.setPixelSize(12);
    m_subtitle->setFont(sub);
    KitResources::followStyle(this, [this] { restyle(); });
}

void KitCell::setTitle(const QString& title)
{
    m_title->setText(title);
}

void KitCell::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void KitCell::setIcon(KitIcon icon, bool inPrimaryColour)
{
    // The kind is stored, not just its pixmap, because restyle() must draw the icon again in new
    // colours.
    m_iconKind = icon;
    m_iconPrimary = inPrimaryColour;
    restyle();
}

void KitCell::setTitleFont(int pixelSize, bool bold)
{
    QFont f = m_title->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    m_title->setFont(f);
}

void KitCell::setArrow(bool shown)
{
    m_arrow = shown;
    restyle();
}

void KitCell::setChecked(bool checked)
{
    m_checked = checked;
    restyle();
}

void KitCell::setTrailing(QWidget* widget)
{
    if (m_trailing) {
        // The cell disposes of the widget it replaces. Deferring that lets a trailing widget be
        // replaced from one of its own signals.
        m_trailing->deleteLater();
    }
    m_trailing = widget;
    if (widget) {
        // The layout makes the widget a child of the cell. Passing null instead lets a stored
        // check or arrow show again.
        m_row->addWidget(widget);
    }
    restyle();
}

void KitCell::setClickable(bool clickable)
{
    // Only the clicks and the cursor change; the cell can still take the focus.
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString KitCell::title() const
{
    return m_title->text();
}

QString KitCell::subtitle() const
{
    return m_subtitle->text();
}

void KitCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the cell, so dragging off it before letting go cancels the
    // click.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void KitCell::keyPressEvent(QKeyEvent* event)
{
    if (m_clickable
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit clicked();
        // A key that was used stops here; the base class would ignore it and let it pass to the
        // parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), KitResources::style().surface);
    if (hasFocus()) {
        QColor c = KitResources::style().primary;
        // 24 of 255 is about 9 percent, a light tint that leaves the surface colour showing
        // through.
        c.setAlpha(24);
        p.fillRect(rect(), c);
    }
}

void KitCell::restyle()
{
    const KitStyle& s = KitResources::style();
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, s.text);
    m_title->setPalette(pal);
    pal.setColor(QPalette::WindowText, s.secondaryText);
    m_subtitle->setPalette(pal);
    const qreal dpr = devicePixelRatioF();
    // Without a chosen icon the label stays hidden, as the constructor left it.
    if (m_iconKind) {
        m_icon->setPixmap(kitIconPixmap(*m_iconKind, m_iconPrimary ? s.primary : s.secondaryText, 22, dpr));
        m_icon->show();
    }
    // The order decides what wins: a trailing widget, then the check, then the arrow. A cell with
    // both check and arrow set shows the check, and the arrow returns once it is unchecked.
    if (m_trailing) {
        m_end->hide();
    } else if (m_checked) {
        m_end->setPixmap(kitIconPixmap(KitIcon::check, s.primary, 20, dpr));
        m_end->show();
    } else if (m_arrow) {
        m_end->setPixmap(kitIconPixmap(KitIcon::chevronRight, s.primary, 20, dpr));
        m_end->show();
    } else {
        m_end->hide();
    }
    update();
}
