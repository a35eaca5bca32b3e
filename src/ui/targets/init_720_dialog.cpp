/*
 * Collects the settings for an initialisation of the chosen targets, sends the request and reports
 * the outcome. Edits go straight into a shared Init720Inputs, so they outlast the dialog if the
 * caller keeps that object. start runs startInScope in the page's call scope, which hands over to
 * runInitialization to check the input, build the request and await the reply. Since the dialog
 * deletes itself when closed, even during the wait, the outcome is shown on the page. The path and
 * point lists follow the live targets, while the request is planned from the list given at
 * opening.
 */
#include "ui/targets/init_720_dialog.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_scroll.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

// Translates just the label; the wire string stays the value that is stored and sent. Left has no
// test of its own and is also the answer for an unknown string, in line with the direction box,
// which then selects its first entry, Left.
QString directionLabel(const QString& wire)
{
    const AppL10n& t = l10n();
    if (wire == QLatin1String("Right"))
        return t.init720DirRight();
    if (wire == QLatin1String("Up"))
        return t.init720DirUp();
    if (wire == QLatin1String("Down"))
        return t.init720DirDown();
    if (wire == QLatin1String("LeftUp"))
        return t.init720DirLeftUp();
    if (wire == QLatin1String("LeftDown"))
        return t.init720DirLeftDown();
    if (wire == QLatin1String("RightUp"))
        return t.init720DirRightUp();
    if (wire == QLatin1String("RightDown"))
        return t.init720DirRightDown();
    return t.init720DirLeft();
}

QString checkText(motortargets::InitCheck check)
{
    using motortargets::InitCheck;
    switch (check) {
    case InitCheck::noTarget:
        return l10n().init720NoTarget();
    case InitCheck::noTransferRoi:
        return l10n().init720NoTransferRoi();
    case InitCheck::exposureThreshold:
        return l10n().init720ThresholdError();
    case InitCheck::gainX:
        return l10n().init720GainXError();
    case InitCheck::gainY:
        return l10n().init720GainYError();
    case InitCheck::pathNotSelected:
        return l10n().init720PathNotSelected();
    case InitCheck::pointNotSelected:
        return l10n().init720PointNotSelected();
    // An accepted check has no text. runInitialization asks for one just when the check failed.
    case InitCheck::ok:
        break;
    }
    return {};
}

