#include "ui/targets/ptz_tab.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/j3_wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "model/wy_move_motor.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QCheckBox>
#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

QFrame* titledCard(const QString& title, QWidget* parent, QLabel** titleLabel)
{
    const KitStyle& style = KitResources::style();
    QFrame* card = kitFramedBox(parent, QStringLiteral("ptzCard"), style.surface, style.divider, 12);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto* label = new QLabel(title, card);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    column->addWidget(label);
    *titleLabel = label;
    return card;
}

// A read-only angle field with its unit after it, in `row`.
QLineEdit* readOut(QWidget* parent, const QString& name, QHBoxLayout* row)
{
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("°"), parent));
    return field;
}

} // namespace

// The asynchronous steps of the tab. Each holds the tab weakly and ends silently (or
// without touching it) once the tab has closed.
struct PtzTabTasks {
    // A picture of camera 0 and an angle read after `delay`. Owned by the device page's
    // target holder: closing the tab does not stop the picture request, closing the
    // device page does; the angle read needs the tab.
    static void pictureAndAnglesLater(const DeviceScope& scope, QPointer<PtzTab> tab, std::chrono::milliseconds delay)
    {
        if (!scope.targets)
            return;
        WyApiClient* api = &scope.settings().apiClient();
        TargetBloc* targets = scope.targets.data();
        QTimer::singleShot(delay, targets, [targets, tab, api, config = scope.config] {
            targets->calls().run([&] { getLatestPicture(0, api); });
            if (tab)
                tab->updateMotorAngle();
        });
    }

    static QCoro::Task<> readAngles(QPointer<PtzTab> tab, WyApiClient* api)
    {
        J3WyApiClient motors(*api);
        try {
            QCoro::Task<GetMotorAngleResponse> call = motors.getMotorAngle();
            const GetMotorAngleResponse reply = co_await std::move(call);
            if (tab)
                tab->showAngles(reply.data.motorId1Angle, reply.data.motorId2Angle);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("getMotorAngle-fail:") + exceptionText(e));
        }
        if (tab)
            tab->m_angleBusy = false;
    }

    static QCoro::Task<> direction(
        QPointer<PtzTab> tab, DeviceScope scope, MotorPageDelays delays, int motorId, double delta, double speed)
    {
        WyApiClient* api = &scope.settings().apiClient();
        try {
            const QString shown = motorId == 1 ? tab->verticalText() : tab->horizontalText();
            const std::optional<double> from = motortargets::finiteNumber(shown);
            bool ok = false;
            if (!from) {
                debugLog(motorId == 1 ? QStringLiteral("错误：_verticalAngle为空")
                                      : QStringLiteral("错误：_horizontalAngle为空"));
            } else {
                const double target = *from + delta;
                J3WyApiClient motors(*api);
                QCoro::Task<bool> call = motors.wyMoveMotor(WyMoveMotor {motorId, target, speed});
                ok = co_await std::move(call);
                // The read-out keeps the unwrapped target, moved or not, until the next read.
                if (tab)
                    tab->setReadOut(motorId, twoDecimals(target));
            }
            if (tab) {
                if (ok)
                    KitToast::show(tab, AppL10n::current().ptzSent());
                else
                    KitToast::showFailure(tab, AppL10n::current().ptzRequestFailed());
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("_onDirectionPressed-failed:") + exceptionText(e));
            if (tab)
                KitToast::showFailure(tab, AppL10n::current().ptzOperationFailed());
        }
        pictureAndAnglesLater(scope, tab, delays.afterDirection);
    }

    static QCoro::Task<> center(
        QPointer<PtzTab> tab, DeviceScope scope, QList<int> motorsToMove, double speed, bool resetEach)
    {
        WyApiClient* api = &scope.settings().apiClient();
        // A motor the model lacks counts as done.
        bool done1 = !motorsToMove.contains(1);
        bool done2 = !motorsToMove.contains(2);
        J3WyApiClient motors(*api);
        try {
            for (int motorId : {1, 2}) {
                if (!motorsToMove.contains(motorId))
                    continue;
                QCoro::Task<bool> call = motors.wyMoveMotor(WyMoveMotor {motorId, 0.0, speed});
                const bool ok = co_await std::move(call);
                (motorId == 1 ? done1 : done2) = ok;
                if (tab && resetEach)
                    tab->setReadOut(motorId, QStringLiteral("0"));
            }
            if (tab && !resetEach) {
                tab->setReadOut(1, QStringLiteral("0"));
                tab->setReadOut(2, QStringLiteral("0"));
            }
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("回到参考零点失败:motor1=") + (done1 ? "true" : "false")
                + QStringLiteral(",motor2=") + (done2 ? "true" : "false") + QStringLiteral("，") + exceptionText(e));
            if (tab)
                KitToast::showFailure(tab, AppL10n::current().ptzReturnException());
        }
        if (tab) {
            if (done1 && done2)
                KitToast::show(tab, AppL10n::current().ptzReturned());
            else
                KitToast::showFailure(tab, AppL10n::current().ptzReturnFailed());
        }
        pictureAndAnglesLater(scope, tab, std::chrono::milliseconds(0));
    }

    static QCoro::Task<> zeroPoint(QPointer<PtzTab> tab, WyApiClient* api, QList<int> ids)
    {
        J3WyApiClient motors(*api);
        QCoro::Task<bool> call = motors.wySetZeroPointMotor(ids);
        const bool ok = co_await std::move(call);
        if (!tab)
            co_return;
        const AppL10n& t = AppL10n::current();
        if (ok)
            KitToast::show(tab, t.ptzZeroSucceeded());
        else
            KitToast::showFailure(tab, t.ptzZeroFailed());
        // (On the J4 page the read is asked for in any case; a closed page has no
        // read-outs left to refresh.)
        tab->updateMotorAngle();
    }

    static QCoro::Task<> restart(QPointer<PtzTab> tab, WyApiClient* api)
    {
        J3WyApiClient motors(*api);
        QCoro::Task<bool> call = motors.rebootMotor();
        const bool ok = co_await std::move(call);
        if (!tab)
            co_return;
        tab->m_restartBusy = false;
        const AppL10n& t = AppL10n::current();
        if (ok)
            KitToast::show(tab, t.ptzRestartSucceeded());
        else
            KitToast::showFailure(tab, t.ptzRestartFailed());
    }
};

