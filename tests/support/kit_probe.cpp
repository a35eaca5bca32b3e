/*
 * Reads the widget tree under a window for what it shows: toast texts, an open dialog, characters
 * that have no glyph. The waiting functions repeat such a walk through waitUntil until it succeeds
 * or the deadline passes. Toasts are marked on the widget itself, so takeToasts and waitForToast
 * share one record of what was already read, while the font answers are kept in statics for the
 * whole run.
 */
#include "support/kit_probe.h"

#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "support/coro_test.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QRawFont>
#include <QWidget>

#include <vector>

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
            // Adds to the earlier polls instead of replacing them: a toast taken in one poll is
            // marked and will not be returned by the next.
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

QString undrawableCharacters(const QWidget* root)
{
    static QHash<char32_t, bool> drawable;
    static std::vector<QRawFont> fonts;
    // The fonts are loaded once, so a family installed after the first call is not consulted.
    if (fonts.empty()) {
        for (const QString& family : QFontDatabase::families()) {
            fonts.push_back(QRawFont::fromFont(QFont(family)));
        }
    }
    QList<const QWidget*> widgets {root};
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        widgets << w;
    }
    QString out;
    for (const QWidget* w : widgets) {
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
            text = button->text();
        }
        for (const char32_t c : text.toUcs4()) {
            if (c <= U' ' || c == 0xFE0F) {
                continue;
            }
            auto known = drawable.find(c);
            if (known == drawable.end()) {
                bool found = false;
                for (const QRawFont& font : fonts) {
                    if (font.isValid() && font.supportsCharacter(c)) {
                        found = true;
                        break;
                    }
                }
                known = drawable.insert(c, found);
            }
            // The second condition lists a character once, however many widgets use it.
            if (!*known && !out.contains(QString::fromUcs4(&c, 1))) {
                out += QString::fromUcs4(&c, 1);
            }
        }
    }
    return out;
}

} // namespace testsupport
