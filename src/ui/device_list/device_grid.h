#pragma once

#include "model/discovered_device.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class DeviceItem;

// Where the tiles of a grid go: as many columns as tiles of at most `maxTileWidth`
// need to fill `width`, `spacing` between them, rows of `tileHeight`.
QList<QRect> gridTiles(int width, int count, int maxTileWidth = 488, int tileHeight = 170, int spacing = 12);

// The grid of device cards, keyed by device id: a device that stays in the list keeps
// its card (and the card its state); cards follow the list's order.
class DeviceGrid : public QWidget {
    Q_OBJECT
public:
    using CardFactory = std::function<DeviceItem*(const DiscoveredDevice& device, QWidget* parent)>;
    using CardUpdate = std::function<void(DeviceItem* card, const DiscoveredDevice& device)>;

    DeviceGrid(CardFactory factory, CardUpdate update, QWidget* parent = nullptr);

    void setDevices(const QList<DiscoveredDevice>& devices);
    QList<DeviceItem*> cards() const;
    DeviceItem* card(const QString& deviceId) const { return m_cards.value(deviceId); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    CardFactory m_factory;
    CardUpdate m_update;
    QList<QString> m_order;
    QHash<QString, DeviceItem*> m_cards;
};