PtzTab::PtzTab(Family family, DeviceScope scope, MotorPageDelays delays, QWidget* parent)
    : QWidget(parent)
    , m_family(family)
    , m_scope(std::move(scope))
    , m_delays(delays)
{
    setObjectName(QStringLiteral("ptzTab"));
    const KitStyle& style = KitResources::style();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = kitScrollArea(nullptr, this);
    scroll->setObjectName(QStringLiteral("ptzScroll"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(12);

    // "Quick Operation".
    QLabel* quickTitle = nullptr;
    QFrame* quick = titledCard(QString(), body, &quickTitle);
    auto* quickRow = new QHBoxLayout;
    auto* zero = new KitButton(KitButton::Kind::success, QString(), quick);
    zero->setObjectName(QStringLiteral("setPoint0"));
    connect(zero, &QPushButton::clicked, this, &PtzTab::onSetPoint0Tap);
    auto* restart = new KitButton(KitButton::Kind::light, QString(), quick);
    restart->setObjectName(QStringLiteral("motorRestart"));
    restart->setStyleSheet(kitOutlineColorStyle(style.warning));
    connect(restart, &QPushButton::clicked, this, &PtzTab::onRestartTap);
    quickRow->addWidget(zero, 1);
    quickRow->addWidget(restart, 1);
    static_cast<QVBoxLayout*>(quick->layout())->addLayout(quickRow);
    column->addWidget(quick);

    // "Parameter Settings".
    QLabel* paramTitle = nullptr;
    QFrame* params = titledCard(QString(), body, &paramTitle);
    auto* speedLabel = new QLabel(params);
    m_speed = new QLineEdit(QStringLiteral("20"), params);
    m_speed->setObjectName(QStringLiteral("ptzSpeed"));
    auto* stepLabel = new QLabel(params);
    m_step = new QLineEdit(QStringLiteral("3"), params);
    m_step->setObjectName(QStringLiteral("ptzStep"));
    for (QWidget* w : {static_cast<QWidget*>(speedLabel), static_cast<QWidget*>(m_speed),
             static_cast<QWidget*>(stepLabel), static_cast<QWidget*>(m_step)})
        params->layout()->addWidget(w);
    column->addWidget(params);

    // "PTZ Control": the read-outs over the direction pad.
    QLabel* padTitle = nullptr;
    QFrame* pad = titledCard(QString(), body, &padTitle);
    auto* readRow = new QGridLayout;
    auto* horizontalLabel = new QLabel(pad);
    auto* verticalLabel = new QLabel(pad);
    auto* horizontalRow = new QHBoxLayout;
    auto* verticalRow = new QHBoxLayout;
    m_horizontal = readOut(pad, QStringLiteral("ptzHorizontal"), horizontalRow);
    m_vertical = readOut(pad, QStringLiteral("ptzVertical"), verticalRow);
    readRow->addWidget(horizontalLabel, 0, 0);
    readRow->addWidget(verticalLabel, 0, 1);
    readRow->addLayout(horizontalRow, 1, 0);
    readRow->addLayout(verticalRow, 1, 1);
    static_cast<QVBoxLayout*>(pad->layout())->addLayout(readRow);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const auto arrow = [this, pad](const QString& name, const QString& glyph) {
        auto* b = new KitButton(KitButton::Kind::light, glyph, pad);
        b->setObjectName(QStringLiteral("ptz_") + name);
        b->setFixedSize(56, 56);
        connect(b, &QPushButton::clicked, this, [this, name] { onDirectionPressed(name); });
        return b;
    };
    grid->addWidget(arrow(QStringLiteral("up"), QStringLiteral("▲")), 0, 1, Qt::AlignCenter);
    grid->addWidget(arrow(QStringLiteral("left"), QStringLiteral("◀")), 1, 0, Qt::AlignCenter);
    grid->addWidget(arrow(QStringLiteral("right"), QStringLiteral("▶")), 1, 2, Qt::AlignCenter);
    grid->addWidget(arrow(QStringLiteral("down"), QStringLiteral("▼")), 2, 1, Qt::AlignCenter);
    auto* center = new KitButton(KitButton::Kind::primary, QString(), pad);
    center->setObjectName(QStringLiteral("ptzCenter"));
    center->setFixedSize(88, 88);
    center->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:44px;}")
                              .arg(style.primary.name(), kitColor(KitColor::onAccent).name()));
    connect(center, &QPushButton::clicked, this, &PtzTab::onCenterPressed);
    grid->addWidget(center, 1, 1, Qt::AlignCenter);
    auto* padRow = new QHBoxLayout;
    padRow->addStretch();
    padRow->addLayout(grid);
    padRow->addStretch();
    static_cast<QVBoxLayout*>(pad->layout())->addLayout(padRow);
    column->addWidget(pad);
    column->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll);

    m_retranslate = [=, this] {
        const AppL10n& t = AppL10n::current();
        quickTitle->setText(t.ptzQuickOperation());
        zero->setText(t.ptzSetPoint0());
        restart->setText(t.ptzMotorRestart());
        paramTitle->setText(t.ptzParameterSettings());
        speedLabel->setText(t.ptzSpeed());
        m_speed->setPlaceholderText(t.ptzSpeedHint());
        stepLabel->setText(t.ptzStep());
        m_step->setPlaceholderText(t.ptzStepHint());
        padTitle->setText(t.ptzControl());
        horizontalLabel->setText(t.ptzHorizontal());
        verticalLabel->setText(t.ptzVertical());
        center->setText(t.ptzZeroPoint());
    };
    AppLocalizer::bind(this, [this] { retranslate(); });

    // The page's one angle cycle; its turns read only while this tab is current.
    m_cycle = new QTimer(this);
    m_cycle->setInterval(m_delays.angleCycle);
    connect(m_cycle, &QTimer::timeout, this, &PtzTab::angleCycleTurn);
    m_cycle->start();
}

