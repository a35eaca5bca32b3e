#pragma once

#include <QWidget>

class QToolButton;

// The window's caption buttons, 30 by 30 and 5 apart: minimise, maximise or restore
// (by the window's state), and close. Without a colour, the icons take the caption icon
// role of the theme in force.
class CaptionButtons : public QWidget {
    Q_OBJECT
public:
    explicit CaptionButtons(QWidget* parent = nullptr, const QColor& color = QColor());

    QToolButton* minimizeButton() const { return m_min; }
    QToolButton* maximizeButton() const { return m_max; }
    QToolButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QToolButton* m_min;
    QToolButton* m_max;
    QToolButton* m_close;
    QColor m_color;
    QWidget* m_watched = nullptr;
};
