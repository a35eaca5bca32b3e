/*
 * Builds the card of one alarm and sends its acknowledgement to the platform. The constructor
 * turns the alarm into labels and decides once which buttons exist; afterwards only the times
 * section changes, opened and closed by a click on its toggle line. The acknowledgement runs as a
 * coroutine that owns copies of what it needs, so it can finish after the card is destroyed. It
 * ends by calling the owner's callback, and the owner is expected to replace the card with fresh
 * data.
 */
#include "ui/alarms/alarm_card.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/settings/language.h"
#include "core/error_text.h"
#include "core/log.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "model/platform_labels.h"
#include "platform/alarm_service.h"
#include "platform/enum_text.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <exception>

using namespace brenmor_client;
using kit::textLabel;

// Takes milliseconds since the Unix epoch. The fixed pattern keeps the order of the fields the
// same in each language: 0 gives 1970-01-01 00:00:00 where local time is UTC.
QString alarmTimeText(std::int64_t ms)
{
    const QLocale locale(languageLocaleTag(AppLocalizer::instance().language()));
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// The indeterminate case leaves the switch, so the last return serves it and also a value outside
// the enumerators.
QColor severityColor(AlarmSeverity severity)
{
    switch (severity) {
    case AlarmSeverity::CRITICAL:
        return kitColor(KitColor::alarmCritical);
    case AlarmSeverity::MAJOR:
        return kitColor(KitColor::alarmMajor);
    case AlarmSeverity::MINOR:
        return kitColor(KitColor::alarmMinor);
    case AlarmSeverity::WARNING:
        return kitColor(KitColor::alarmWarning);
    case AlarmSeverity::INDETERMINATE:
        break;
    }
    return kitColor(KitColor::alarmIndeterminate);
}

// Colours by both halves of the status, activity and acknowledgement. A cleared and acknowledged
// alarm takes the last return, as does an unexpected value.
QColor statusColor(AlarmStatus status)
{
    const KitStyle& style = KitResources::style();
    switch (status) {
    case AlarmStatus::ACTIVE_UNACK:
        return style.danger;
    case AlarmStatus::ACTIVE_ACK:
        return style.brand;
    case AlarmStatus::CLEARED_UNACK:
        return kitColor(KitColor::alarmClearedUnacknowledged);
    case AlarmStatus::CLEARED_ACK:
        break;
    }
    return style.success;
}

// The fallback stands in when alarmDetailTime() yields no time, so each line of the times section
// has a text.
QString detailTime(const std::optional<std::int64_t>& ms, const QString& fallback)
{
    const auto at = alarmDetailTime(ms);
    return at ? alarmTimeText(*at) : fallback;
}

// Toggles the card's times on a click.
class ClickFilter : public QObject {
public:
    // The parent owns the filter, because installing an event filter does not transfer ownership.
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent)
        , m_onClick(std::move(onClick))
    {
    }

protected:
    // Acts on the release of the left button and consumes that event. Other events, including
    // other mouse buttons, go on to the label as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// A wrapping label that asks for the width of its text on one line (a plain wrapping
// label asks for a narrower, two-line shape of a short text): on one line where there is
// room, wrapped only where there is not.
class OneLineFirstLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        // Adds up the text's width, the label margin on both sides and the contents margins, with
        // one spare pixel against wrapping at the exact width. A text of 80 pixels without margins
        // asks for 81.
        const int oneLine = fontMetrics().horizontalAdvance(text()) + 2 * margin() + m.left() + m.right() + 1;
        return {oneLine, heightForWidth(oneLine)};
    }
};

} // namespace