// Fills a drop-down with "label number" options; a stored value that is not among them
// shows the hint.
void fillChoices(QComboBox* box, const QString& hint, const QString& prefix, const QList<std::int64_t>& options,
    std::optional<std::int64_t> current)
{
    // Clearing and refilling move the current index; the blocker keeps those changes from being
    // signalled as if something had been chosen.
    const QSignalBlocker block(box);
    box->clear();
    // The hint is added without data. The handlers of the boxes recognise it by its invalid
    // QVariant and ignore it.
    box->addItem(hint);
    for (std::int64_t id : options)
        box->addItem(prefix + QLatin1Char(' ') + QString::number(id), QVariant::fromValue<qlonglong>(id));
    // The search uses the same qlonglong type the items were stored with. With the options 1, 2
    // and 5, a current 5 is found at index 3, after the hint at 0; a current 7 gives -1 and falls
    // back to the hint.
    const int index = current ? box->findData(QVariant::fromValue<qlonglong>(*current)) : -1;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// A coroutine that can outlive the dialog, and so takes its parameters by value: they are kept in
// its own frame. The two QPointers tell after the wait whether the dialog and the page still
// exist.
QCoro::Task<> runInitialization(
    QPointer<Init720Dialog> dialog, QPointer<QWidget> page, DeviceScope scope, Init720Dialog::Config config)
{
    const Init720Inputs inputs = *config.inputs;
    const bool j4 = config.family == TargetManagerFamily::motorisedTwoCameras;
    // The family with one camera uses camera 0. The other uses the selected camera, or 0 when
    // there is no bloc to ask.
    const std::int64_t camera = j4 && scope.attributes ? scope.attributes->state().selectedCameraId : 0;
    try {
        // The threshold field exists just in the dialog for two cameras, so the other family
        // passes nullopt instead of a text its user cannot see.
        motortargets::InitInputs check {camera, inputs.path, inputs.point,
            j4 ? std::optional<QString>(inputs.exposureThreshold) : std::nullopt, inputs.gainX, inputs.gainY};
        const motortargets::InitPlan plan = motortargets::planInitialization(config.targets, check);
        // A failed check ends here before anything is sent. The dialog is left open, so the input
        // can be corrected and started again.
        if (plan.check != motortargets::InitCheck::ok) {
            if (page)
                KitToast::show(page, checkText(plan.check), KitToast::Kind::info, 3000);
            co_return;
        }
        // The gains come from the plan as numbers; the inputs still hold them as typed text.
        const WyCalculateRefTargets720View request
            = Init720Dialog::buildRequest(plan.targets, inputs, camera, plan.gainX, plan.gainY);
        debugLog(QStringLiteral("wyCalculateRefTargets720View-request: ") + request.toString());
        J3WyApiClient api(scope.settings().apiClient());
        // The coroutine is suspended here while the user can go on working. Both pointers have to
        // be tested again afterwards, whatever they were before.
        const ResponseData reply = co_await api.wyCalculateRefTargets720View(request);
        debugLog(QStringLiteral("wyCalculateRefTargets720View-response: ") + reply.toString());
        if (!page)
            co_return;
        if (dialog)
            dialog->dismiss();
        // The code is compared as text, and both 0 and 200 mean success. With another code, the
        // reply's own message is added to the failure toast.
        if (reply.code == QLatin1String("0") || reply.code == QLatin1String("200")) {
            KitToast::show(page, l10n().init720Successful(), KitToast::Kind::success);
            // Just a successful run asks for a new picture, with the delay taken from the timings.
            cruisePictureLater(scope, camera, config.timings.pictureAfterInit);
        } else {
            debugLog(QStringLiteral("初始化失败：") + reply.toString());
            KitToast::show(page, l10n().init720Failed() + QStringLiteral("：") + reply.msg, KitToast::Kind::failure);
        }
    } catch (const std::exception& e) {
        // Catching the exception here lets startInScope carry on and clear its busy flag. The
        // reason goes to the log, while the toast shows the general failure text.
        debugLog(QStringLiteral("初始化失败:") + exceptionText(e));
        if (page) {
            if (dialog)
                dialog->dismiss();
            KitToast::show(page, l10n().init720Failed(), KitToast::Kind::failure);
        }
    }
}

} // namespace

// The order is that of the drop-down, and the first entry is its fallback. A direction added here
// also needs a case in directionLabel, or it would be labelled Left.
QList<QString> init720Directions()
{
    return {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"), QStringLiteral("Down"),
        QStringLiteral("LeftUp"), QStringLiteral("LeftDown"), QStringLiteral("RightUp"), QStringLiteral("RightDown")};
}

// Puts the selected targets under a single camera entry and uses nothing but its arguments.
// Duration, infraRedPWM and speed are fixed here and have no field in the dialog.
WyCalculateRefTargets720View Init720Dialog::buildRequest(const QList<Target>& selected, const Init720Inputs& inputs,
    std::int64_t cameraId, std::int64_t gainX, std::int64_t gainY)
{
    CameraTarget camera;
    camera.duration = 5;
    camera.cameraId = cameraId;
    camera.infraRedPWM = 50;
    camera.speed = 300;
    camera.direction = inputs.direction;
    camera.gainX = gainX;
    camera.gainY = gainY;
    // A path or point that was not chosen is sent as 0.
    camera.cruisingPathIndex = inputs.path.value_or(0);
    camera.cruisingPointIndex = inputs.point.value_or(0);
    for (const Target& t : selected) {
        WyCalculateRefTargets720ViewTarget item;
        // The target keeps its own camera id, even where it differs from the cameraId of the entry
        // that holds it.
        item.cameraId = t.cameraId;
        item.targetId = t.targetId;
        // A target without a measured distance is sent with 50.0.
        item.actualMeasureDistance = t.actualMeasureDistance.value_or(50.0);
        // With a chosen point the region is looked up for that point, otherwise the target's own
        // region is used. If point 2 is chosen and the target has no region there, the line below
        // falls back to t.roi as well.
        const std::optional<ROI> roi
            = inputs.point ? motortargets::roiAtPoint(t, *inputs.point) : std::optional<ROI>(t.roi);
        item.roi = roi.value_or(t.roi);
        item.reInstall = false;
        item.isBasePoint = t.basePoint;
        camera.targets.append(item);
    }
    WyCalculateRefTargets720View request;
    request.cameraTargets = {camera};
    request.transitionPointDetectionCameraId = cameraId;
    return request;
}

