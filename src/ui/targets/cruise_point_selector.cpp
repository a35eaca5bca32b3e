#include "ui/targets/cruise_point_selector.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/cruise_icons.h"
#include "ui/targets/target_card.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

// The selector's errors go to the console, not to the log.
void printError(const QString& prefix, std::exception_ptr error)
{
    std::fprintf(stderr, "%s\n", (prefix + exceptionText(error)).toUtf8().constData());
}

QList<Target> targetsOf(const DeviceScope& scope)
{
    return scope.targets ? scope.targets->state().targets : QList<Target> {};
}

std::int64_t selectedCamera(const DeviceScope& scope)
{
    return scope.attributes ? scope.attributes->state().selectedCameraId : 0;
}

QList<std::int64_t> sortedIds(QList<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<std::int64_t> pointIds(const QList<motortargets::KnownPoint>& points, std::int64_t path)
{
    QList<std::int64_t> ids;
    for (const motortargets::KnownPoint& k : points)
        if (k.path == path && !ids.contains(k.point))
            ids.append(k.point);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

CruisePointSelector::CruisePointSelector(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("cruisePointSelector"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    auto* routeIcon = new QLabel(this);
    auto* pathLabel = new QLabel(this);
    m_pathBox = new QComboBox(this);
    m_pathBox->setObjectName(QStringLiteral("pathBox"));
    shrinkableChoice(m_pathBox);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    auto* pointIcon = new QLabel(this);
    auto* pointLabel = new QLabel(this);
    m_pointBox = new QComboBox(this);
    m_pointBox->setObjectName(QStringLiteral("pointBox"));
    shrinkableChoice(m_pointBox);
    m_move = new KitButton(KitButton::Kind::primary, {}, this);
    m_move->setObjectName(QStringLiteral("move"));
    grid->addWidget(routeIcon, 0, 0);
    grid->addWidget(pathLabel, 0, 1);
    grid->addWidget(m_pathBox, 0, 2);
    grid->addWidget(m_refresh, 0, 3);
    grid->addWidget(pointIcon, 1, 0);
    grid->addWidget(pointLabel, 1, 1);
    grid->addWidget(m_pointBox, 1, 2);
    grid->addWidget(m_move, 1, 3);
    grid->setColumnStretch(2, 1);

    connect(m_pathBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pathBox->itemData(index);
        report(CruiseSelectionValue {
            data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt, std::nullopt});
    });
    connect(m_pointBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pointBox->itemData(index);
        report(CruiseSelectionValue {
            shown().path, data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt});
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_calls.run([this] { refresh(); }); });
    connect(m_move, &QPushButton::clicked, this, [this] { move(); });

    AppLocalizer::bind(this, [this, routeIcon, pathLabel, pointIcon, pointLabel] {
        const QColor brand = KitResources::style().brand;
        routeIcon->setPixmap(kitSvgPixmap(kRouteIcon, brand, 18, devicePixelRatioF()));
        pointIcon->setPixmap(kitSvgPixmap(kLocationIcon, brand, 18, devicePixelRatioF()));
        pathLabel->setText(l10n().cruiseSelPath());
        pointLabel->setText(l10n().cruiseSelPointLabel());
        m_move->setText(l10n().cruiseSelMove());
        m_refresh->setText(l10n().cruiseSelRefresh());
        render();
    });
    m_calls.run([this] { loadPaths(); });
}

CruisePointSelector::~CruisePointSelector() = default;

void CruisePointSelector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

void CruisePointSelector::setValue(CruiseSelectionValue value)
{
    m_inputs.value = value;
    render();
}

void CruisePointSelector::setMotorIds(QList<int> motorIds)
{
    m_inputs.motorIds = std::move(motorIds);
    render();
}

CruiseSelectionValue CruisePointSelector::shown() const
{
    CruiseSelectionValue out;
    const QList<std::int64_t> paths = m_paths;
    if (m_inputs.value.path && paths.contains(*m_inputs.value.path))
        out.path = m_inputs.value.path;
    if (out.path && m_inputs.value.point && pointIds(m_points, *out.path).contains(*m_inputs.value.point))
        out.point = m_inputs.value.point;
    return out;
}

QCoro::Task<> CruisePointSelector::loadPaths()
{
    if (m_loading)
        co_return;
    m_loading = true;
    render();
    QPointer<CruisePointSelector> self(this);
    const QList<Target> targets = targetsOf(m_scope);
    QList<motortargets::KnownPoint> points = motortargets::knownPoints(targets, {});
    QList<std::int64_t> pathList = motortargets::knownPaths(targets, {});
    J3WyApiClient api(m_scope.settings().apiClient());
    try {
        const GetCruisePathsResponse reply = co_await api.getCruisePaths();
        if (!self)
            co_return;
        points = motortargets::knownPoints(targets, reply.data);
        pathList = motortargets::knownPaths(targets, reply.data);
    } catch (...) {
        printError(QStringLiteral("CruisePointSelector._loadPaths error: "), std::current_exception());
    }
    if (!self)
        co_return;
    m_points = points;
    m_paths = pathList;
    m_loading = false;
    render();
}

void CruisePointSelector::render()
{
    if (!m_pathBox || m_rendering)
        return;
    m_rendering = true;
    const CruiseSelectionValue current = shown();

    m_pathBox->clear();
    m_pathBox->addItem(l10n().cruiseSelNoPath());
    for (std::int64_t id : sortedIds(m_paths))
        m_pathBox->addItem(l10n().cruiseSelPath() + QString::number(id), QVariant::fromValue<qlonglong>(id));
    m_pathBox->setCurrentIndex(current.path ? m_pathBox->findData(QVariant::fromValue<qlonglong>(*current.path)) : 0);

    m_pointBox->clear();
    m_pointBox->addItem(l10n().cruiseSelNoPoint());
    if (current.path)
        for (std::int64_t id : pointIds(m_points, *current.path))
            m_pointBox->addItem(
                l10n().cruiseSelPointPrefix() + QString::number(id), QVariant::fromValue<qlonglong>(id));
    m_pointBox->setCurrentIndex(
        current.point ? m_pointBox->findData(QVariant::fromValue<qlonglong>(*current.point)) : 0);

    bool hasAngles = false;
    if (current.path && current.point)
        for (const motortargets::KnownPoint& k : m_points)
            if (k.path == *current.path && k.point == *current.point)
                hasAngles = k.motor1Angle.has_value();
    m_move->setEnabled(!m_loading && hasAngles);
    m_rendering = false;

    // A choice the known points lack is cleared, after the frame.
    if (!m_loading && !(current == m_inputs.value)) {
        QTimer::singleShot(0, this, [this] {
            const CruiseSelectionValue again = shown();
            if (!m_loading && !(again == m_inputs.value))
                report(again);
        });
    }
}

void CruisePointSelector::report(CruiseSelectionValue value)
{
    if (m_inputs.onChange)
        m_inputs.onChange(value);
}

QCoro::Task<> CruisePointSelector::refresh()
{
    QPointer<CruisePointSelector> self(this);
    const DeviceScope scope = m_scope;
    const QList<int> motors = m_inputs.motorIds;
    J3WyApiClient api(scope.settings().apiClient());
    try {
        QCoro::Task<GetCruisePathsResponse> pathsCall = api.getCruisePaths();
        QCoro::Task<GetMotorAngleResponse> anglesCall = api.getMotorAngle();
        const GetCruisePathsResponse paths = co_await std::move(pathsCall);
        const GetMotorAngleResponse angles = co_await std::move(anglesCall);
        const QList<Target> targets = targetsOf(scope);
        const QList<motortargets::KnownPoint> points = motortargets::knownPoints(targets, paths.data);
        if (self) {
            m_points = points;
            m_paths = motortargets::knownPaths(targets, paths.data);
            render();
        }
        const std::optional<double> motor1 = motors.contains(1) ? angles.data.motorId1Angle : std::nullopt;
        const std::optional<double> motor2 = motors.contains(2) ? angles.data.motorId2Angle : std::nullopt;
        const motortargets::Nearest nearest = motortargets::nearestPoint(points, motor1, motor2);
        if (nearest.noAngles) {
            if (self)
                KitToast::show(this, QStringLiteral("无法获取当前电机角度，无法匹配最近点"), KitToast::Kind::failure);
            co_return;
        }
        getLatestPicture(selectedCamera(scope), &scope.settings().apiClient());
        if (nearest.point && self)
            report(CruiseSelectionValue {nearest.point->path, nearest.point->point});
    } catch (...) {
        printError(QStringLiteral("CruisePointSelector.refresh failed: "), std::current_exception());
        if (self)
            KitToast::show(this, QStringLiteral("刷新失败，请稍后重试"), KitToast::Kind::failure);
    }
}

QWidget* CruisePointSelector::move()
{
    const CruiseSelectionValue current = shown();
    if (!current.path || !current.point || !m_move->isEnabled())
        return nullptr;
    auto* dialog = new KitDialog(QStringLiteral("确认移动"), this);
    dialog->setObjectName(QStringLiteral("confirmMove"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(QStringLiteral("将移动到路径 ") + QString::number(*current.path) + QStringLiteral(" 的点位 ")
        + QString::number(*current.point) + QStringLiteral("，确认吗？"));
    QPointer<CruisePointSelector> self(this);
    dialog->addButton(int(KitButton::Kind::light), QStringLiteral("取消"), [dialog] { dialog->close(); });
    dialog->addButton(int(KitButton::Kind::primary), QStringLiteral("确定"), [dialog, self] {
        dialog->close();
        if (self)
            self->m_calls.run([&] { self->executeMove(); });
    });
    dialog->open();
    return dialog;
}

QCoro::Task<> CruisePointSelector::executeMove()
{
    const CruiseSelectionValue current = shown();
    std::optional<motortargets::KnownPoint> target;
    for (const motortargets::KnownPoint& k : std::as_const(m_points))
        if (current.path && current.point && k.path == *current.path && k.point == *current.point && k.motor1Angle)
            target = k;
    if (!target)
        co_return;
    QPointer<CruisePointSelector> self(this);
    const double speed = motortargets::moveSpeed(m_inputs.speedText ? m_inputs.speedText() : QString());
    const QList<int> motors = m_inputs.motorIds;
    J3WyApiClient api(m_scope.settings().apiClient());
    bool motor1 = true;
    bool motor2 = true;
    if (motors.contains(1))
        motor1 = co_await api.wyMoveMotor(WyMoveMotor {1, *target->motor1Angle, speed});
    if (motors.contains(2))
        motor2 = co_await api.wyMoveMotor(WyMoveMotor {2, target->motor2Angle.value_or(0), speed});
    if (!self)
        co_return;
    const bool ok = motor1 && motor2;
    if (ok)
        KitToast::show(this, l10n().cruiseSelMoveSent(), KitToast::Kind::success);
    else
        KitToast::show(this, l10n().cruiseSelMoveFailed(), KitToast::Kind::failure);
    if (m_inputs.onMoved)
        m_inputs.onMoved(ok);
}

QWidget* createHistoryCruisePointSelector(const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link)
{
    const QString model = scope.attributes && scope.attributes->state().deviceAttribute
        ? scope.attributes->state().deviceAttribute->model
        : QString();
    CruisePointSelector::Inputs inputs;
    if (link.chosen)
        inputs.value = CruiseSelectionValue {link.current.path, link.current.point};
    inputs.speedText = [] { return QStringLiteral("20"); };
    inputs.motorIds = model.isEmpty() ? QList<int> {} : DeviceSpec::getAvailableMotors(model);
    auto* selector = new CruisePointSelector(scope, inputs, parent);
    QPointer<CruisePointSelector> guard(selector);
    CruisePointSelector::Inputs live = inputs;
    live.onChange = [guard, chosen = std::move(link.chosen)](CruiseSelectionValue value) {
        if (chosen)
            chosen(CruiseChoice {value.path, value.point});
        if (guard)
            guard->setValue(value);
    };
    const DeviceScope pageScope = scope;
    live.onMoved = [pageScope](bool ok) {
        if (ok && pageScope.config)
            getLatestPicture(selectedCamera(pageScope), &pageScope.settings().apiClient());
    };
    selector->setInputs(live);
    return selector;
}

std::function<void(bool)> pictureAfterCruiseMove(const DeviceScope& scope, CruiseTimings timings)
{
    return [scope, timings](bool) { cruisePictureLater(scope, 0, timings.pictureAfterMove); };
}
