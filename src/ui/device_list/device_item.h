#pragma once

#include "model/discovered_device.h"
#include "ui/device_list/logic/device_card_model.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;
class DeviceBadge;
class ElidedTitle;

// One tile of the device grid: badge with the model, name, id and focal lengths, the
// tags "Available" and "Online", and the pin, edit and delete buttons. A tap anywhere
// else opens the device.
class DeviceItem : public QFrame {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const DiscoveredDevice&)> onTap;
        std::function<void(const DiscoveredDevice&)> onDelete;
        std::function<void(const DiscoveredDevice&)> onEdit; // empty: no edit button
        std::function<void(const DiscoveredDevice&)> onTogglePin;
    };

    DeviceItem(
        const DiscoveredDevice& device, DeviceCardModel::Deps deps, Handlers handlers, QWidget* parent = nullptr);

    // New arguments for the same card (the list republished the device).
    void setDevice(const DiscoveredDevice& device);
    void setHandlers(Handlers handlers);

    DeviceCardModel* model() const { return m_model; }
    const DiscoveredDevice& device() const { return m_model->device(); }

    // What the card shows (tests).
    QString titleText() const;
    QString idText() const;
    QString focalText() const;
    bool showsAvailable() const;
    bool showsOnline() const;
    QToolButton* pinButton() const { return m_pin; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

    // The delete confirmation ("Delete data" unchecked).
    void confirmDeleteDevice();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();
    void restyle();

    DeviceCardModel* m_model;
    Handlers m_handlers;
    DeviceBadge* m_badge;
    ElidedTitle* m_title;
    QLabel* m_available;
    QLabel* m_online;
    QLabel* m_id;
    QLabel* m_focal;
    QToolButton* m_pin;
    QToolButton* m_edit;
    QToolButton* m_delete;
};
