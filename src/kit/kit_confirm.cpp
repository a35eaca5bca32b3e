/*
 * Shows a confirmation whose second button has the caller's caption and colour, then suspends
 * until the dialog finishes and turns the exit code into a bool.
 */
#include "kit/kit_confirm.h"

#include "kit/dialog_finished.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"

#include <optional>

QCoro::Task<bool> kitConfirm(QWidget* parent, QString title, QString text, QString confirmText, bool danger)
{
    KitDialog* dialog = KitDialog::confirm(parent, title, text, {});
    if (KitButton* button = dialog->confirmButton()) {
        button->setText(confirmText);
        button->setKind(danger ? KitButton::Kind::danger : KitButton::Kind::primary);
    }
    QCoro::Task<std::optional<int>> finishing = dialogFinished(QPointer<QDialog>(dialog));
    const std::optional<int> result = co_await std::move(finishing);
    // An empty optional carries no exit code and gives false, just as Rejected does.
    co_return result&&* result == QDialog::Accepted;
}
