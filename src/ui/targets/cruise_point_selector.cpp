/*
 * Lets the user pick a cruise path and one of its points, and moves the motors there after a
 * confirmation. The widget does not own the choice: a pick in a box, or the nearest point the
 * controller finds, goes out through onChange, and the boxes follow once setValue or setInputs
 * brings the value back. The controller holds the known paths and points, and its change signal
 * leads to render(), which rebuilds both boxes from shown(), the part of the value that the known
 * points bear out. Two free functions at the end supply the history view's selector, which feeds
 * its own choice back, and a callback that requests a delayed picture after a move.
 */
#include "ui/targets/cruise_point_selector.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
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
#include "ui/targets/logic/cruise_point_selector_controller.h"
#include "ui/targets/target_card.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

// Camera 0 stands in when the scope has no attribute holder.
std::int64_t selectedCamera(const DeviceScope& scope)
{
    return scope.attributes ? scope.attributes->state().selectedCameraId : 0;
}

QList<std::int64_t> sortedIds(QList<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The distinct point ids of one path in ascending order. For path 2, the pairs (2,5), (1,3),
// (2,1), (2,5) give 1, 5.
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

// The controller is built from m_scope, not from the parameter, which has already been moved from;
// this relies on m_scope being declared before m_controller.
CruisePointSelector::CruisePointSelector(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
    , m_controller(new CruisePointSelectorController(m_scope, this))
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

    // QComboBox emits activated only for a user's pick, so the refilling in render() reports
    // nothing. The first entry carries no data and therefore reports "no path". A new path always
    // drops the point, because point ids count only within their path.
    connect(m_pathBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pathBox->itemData(index);
        report(CruiseSelectionValue {
            data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt, std::nullopt});
    });
    connect(m_pointBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pointBox->itemData(index);
        // The path comes from shown(), so a path the controller does not know is never sent back
        // with a point.
        report(CruiseSelectionValue {
            shown().path, data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt});
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_calls.run([this] { refresh(); }); });
    connect(m_move, &QPushButton::clicked, this, [this] { move(); });
    connect(m_controller, &CruisePointSelectorController::changed, this, [this] { render(); });
    // The nearest point takes the same route as a manual pick: the parent hears of it first, and
    // the boxes change when the value returns.
    connect(m_controller, &CruisePointSelectorController::nearestFound, this,
        [this](CruiseSelectionValue choice) { report(choice); });
    connect(m_controller, &CruisePointSelectorController::notice, this, [this](const QString& text, bool failure) {
        KitToast::show(this, text, failure ? KitToast::Kind::failure : KitToast::Kind::success);
    });
    connect(m_controller, &CruisePointSelectorController::moved, this, [this](bool ok) {
        if (m_inputs.onMoved)
            m_inputs.onMoved(ok);
    });

    AppLocalizer::bind(this, [this, routeIcon, pathLabel, pointIcon, pointLabel] {
        const QColor brand = KitResources::style().brand;
        routeIcon->setPixmap(kitSvgPixmap(kRouteIcon, brand, 18, devicePixelRatioF()));
        pointIcon->setPixmap(kitSvgPixmap(kLocationIcon, brand, 18, devicePixelRatioF()));
        pathLabel->setText(l10n().cruiseSelPath());
        pointLabel->setText(l10n().cruiseSelPointLabel());
        m_move->setText(l10n().cruiseSelMove());
        m_refresh->setText(l10n().cruiseSelRefresh());
        // The box entries contain translated text too, so they are rebuilt along with the labels.
        render();
    });
    // Loading starts after the signals are connected, so that its results reach render().
    m_calls.run([this] { m_controller->loadPaths(); });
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

const QList<motortargets::KnownPoint>& CruisePointSelector::points() const
{
    return m_controller->points();
}

bool CruisePointSelector::loading() const
{
    return m_controller->loading();
}

// A point survives only together with a known path. With value path 2, point 7 and known points 1
// and 5 on path 2, the result is path 2 without a point; if path 2 itself is unknown, both are
// empty.
CruiseSelectionValue CruisePointSelector::shown() const
{
    CruiseSelectionValue out;
    const QList<std::int64_t> paths = m_controller->paths();
    if (m_inputs.value.path && paths.contains(*m_inputs.value.path))
        out.path = m_inputs.value.path;
    if (out.path && m_inputs.value.point && pointIds(points(), *out.path).contains(*m_inputs.value.point))
        out.point = m_inputs.value.point;
    return out;
}

