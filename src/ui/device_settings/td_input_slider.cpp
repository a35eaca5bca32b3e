/*
 * Couples a spin box and a slider so that an edit of either is reported once. m_applying tells
 * values set by code from those set by the user. A stepper edit doesn't move the slider here: the
 * slider follows when the owner answers valueEdited with setValue().
 */
#include "ui/device_settings/td_input_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

TdInputSlider::TdInputSlider(int minimum, int maximum, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_stepper(new QSpinBox(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    m_stepper->setRange(minimum, maximum);
    m_stepper->setSingleStep(1);
    // Typing 150 reports once, on Enter or loss of focus, instead of 1, 15 and 150.
    m_stepper->setKeyboardTracking(false);
    m_stepper->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    m_stepper->setMinimumWidth(120);
    m_stepper->setObjectName(QStringLiteral("inputSliderStepper"));
    row->addWidget(m_stepper);
    column->addLayout(row);
    m_slider->setRange(minimum, maximum);
    m_slider->setFixedWidth(230);
    m_slider->setObjectName(QStringLiteral("inputSlider"));
    column->addWidget(m_slider, 0, Qt::AlignRight);

    connect(m_stepper, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_applying) {
            emit valueEdited(value);
        }
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_applying) {
            return;
        }
        // Without the flag, a drag to 40 would be reported twice: by the stepper's own handler and
        // again below.
        m_applying = true;
        m_stepper->setValue(value);
        m_applying = false;
        emit valueEdited(value);
    });
}

void TdInputSlider::setLabel(const QString& label)
{
    m_label->setText(label);
}

void TdInputSlider::setValue(int value)
{
    // Both controls clamp to their range: with 0 to 100, a value of 120 shows as 100, and nothing
    // is reported.
    m_applying = true;
    if (m_stepper->value() != value) {
        m_stepper->setValue(value);
    }
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(value);
    m_applying = false;
}
