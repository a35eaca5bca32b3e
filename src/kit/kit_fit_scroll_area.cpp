#include "kit/kit_fit_scroll_area.h"

#include "kit/kit_scroll.h"

#include <QEvent>

KitFitScrollArea::KitFitScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
{
    kitSetUpScrollArea(this);
    setWidget(content);
    content->installEventFilter(this);
}

int KitFitScrollArea::contentHeight(int width) const
{
    const QWidget* content = widget();
    if (!content) {
        return 0;
    }
    const int inner = std::max(0, width - 2 * frameWidth());
    const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : -1;
    return (height >= 0 ? height : content->sizeHint().height()) + 2 * frameWidth();
}

QSize KitFitScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    const int width = content ? content->sizeHint().width() + 2 * frameWidth() : QScrollArea::sizeHint().width();
    return {width, contentHeight(this->width() > 0 && isVisible() ? this->width() : width)};
}

bool KitFitScrollArea::hasHeightForWidth() const
{
    return widget() && widget()->hasHeightForWidth();
}

int KitFitScrollArea::heightForWidth(int width) const
{
    return contentHeight(width);
}

bool KitFitScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changed: what this area asks for changes with it, and so does
    // what each widget around it asks for, up to the window (a sheet follows).
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
            w->updateGeometry();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