// Lays the card out from top to bottom. It reads m_alarm throughout, because the alarm parameter
// has already been moved from.
AlarmCard::AlarmCard(AlarmInfo alarm, AlarmCardActions actions, QWidget* parent)
    : QFrame(parent)
    , m_alarm(std::move(alarm))
    , m_actions(std::move(actions))
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    setObjectName(QStringLiteral("alarmCard"));
    // The selector with the object name limits the border and background to the card itself.
    // Labels are QFrames too, so a bare QFrame rule would frame them as well; the name set above
    // must match.
    setStyleSheet(kitFrameStyle(QStringLiteral("QFrame#alarmCard"), style.surface, style.divider, 8));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* badge = textLabel(alarmSeverityLabel(toAppLanguage(t.language()), toShortString(m_alarm.severity)), 11, false,
        kitColor(KitColor::onAccent), this);
    badge->setObjectName(QStringLiteral("severityBadge"));
    // Setting a style sheet replaces the old one, so the badge's rules are appended to those the
    // label already has.
    badge->setStyleSheet(badge->styleSheet()
        + QStringLiteral("background: %1; border-radius: 4px; padding: 2px 6px;")
              .arg(severityColor(m_alarm.severity).name()));
    // The badge and the status keep their own height beside a title on several lines;
    // the title and the status wrap in a narrow card rather than widen it.
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* type = textLabel(m_alarm.type, 15, true, style.text, this);
    type->setObjectName(QStringLiteral("alarmType"));
    // The alarm type comes from the platform and is shown literally, without being read as rich
    // text.
    type->setTextFormat(Qt::PlainText);
    type->setWordWrap(true);
    header->addWidget(type, 1);
    auto* status = new OneLineFirstLabel(alarmStatusText(t, m_alarm.status), this);
    QFont statusFont = status->font();
    statusFont.setPixelSize(13);
    status->setFont(statusFont);
    kit::setTextColor(status, statusColor(m_alarm.status));
    status->setObjectName(QStringLiteral("alarmStatus"));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignRight | Qt::AlignTop);
    header->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(header);

    // Only a missing name becomes "unknown"; a name that is present but empty stays empty.
    auto* device = textLabel(
        t.alarmDeviceLine(m_alarm.originatorName.value_or(t.alarmUnknown())), 13, false, style.secondaryText, this);
    device->setObjectName(QStringLiteral("alarmDevice"));
    device->setTextFormat(Qt::PlainText);
    column->addWidget(device);

    // The line exists only if the details yield a text, so a card without one has no gap here.
    if (const auto data = alarmDetailsDataText(m_alarm)) {
        auto* line = textLabel(*data, 13, false, style.danger, this);
        line->setObjectName(QStringLiteral("alarmData"));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        column->addWidget(line);
    }

    // Starts without text; setExpanded() at the end of the constructor supplies the caption and
    // its arrow.
    m_toggle = textLabel(QString(), 13, false, style.primary, this);
    m_toggle->setObjectName(QStringLiteral("detailsToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    // The filter is a child of the label it watches, so both go together and the lambda cannot be
    // called after the label is destroyed.
    m_toggle->installEventFilter(new ClickFilter(m_toggle, [this] { setExpanded(!m_expanded); }));
    column->addWidget(m_toggle);

    m_times = new QWidget(this);
    m_times->setObjectName(QStringLiteral("alarmTimes"));
    auto* times = new QVBoxLayout(m_times);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(2);
    // A missing start or end shows a dash, while a missing acknowledgement or clearing says in
    // words that it has not happened.
    const QStringList lines {t.alarmStartTime(detailTime(m_alarm.startTs, QStringLiteral("-"))),
        t.alarmEndTime(detailTime(m_alarm.endTs, QStringLiteral("-"))),
        t.alarmAckTime(detailTime(m_alarm.ackTs, t.alarmUnacknowledged())),
        t.alarmClearTime(detailTime(m_alarm.clearTs, t.alarmNotCleared()))};
    for (const QString& text : lines) {
        times->addWidget(textLabel(text, 13, false, style.secondaryText, m_times));
    }
    m_times->hide();
    column->addWidget(m_times);

    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(style.divider.name()));
    column->addWidget(rule);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    // The creation time is tested only for being present and then formatted directly, unlike the
    // times above, which pass through alarmDetailTime().
    auto* when
        = textLabel(t.alarmTimeLine(m_alarm.createdTime ? alarmTimeText(*m_alarm.createdTime) : t.alarmUnknown()), 12,
            false, style.secondaryText, this);
    when->setObjectName(QStringLiteral("alarmTime"));
    when->setWordWrap(true);
    bottom->addWidget(when, 1);
    // Without a client neither button is created and both pointers stay null. The acknowledge
    // button depends on the alarm as it was at construction, so it remains after a successful
    // request until the owner replaces the card.
    if (m_actions.client) {
        if (canAcknowledgeAlarm(m_alarm)) {
            m_ack = new KitButton(KitButton::Kind::light, t.alarmAcknowledge(), this);
            m_ack->setObjectName(QStringLiteral("acknowledgeButton"));
            connect(m_ack, &QPushButton::clicked, this, &AlarmCard::acknowledge);
            bottom->addWidget(m_ack);
        }
        m_workorder = new KitButton(KitButton::Kind::primary, t.alarmCreateWorkOrder(), this);
        m_workorder->setObjectName(QStringLiteral("createWorkorderButton"));
        connect(m_workorder, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function throws, so without a callback the click does nothing.
            if (m_actions.createWorkorder) {
                m_actions.createWorkorder(m_alarm);
            }
        });
        bottom->addWidget(m_workorder);
    }
    column->addLayout(bottom);
    // Must come after the toggle and the times widget exist, since it uses both without a null
    // check.
    setExpanded(false);
}

