#pragma once

class QAbstractScrollArea;

// A list that ends without overscroll glow or stretch (kinetic scrolling, where a
// scroller drives the area, never overshoots).
void applyNoScrollBehavior(QAbstractScrollArea* area);
