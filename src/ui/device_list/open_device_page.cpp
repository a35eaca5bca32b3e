#include "ui/device_list/open_device_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/router/router.h"
#include "ui/device_list/device_search.h"
#include "ui/device_list/once_signal.h"
#include "ui/kit/kit_app_bar.h"
#include "ui/kit/kit_resources.h"

#include <QLabel>
#include <QVBoxLayout>

DevicePagePlaceholder::DevicePagePlaceholder(const DiscoveredDevice& device, QWidget* parent)
    : QWidget(parent), m_deviceId(device.id)
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, false);
    s.bar->setBackVisible(true);
    // The page is pushed: its back arrow closes it rather than navigating.
    disconnect(s.bar, &KitAppBar::backClicked, nullptr, nullptr);
    connect(s.bar, &KitAppBar::backClicked, this, [] {
        if (Router* router = Router::instance()) {
            router->popPage();
        }
    });
    s.bar->setTitle(deviceDisplayName(device));
    auto* note = new QLabel(this);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    s.body->addWidget(note, 1);
    KitResources::followStyle(note, [note] {
        QPalette pal = note->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
        note->setPalette(pal);
    });
    const QString id = device.id;
    AppLocalizer::bind(this, [note, id] {
        note->setText(AppL10n::current().pageNotReady() + QStringLiteral("\n\n") + AppL10n::current().deviceIdLine(id));
    });
}

QCoro::Task<> openDevicePage(DiscoveredDevice device)
{
    Router* router = Router::instance();
    if (!router) {
        co_return;
    }
    QPointer<QObject> page = new DevicePagePlaceholder(device);
    router->pushPage(qobject_cast<QWidget*>(page.data()));
    QCoro::Task<> closed = objectDestroyed(page);
    co_await std::move(closed);
}
