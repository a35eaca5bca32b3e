#include "support/kit_probe.h"

#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "support/coro_test.h"

#include <QWidget>

namespace testsupport {

QStringList takeToasts(QWidget* window)
{
    QStringList out;
    for (KitToast* t : window->findChildren<KitToast*>()) {
        if (!t->property("seen").toBool()) {
            out << t->text();
            t->setProperty("seen", true);
        }
    }
    return out;
}

bool waitForToast(QWidget* window, const QString& text, QStringList* seen, std::chrono::milliseconds deadline)
{
    QStringList all;
    const bool found = waitUntil(
        [&] {
            all += takeToasts(window);
            return all.contains(text);
        },
        deadline);
    if (seen) {
        *seen += all;
    }
    return found;
}

KitDialog* waitForDialog(QWidget* window, std::chrono::milliseconds deadline)
{
    KitDialog* found = nullptr;
    waitUntil(
        [&] {
            for (KitDialog* d : window->findChildren<KitDialog*>()) {
                if (d->isVisible()) {
                    found = d;
                }
            }
            return found != nullptr;
        },
        deadline);
    return found;
}

} // namespace testsupport
