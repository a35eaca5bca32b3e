#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class KitDialog;
class QWidget;

namespace testsupport {

// The texts of the toasts under `window` that no earlier call has seen.
QStringList takeToasts(QWidget* window);

// Waits until a toast with `text` shows under `window`; every toast text seen meanwhile
// is added to `seen` (when given).
bool waitForToast(QWidget* window, const QString& text, QStringList* seen = nullptr,
    std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The visible dialog under `window` (the last one found), after waiting up to `deadline`.
KitDialog* waitForDialog(QWidget* window, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The characters of the texts of the labels and buttons under `root` (itself included)
// that no installed font draws: each would show as an empty box.
QString undrawableCharacters(const QWidget* root);

} // namespace testsupport
