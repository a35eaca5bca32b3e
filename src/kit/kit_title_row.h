#pragma once

#include <QFont>

// The title row of the kit's dialogs, popups and sheets: a bold title that wraps between
// words, inset from both sides, and (where there is one) a close control at its end.
struct KitTitleRow {
    int pixelSize = 18;
    int left = 0;
    int right = 0;
    int spacing = 0; // between the title and the close control
    int closeSize = 0; // 0: no close control

    // The title's font, from the application font `base`.
    QFont font(const QFont& base) const
    {
        QFont f = base;
        f.setPixelSize(pixelSize);
        f.setBold(true);
        return f;
    }
    // The width the title's text has in a frame of the given width.
    int textWidth(int frameWidth) const
    {
        return frameWidth - left - right - (closeSize > 0 ? spacing + closeSize : 0);
    }
};
