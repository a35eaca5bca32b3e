/*
 * Gives the setting panels their closing and toast behaviour and builds the popup, rows, popover
 * and input dialog they share. openSettingsPanel() ties a panel to its popup: Confirm runs
 * confirm() in the panel's own call scope, and closeRequested accepts the popup. Once a panel is
 * marked closed, its toasts move to the window beneath.
 */
#include "ui/device_settings/settings_widgets.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_text.h"
#include "kit/popup_wrap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

QCoro::Task<> SettingsPanel::confirm()
{
    co_return;
}

void SettingsPanel::closePanel()
{
    // Set before the signal, so that a toast raised by whatever the signal sets off already goes
    // to the window beneath.
    m_closed = true;
    emit closeRequested();
}

void SettingsPanel::closeWithSuccess()
{
    // Closing comes first; otherwise the toast would show over a panel that is about to vanish.
    closePanel();
    toast(AppL10n::current().measureSuccessful(), KitToast::Kind::success);
}

void SettingsPanel::toast(const QString& text, KitToast::Kind kind)
{
    // Without a host, or when the host has been destroyed, the panel itself is used even after
    // closing.
    QWidget* host = m_closed && m_toastHost ? m_toastHost.data() : this;
    KitToast::show(host, text, kind);
}

void SettingsPanel::toastNext(const QString& text, KitToast::Kind kind)
{
    // The host is chosen now and not when the timer fires, so call this after closePanel() if the
    // toast belongs over the window beneath. As the timer's context, a host that is destroyed also
    // cancels the toast.
    QPointer<QWidget> host = m_closed && m_toastHost ? m_toastHost.data() : this;
    QTimer::singleShot(KitToast::kShowMs, host.data(), [host, text, kind] {
        if (host) {
            KitToast::show(host, text, kind);
        }
    });
}

PopupWrap* openSettingsPanel(
    QWidget* anchor, SettingsPanel* panel, std::function<QString()> title, bool buttons, double width)
{
    // The panel belongs to this function from the call on, so without an anchor it is deleted here
    // and the caller must not use it after a null result.
    if (!anchor) {
        delete panel;
        return nullptr;
    }
    QPointer<SettingsPanel> guarded(panel);
    std::function<void()> onConfirm;
    if (buttons) {
        // The callback lives in the popup, so it checks that the panel still exists. Without
        // buttons it stays empty.
        onConfirm = [guarded] {
            if (guarded) {
                guarded->calls().run([&] { guarded->confirm(); });
            }
        };
    }
    // title() has to be called here, before the function is moved into the language binding below.
    auto* popup = new PopupWrap(title(), panel, std::move(onConfirm), width, anchor->window());
    popup->setAttribute(Qt::WA_DeleteOnClose);
    panel->setToastHost(anchor->window());
    QObject::connect(panel, &SettingsPanel::closeRequested, popup, &QDialog::accept);
    AppLocalizer::bind(popup, [popup, title = std::move(title)] { popup->setTitle(title()); });
    popup->open();
    return popup;
}

QWidget* settingsRow(QWidget* parent, QLabel* label, QWidget* control, QLabel* note)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Label, note and control are moved under the row, so callers may create them without a
    // parent. A null control leaves a row of text only.
    label->setParent(row);
    label->setWordWrap(true);
    texts->addWidget(label);
    if (note) {
        note->setParent(row);
        note->setWordWrap(true);
        QFont f = note->font();
        f = kit::scaledFont(f, 0.9);
        note->setFont(f);
        KitResources::followStyle(note, [note] {
            QPalette pal = note->palette();
            pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
            note->setPalette(pal);
        });
        texts->addWidget(note);
    }
    layout->addLayout(texts, 1);
    if (control) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    return row;
}

void showHelpPopover(QWidget* under, const QString& text)
{
    if (!under) {
        return;
    }
    auto* popover = new QLabel(text, under->window(), Qt::Popup);
    popover->setObjectName(QStringLiteral("helpPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setWordWrap(true);
    popover->setFixedWidth(220);
    popover->setMargin(10);
    const KitStyle& s = KitResources::style();
    popover->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border:1px solid %3;border-radius:6px;}")
                               .arg(s.surface.name(), s.text.name(), s.divider.name()));
    // The height depends on the wrapped text, so it is computed after the width, margin and style
    // are set.
    popover->adjustSize();
    // Centres the popover: 110 is half of the fixed width of 220, so change both together. Under a
    // widget 18 wide and 18 high it starts at x = 9 - 110 = -101 and y = 22, relative to that
    // widget.
    popover->move(under->mapToGlobal(QPoint(under->width() / 2 - 110, under->height() + 4)));
    popover->show();
}

KitDialog* openInputDialog(QWidget* parent, const QString& title, const QString& hint, const QString& text,
    std::function<void(KitDialog* dialog, QString text)> onConfirm)
{
    auto* dialog = new KitDialog(title, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* input = new QLineEdit(dialog);
    input->setObjectName(QStringLiteral("dialogInput"));
    input->setPlaceholderText(hint);
    input->setText(text);
    input->setMinimumWidth(260);
    dialog->setBody(input);
    QPointer<KitDialog> guarded(dialog);
    // Confirm doesn't close the dialog; the callback receives it for that and gets the text as
    // typed. The input is a child of the dialog, so the one guard covers both.
    dialog->addCancelConfirm([guarded, input, onConfirm = std::move(onConfirm)] {
        if (guarded && onConfirm) {
            onConfirm(guarded.data(), input->text());
        }
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    input->setFocus();
    return dialog;
}