PtzTab::~PtzTab() = default;

void PtzTab::retranslate()
{
    if (m_retranslate)
        m_retranslate();
}

void PtzTab::setCurrent(bool current)
{
    m_current = current;
}

QString PtzTab::speedText() const
{
    return m_speed->text();
}

QString PtzTab::stepText() const
{
    return m_step->text();
}

QString PtzTab::verticalText() const
{
    return m_vertical->text();
}

QString PtzTab::horizontalText() const
{
    return m_horizontal->text();
}

void PtzTab::setSpeedText(const QString& text)
{
    m_speed->setText(text);
}

void PtzTab::setStepText(const QString& text)
{
    m_step->setText(text);
}

QList<int> PtzTab::availableMotors() const
{
    QString model = m_family == Family::j3 ? QStringLiteral("J3") : QStringLiteral("J4");
    if (m_scope.attributes && m_scope.attributes->state().deviceAttribute)
        model = m_scope.attributes->state().deviceAttribute->model;
    return DeviceSpec::getAvailableMotors(model.toUpper());
}

void PtzTab::updateMotorAngle()
{
    if (m_angleBusy || !m_current)
        return;
    m_angleBusy = true;
    m_calls.run([this] { PtzTabTasks::readAngles(this, &m_scope.settings().apiClient()); });
}

