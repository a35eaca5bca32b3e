#pragma once

#include <QWidget>

// A modal sheet that rises from the bottom of the window over a dimmed page. A click on
// the dimmed area or Escape closes it.
class KitBottomSheet : public QWidget {
    Q_OBJECT
public:
    // Opens `content` in a sheet over the window of `anchor`; the sheet owns the content
    // and deletes itself when closed. `maxHeightFraction` limits its height.
    static KitBottomSheet* open(QWidget* anchor, QWidget* content, double maxHeightFraction = 0.8);

    QWidget* content() const { return m_content; }
    void dismiss();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KitBottomSheet(QWidget* window, QWidget* content, double maxHeightFraction);
    void layoutSheet();

    QWidget* m_panel;
    QWidget* m_content;
    double m_fraction;
};
