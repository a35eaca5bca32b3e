#pragma once

#include "kit/kit_title_row.h"

#include <QDialog>

#include <functional>

class QLabel;
class QVBoxLayout;
class KitButton;

// A modal dialog of the kit: a title, a message or body of the caller's, and a row of
// buttons. The confirmation form has the kit's "Cancel" and "Confirm". It has a thin
// border, and the window under it is dimmed while it is open (KitModalScrim).
class KitDialog : public QDialog {
    Q_OBJECT
public:
    explicit KitDialog(const QString& title, QWidget* parent = nullptr);

    static constexpr int kMinWidth = 320;
    static constexpr int kMaxWidth = 560;
    // The title row: its font and the width its text has in a dialog of a given width; a
    // longer title wraps between words.
    static constexpr KitTitleRow kTitleRow {18, 24, 24};

    void setMessage(const QString& text);
    void setBody(QWidget* body);
    // Adds a button at the end of the row; clicking it runs `action` (which may close).
    KitButton* addButton(int kind, const QString& text, std::function<void()> action);
    void addCancelConfirm(std::function<void()> onConfirm);

    KitButton* cancelButton() const { return m_cancel; }
    KitButton* confirmButton() const { return m_confirm; }
    QString message() const;

    // Opens a confirmation window-modally; `done(true)` after Confirm, `done(false)` after
    // Cancel or closing. Returns the dialog (it deletes itself when closed).
    static KitDialog* confirm(
        QWidget* parent, const QString& title, const QString& text, std::function<void(bool)> done);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QVBoxLayout* m_body;
    QWidget* m_buttons;
    KitButton* m_cancel = nullptr;
    KitButton* m_confirm = nullptr;
};
