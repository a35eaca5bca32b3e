#include "kit/kit_toast.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QEvent>
#include <QTimer>

KitToast* KitToast::show(QWidget* anchor, const QString& text, Kind kind)
{
    return show(anchor, text, kind, kShowMs);
}

KitToast* KitToast::show(QWidget* anchor, const QString& text, Kind kind, int showMs)
{
    if (!anchor) {
        return nullptr;
    }
    QWidget* window = anchor->window();
    // One toast at a time per window: a new one replaces the shown one.
    for (KitToast* old : window->findChildren<KitToast*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    auto* toast = new KitToast(window, text, kind);
    toast->QLabel::show();
    toast->raise();
    QTimer::singleShot(showMs, toast, &QObject::deleteLater);
    return toast;
}

KitToast* KitToast::showSuccess(QWidget* anchor, const QString& text)
{
    return show(anchor, text.isEmpty() ? KitResources::texts().successful : text, Kind::success);
}

KitToast* KitToast::showFailure(QWidget* anchor, const QString& error)
{
    return show(anchor, error.isEmpty() ? KitResources::texts().failed : error, Kind::failure);
}

KitToast::KitToast(QWidget* window, const QString& text, Kind kind)
    : QLabel(text, window)
    , m_kind(kind)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    KitColor accent = KitColor::toastBackground;
    if (kind == Kind::success) {
        accent = KitColor::toastSuccess;
    } else if (kind == Kind::failure) {
        accent = KitColor::toastFailure;
    }
    setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;padding:10px 18px;"
                                 "font-size:14px;}")
                      .arg(kitColor(accent).name(QColor::HexArgb), kitColor(KitColor::onAccent).name()));
    setMaximumWidth(qMax(200, window->width() * 2 / 3));
    place();
}

void KitToast::place()
{
    adjustSize();
    const QWidget* w = parentWidget();
    move((w->width() - width()) / 2, (w->height() - height()) / 2);
}
