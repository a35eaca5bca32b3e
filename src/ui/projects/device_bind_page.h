#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/floor_plan_view.h"
#include "ui/projects/logic/device_bind_controller.h"
#include "ui/projects/logic/device_bind_model.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class KitButton;
class KitCard;
class QLabel;

// The project's floor plan with one device mark that a click (or a drag) places; the
// mark's place is in percent of the plan, within 0..100, with two decimals.
class MarkerPickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;

    explicit MarkerPickerView(QWidget* parent = nullptr);

    void setPlan(std::shared_ptr<PlanImages> images, const QString& url, std::optional<std::int64_t> imageWidth,
        std::optional<std::int64_t> imageHeight);
    MarkPosition position() const { return m_at; }
    // Puts the mark at a stored place (no positionChanged).
    void setPosition(MarkPosition at);
    const FloorPlanGeometry& geometry() const { return m_plan->geometry(); }
    bool hasPlan() const { return m_plan->hasPlan(); }

signals:
    void positionChanged(MarkPosition at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void place(QPointF point);

    MarkPosition m_at;
    PlanPicture* m_plan;
};

// The card "Marker Map (X:… Y:…)" holding `picker`, which shows the project's first
// floor plan; `heading` is the title to refresh with markerMapHeading.
KitCard* markerMapCard(const ProjectsEnv& env, const brenmor_client::ProjectInfo& project, MarkerPickerView* picker,
    QLabel** heading, QWidget* parent);
QString markerMapHeading(MarkPosition at);

// Binds a platform device to a project: its place on the plan, a device type, a device
// of that type, then "Bind" (the relation "Contains" and the device's "floorPlanMarker").
// `onBound` is called after a successful bind, just before the page closes.
class DeviceBindPage : public QWidget {
    Q_OBJECT
public:
    DeviceBindPage(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, std::function<void()> onBound,
        QWidget* parent = nullptr);
    ~DeviceBindPage() override;

    // For tests and automation.
    const QStringList& deviceTypes() const { return m_controller.deviceTypes(); }
    const std::optional<QString>& selectedType() const { return m_controller.selectedType(); }
    const std::vector<BindChoice>& choices() const { return m_controller.choices(); }
    const std::optional<BindChoice>& selectedDevice() const { return m_controller.selectedDevice(); }
    bool devicesLoading() const { return m_controller.devicesLoading(); }
    MarkerPickerView* picker() const { return m_picker; }
    QString markerHeading() const;
    QString deviceText() const;

    // What the pickers do when a row is chosen (an index outside the list does nothing).
    void chooseType(int index);
    void chooseDevice(int index);
    void openTypePicker();
    void openDevicePicker();
    void bind();

signals:
    void devicesLoaded();

private:
    void render();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    std::function<void()> m_onBound;
    DeviceBindController m_controller;
    MarkerPickerView* m_picker;
    QLabel* m_heading;
    KitButton* m_bind;
    CallScope m_calls;
};
