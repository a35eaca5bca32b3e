#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

// One whole number edited with a stepper (minus, typed number, plus) and a slider under
// it that stay in step. It keeps no value of its own beyond what it shows: the owner
// stores each reported value (valueEdited) and hands it back with setValue, which moves
// both controls without reporting.
class TdInputSlider : public QWidget {
    Q_OBJECT
public:
    TdInputSlider(int minimum, int maximum, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // The owner's value: the stepper takes it when it differs, the slider always.
    void setValue(int value);

    QSpinBox* stepper() const { return m_stepper; }
    QSlider* slider() const { return m_slider; }

signals:
    // A value the user set (the slider's with its fraction dropped).
    void valueEdited(int value);

private:
    QLabel* m_label;
    QSpinBox* m_stepper;
    QSlider* m_slider;
    bool m_applying = false;
};
