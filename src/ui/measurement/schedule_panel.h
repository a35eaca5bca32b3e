#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/measurement/logic/schedule_controller.h"

#include <QWidget>

class KitButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class ScheduleCards;

// The timed-measurement panel: while loading only a waiting circle; then the two editor
// cards, the status strip with the next start and the resume link, the warnings, and
// Save (or Stop while measuring) with the clear link.
class MeasurementSchedulePanel : public QWidget {
    Q_OBJECT
public:
    // `model` is the device's model code at opening (empty without attributes).
    MeasurementSchedulePanel(DeviceScope scope, QString model, QWidget* parent = nullptr);

    ScheduleController* controller() const { return m_controller; }
    ScheduleCards* cards() const { return m_cards; }

    // Validates the shown fields and saves; nothing while busy.
    void save();
    // Asks, then clears; nothing while busy.
    void askClear();

    // For tests and automation.
    bool showsLoading() const;
    QLabel* statusText() const { return m_statusText; }
    QLabel* nextStart() const { return m_nextStart; }
    QPushButton* resumeLink() const { return m_resume; }
    QLabel* pausedWarning() const { return m_pausedWarning; }
    QLabel* clockWarning() const { return m_clockWarning; }
    KitButton* saveButton() const { return m_save; }
    KitButton* stopButton() const { return m_stop; }
    QPushButton* clearLink() const { return m_clear; }

private:
    void render();
    void onNotice(ScheduleNotice notice);

    DeviceScope m_scope;
    ScheduleController* m_controller;
    QStackedWidget* m_stack;
    QLabel* m_loadingText;
    ScheduleCards* m_cards;
    QLabel* m_dot;
    QLabel* m_statusText;
    QLabel* m_nextStart;
    QPushButton* m_resume;
    QLabel* m_pausedWarning;
    QLabel* m_clockWarning;
    KitButton* m_save;
    KitButton* m_stop;
    QPushButton* m_clear;
};

// Opens the panel for the device's model in a centred popup titled "Timed", 460 wide;
// returns the popup (none without an anchor).
QWidget* openMeasurementSchedulePanel(QWidget* anchor, const DeviceScope& scope);
