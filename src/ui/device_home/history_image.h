#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/cruise_filter.h"
#include "storage/picture_store.h"
#include "ui/roi/logic/target_boxes.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class HistoryImageModel;
class QLabel;
class QPushButton;
class QToolButton;
class ROIPainter;

// The picture of the selected camera with its history: while it is shown the device
// page's picture store writes every picture the device pushes, and it browses the stored pictures of the selected
// camera by time (previous, next, a day, a picture of the day), with the target boxes
// and the time stamp switched on or off, and asks the device for a new picture. On the
// motorised models the cruise point selector below it filters the boxes.
class HistoryImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureHeight = 280;
    static constexpr const char* kSamplePicture = ":/assets/images/sample_image.jpg";

    explicit HistoryImage(DeviceScope scope, QWidget* parent = nullptr);
    ~HistoryImage() override;

    HistoryImageModel* model() const { return m_model; }
    // The boxes drawn for the current state.
    QList<RoiEntry> boxes() const;
    const CruiseChoice& cruiseChoice() const { return m_cruise; }
    void setCruiseChoice(const CruiseChoice& choice);

    // For tests and automation.
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* dateButton() const { return m_date; }
    QPushButton* timeButton() const { return m_time; }
    QToolButton* boxesButton() const { return m_boxes; }
    QToolButton* timeStampButton() const { return m_stamp; }
    QToolButton* requestButton() const { return m_request; }
    QWidget* pictureArea() const;

private:
    class PictureArea;

    void render();
    void onDeviceState();
    void openDateDialog();
    void openTimeDialog();
    std::int64_t selectedCamera() const;
    bool rotatable() const;
    QList<Target> cameraTargets() const;

    DeviceScope m_scope;
    HistoryImageModel* m_model;
    std::int64_t m_camera = 0;
    CruiseChoice m_cruise;
    PictureArea* m_area;
    QToolButton* m_previous;
    QPushButton* m_date;
    QPushButton* m_time;
    QToolButton* m_next;
    QToolButton* m_boxes;
    QToolButton* m_stamp;
    QToolButton* m_request;
    QWidget* m_cruiseSelector = nullptr;
    // The view's picture requests: they end with it.
    CallScope m_calls;
};
