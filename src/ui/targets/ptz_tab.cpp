/*
 * Builds the tab with the motor buttons, the speed and step fields and the two angle read-outs,
 * and checks the input before passing it to m_controller. The controller answers through signals:
 * anglesRead and readOut fill the read-outs, notice becomes a toast, and angleReadWanted asks for
 * a new reading. Throughout, motor 1 is the vertical axis and another id means the horizontal one.
 * The family decides how much is asked or checked first: the J3 side looks at the model's motors
 * and the speed field and confirms the zero point, while the J4 side goes ahead with fewer
 * questions.
 */
#include "ui/targets/ptz_tab.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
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

namespace {

// QString::number ignores the system locale, so the separator is a dot everywhere: 7 becomes
// "7.00" and 12.5 becomes "12.50". The read-out text is later handed back to the controller by a
// direction press.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Hands the title label back through titleLabel, which must not be null, because the callers pass
// an empty title and set the text on translation. The card's layout is a QVBoxLayout, and the
// callers' casts depend on that.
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

// The scope parameter is already moved from when m_controller is built, so the controller gets the
// members instead. This needs m_scope and m_delays to be declared before m_controller in the
// class.
PtzTab::PtzTab(Family family, DeviceScope scope, MotorPageDelays delays, QWidget* parent)
    : QWidget(parent)
    , m_family(family)
    , m_scope(std::move(scope))
    , m_delays(delays)
    , m_controller(m_scope, m_delays.afterDirection)
{
    connect(&m_controller, &PtzTabController::anglesRead, this, &PtzTab::showAngles);
    connect(&m_controller, &PtzTabController::readOut, this, &PtzTab::setReadOut);
    connect(&m_controller, &PtzTabController::notice, this, [this](const QString& text, bool failure) {
        if (failure)
            KitToast::showFailure(this, text);
        else
            KitToast::show(this, text);
    });
    // Goes through updateMotorAngle, so a reading wanted by the controller is also dropped while
    // the tab is not current or another reading runs.
    connect(&m_controller, &PtzTabController::angleReadWanted, this, &PtzTab::updateMotorAngle);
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
    // layout() returns a plain QLayout, which has no addLayout. The cast holds because titledCard
    // gave the card a QVBoxLayout.
    static_cast<QVBoxLayout*>(quick->layout())->addLayout(quickRow);
    column->addWidget(quick);

    // "Parameter Settings".
    QLabel* paramTitle = nullptr;
    QFrame* params = titledCard(QString(), body, &paramTitle);
    auto* speedLabel = new QLabel(params);
    // Speed and step are free text without a validator; they are checked when a button is pressed,
    // so they may hold anything until then.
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
    // The name serves twice, as the end of the object name and as the key that onDirectionPressed
    // compares, so "up" must be spelled the same in both places. It is copied into the click
    // handler, which outlives this call.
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
    // The radius of 44 is half of the fixed 88 by 88 size, which makes the button a circle; change
    // both together.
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
    // Set once the column is filled: QScrollArea takes ownership of body here and expects its
    // layout to be in place already.
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // Copies the pointers to the labels and buttons, which are locals of the constructor. They
    // stay valid because the widgets belong to this tab. A new text in the tab needs a line here,
    // or it stays empty.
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

// Sets just the flag: the timer keeps running and no reading starts here, so after a switch to
// this tab the read-outs keep their old values until the next reading.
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

// Uses the family's name until the attributes are loaded, then the device's own model. The pointer
// is tested before its state, as a scope may come without attributes. The model is put in upper
// case for the lookup, so "z5" is looked up as "Z5".
QList<int> PtzTab::availableMotors() const
{
    QString model = m_family == Family::j3 ? QStringLiteral("J3") : QStringLiteral("J4");
    if (m_scope.attributes && m_scope.attributes->state().deviceAttribute)
        model = m_scope.attributes->state().deviceAttribute->model;
    return DeviceSpec::getAvailableMotors(model.toUpper());
}

// A request that comes during a reading, or while another tab is current, is dropped and not
// queued. A slow device therefore skips turns instead of piling up readings.
void PtzTab::updateMotorAngle()
{
    if (m_controller.angleReadBusy() || !m_current)
        return;
    m_calls.run([this] { m_controller.readAngles(); });
}

// An angle that is missing leaves its field as it was. With vertical 12.5 and no horizontal, the
// vertical field shows "12.50", the other keeps its text, and the log line ends in "12.5,null".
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

// Writes the text as it comes, without the two-decimal form of showAngles, and the next reading
// overwrites it.
void PtzTab::setReadOut(int motorId, const QString& text)
{
    (motorId == 1 ? m_vertical : m_horizontal)->setText(text);
}

void PtzTab::onDirectionPressed(const QString& name)
{
    using motortargets::Direction;
    // A name other than the first three falls through to right, so a new button needs its own case
    // here.
    const Direction direction = name == QLatin1String("up") ? Direction::up
        : name == QLatin1String("down")                     ? Direction::down
        : name == QLatin1String("left")                     ? Direction::left
                                                            : Direction::right;
    // directionStep turns the two texts into a motor, a signed change and a speed, or reports one
    // error. The checks below return before the controller is called, so a refused press moves
    // nothing.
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
    // On the J3 side a model may lack the motor for this axis, so it is looked up in the model's
    // list first. The J4 side skips the lookup.
    if (m_family == Family::j3 && !availableMotors().contains(step.motorId)) {
        debugLog(QStringLiteral("设备不支持电机") + QString::number(step.motorId));
        KitToast::showFailure(this, t.ptzNotSupported());
        return;
    }
    // Takes the angle text as the user sees it at the press, for the motor that is about to move.
    const QString shown = step.motorId == 1 ? verticalText() : horizontalText();
    // The closure refers to locals of this method, so it has to be called before run returns. The
    // same holds for the other closures here that capture by reference.
    m_calls.run([&] { m_controller.direction(step.motorId, shown, step.delta, step.speed); });
}

void PtzTab::onCenterPressed()
{
    const AppL10n& t = AppL10n::current();
    if (m_family == Family::j4) {
        // Both motors at 5 degrees per second, whatever the model.
        KitToast::show(this, t.ptzReturning());
        m_calls.run([this] { m_controller.center({1, 2}, 5.0, false); });
        return;
    }
    KitToast::show(this, t.ptzReturning());
    // Needed because the field is free text: "0" and "-5" are refused for not being above zero,
    // while the preset "20" goes on as 20.0.
    const std::optional<double> speed = motortargets::finiteNumber(m_speed->text());
    if (!speed || *speed <= 0) {
        KitToast::showFailure(this, t.ptzSpeedError());
        return;
    }
    m_calls.run([&] { m_controller.center(availableMotors(), *speed, true); });
}

// Both ways of setting the zero point end here. The list is taken by value, so sorting leaves the
// caller's copy alone: {2, 1} is sent as {1, 2}. An empty list sends nothing.
void PtzTab::sendZeroPoint(QList<int> motorIds)
{
    if (motorIds.isEmpty())
        return;
    std::sort(motorIds.begin(), motorIds.end());
    m_calls.run([&] { m_controller.zeroPoint(motorIds); });
}

// The J4 side sends all motors of the model at once. The J3 side asks first and lets the user
// leave motors out.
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
        // The motor id travels with the box, so the confirm handler needs no second list kept in
        // step with the boxes.
        box->setProperty("motorId", id);
        box->setChecked(true);
        rowColumn->addWidget(box);
        boxes.append(box);
    }
    dialog->setBody(rows);
    QPointer<PtzTab> self(this);
    // Runs after this method has returned, so it holds copies. The ids are collected before
    // accept(), since the boxes belong to a dialog that is deleted on closing. self is tested
    // afterwards, and nothing is sent if the tab is gone by then.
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
    // Keeps the confirm button usable just while at least one box is checked, so the dialog does
    // not confirm an empty choice.
    const auto enableConfirm = [dialog, boxes] {
        if (!dialog->confirmButton())
            return;
        dialog->confirmButton()->setEnabled(
            std::any_of(boxes.begin(), boxes.end(), [](const QCheckBox* b) { return b->isChecked(); }));
    };
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::toggled, dialog, enableConfirm);
    // Sets the first state, as no box has been toggled since the connections were made. For a
    // model without motors there are no boxes, any_of gives false and the button starts disabled.
    enableConfirm();
    m_zeroDialog = dialog;
    dialog->open();
}

// The toast answers each press, but a press during a running restart sends no second one.
void PtzTab::onRestartTap()
{
    KitToast::show(this, AppL10n::current().ptzRestartRequested());
    if (m_controller.restartBusy())
        return;
    m_calls.run([this] { m_controller.restart(); });
}