void PtzTab::showAngles(std::optional<double> vertical, std::optional<double> horizontal)
{
    if (vertical)
        m_vertical->setText(twoDecimals(*vertical));
    if (horizontal)
        m_horizontal->setText(twoDecimals(*horizontal));
    if (!vertical || !horizontal) {
        const auto text = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("null"); };
        debugLog(QStringLiteral("getMotorAngle-has-null:") + text(vertical) + QStringLiteral(",") + text(horizontal));
    }
}

void PtzTab::setReadOut(int motorId, const QString& text)
{
    (motorId == 1 ? m_vertical : m_horizontal)->setText(text);
}

void PtzTab::onDirectionPressed(const QString& name)
{
    using motortargets::Direction;
    const Direction direction = name == QLatin1String("up") ? Direction::up
        : name == QLatin1String("down")                     ? Direction::down
        : name == QLatin1String("left")                     ? Direction::left
                                                            : Direction::right;
    const motortargets::DirectionStep step = motortargets::directionStep(direction, m_step->text(), m_speed->text());
    const AppL10n& t = AppL10n::current();
    if (step.error == motortargets::DirectionStep::Error::step) {
        KitToast::showFailure(this, t.ptzStepError());
        return;
    }
    if (step.error == motortargets::DirectionStep::Error::speed) {
        KitToast::showFailure(this, t.ptzSpeedError());
        return;
    }
    if (m_family == Family::j3 && !availableMotors().contains(step.motorId)) {
        debugLog(QStringLiteral("设备不支持电机") + QString::number(step.motorId));
        KitToast::showFailure(this, t.ptzNotSupported());
        return;
    }
    m_calls.run([&] { PtzTabTasks::direction(this, m_scope, m_delays, step.motorId, step.delta, step.speed); });
}

void PtzTab::onCenterPressed()
{
    const AppL10n& t = AppL10n::current();
    if (m_family == Family::j4) {
        // Both motors at 5 degrees per second, whatever the model.
        KitToast::show(this, t.ptzReturning());
        m_calls.run([this] { PtzTabTasks::center(this, m_scope, {1, 2}, 5.0, false); });
        return;
    }
    KitToast::show(this, t.ptzReturning());
    const std::optional<double> speed = motortargets::finiteNumber(m_speed->text());
    if (!speed || *speed <= 0) {
        KitToast::showFailure(this, t.ptzSpeedError());
        return;
    }
    m_calls.run([&] { PtzTabTasks::center(this, m_scope, availableMotors(), *speed, true); });
}

void PtzTab::sendZeroPoint(QList<int> motorIds)
{
    if (motorIds.isEmpty())
        return;
    std::sort(motorIds.begin(), motorIds.end());
    m_calls.run([&] { PtzTabTasks::zeroPoint(this, &m_scope.settings().apiClient(), motorIds); });
}

void PtzTab::onSetPoint0Tap()
{
    const QList<int> motors = availableMotors();
    if (m_family == Family::j4) {
        sendZeroPoint(motors);
        return;
    }
    const AppL10n& t = AppL10n::current();
    auto* dialog = new KitDialog(t.ptzSetPoint0(), this);
    dialog->setObjectName(QStringLiteral("zeroPointDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(t.ptzSetPoint0Question());
    auto* rows = new QWidget(dialog);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    QList<QCheckBox*> boxes;
    for (int id : motors) {
        auto* box = new QCheckBox(id == 1 ? t.ptzVertical() : t.ptzHorizontal(), rows);
        box->setObjectName(QStringLiteral("motor") + QString::number(id));
        box->setProperty("motorId", id);
        box->setChecked(true);
        rowColumn->addWidget(box);
        boxes.append(box);
    }
    dialog->setBody(rows);
    QPointer<PtzTab> self(this);
    dialog->addCancelConfirm([self, boxes, dialog] {
        QList<int> ids;
        for (QCheckBox* box : boxes) {
            if (box->isChecked())
                ids.append(box->property("motorId").toInt());
        }
        dialog->accept();
        if (self)
            self->sendZeroPoint(ids);
    });
    const auto enableConfirm = [dialog, boxes] {
        if (!dialog->confirmButton())
            return;
        dialog->confirmButton()->setEnabled(
            std::any_of(boxes.begin(), boxes.end(), [](const QCheckBox* b) { return b->isChecked(); }));
    };
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::toggled, dialog, enableConfirm);
    enableConfirm();
    m_zeroDialog = dialog;
    dialog->open();
}

void PtzTab::onRestartTap()
{
    KitToast::show(this, AppL10n::current().ptzRestartRequested());
    if (m_restartBusy)
        return;
    m_restartBusy = true;
    m_calls.run([this] { PtzTabTasks::restart(this, &m_scope.settings().apiClient()); });
}
