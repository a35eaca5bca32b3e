#include "kit/no_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void applyNoScrollBehavior(QAbstractScrollArea* area)
{
    // A plain scroll area never overscrolls; only kinetic scrolling (a QScroller on the
    // viewport) could, and then it is told never to.
    area->setProperty("noScrollBehavior", true);
    if (!QScroller::hasScroller(area->viewport())) {
        return;
    }
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(
        QScrollerProperties::HorizontalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(
        QScrollerProperties::VerticalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
}
