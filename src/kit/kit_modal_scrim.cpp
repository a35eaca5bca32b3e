/*
 * Watches every dialog shown or hidden in the application and keeps a dimming layer over the
 * window that a blocking dialog covers. The guard's event filter creates the layer on Show and
 * deletes it on Hide, while the layer filters its window's and its dialog's events to follow
 * resizes and moves. `m_scrims` links the two by dialog address. Both filters return false, so the
 * events still reach their targets.
 */
#include "kit/kit_modal_scrim.h"

#include "kit/kit_colors.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The dimming layer: it covers the blocked window and draws the dialog's shadow where
// the dialog lies over it.
class Scrim : public QWidget {
public:
    Scrim(QWidget* window, QDialog* dialog)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("kitModalScrim"));
        // The layer lies above the window's other children, so without this it would be the target
        // of mouse events meant for them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        dialog->installEventFilter(this);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (watched == m_dialog && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            update();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kitColor(KitColor::scrim));
        // The guarded pointer turns null once the dialog is deleted; the dimming is then drawn
        // without a shadow.
        if (!m_dialog) {
            return;
        }
        // A top-level dialog's frame is in screen coordinates and includes the title bar, so it is
        // mapped into the layer before drawing.
        const QRect frame = m_dialog->frameGeometry();
        const QRect box(mapFromGlobal(frame.topLeft()), frame.size());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor shadow = kitColor(KitColor::dialogShadow);
        const int alpha = shadow.alpha();
        constexpr int kSpread = 14;
        // With a shadow alpha of 56, the outermost ring (i = 14) gets 56 * 1 / 28 = 2 and the
        // innermost (i = 1) gets 56 * 14 / 28 = 28.
        for (int i = kSpread; i >= 1; --i) {
            // Fainter further out; the rings add up towards the dialog's edge.
            shadow.setAlpha(alpha * (kSpread - i + 1) / (2 * kSpread));
            p.setBrush(shadow);
            QPainterPath ring;
            ring.addRoundedRect(QRectF(box.adjusted(-i, -i + 3, i, i + 3)), 6 + i, 6 + i);
            // Under the path's default odd-even fill this second shape cuts a hole in the first,
            // leaving a band 1 px wide that ends where the next ring starts. The 3 in the offsets
            // shifts the whole shadow down.
            ring.addRoundedRect(QRectF(box.adjusted(-i + 1, -i + 4, i - 1, i + 2)), 6 + i - 1, 6 + i - 1);
            p.drawPath(ring);
        }
    }

private:
    QPointer<QDialog> m_dialog;
};

bool blocksAWindow(const QDialog* dialog)
{
    return dialog->isWindow() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal)
        && dialog->parentWidget() && dialog->windowType() != Qt::Popup;
}

} // namespace

KitModalScrim* KitModalScrim::s_instance = nullptr;

KitModalScrim::KitModalScrim(QObject* parent)
    : QObject(parent)
{
    s_instance = this;
}

KitModalScrim::~KitModalScrim()
{
    s_instance = nullptr;
}

void KitModalScrim::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The application owns the guard, so finding it among the direct children is what makes a
    // repeated call harmless. Without an application object nothing is installed.
    if (!app || app->findChild<KitModalScrim*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    app->installEventFilter(new KitModalScrim(app));
}

QWidget* KitModalScrim::scrimOf(const QDialog* dialog)
{
    return s_instance ? s_instance->m_scrims.value(dialog).data() : nullptr;
}

void KitModalScrim::hideScrim(const QObject* dialog)
{
    const auto it = m_scrims.find(dialog);
    if (it != m_scrims.end() && it.value()) {
        delete it.value().data();
    }
}

bool KitModalScrim::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide) {
        return false;
    }
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) {
        return false;
    }
    // A dialog shown again as non-modal also loses any layer left from before.
    if (type == QEvent::Hide || !blocksAWindow(dialog)) {
        hideScrim(dialog);
        return false;
    }
    // The entry outlives the layer and marks that `destroyed` is already connected, so showing a
    // dialog repeatedly connects it once. This test must precede the `m_scrims[dialog]` below,
    // which creates the entry.
    if (!m_scrims.contains(dialog)) {
        // A dialog deleted while shown takes its layer with it.
        connect(dialog, &QObject::destroyed, this, [this](QObject* gone) {
            hideScrim(gone);
            m_scrims.remove(gone);
        });
    }
    QPointer<QWidget>& scrim = m_scrims[dialog];
    if (!scrim) {
        scrim = new Scrim(dialog->parentWidget()->window(), dialog);
    }
    return false;
}
