/*
 * Puts a message label over the bottom of the anchor's top-level window and removes it by timer.
 * Each call first deletes the bars already in that window, so two never overlap.
 */
#include "kit/kit_snack_bar.h"

#include "kit/kit_colors.h"

#include <QTimer>

KitSnackBar* KitSnackBar::show(QWidget* anchor, const QString& text)
{
    if (!anchor) {
        return nullptr;
    }
    QWidget* window = anchor->window();
    for (KitSnackBar* old : window->findChildren<KitSnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    auto* bar = new KitSnackBar(window, text);
    bar->QLabel::show();
    bar->raise();
    // The bar is the timer's context object, so a bar deleted early takes its pending deletion
    // with it.
    QTimer::singleShot(kShowMs, bar, &QObject::deleteLater);
    return bar;
}

KitSnackBar::KitSnackBar(QWidget* window, const QString& text)
    : QLabel(text, window)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:4px;padding:12px 16px;"
                                 "font-size:14px;}")
                      .arg(kitColor(KitColor::snackBarBackground).name(), kitColor(KitColor::onAccent).name()));
    const int margin = 16;
    // The width is fixed before adjustSize() so that the height fits the wrapped text. A 400 px
    // window gives 368, a 1000 px one 640.
    setFixedWidth(qMin(window->width() - 2 * margin, 640));
    adjustSize();
    move((window->width() - width()) / 2, window->height() - height() - margin);
}
