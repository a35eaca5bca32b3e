#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class KitButton;
class QAbstractSpinBox;
class QBoxLayout;
class QProgressBar;

// Small pieces shared by the measurement views.

// A number input that takes digits only and caps the value at its maximum (the cursor
// then goes to the end); an empty text is allowed.
class CappedNumberInput : public QLineEdit {
    Q_OBJECT
public:
    CappedNumberInput(int max, QWidget* parent = nullptr);
    void setMaximum(int max) { m_max = max; }
    int maximum() const { return m_max; }
    // Sets the text without treating it as typed.
    void setValueText(const QString& text);

signals:
    // After the user changed the text (already capped).
    void edited(const QString& text);

private:
    void onEdited(const QString& typed);

    int m_max;
    QString m_previous;
};

// The wheel turns a spin box only while it has keyboard focus; otherwise the page scrolls.
void wheelOnlyWithFocus(QAbstractSpinBox* box);

// The running job of the export and sync pages: a line of text, a bar with its percent
// and two equal buttons (stop the job, leave it running in the background), side by side
// where their texts fit, else one above the other.
class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    // `ratio` 0..1.
    void setProgress(const QString& line, double ratio, const QString& percent);

    QLabel* line() const { return m_line; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* percent() const { return m_percent; }
    KitButton* stopButton() const { return m_stop; }
    KitButton* backgroundButton() const { return m_background; }
    // Whether the two buttons stand side by side (else stacked).
    bool buttonsSideBySide() const;

protected:
    bool event(QEvent* event) override;

private:
    void arrangeButtons();

    QBoxLayout* m_buttons;
    QLabel* m_line;
    QProgressBar* m_bar;
    QLabel* m_percent;
    KitButton* m_stop;
    KitButton* m_background;
};

// Closes the bottom sheet or popup that holds `content`, if any.
void closeHolder(QWidget* content);

// The colour with the given opacity, for the light shades of a role colour.
QColor shadeOf(const QColor& color, double alpha);
