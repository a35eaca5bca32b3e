#pragma once

#include "core/async/call_scope.h"
#include "platform/alarm.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace brenmor_client {
class ThingsboardClient;
}

// A time of the alarm card: the local time "yyyy-MM-dd HH:mm:ss" in the active language's
// locale.
QString alarmTimeText(std::int64_t ms);

// What a card with actions does. Without a client the card shows no buttons.
struct AlarmCardActions {
    brenmor_client::ThingsboardClient* client = nullptr;
    // Called once an acknowledgement has finished, whether it succeeded or not.
    std::function<void()> onChanged;
    // "Create Work Order": opens the work-order editor for this alarm.
    std::function<void(const brenmor_client::AlarmInfo& alarm)> createWorkorder;
};

// One platform alarm as a card: severity badge, type, status, device, the details'
// "data", the expandable times, the alarm time and, with actions, "Acknowledge" (only
// for an active, unacknowledged alarm) and "Create Work Order". The card changes nothing
// by itself after an acknowledgement; its owner reloads.
class AlarmCard : public QFrame {
    Q_OBJECT

public:
    explicit AlarmCard(brenmor_client::AlarmInfo alarm, AlarmCardActions actions = {}, QWidget* parent = nullptr);

    const brenmor_client::AlarmInfo& alarm() const { return m_alarm; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Null when not shown.
    QPushButton* acknowledgeButton() const { return m_ack; }
    QPushButton* workorderButton() const { return m_workorder; }

    // Sends the acknowledgement; a second tap sends another one (no busy state). A refusal
    // shows "Failed to acknowledge alarm: " and the platform's text.
    void acknowledge();

private:
    static QCoro::Task<> runAcknowledge(brenmor_client::ThingsboardClient* client, std::optional<QString> id,
        std::function<void()> onChanged, QPointer<QWidget> page);

    brenmor_client::AlarmInfo m_alarm;
    AlarmCardActions m_actions;
    bool m_expanded = false;
    QWidget* m_times = nullptr;
    QLabel* m_toggle = nullptr;
    QPushButton* m_ack = nullptr;
    QPushButton* m_workorder = nullptr;
    CallScope m_calls;
};
