/*
 * Supplies the drawings, the button style and the error label that the account pages have in
 * common. Colours come from the current KitStyle inside followStyle callbacks or at paint time and
 * are not stored, which lets a theme change reach widgets that already exist. The error box paints
 * its own background and then leaves the text to QLabel.
 */
#include "ui/account/account_widgets.h"

#include "kit/kit_resources.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace account {

namespace icons {
// Each icon is an SVG fragment without an `<svg>` root, so it can't be loaded as it stands. Shapes
// have to stay inside the 24 by 24 area, and each colour has to be written as "C" to be replaced.
const char* const assignment
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="5" y="4.5" width="14" height="16.5" rx="2"/><path d="M9 3h6v3H9zM8.5 11h7M8.5 15h5" stroke-linecap="round"/></g>)";
const char* const book
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M5 4.5h10.5a3 3 0 0 1 3 3V20H8a3 3 0 0 1-3-3z"/><path d="M5 17a3 3 0 0 1 3-3h10.5" /></g>)";
const char* const article
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><rect x="4.5" y="3.5" width="15" height="17" rx="2"/><path d="M8 8.5h8M8 12h8M8 15.5h5"/></g>)";
const char* const contact
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="9" cy="11" r="2.3"/><path d="M5.5 16.5c.6-1.8 2-2.8 3.5-2.8s2.9 1 3.5 2.8M14.5 10h4M14.5 13.5h3" stroke-linecap="round"/></g>)";
const char* const settings
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="3"/><path d="M12 2.8v2.6M12 18.6v2.6M2.8 12h2.6M18.6 12h2.6M5.5 5.5l1.9 1.9M16.6 16.6l1.9 1.9M5.5 18.5l1.9-1.9M16.6 7.4l1.9-1.9" stroke-linecap="round"/><circle cx="12" cy="12" r="6.6"/></g>)";
// The dot of the "i" is a filled circle, so the placeholder colour appears in a `fill` here as
// well as in the strokes.
const char* const info
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="9"/><path d="M12 11v5.5" stroke-linecap="round"/><circle cx="12" cy="7.8" r="0.6" fill="C"/></g>)";
const char* const notification
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0" stroke-linecap="round"/></g>)";
const char* const power
    = R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><path d="M12 3.5v8"/><path d="M7.2 6.5a7 7 0 1 0 9.6 0"/></g>)";
const char* const shield
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M12 3l7.5 3v5.5c0 4.6-3.2 8.2-7.5 9.5-4.3-1.3-7.5-4.9-7.5-9.5V6z"/><path d="M8.8 12l2.2 2.2 4.2-4.4" stroke-linecap="round"/></g>)";
const char* const user
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="8" r="4"/><path d="M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7" stroke-linecap="round"/></g>)";
const char* const add
    = R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
const char* const edit
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4" /></g>)";
const char* const remove
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10.5 11v5.5M13.5 11v5.5"/></g>)";
const char* const refresh
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5v4.5H15"/></g>)";
const char* const cleaning
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M14 3l-2.5 7M7 11h10l1.5 10h-13z"/><path d="M9.5 21l.5-4M14.5 21l-.5-4"/></g>)";
const char* const search
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/></g>)";
} // namespace icons

void useDangerOutline(QPushButton* button)
{
    KitResources::followStyle(button, [button] {
        const KitStyle& s = KitResources::style();
        // The style sheet is built anew from the current style on each run. %2 serves both text
        // and border, and %4 does the same for the disabled state, so the outline always matches
        // its caption.
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:6px;"
                                             "padding:6px 18px;}QPushButton:pressed{background:%3;}"
                                             "QPushButton:disabled{color:%4;border-color:%4;}")
                                  .arg(s.surface.name(), s.danger.name(), s.background.name(), s.secondaryText.name()));
    });
}

ErrorBox::ErrorBox(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    // Plain text keeps a message that happens to contain markup from being rendered as rich text.
    setTextFormat(Qt::PlainText);
    setContentsMargins(12, 10, 12, 10);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text colour is set once per style, but the fill and frame are read in paintEvent, hence
    // the explicit update(). darker(150) divides the colour's brightness by 1.5, so the text
    // stands out from the pale fill of the same hue.
    KitResources::followStyle(this, [this] {
        setTextColor(this, KitResources::style().danger.darker(150));
        update();
    });
}

void ErrorBox::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent opens its own; two painters
        // can't be active on one widget at a time. The order also puts the text on top of the
        // fill.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = KitResources::style().danger;
        // 24 of 255 is about 9% opacity for the fill; the frame's 140 is about 55%.
        fill.setAlpha(24);
        QColor frame = KitResources::style().danger;
        frame.setAlpha(140);
        p.setBrush(fill);
        p.setPen(QPen(frame, 1));
        // The half pixel inset centres the 1 px pen inside the widget: for a width of 100 the
        // outline runs from 0.5 to 99.5 and covers 0 to 100, so no edge is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QLabel::paintEvent(event);
}

} // namespace account