// Keeps the flag, the visibility of the times and the arrow in step, so changes of state should go
// through here. The arrow points up when open and down when closed.
void AlarmCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_times->setVisible(expanded);
    m_toggle->setText(
        AppL10n::current().alarmDetailsToggle() + (expanded ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE")));
}

// Can be called directly as well as by the button, hence its own check for a client. An alarm
// without an id is passed on as an empty optional, which runAcknowledge() handles.
void AlarmCard::acknowledge()
{
    if (!m_actions.client) {
        return;
    }
    std::optional<QString> id;
    if (m_alarm.id) {
        id = m_alarm.id->id();
    }
    // The coroutine gets the callback as a copy and the window as a guarded pointer. The window is
    // looked up now because the card may not exist when the answer comes.
    QCoro::Task<> running = m_calls.run([&] {
        return runAcknowledge(m_actions.client, std::move(id), m_actions.onChanged, QPointer<QWidget>(window()));
    });
    Q_UNUSED(running);
}

// Static, so that it cannot touch members of a card that is already destroyed. The client is a
// plain pointer and must still be valid when the request starts.
QCoro::Task<> AlarmCard::runAcknowledge(
    ThingsboardClient* client, std::optional<QString> id, std::function<void()> onChanged, QPointer<QWidget> page)
{
    // The card may be gone when the answer comes (its list reloaded meanwhile); the
    // owner's callback guards itself, and a refusal shows over the card's window.
    if (id && !id->isEmpty()) {
        // The failure is kept beyond the catch block, because the message is built from the
        // exception pointer afterwards.
        std::exception_ptr failure;
        try {
            QCoro::Task<AlarmInfo> acking = client->getAlarmService().ackAlarm(*id);
            co_await std::move(acking);
        } catch (const std::exception& e) {
            failure = std::current_exception();
            debugLog(QStringLiteral("确认告警失败: ") + exceptionText(e));
        }
        // If the window has closed in the meantime, the failure is only logged.
        if (failure && page) {
            KitToast::show(
                page, AppL10n::current().alarmAcknowledgeFailed(platformErrorText(failure)), KitToast::Kind::failure);
        }
    }
    // Also reached when the id was missing or empty and no request was sent, so the owner still
    // gets its call.
    if (onChanged) {
        onChanged();
    }
}
