#pragma once

#include "model/discovered_device.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class DeviceItem;

// Where the tiles of a grid go: as many columns as tiles of at most `maxTileWidth`
// need to fill `width`, `spacing` between them, rows of `tileHeight`.
QList<QRect> gridTiles(int width, int count, int maxTileWidth = 488, int tileHeight = 170, int spacing = 12);

// The grid of device cards, keyed by device id: a device that stays in the list keeps
// its card (and the card its state); cards follow the list's order. A long list gets
// its new cards a few at a time, one batch per turn of the event loop, so that a list
// of many devices does not hold up the UI thread; their tiles are kept free meanwhile.
// While a mouse button is held on a card, a new list waits until it is released: the
// card pressed stays under the pointer, so the tap opens the card the user pressed.
class DeviceGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardsPerTurn = 12;

    using CardFactory = std::function<DeviceItem*(const DiscoveredDevice& device, QWidget* parent)>;
    using CardUpdate = std::function<void(DeviceItem* card, const DiscoveredDevice& device)>;

    DeviceGrid(CardFactory factory, CardUpdate update, QWidget* parent = nullptr);

    void setDevices(const QList<DiscoveredDevice>& devices);
    // The cards made so far, in list order.
    QList<DeviceItem*> cards() const;
    // Devices of the list whose cards are still to be made.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    DeviceItem* card(const QString& deviceId) const { return m_cards.value(deviceId); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const QList<DiscoveredDevice>& devices);
    // Follows the presses on a new card and everything in it.
    void watchPresses(QWidget* card);
    void applyHeldList();
    void place();
    // Makes up to `limit` of the pending cards in list order; the rest in later turns.
    void makePending(int limit);
    void schedulePending();

    CardFactory m_factory;
    CardUpdate m_update;
    QList<QString> m_order;
    QHash<QString, DeviceItem*> m_cards;
    QHash<QString, DiscoveredDevice> m_pending;
    bool m_pendingScheduled = false;
    bool m_pressHeld = false;
    std::optional<QList<DiscoveredDevice>> m_heldList;
};
