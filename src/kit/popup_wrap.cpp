/*
 * Builds a modal dialog as a column of title row, divider, scrolling body and, when a confirm
 * action is given, a row of two buttons. The constructor lays out the parts and leaves the button
 * labels, close icon and colours to the callback given to KitResources::follow. Size and position
 * are worked out at each show from the window of the parent, so they fit its size at that moment.
 */
#include "kit/popup_wrap.h"

#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_modal_scrim.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PopupGeometry popupGeometry(double areaWidth, double areaHeight, double keyboardHeight, double wantedWidth)
{
    PopupGeometry g;
    g.width = std::min(wantedWidth, areaWidth * 0.9);
    // In an area 800 high the limit is 704 without a keyboard (0.88 of the height) and 476 with
    // one of 300 (800 - 300 - 24). The floor of 120 wins when little room is left, even if the
    // popup then exceeds the free area.
    g.maxHeight = std::max(120.0, std::min(areaHeight * 0.88, areaHeight - keyboardHeight - 24.0));
    return g;
}

PopupWrap::PopupWrap(
    const QString& title, QWidget* body, std::function<void()> onConfirm, double width, QWidget* parent)
    : QDialog(parent)
    , m_title(new QLabel(title, this))
    , m_width(width)
{
    KitModalScrim::install();
    setModal(true);
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    auto* titleRow = new QWidget(this);
    titleRow->setMinimumHeight(62);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(kTitleRow.left, 8, kTitleRow.right, 8);
    titleLayout->setSpacing(kTitleRow.spacing);
    m_title->setFont(kTitleRow.font(m_title->font()));
    m_title->setWordWrap(true);
    auto* close = new QToolButton(titleRow);
    close->setFixedSize(kTitleRow.closeSize, kTitleRow.closeSize);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleLayout->addWidget(m_title, 1);
    titleLayout->addWidget(close);
    column->addWidget(titleRow);
    column->addWidget(new KitDivider(Qt::Horizontal, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the body and scrolls it when the popup's maximum height
    // is too small for it.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    if (onConfirm) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(20, 12, 20, 0);
        row->setSpacing(24);
        m_cancel = new KitButton(KitButton::Kind::light, QString(), this);
        m_confirm = new KitButton(KitButton::Kind::primary, QString(), this);
        m_cancel->setMinimumWidth(110);
        m_confirm->setMinimumWidth(110);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Confirming only runs the action and does not close the popup; closing it is up to the
        // action.
        connect(m_confirm, &QPushButton::clicked, this, [action = std::move(onConfirm)] { action(); });
        row->addStretch();
        row->addWidget(m_cancel);
        row->addWidget(m_confirm);
        row->addStretch();
        column->addLayout(row);
    }
    // Comes after all the parts are built, since the callback uses the close control and the
    // buttons. The two buttons are created together, so testing m_cancel covers m_confirm as well.
    KitResources::follow(this, [this, close] {
        const KitStyle& s = KitResources::style();
        close->setIcon(kitIcon(KitIcon::close, s.secondaryText, 20));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, s.surface);
        pal.setColor(QPalette::WindowText, s.text);
        setPalette(pal);
        if (m_cancel) {
            m_cancel->setText(KitResources::texts().cancel);
            m_confirm->setText(KitResources::texts().confirm);
        }
    });
}

bool PopupWrap::hasButtons() const
{
    return m_confirm != nullptr;
}

void PopupWrap::setTitle(const QString& title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

void PopupWrap::showEvent(QShowEvent* event)
{
    // Runs before the base class, which places a dialog only if it has not been moved yet; the
    // move made here is therefore kept.
    fitToWindow();
    QDialog::showEvent(event);
}

void PopupWrap::fitToWindow()
{
    const QWidget* area = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent a nominal area limits the size, and the position is left to QDialog.
    const QSize size = area ? area->size() : QSize(1280, 800);
    const PopupGeometry g = popupGeometry(size.width(), size.height(), 0, m_width);
    setFixedWidth(static_cast<int>(g.width));
    setMaximumHeight(static_cast<int>(g.maxHeight));
    // Needs the width and height limits set above, and must come before the move, which centres by
    // the final size.
    adjustSize();
    if (area) {
        const QPoint centre = area->mapToGlobal(area->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

void PopupWrap::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(kitColor(KitColor::dialogBorder));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline of the full rect would fall outside the widget at the right and bottom,
    // hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