Init720Dialog::Init720Dialog(QWidget* page, DeviceScope scope, Config config)
    : QDialog(page)
    , m_page(page)
    , m_scope(std::move(scope))
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("Init720Dialog"));
    // Closing deletes the dialog, so whoever keeps it across a wait needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    const bool j4 = m_config.family == TargetManagerFamily::motorisedTwoCameras;
    const QSize window = page && page->window() ? page->window()->size() : QSize(800, 800);
    // The size is a share of the page's window with an upper limit. In a window of 1000 by 1000,
    // the dialog for two cameras gets 800 by 860 and the other one 480 by 720.
    if (j4)
        resize(std::min(int(0.92 * window.width()), 800), std::min(int(0.86 * window.height()), 1200));
    else
        resize(std::min(int(0.95 * window.width()), 480), std::min(int(0.95 * window.height()), 720));

    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(this);
    QFont bold = title->font();
    bold.setBold(true);
    bold = kit::scaledFont(bold, 1.2);
    title->setFont(bold);
    auto* subtitle = new QLabel(this);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    connect(close, &QToolButton::clicked, this, &Init720Dialog::dismiss);

    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* cards = new QVBoxLayout(body);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    QList<QCheckBox*> exposure;
    // These two labels and m_threshold are created just for the family with two cameras. The
    // translation callback below touches them under the same condition.
    QLabel* exposureTitle = nullptr;
    QLabel* thresholdLabel = nullptr;
    if (j4) {
        auto* card = new KitCard(body);
        exposureTitle = new QLabel(card);
        card->body()->addWidget(exposureTitle);
        auto* row = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            auto* box = new QCheckBox(card);
            box->setObjectName(QStringLiteral("exposure%1").arg(i));
            exposure << box;
            row->addWidget(box);
        }
        card->body()->addLayout(row);
        thresholdLabel = new QLabel(card);
        // The field starts with the stored text, so a dialog reopened with the same inputs shows
        // what was entered before.
        m_threshold = new QLineEdit(m_config.inputs->exposureThreshold, card);
        m_threshold->setObjectName(QStringLiteral("threshold"));
        card->body()->addWidget(thresholdLabel);
        card->body()->addWidget(m_threshold);
        cards->addWidget(card);
        // The handler holds its own share of the inputs. textEdited is sent for typing and not for
        // setText, so just the user's edits are stored.
        connect(m_threshold, &QLineEdit::textEdited, this,
            [inputs = m_config.inputs](const QString& text) { inputs->exposureThreshold = text; });
    }

    auto* cruise = new KitCard(body);
    auto* cruiseTitle = new QLabel(cruise);
    cruise->body()->addWidget(cruiseTitle);
    auto* cruiseForm = new QFormLayout;
    auto* pathLabel = new QLabel(cruise);
    auto* pointLabel = new QLabel(cruise);
    m_pathBox = new QComboBox(cruise);
    m_pathBox->setObjectName(QStringLiteral("pathBox"));
    m_pointBox = new QComboBox(cruise);
    m_pointBox->setObjectName(QStringLiteral("pointBox"));
    cruiseForm->addRow(pathLabel, m_pathBox);
    cruiseForm->addRow(pointLabel, m_pointBox);
    cruise->body()->addLayout(cruiseForm);
    cards->addWidget(cruise);
    connect(m_pathBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pathBox->itemData(index);
        // The hint has no data, so picking it leaves the stored path as it is.
        if (!data.isValid())
            return;
        m_config.inputs->path = data.toLongLong();
        // The points are listed per path, so a point chosen for the previous path must not be
        // kept. renderCruise then fills the point box for the new path.
        m_config.inputs->point.reset();
        renderCruise();
    });
    connect(m_pointBox, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_pointBox->itemData(index);
        if (!data.isValid())
            return;
        m_config.inputs->point = data.toLongLong();
        renderCruise();
    });

    auto* motor = new KitCard(body);
    auto* motorTitle = new QLabel(motor);
    motor->body()->addWidget(motorTitle);
    auto* directionLabelWidget = new QLabel(motor);
    m_directionBox = new QComboBox(motor);
    m_directionBox->setObjectName(QStringLiteral("directionBox"));
    motor->body()->addWidget(directionLabelWidget);
    motor->body()->addWidget(m_directionBox);
    auto* gains = new QHBoxLayout;
    auto* gainXLabel = new QLabel(motor);
    auto* gainYLabel = new QLabel(motor);
    m_gainX = new QLineEdit(m_config.inputs->gainX, motor);
    m_gainX->setObjectName(QStringLiteral("gainX"));
    m_gainY = new QLineEdit(m_config.inputs->gainY, motor);
    m_gainY->setObjectName(QStringLiteral("gainY"));
    gains->addWidget(gainXLabel);
    gains->addWidget(m_gainX);
    gains->addWidget(gainYLabel);
    gains->addWidget(m_gainY);
    motor->body()->addLayout(gains);
    cards->addWidget(motor);
    cards->addStretch(1);
    connect(m_gainX, &QLineEdit::textEdited, this,
        [inputs = m_config.inputs](const QString& text) { inputs->gainX = text; });
    connect(m_gainY, &QLineEdit::textEdited, this,
        [inputs = m_config.inputs](const QString& text) { inputs->gainY = text; });
    // Stores the wire string kept as item data and not the label, so the value does not depend on
    // the language.
    connect(m_directionBox, &QComboBox::activated, this,
        [this](int index) { m_config.inputs->direction = m_directionBox->itemData(index).toString(); });

    auto* footer = new QHBoxLayout;
    auto* cancel = new KitButton(KitButton::Kind::light, {}, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    m_start = new KitButton(KitButton::Kind::primary, {}, this);
    m_start->setObjectName(QStringLiteral("start"));
    footer->addWidget(cancel, 1);
    footer->addWidget(m_start, 1);
    column->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &Init720Dialog::dismiss);
    // The returned task is dropped on purpose of the signal handler: a QCoro task starts at once
    // and goes on without being held.
    connect(m_start, &QPushButton::clicked, this, [this] { start(); });

    // A change in the live targets can add or remove paths and points, so both boxes are filled
    // again.
    if (m_scope.targets)
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { renderCruise(); });
    // Sets the captions, which the widgets were created without. It comes last because it uses the
    // boxes, the start button and the labels built above.
    AppLocalizer::bind(this,
        [this, j4, title, subtitle, close, exposureTitle, exposure, thresholdLabel, cruiseTitle, pathLabel, pointLabel,
            motorTitle, directionLabelWidget, gainXLabel, gainYLabel, cancel] {
            const AppL10n& t = l10n();
            title->setText(t.init720Title());
            subtitle->setText(t.init720Subtitle());
            close->setIcon(kitIcon(KitIcon::close, palette().text().color(), 20));
            if (j4) {
                exposureTitle->setText(t.init720Exposure());
                exposure[0]->setText(t.init720Low());
                exposure[1]->setText(t.init720Middle());
                exposure[2]->setText(t.init720High());
                thresholdLabel->setText(t.init720Threshold());
                m_threshold->setPlaceholderText(t.init720ThresholdHint());
            }
            cruiseTitle->setText(t.init720CruiseSettings());
            pathLabel->setText(t.init720PathLabel());
            pointLabel->setText(t.init720PointLabel());
            motorTitle->setText(t.init720MotorControl());
            directionLabelWidget->setText(t.init720Direction());
            gainXLabel->setText(j4 ? QStringLiteral("GainX") : t.init720GainX());
            gainYLabel->setText(j4 ? QStringLiteral("GainY") : t.init720GainY());
            cancel->setText(t.init720Cancel());
            // The direction labels are translated, so the box is rebuilt and its choice restored
            // from the inputs. The blocker hides the index changes this causes.
            const QSignalBlocker block(m_directionBox);
            m_directionBox->clear();
            for (const QString& wire : init720Directions())
                m_directionBox->addItem(directionLabel(wire), wire);
            // Up is found at index 2; a direction that is not in the list gives -1, which is
            // raised to 0.
            m_directionBox->setCurrentIndex(std::max(0, int(init720Directions().indexOf(m_config.inputs->direction))));
            renderCruise();
            renderBusy();
        });
}

