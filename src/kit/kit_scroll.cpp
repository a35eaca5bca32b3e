/*
 * Gives scroll areas a common frameless setup driven by `KitScrollOptions`. `kitScrollArea`
 * creates an area and passes it through `kitSetUpScrollArea`, which also serves areas made
 * elsewhere.
 */
#include "kit/kit_scroll.h"

#include "kit/kit_styles.h"

#include <QScrollArea>

KitScrollOptions kitSidewaysScroll()
{
    KitScrollOptions options;
    options.vertical = Qt::ScrollBarAlwaysOff;
    return options;
}

void kitSetUpScrollArea(QScrollArea* area, const KitScrollOptions& options)
{
    area->setWidgetResizable(options.resizable);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(options.horizontal);
    area->setVerticalScrollBarPolicy(options.vertical);
    // Both backgrounds other than `page` stop the viewport filling itself; `clear` goes on to make
    // the area itself transparent.
    if (options.background != KitScrollOptions::Background::page) {
        area->viewport()->setAutoFillBackground(false);
    }
    if (options.background == KitScrollOptions::Background::clear) {
        area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    }
}

QScrollArea* kitScrollArea(QWidget* content, QWidget* parent, const KitScrollOptions& options)
{
    auto* area = new QScrollArea(parent);
    kitSetUpScrollArea(area, options);
    // Null content leaves the area empty; otherwise the area takes ownership of it.
    if (content) {
        area->setWidget(content);
    }
    return area;
}
