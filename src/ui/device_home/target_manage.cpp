/*
 * Hosts the target-manager page that fits the device's model family and replaces it when an
 * attribute change brings another family. The constructor requests targets, subscribes to
 * attribute changes and renders once, so a family is chosen even while the model is still unknown.
 * The warning about the model waits for the first show.
 */
#include "ui/device_home/target_manage.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "kit/kit_toast.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

TargetManage::TargetManage(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("TargetManage"));
    m_column->setContentsMargins(0, 0, 0, 0);
    if (m_scope.targets) {
        m_scope.targets->requestTargets();
    }
    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { render(); });
    }
    render();
}

QString TargetManage::model() const
{
    if (!m_scope.attributes || !m_scope.attributes->state().deviceAttribute) {
        return {};
    }
    return m_scope.attributes->state().deviceAttribute->model.toUpper();
}

void TargetManage::render()
{
    const TargetManagerFamily family = targetManagerFamily(model());
    if (m_family == family) {
        return;
    }
    m_family = family;
    if (m_page) {
        // Deferred, so that a handler of the old page still on the call stack can finish first.
        m_page->deleteLater();
    }
    m_page = openDeviceView(deviceviews::targetManager, TargetManagerArg {m_scope, family});
    if (!m_page) {
        return;
    }
    m_page->setParent(this);
    m_column->addWidget(m_page);
    m_page->show();
}

void TargetManage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_checked) {
        m_checked = true;
        // Runs from the event loop once the show is handled; with this as context, the call is
        // dropped if the widget dies first.
        QTimer::singleShot(0, this, [this] { checkModel(); });
    }
}

void TargetManage::checkModel()
{
    const QString code = model();
    if (warnsAboutModel(code)) {
        debugLog(QStringLiteral("错误：未知设备型号 ") + code);
        KitToast::show(this, AppL10n::current().unknownDeviceModel(code));
    }
}