// Fills both boxes from the live targets and the stored choice. Without a path the point box holds
// just its hint. A stored value that has left the list is shown as the hint, but the inputs are
// not changed.
void Init720Dialog::renderCruise()
{
    const QList<Target> live = m_scope.targets ? m_scope.targets->state().targets : QList<Target> {};
    const Init720Inputs& inputs = *m_config.inputs;
    fillChoices(m_pathBox, l10n().init720SelectPath(), l10n().init720PathPrefix(), motortargets::pathChoices(live),
        inputs.path);
    fillChoices(m_pointBox, l10n().init720SelectPoint(), l10n().init720PointPrefix(),
        inputs.path ? motortargets::pointChoices(live, *inputs.path, false) : QList<std::int64_t> {}, inputs.point);
}

// Changes just the look of the start button, which stays enabled; a click during a run is turned
// away by startInScope.
void Init720Dialog::renderBusy()
{
    if (!m_start)
        return;
    if (m_config.inputs->initialising) {
        m_start->setText(l10n().init720Busy() + QStringLiteral("..."));
        m_start->setIcon(QIcon());
    } else {
        m_start->setText(l10n().init720Start());
        m_start->setIcon(kitIcon(KitIcon::check, kitColor(KitColor::onAccent), 18));
    }
}

void Init720Dialog::dismiss()
{
    // With WA_DeleteOnClose, close schedules the deletion for the event loop, so the dialog still
    // exists when this call returns.
    close();
}

