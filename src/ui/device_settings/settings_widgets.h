#pragma once

#include "core/async/call_scope.h"
#include "kit/kit_toast.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class KitDialog;
class PopupWrap;
class QLabel;
class QLineEdit;

// Small parts shared by the setting panels.

// A setting panel: the body of a centred popup that closes it itself (after a
// successful save), and whose "Confirm" runs confirm(). Its toasts show over the panel,
// and once it has closed over the window beneath it. Its calls (confirm() and what the
// panel starts in its scope) end with it.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // "Confirm" of the popup (panels without the button do nothing).
    virtual QCoro::Task<> confirm();

    // Closes the popup that holds the panel (a panel shown on its own only says so).
    void closePanel();
    // Closes the popup and says "successful" over the window beneath it.
    void closeWithSuccess();
    bool isPanelClosed() const { return m_closed; }
    void toast(const QString& text, KitToast::Kind kind = KitToast::Kind::info);
    // A toast that follows the one shown now, once that one has gone.
    void toastNext(const QString& text, KitToast::Kind kind = KitToast::Kind::info);
    // Where the toasts go once the panel has closed.
    void setToastHost(QWidget* host) { m_toastHost = host; }
    const CallScope& calls() const { return m_calls; }

signals:
    void closeRequested();

protected:
    CallScope m_calls;

private:
    bool m_closed = false;
    QPointer<QWidget> m_toastHost;
};

// Opens `panel` in a centred popup over the window of `anchor`, titled by `title` in the
// active language, `width` wide; with `buttons` a row of "Cancel" and "Confirm" runs
// confirm(). The popup is deleted when it closes. Returns it.
PopupWrap* openSettingsPanel(
    QWidget* anchor, SettingsPanel* panel, std::function<QString()> title, bool buttons, double width = 450);

// A row of a panel: the label (with an optional grey note under it) on the left and the
// control on the right.
QWidget* settingsRow(QWidget* parent, QLabel* label, QWidget* control, QLabel* note = nullptr);

// A light popover, 220 wide, under `under` with a note; it closes on the next click.
void showHelpPopover(QWidget* under, const QString& text);

// A modal dialog with one text input (object name "dialogInput"), "Cancel" (closes)
// and "Confirm" (runs `onConfirm` with the typed text; it closes the dialog when it is
// done). The dialog is deleted when it closes. Returns it.
KitDialog* openInputDialog(QWidget* parent, const QString& title, const QString& hint, const QString& text,
    std::function<void(KitDialog* dialog, QString text)> onConfirm);
