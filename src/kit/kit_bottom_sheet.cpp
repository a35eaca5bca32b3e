#include "kit/kit_bottom_sheet.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

KitBottomSheet* KitBottomSheet::open(QWidget* anchor, QWidget* content, double maxHeightFraction)
{
    auto* sheet = new KitBottomSheet(anchor->window(), content, maxHeightFraction);
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    return sheet;
}

KitBottomSheet::KitBottomSheet(QWidget* window, QWidget* content, double maxHeightFraction)
    : QWidget(window)
    , m_panel(new QWidget(this))
    , m_content(content)
    , m_fraction(maxHeightFraction)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_panel->setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        m_panel->setPalette(pal);
    });
    window->installEventFilter(this);
    layoutSheet();
}

void KitBottomSheet::dismiss()
{
    emit closed();
    close();
}

bool KitBottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        layoutSheet();
    }
    return false;
}

void KitBottomSheet::layoutSheet()
{
    const QWidget* window = parentWidget();
    setGeometry(window->rect());
    const int maxHeight = static_cast<int>(window->height() * m_fraction);
    const int wanted = qMin(maxHeight, qMax(m_content->sizeHint().height(), m_content->minimumSizeHint().height()));
    const int panelWidth = qMin(window->width(), 720);
    m_panel->setGeometry((window->width() - panelWidth) / 2, window->height() - wanted, panelWidth, wanted);
}

void KitBottomSheet::mousePressEvent(QMouseEvent* event)
{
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