QCoro::Task<> Init720Dialog::start()
{
    // The call belongs to the page's scope and not to the dialog, so closing the dialog does not
    // end a running request.
    return m_scope.pageCalls().run([&] { return startInScope(); });
}

QCoro::Task<> Init720Dialog::startInScope()
{
    // The coroutine keeps its own share of the inputs, because the dialog and its m_config may be
    // deleted during the wait.
    std::shared_ptr<Init720Inputs> inputs = m_config.inputs;
    // The flag lives in the shared inputs, so it also stops a second run from another dialog
    // opened with the same object.
    if (inputs->initialising)
        co_return;
    inputs->initialising = true;
    renderBusy();
    QPointer<Init720Dialog> self(this);
    co_await runInitialization(self, m_page, m_scope, m_config);
    // Reached after success, a failed check or a caught exception; if the flag stayed set, these
    // inputs could not be started again. From here no member may be used until self has been
    // tested.
    inputs->initialising = false;
    if (self)
        renderBusy();
}

Init720Dialog* Init720Dialog::open(QWidget* page, const DeviceScope& scope, Config config)
{
    auto* dialog = new Init720Dialog(page, scope, std::move(config));
    // The static open hides the one of QDialog, hence the qualified call. It shows the dialog and
    // returns without waiting for it to close.
    dialog->QDialog::open();
    return dialog;
}

Init720Dialog* showInitializeDialog(QWidget* page, const DeviceScope& scope, TargetManagerFamily family,
    std::shared_ptr<Init720Inputs> inputs, QList<Target> targets, std::optional<CruiseSelectionValue> filters,
    CruiseTimings timings)
{
    // Without inputs from the caller a fresh set is made, and its values are not carried over to
    // the next opening.
    if (!inputs)
        inputs = std::make_shared<Init720Inputs>();
    // For the family with one camera, given filters replace the remembered path and point. The
    // other family keeps what the inputs hold.
    if (family == TargetManagerFamily::motorisedSingleCamera && filters) {
        inputs->path = filters->path;
        inputs->point = filters->point;
    }
    return Init720Dialog::open(page, scope, {family, std::move(inputs), std::move(targets), timings});
}
