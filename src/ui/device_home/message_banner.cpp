/*
 * Shows a timed message bar across the top of a page and keeps it centred there. Showing one first
 * removes the page's earlier banner, then builds, raises and times the new one. The bar watches
 * its page for resizes and places itself again after each.
 */
#include "ui/device_home/message_banner.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QEvent>
#include <QTimer>

MessageBanner* MessageBanner::show(QWidget* page, const ConnectionBanner& banner)
{
    if (!page) {
        return nullptr;
    }
    for (MessageBanner* old : page->findChildren<MessageBanner*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    auto* bar = new MessageBanner(page, banner);
    // The static show() of this class hides QWidget::show(), so the base has to be named.
    bar->QLabel::show();
    bar->raise();
    // The bar is the timer's context object: if a newer banner deletes it first, the timeout does
    // nothing.
    QTimer::singleShot(banner.duration, bar, &QObject::deleteLater);
    return bar;
}

MessageBanner::MessageBanner(QWidget* page, const ConnectionBanner& banner)
    : QLabel(banner.text, page)
    , m_theme(banner.theme)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const KitStyle& style = KitResources::style();
    const QColor color = banner.theme == ConnectionBanner::Theme::success ? style.success
        : banner.theme == ConnectionBanner::Theme::error                  ? style.danger
                                                                          : style.warning;
    setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:6px;padding:8px 18px;"
                                 "font-size:14px;font-weight:bold;}")
                      .arg(color.name(), kitColor(KitColor::onAccent).name()));
    page->installEventFilter(this);
    place();
}

void MessageBanner::place()
{
    QWidget* page = parentWidget();
    adjustSize();
    // At least 240 wide, but the page's width less 32 wins. On a page 200 wide the bar gets 168
    // and starts at x = 16.
    setFixedWidth(qMin(qMax(width(), 240), page->width() - 32));
    move((page->width() - width()) / 2, 12);
}

bool MessageBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}
