/*
 * Turns on kinetic touch scrolling for a scroll area and switches off its overshoot in both
 * directions.
 */
#include "ui/kit/no_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void applyNoScrollBehavior(QAbstractScrollArea* area)
{
    // The viewport is the widget that receives the touches, so the gesture and the scroller belong
    // to it.
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    // This is a copy, so the changes count only once it is set back.
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
}
