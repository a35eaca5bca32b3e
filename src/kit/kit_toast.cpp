#include "kit/kit_toast.h"

#include "core/secret_mask.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Qt takes a widget with children out of its focus chain first thing when it destroys
// it.
bool beingDestroyed(const QWidget* widget)
{
    return widget->nextInFocusChain() == nullptr;
}

} // namespace

KitToast* KitToast::show(QWidget* anchor, const QString& text, Kind kind)
{
    return show(anchor, text, kind, kShowMs);
}

KitToast* KitToast::show(QWidget* anchor, const QString& text, Kind kind, int showMs)
{
    QWidget* host = hostFor(anchor);
    if (!host) {
        return nullptr;
    }
    // One toast at a time: a new one replaces the shown one, wherever that shows.
    static QPointer<KitToast> shown;
    delete shown.data();
    auto* toast = new KitToast(host, text, kind);
    if (host != anchor->window()) {
        toast->m_fallback = anchor->window();
        host->installEventFilter(toast);
    }
    shown = toast;
    toast->QLabel::show();
    toast->raise();
    QTimer::singleShot(showMs, toast, &QObject::deleteLater);
    return toast;
}

QWidget* KitToast::hostFor(QWidget* anchor)
{
    if (!anchor) {
        return nullptr;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal != anchor->window()) {
        return modal;
    }
    return anchor->window();
}

int kitToastTextWidth(int oneLineWidth, int hostWidth)
{
    const int room = std::min(KitToast::kMaxTextWidth, hostWidth - 2 * (16 + KitToast::kPaddingX));
    return std::max(1, std::min(oneLineWidth, std::max(120, room)));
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
    // An error text a peer wrote may quote a secret the user typed.
    : QLabel(maskTypedSecrets(text), window)
    , m_kind(kind)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    KitColor accent = KitColor::toastBackground;
    if (kind == Kind::success) {
        accent = KitColor::toastSuccess;
    } else if (kind == Kind::warning) {
        accent = KitColor::toastWarning;
    } else if (kind == Kind::failure) {
        accent = KitColor::toastFailure;
    }
    setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;padding:%3px %4px;"
                                 "font-size:14px;}")
                      .arg(kitColor(accent).name(QColor::HexArgb), kitColor(KitColor::onAccent).name())
                      .arg(kPaddingY)
                      .arg(kPaddingX));
    place();
}

bool KitToast::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == parent()) {
        watched->removeEventFilter(this);
        // A dialog also hides while it is destroyed with its page or window: when that
        // window is the one being destroyed the toast goes with the dialog, for moving it
        // there would walk a focus chain already taken apart.
        if (m_fallback && !beingDestroyed(parentWidget()) && !beingDestroyed(m_fallback)) {
            setParent(m_fallback);
            place();
            QLabel::show();
            raise();
        }
    }
    return QLabel::eventFilter(watched, event);
}

void KitToast::place()
{
    // The width is chosen here, not by the label's own guess (which wraps short texts):
    // one line when it fits, otherwise lines as wide as the host allows.
    ensurePolished();
    const QFontMetrics fm(font());
    int oneLine = 0;
    for (const QString& line : text().split(u'\n')) {
        oneLine = std::max(oneLine, fm.horizontalAdvance(line));
    }
    const QWidget* host = parentWidget();
    const int textWidth = kitToastTextWidth(oneLine + 2, host->width());
    const int width = textWidth + 2 * kPaddingX;
    resize(width, heightForWidth(width));
    move((host->width() - this->width()) / 2, (host->height() - height()) / 2);
}
