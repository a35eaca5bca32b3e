/*
 * Supplies the labels, tap frame and icon drawings from which the detail sections are built. Both
 * labels keep the whole text in m_text and cut only what is shown: ElidedLabel at each paint,
 * LineLimitedLabel by replacing its QLabel text after a resize.
 */
#include "ui/workorders/workorder_section_widgets.h"

#include "kit/dialog_finished.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include "ui/workorders/workorder_pickers.h"

namespace workordersections {

namespace icons {
// These are SVG fragments without a root element. Their colour attributes hold the letter C; the
// real colour is handed to kitSvgIcon beside the drawing.
const char* const add
    = R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
const char* const chat = R"(<path d="M4 5h16v11H9l-5 4z" fill="none" stroke="C" stroke-width="2" )"
                         R"(stroke-linejoin="round"/>)";
const char* const file = R"(<path d="M6 3h8l4 4v14H6zM14 3v4h4" fill="none" stroke="C" stroke-width="2" )"
                         R"(stroke-linejoin="round"/>)";
const char* const download = R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14" fill="none" stroke="C" )"
                             R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
const char* const upload = R"(<path d="M12 16V5M7 10l5-5 5 5M5 20h14" fill="none" stroke="C" )"
                           R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
const char* const send = R"(<path d="M3 20l18-8L3 4v6l12 2-12 2z" fill="C"/>)";
const char* const clear = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                          R"(<path d="M6 18L18 6" stroke="C" stroke-width="2"/>)";
const char* const remove = R"(<path d="M5 7h14M10 7V4h4v3M7 7l1 13h8l1-13" fill="none" stroke="C" )"
                           R"(stroke-width="2" stroke-linejoin="round"/>)";
} // namespace icons

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // With the Ignored policy the layout disregards the text's width, so a long title is cut
    // instead of widening its row.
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
    // Painting bypasses QLabel, so the pen is taken from the palette here; a caller's WindowText
    // colour would otherwise be lost.
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

LineLimitedLabel::LineLimitedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(text, parent)
    , m_text(text)
    , m_maxLines(maxLines)
{
    setWordWrap(true);
    setToolTip(text);
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void LineLimitedLabel::relayout()
{
    const int width = contentsRect().width();
    if (width <= 0) {
        return;
    }
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    QString shown;
    for (int lines = 1;; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines == m_maxLines) {
            shown += fontMetrics().elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        shown += m_text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Setting the text can make the layout resize the label and call this again; skipping equal
    // text ends that cycle.
    if (shown != text()) {
        setText(shown);
    }
}

ClickFrame::ClickFrame(QWidget* parent)
    : QFrame(parent)
{
}

void ClickFrame::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A release outside the frame cancels the tap. The callback comes last because it may replace
    // the widgets, this frame included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
        onClick();
    }
}

QIcon entityIcon(const QString& entityType, const QColor& color, int size)
{
    return workorderEntityIcon(entityType, color, size);
}

} // namespace workordersections
