#pragma once

#include "kit/kit_title_row.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The width of a bottom sheet in a window of the given width: as wide as the window,
// at most KitBottomSheet::kMaxWidth.
int kitBottomSheetWidth(int windowWidth);

// A modal sheet that rises from the bottom of the window over a dimmed page. A click on
// the dimmed area or Escape closes it. The sheet is centred and at most 450 wide; its
// content takes the whole width, so wrapped texts in it break between words. It is as
// tall as its content asks (a KitFitScrollArea asks for all it holds), at most the
// given share of the window, and follows the content when that changes.
class KitBottomSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 450;
    // The title row: its font and the width its text has in a sheet of a given width.
    static constexpr KitTitleRow kTitleRow {16, 16, 8, 8, 32};

    // Opens `content` in a sheet over the window of `anchor`; the sheet owns the content
    // and deletes itself when closed. `maxHeightFraction` limits its height.
    static KitBottomSheet* open(QWidget* anchor, QWidget* content, double maxHeightFraction = 0.8);
    // The same with a title row above the content: the title (wrapped between words)
    // and a close control.
    static KitBottomSheet* open(
        QWidget* anchor, QWidget* content, const QString& title, double maxHeightFraction = 0.8);

    QWidget* content() const { return m_content; }
    QWidget* panel() const { return m_panel; }
    QLabel* titleLabel() const { return m_title; } // null without a title
    QToolButton* closeButton() const { return m_close; } // null without a title
    void setTitle(const QString& title);
    void dismiss();

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KitBottomSheet(QWidget* window, QWidget* content, const QString* title, double maxHeightFraction);
    static KitBottomSheet* show(KitBottomSheet* sheet);
    void layoutSheet();

    QWidget* m_panel;
    QWidget* m_content;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    double m_fraction;
};
