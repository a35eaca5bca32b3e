#include "ui/workorders/workorder_section_widgets.h"

#include "kit/dialog_finished.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "platform/thingsboard_error.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#if __has_include("ui/workorders/workorder_pickers.h")
#include "ui/workorders/workorder_pickers.h"
#define WY_WORKORDER_ENTITY_ICON 1
#endif

namespace workordersections {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_text = text;
    setText(text);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

ClickFrame::ClickFrame(QWidget* parent)
    : QFrame(parent)
{
}

void ClickFrame::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
        onClick();
    }
}

QIcon entityIcon(const QString& entityType, const QColor& color, int size)
{
#ifdef WY_WORKORDER_ENTITY_ICON
    return workorderEntityIcon(entityType, color, size);
#else
    if (entityType == QLatin1String("USER")) {
        return kitIcon(KitIcon::person, color, size);
    }
    if (entityType == QLatin1String("PROJECT") || entityType == QLatin1String("POINT")) {
        return kitIcon(KitIcon::projects, color, size);
    }
    if (entityType == QLatin1String("DEVICE")) {
        return kitIcon(KitIcon::devices, color, size);
    }
    return kitIcon(KitIcon::info, color, size);
#endif
}

QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString confirmText, bool danger)
{
    KitDialog* dialog = KitDialog::confirm(parent, title, text, {});
    if (KitButton* button = dialog->confirmButton()) {
        button->setText(confirmText);
        if (danger) {
            button->setKind(KitButton::Kind::danger);
        }
    }
    QCoro::Task<std::optional<int>> finishing = dialogFinished(QPointer<QDialog>(dialog));
    const std::optional<int> result = co_await std::move(finishing);
    co_return result&&* result == QDialog::Accepted;
}

QString errorText(std::exception_ptr error)
{
    return brenmor_client::toThingsboardError(std::move(error)).displayText();
}

} // namespace workordersections
