#pragma once

#include <Qt>

class QScrollArea;
class QWidget;

// How a page's scroll area looks beyond the common form (no frame, the content resized to
// the area's width).
struct KitScrollOptions {
    enum class Background {
        page, // the viewport fills with the window colour, as Qt does
        clearViewport, // the viewport draws nothing: the page's own background shows
        clear, // neither the area nor its viewport draws anything
    };
    Background background = Background::page;
    Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded;
    // False for content that keeps its own size (a picture at its scale).
    bool resizable = true;
};

// Options for a strip that scrolls sideways only.
KitScrollOptions kitSidewaysScroll();

// A page's scroll area: frameless, the content at the area's width, styled as `options`
// say. `content` may be null and set later with setWidget().
QScrollArea* kitScrollArea(QWidget* content, QWidget* parent = nullptr, const KitScrollOptions& options = {});
// The same for an area that is made elsewhere (a subclass).
void kitSetUpScrollArea(QScrollArea* area, const KitScrollOptions& options = {});
