#include "ui/targets/cruise_common.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/waits.h"
#include "device/wy_api_client.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "ui/targets/cruise_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

QCoro::Task<> pictureAfter(
    QPointer<TargetBloc> targets, QPointer<WyApiClient> api, std::int64_t camera, std::chrono::milliseconds delay)
{
    co_await sleepAtLeast(static_cast<int>(delay.count()));
    // The request belongs to the device page: none after it closed.
    if (!targets || targets->isClosed() || !api)
        co_return;
    co_await getLatestPicture(camera, api.data());
}

// The tappable card.
class CruiseManagementCard : public QFrame {
public:
    CruiseManagementCard(QWidget* parent, std::function<void()> onTap)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("cruiseManagementCard"));
        setCursor(Qt::PointingHandCursor);
        setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        m_icon = new QLabel(this);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("cruiseManagementLabel"));
        row->addWidget(m_icon);
        row->addWidget(m_label, 1);
        auto* chevron = new QLabel(this);
        row->addWidget(chevron);
        AppLocalizer::bind(this, [this, chevron] {
            m_label->setText(AppL10n::current().cruiseManagement());
            m_icon->setPixmap(kitSvgPixmap(kRouteIcon, KitResources::style().brand, 20, devicePixelRatioF()));
            chevron->setPixmap(kitIconPixmap(KitIcon::chevronRight, palette().text().color(), 18, devicePixelRatioF()));
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_icon;
    QLabel* m_label;
};

} // namespace

void cruisePictureLater(const DeviceScope& scope, std::int64_t camera, std::chrono::milliseconds delay)
{
    if (!scope.config)
        return;
    scope.pageCalls().run([&] { pictureAfter(scope.targets, &scope.settings().apiClient(), camera, delay); });
}

QWidget* createCruiseManagementCard(QWidget* parent, std::function<void()> onTap)
{
    return new CruiseManagementCard(parent, std::move(onTap));
}
