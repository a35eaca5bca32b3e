#pragma once

class QAbstractScrollArea;

// A list that ends without overscroll glow or stretch: kinetic scrolling is on for touch
// and never overshoots.
void applyNoScrollBehavior(QAbstractScrollArea* area);
