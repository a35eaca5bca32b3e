/*
 * Asks the Wi-Fi scanner for its permissions behind a small popup and turns the outcome into one
 * yes or no. request shows the popup and waits on a shared OnceSignal; the end of the slide-in
 * starts askScanner, which fires 1 or 0 into that signal, while closing or destroying the popup
 * fires 0. Once woken, request keeps a still visible popup open for the rest of its minimum time
 * and then closes it.
 */
#include "ui/device_list/wifi_permission_notice.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
#include "core/async/once_signal.h"
#include "core/async/waits.h"
#include "discovery/wifi_scanner.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "ui/device_list/device_list_icons.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Both pointers come by value, so the coroutine frame keeps the scanner and the signal alive while
// it is suspended. An exception is turned into a 0, so the waiting request is woken on failure
// too.
QCoro::Task<> askScanner(std::shared_ptr<WifiScanner> scanner, std::shared_ptr<OnceSignal> answer)
{
    bool allowed = false;
    try {
        QCoro::Task<CanStartScan> asking = scanner->canStartScan(true);
        allowed = co_await std::move(asking) == CanStartScan::yes;
    } catch (...) {
        allowed = false;
    }
    answer->fire(allowed ? 1 : 0);
}

} // namespace

WifiPermissionNotice::WifiPermissionNotice(QWidget* window)
    : QDialog(window, Qt::Popup | Qt::FramelessWindowHint)
    , m_panel(new QWidget(this))
{
    // A 400 px window gives 360; from 500 px on the cap of 450 holds, and without a window 500 is
    // assumed.
    const int width = qMin(450, qRound((window ? window->width() : 500) * 0.9));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto* icon = new QLabel(m_panel);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    auto* title = new QLabel(m_panel);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setBold(true);
    title->setFont(f);
    auto* text = new QLabel(m_panel);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    row->addLayout(column, 1);
    setFixedWidth(width);
    KitResources::followStyle(this, [this, icon, text] {
        const KitStyle& s = KitResources::style();
        icon->setPixmap(deviceListIconPixmap(DeviceListIcon::location, s.primary, 32, devicePixelRatioF()));
        setStyleSheet(kitFrameStyle(QStringLiteral("WifiPermissionNotice"), s.surface, s.divider, 12));
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, s.secondaryText);
        text->setPalette(pal);
    });
    AppLocalizer::bind(this, [title, text] {
        title->setText(AppL10n::current().locationPermissionTitle());
        text->setText(AppL10n::current().locationPermissionText());
    });
    adjustSize();
}

void WifiPermissionNotice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 800, 600);
    const QPoint end(area.x() + (area.width() - width()) / 2, area.y() + 16);
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    // Starts with the bottom edge on the window's top edge. For a window at (100, 50), 500 wide,
    // and a notice of 450 x 90, the slide runs from (125, -40) to (125, 66).
    slide->setStartValue(QPoint(end.x(), area.y() - height()));
    slide->setEndValue(end);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QPropertyAnimation::finished, this, &WifiPermissionNotice::slidIn);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<bool> WifiPermissionNotice::request(
    QPointer<QWidget> anchor, std::shared_ptr<WifiScanner> scanner, int minimumShowMs)
{
    if (!anchor || !scanner) {
        co_return false;
    }
    QPointer<WifiPermissionNotice> notice = new WifiPermissionNotice(anchor->window());
    notice->setAttribute(Qt::WA_DeleteOnClose);
    std::shared_ptr<OnceSignal> answer(new OnceSignal, LaterDeleter {});
    OnceSignal* a = answer.get();
    // Closed before the answer: a refusal.
    connect(notice, &QDialog::finished, a, [a] { a->fire(0); });
    // Covers a notice deleted without being closed, for example together with its window;
    // otherwise the wait below would have nothing to end it.
    connect(notice, &QObject::destroyed, a, [a] { a->fire(0); });
    // The captured pointers keep the scanner and the signal alive as long as the notice has this
    // connection.
    connect(notice, &WifiPermissionNotice::slidIn, a, [scanner, answer] {
        if (answer->isFired()) {
            return; // closed while it slid in
        }
        // Runs detached, so request waits for the signal and not for the scanner: closing the
        // notice ends the wait even while the scanner is still asking.
        runInBackground(askScanner(scanner, answer), QStringLiteral("Asking for the Wi-Fi permissions failed"));
    });
    QElapsedTimer shown;
    shown.start();
    notice->show();
    QCoro::Task<int> waiting = a->wait();
    // Read before the notice is closed below, since that close emits finished and fires 0 again.
    const bool allowed = co_await std::move(waiting) == 1;
    if (notice && notice->isVisible()) {
        // The slide-in counts towards the minimum: with 1200 ms, an answer after 500 ms leaves 700
        // to wait, one after 1500 leaves none.
        const qint64 remaining = minimumShowMs - shown.elapsed();
        if (remaining > 0) {
            co_await sleepAtLeast(static_cast<int>(remaining));
        }
        // The user may have closed the notice during the sleep, and it deletes itself on close.
        if (notice) {
            notice->close();
        }
    }
    co_return allowed;
}
