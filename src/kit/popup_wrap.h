#pragma once

#include "kit/kit_title_row.h"

#include <QDialog>

#include <functional>

class QLabel;
class KitButton;

// Size limits of a popup panel in an area (the window) of the given size, with an
// on-screen keyboard of the given height (0 on the desktop).
struct PopupGeometry {
    double width = 0;
    double maxHeight = 0;
};
PopupGeometry popupGeometry(double areaWidth, double areaHeight, double keyboardHeight, double wantedWidth);

// The centred popup panel: a title row, a divider, a scrolling body and, only when a
// Confirm action is given, a row of "Cancel" (closes) and "Confirm" (runs the action and
// nothing else; the action closes the popup when it is done). It has a thin border, and
// the window under it is dimmed while it is open (KitModalScrim).
class PopupWrap : public QDialog {
    Q_OBJECT
public:
    PopupWrap(const QString& title, QWidget* body, std::function<void()> onConfirm, double width = 450,
        QWidget* parent = nullptr);

    // The title row: its font and the width its text has in a popup of a given width;
    // a longer title wraps between words.
    static constexpr KitTitleRow kTitleRow {20, 20, 10, 8, 32};

    bool hasButtons() const;
    QLabel* titleLabel() const { return m_title; }
    KitButton* confirmButton() const { return m_confirm; }
    KitButton* cancelButton() const { return m_cancel; }
    void setTitle(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToWindow();

    QLabel* m_title;
    KitButton* m_cancel = nullptr;
    KitButton* m_confirm = nullptr;
    double m_width;
};