void CruisePointSelector::render()
{
    // The flag keeps a nested call from refilling the boxes while they are being filled.
    if (!m_pathBox || m_rendering)
        return;
    m_rendering = true;
    const CruiseSelectionValue current = shown();

    m_pathBox->clear();
    m_pathBox->addItem(l10n().cruiseSelNoPath());
    for (std::int64_t id : sortedIds(m_controller->paths()))
        m_pathBox->addItem(l10n().cruiseSelPath() + QString::number(id), QVariant::fromValue<qlonglong>(id));
    // findData succeeds here because shown() lets through only ids that were just added; the
    // lookup uses the same qlonglong type as the stored data. Index 0 is the "no path" entry.
    m_pathBox->setCurrentIndex(current.path ? m_pathBox->findData(QVariant::fromValue<qlonglong>(*current.path)) : 0);

    m_pointBox->clear();
    m_pointBox->addItem(l10n().cruiseSelNoPoint());
    if (current.path)
        for (std::int64_t id : pointIds(points(), *current.path))
            m_pointBox->addItem(
                l10n().cruiseSelPointPrefix() + QString::number(id), QVariant::fromValue<qlonglong>(id));
    m_pointBox->setCurrentIndex(
        current.point ? m_pointBox->findData(QVariant::fromValue<qlonglong>(*current.point)) : 0);

    // A move needs stored angles, so a chosen point without a first motor angle leaves the button
    // disabled.
    bool hasAngles = false;
    if (current.path && current.point)
        for (const motortargets::KnownPoint& k : points())
            if (k.path == *current.path && k.point == *current.point)
                hasAngles = k.motor1Angle.has_value();
    m_move->setEnabled(!loading() && hasAngles);
    m_rendering = false;

    // A choice the known points lack is cleared, after the frame.
    if (!loading() && !(current == m_inputs.value)) {
        // Reporting from the event loop keeps onChange, which may call setValue, out of the
        // running render(). The state is compared again because it may have changed by then, and
        // the timer is dropped if the selector is destroyed first. While loading nothing is
        // cleared, since the chosen path may still arrive.
        QTimer::singleShot(0, this, [this] {
            const CruiseSelectionValue again = shown();
            if (!loading() && !(again == m_inputs.value))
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
    return m_controller->refresh(m_inputs.motorIds);
}

QWidget* CruisePointSelector::move()
{
    const CruiseSelectionValue current = shown();
    // The button's state is checked as well, so a direct call also stops while loading or when the
    // point has no angles.
    if (!current.path || !current.point || !m_move->isEnabled())
        return nullptr;
    auto* dialog = new KitDialog(QStringLiteral("确认移动"), this);
    dialog->setObjectName(QStringLiteral("confirmMove"));
    // The dialog deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that.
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
    // The speed text is read at the moment of the move, so an edit made while the dialog was open
    // still counts.
    const double speed = motortargets::moveSpeed(m_inputs.speedText ? m_inputs.speedText() : QString());
    return m_controller->move(shown(), speed, m_inputs.motorIds);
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
    // Built in two steps: onChange needs a guarded pointer to the selector, so the selector is
    // created without callbacks and receives them through setInputs below.
    auto* selector = new CruisePointSelector(scope, inputs, parent);
    QPointer<CruisePointSelector> guard(selector);
    CruisePointSelector::Inputs live = inputs;
    // Here the selector plays its own parent: it tells the link, then sets the value on itself.
    // The guard is tested after the link's callback, which might have destroyed the selector.
    live.onChange = [guard, chosen = std::move(link.chosen)](CruiseSelectionValue value) {
        if (chosen)
            chosen(CruiseChoice {value.path, value.point});
        if (guard)
            guard->setValue(value);
    };
    const DeviceScope pageScope = scope;
    live.onMoved = [pageScope](bool ok) {
        // The API client is reached through the scope's settings, so without a config no picture
        // is requested. The camera is looked up after the move, not when the selector is created.
        if (ok && pageScope.config)
            getLatestPicture(selectedCamera(pageScope), &pageScope.settings().apiClient());
    };
    selector->setInputs(live);
    return selector;
}

std::function<void(bool)> pictureAfterCruiseMove(const DeviceScope& scope, CruiseTimings timings)
{
    // The scope is captured by value, so the callback does not depend on the caller's reference
    // staying alive.
    return [scope, timings](bool) { cruisePictureLater(scope, 0, timings.pictureAfterMove); };
}
