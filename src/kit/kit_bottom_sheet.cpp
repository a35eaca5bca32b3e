/*
 * Covers a whole window with a dimmed child widget and holds the caller's content in a panel at
 * its bottom edge. Both open() overloads construct the sheet and hand it to show(). Window
 * resizes, layout requests and title changes lead to layoutSheet(), which works out the geometry
 * afresh from the window and the content. The close button, Escape and a press outside the panel
 * end in dismiss(), which emits closed() and then closes the sheet.
 */
#include "kit/kit_bottom_sheet.h"

#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

int kitBottomSheetWidth(int windowWidth)
{
    // The outer max keeps a negative window width from giving a negative panel: -10 gives 0, 300
    // stays 300 and 1200 gives 450.
    return std::max(0, std::min(windowWidth, KitBottomSheet::kMaxWidth));
}

KitBottomSheet* KitBottomSheet::open(QWidget* anchor, QWidget* content, double maxHeightFraction)
{
    return show(new KitBottomSheet(anchor->window(), content, nullptr, maxHeightFraction));
}

KitBottomSheet* KitBottomSheet::open(QWidget* anchor, QWidget* content, const QString& title, double maxHeightFraction)
{
    return show(new KitBottomSheet(anchor->window(), content, &title, maxHeightFraction));
}

KitBottomSheet* KitBottomSheet::show(KitBottomSheet* sheet)
{
    // The qualified name is needed because the static show() of this class hides QWidget::show().
    sheet->QWidget::show();
    sheet->raise();
    // Escape reaches keyPressEvent() only while the focus is in the sheet or its children.
    sheet->setFocus();
    return sheet;
}

KitBottomSheet::KitBottomSheet(QWidget* window, QWidget* content, const QString* title, double maxHeightFraction)
    : QWidget(window)
    , m_panel(new QWidget(this))
    , m_content(content)
    , m_fraction(maxHeightFraction)
{
    // close() then deletes the sheet with its panel and content, so a pointer returned by open()
    // must not be used after the sheet is dismissed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A null title leaves the row out; an empty string still gets the row with its close button.
    if (title) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(kTitleRow.left, 10, kTitleRow.right, 10);
        row->setSpacing(kTitleRow.spacing);
        m_title = new QLabel(*title, m_panel);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setWordWrap(true);
        m_title->setFont(kTitleRow.font(m_title->font()));
        m_close = new QToolButton(m_panel);
        m_close->setFixedSize(kTitleRow.closeSize, kTitleRow.closeSize);
        m_close->setObjectName(QStringLiteral("sheetClose"));
        m_close->setAutoRaise(true);
        m_close->setCursor(Qt::PointingHandCursor);
        m_close->setIconSize(QSize(20, 20));
        connect(m_close, &QToolButton::clicked, this, &KitBottomSheet::dismiss);
        row->addWidget(m_title, 1);
        row->addWidget(m_close, 0, Qt::AlignTop);
        layout->addLayout(row);
        layout->addWidget(new KitDivider(Qt::Horizontal, m_panel));
    }
    // Adding the content to the layout makes it a child of the panel, which is how the sheet comes
    // to own it.
    layout->addWidget(content, 1);
    m_panel->setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, s.surface);
        pal.setColor(QPalette::WindowText, s.text);
        m_panel->setPalette(pal);
        // The icon is drawn in a style colour, so it has to be made again with each new style.
        if (m_close) {
            m_close->setIcon(kitIcon(KitIcon::close, s.secondaryText, 20));
        }
    });
    // A child widget is not told when its window changes size, so the sheet watches the window's
    // events.
    window->installEventFilter(this);
    // The content asks for another size (rows that arrived, say): the sheet follows.
    m_panel->installEventFilter(this);
    layoutSheet();
}

void KitBottomSheet::setTitle(const QString& title)
{
    if (m_title) {
        m_title->setText(title);
        // A longer title may wrap onto more lines and change the height the panel needs.
        layoutSheet();
    }
}

void KitBottomSheet::dismiss()
{
    // Emitted before close(), so handlers run while the sheet and its content still exist.
    emit closed();
    close();
}

bool KitBottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize)
        || (watched == m_panel && event->type() == QEvent::LayoutRequest)) {
        layoutSheet();
    }
    // The events are only observed; returning true would keep the window and the panel from
    // handling them.
    return false;
}

void KitBottomSheet::layoutSheet()
{
    const QWidget* window = parentWidget();
    // The sheet spans the whole window so that presses on the dimmed area arrive here.
    setGeometry(window->rect());
    const int panelWidth = kitBottomSheetWidth(window->width());
    // The height the content needs at the sheet's width (wrapped texts included).
    QLayout* layout = m_panel->layout();
    // Brings the layout up to date before it is asked for its size.
    layout->activate();
    const int needed = layout->hasHeightForWidth()
        ? layout->totalHeightForWidth(panelWidth)
        : std::max(layout->sizeHint().height(), layout->minimumSize().height());
    // With a window of 1000 by 600 and a fraction of 0.8 the cap is 480: content needing 300 gets
    // a panel at x 275, y 300, while content needing 700 is held to 480 at y 120.
    const int maxHeight = static_cast<int>(window->height() * m_fraction);
    const int height = std::min(maxHeight, needed);
    m_panel->setGeometry((window->width() - panelWidth) / 2, window->height() - height, panelWidth, height);
}

bool KitBottomSheet::event(QEvent* event)
{
    // The panel asks for another size (it has no layout of ours to take it).
    if (event->type() == QEvent::LayoutRequest) {
        layoutSheet();
    }
    return QWidget::event(event);
}

void KitBottomSheet::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so the press stays accepted and does not travel on to the
    // window underneath.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void KitBottomSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitBottomSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kitColor(KitColor::scrim));
}
