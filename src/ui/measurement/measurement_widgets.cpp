/*
 * Small widgets and helpers that adapt to what they are given: the number input corrects its own
 * text after an edit, the progress panel arranges its buttons by its width and their texts, and
 * closeHolder walks up the parents to find what to close. They share no state. The progress panel
 * neither names its buttons nor connects their clicks; the page using it must do both.
 */
#include "ui/measurement/measurement_widgets.h"

#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_resources.h"
#include "ui/measurement/logic/start_rules.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps wheel turns away from a spin box that has no focus. The filter is a child of the box it
// watches and is deleted with it.
class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto* box = qobject_cast<QAbstractSpinBox*>(watched);
            if (box && !box->hasFocus()) {
                // Both steps are needed: returning true keeps the box from changing its value, and
                // the ignored event travels on to the parent, which can then scroll.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Replaces the alpha instead of multiplying it, so an already translucent colour also ends up with
// exactly `alpha` (0..1).
QColor shadeOf(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

CappedNumberInput::CappedNumberInput(int max, QWidget* parent)
    : QLineEdit(parent)
    , m_max(max)
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited is not emitted by setText, so the correction made in onEdited does not call it
    // again.
    connect(this, &QLineEdit::textEdited, this, &CappedNumberInput::onEdited);
}

void CappedNumberInput::setValueText(const QString& text)
{
    // Kept in step with the shown text, because the next edit is judged against it.
    m_previous = text;
    if (this->text() != text) {
        setText(text);
    }
}

void CappedNumberInput::onEdited(const QString& typed)
{
    // Read before setText, which moves the cursor to the end.
    const int cursor = cursorPosition();
    const CappedText capped = capDigits(m_previous, typed, m_max);
    m_previous = capped.text;
    if (capped.text != typed) {
        setText(capped.text);
        // The old cursor position is limited to the new length: cursor 3 in a text cut to two
        // digits becomes 2.
        setCursorPosition(capped.cursorToEnd ? static_cast<int>(capped.text.size())
                                             : std::min(cursor, static_cast<int>(capped.text.size())));
    }
    emit edited(capped.text);
}

void wheelOnlyWithFocus(QAbstractSpinBox* box)
{
    // A spin box accepts focus from the wheel by default; StrongFocus rules that out, otherwise
    // turning the wheel would give it the focus the filter checks for.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new WheelFilter(box));
}

ProgressPanel::ProgressPanel(QWidget* parent)
    : QWidget(parent)
    , m_line(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_percent(new QLabel(this))
    , m_stop(new KitButton(KitButton::Kind::light, QString(), this))
    , m_background(new KitButton(KitButton::Kind::primary, QString(), this))
{
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_line->setObjectName(QStringLiteral("progressLine"));
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    auto* barRow = new QHBoxLayout();
    // A thousand steps let the bar move by tenths of a percent.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_percent->setObjectName(QStringLiteral("progressPercent"));
    m_percent->setMinimumWidth(64);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barRow->addWidget(m_bar, 1);
    barRow->addWidget(m_percent);
    column->addLayout(barRow);
    m_buttons->setSpacing(12);
    m_stop->setObjectName(QStringLiteral("stopJob"));
    m_background->setObjectName(QStringLiteral("backgroundJob"));
    // Their texts do not set the panel's width: a long translation stacks them instead.
    for (KitButton* button : {m_stop, m_background}) {
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_buttons->addWidget(button, 1);
    }
    column->addSpacing(8);
    column->addLayout(m_buttons);
    column->addStretch(1);
}

bool ProgressPanel::buttonsSideBySide() const
{
    return m_buttons->direction() == QBoxLayout::LeftToRight;
}

bool ProgressPanel::event(QEvent* event)
{
    // A resize, or a new text on a button (a language switch), may change what fits.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        arrangeButtons();
    }
    return QWidget::event(event);
}

void ProgressPanel::arrangeButtons()
{
    // Side by side the two take equal halves: each half must hold the longer text.
    const int needed
        = 2 * std::max(m_stop->sizeHint().width(), m_background->sizeHint().width()) + m_buttons->spacing();
    // With hints of 120 and 90 and a spacing of 12, 2 * 120 + 12 = 252 is needed, so a panel 250
    // wide stacks the buttons. A change of direction causes another layout request, but `needed`
    // does not depend on the direction, so the next pass changes nothing.
    const auto direction = width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_buttons->direction() != direction) {
        m_buttons->setDirection(direction);
    }
}

void ProgressPanel::setProgress(const QString& line, double ratio, const QString& percent)
{
    m_line->setText(line);
    // Adding 0.5 rounds to the nearest step, as the cast cuts off: 0.4567 gives 457.2 and so 457.
    m_bar->setValue(static_cast<int>(ratio * 1000.0 + 0.5));
    m_percent->setText(percent);
}

void closeHolder(QWidget* content)
{
    // Starts at `content` itself and closes only the nearest holder. The sheet is tested first, so
    // one that is also a dialog would be dismissed and not rejected.
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<KitBottomSheet*>(w)) {
            sheet->dismiss();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
            return;
        }
    }
}
