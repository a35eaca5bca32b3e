#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The small tags and chips of the pages: a label in a rounded frame, a choice among a
// few, a toggle with a count, and a status with an icon.

// A label in a rounded frame, in one colour.
class KitTag : public QLabel {
    Q_OBJECT
public:
    enum class Look {
        tinted, // 12 px text in the colour on a pale fill of it, a faint frame of it
        outlined, // 12 px text in the text colour on the surface, in a divider frame
        notice, // wrapping text in the colour on a pale fill of it, with room around
    };
    // The colours of a notice, following the theme: success, warning, danger, or the
    // secondary text.
    enum class Tone { success, warning, danger, neutral };

    KitTag(const QString& text, const QColor& color, Look look = Look::tinted, QWidget* parent = nullptr);
    // A notice in the neutral tone, empty and hidden until `showTone`.
    explicit KitTag(QWidget* parent = nullptr);

    void setColor(const QColor& color, Look look);
    QColor color() const { return m_color; }
    Look look() const { return m_look; }

    // Shows `text` in the colours of `tone` (they follow the theme).
    void showTone(Tone tone, const QString& text);
    std::optional<Tone> tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    void restyle();

    QColor m_color;
    Look m_look;
    std::optional<Tone> m_tone;
};

// A choice among a few shown side by side, checkable; a tap on the chosen one changes
// nothing when `exclusive`.
class KitChoiceTag : public QPushButton {
    Q_OBJECT
public:
    enum class Look {
        pill, // outlined in the divider colour, filled with the brand colour when chosen
        box, // outlined, framed and written in the brand colour on a pale fill when chosen
    };

    KitChoiceTag(const QString& text, Look look, bool exclusive, QWidget* parent = nullptr);

private:
    void restyle();

    Look m_look;
};

// A chip that shows or hides one kind of thing: its label and count, filled in the brand
// colour (over 200 ms) while it is on. A tap emits `clicked`; the owner sets the state.
class KitCountChip : public QWidget {
    Q_OBJECT
public:
    explicit KitCountChip(QWidget* parent = nullptr);

    void setState(bool on, int count, const QString& label);
    bool isOn() const { return m_on; }
    QString label() const { return m_label; }
    int count() const { return m_count; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    int m_count = 0;
    QString m_label;
    double m_fill = 0; // 0 off colours, 1 on colours
    QVariantAnimation* m_animation;
};

// A compact status: a pill in a colour with an icon (or a spinner while busy) and, when
// it is offered at least 80 units, the label.
class KitStatusChip : public QWidget {
    Q_OBJECT
public:
    enum class Icon { hourglass, error, check, warning };

    KitStatusChip(Icon icon, QString label, QColor colour, bool busy = false, std::optional<QString> tooltip = {},
        QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);
    bool busy() const { return m_busy; }
    // Whether the label is drawn at the current width.
    bool showsLabel() const { return width() >= 80; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QString m_label;
    QColor m_colour;
    bool m_busy;
    int m_angle = 0;
};
