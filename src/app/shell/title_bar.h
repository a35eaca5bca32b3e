#pragma once

#include <QWidget>

class QLabel;
class CaptionButtons;

// The desktop frame's title bar: 32 high, white with a grey bottom line, a drag-to-move
// area; the application icon, the product name in the active language, and the caption
// buttons at the right.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);

    QString productName() const;
    CaptionButtons* captionButtons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_name;
    CaptionButtons* m_buttons;
};
