/*
 * Lays device cards out in columns of equal width and keeps one card per device id while the list
 * behind them changes. A new list enters through setDevices(), which parks it while a mouse button
 * is held on a card and otherwise hands it to apply(). That updates the cards that stay, drops the
 * others and notes the devices without one, which makePending() turns into cards batch by batch.
 * Height and tiles are computed from m_order, so they already count the cards still to be made.
 */
#include "ui/device_list/device_grid.h"

#include "ui/device_list/device_item.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <utility>

QList<QRect> gridTiles(int width, int count, int maxTileWidth, int tileHeight, int spacing)
{
    QList<QRect> tiles;
    if (count <= 0 || width <= 0) {
        return tiles;
    }
    // Rounding up keeps tiles at or under maxTileWidth. With the default sizes a width of 988
    // gives 1000 / 500 = 2 columns of 488, while a width of 1000 gives 2.024 and so 3 columns of
    // about 325.3.
    const int columns
        = qMax(1, static_cast<int>(std::ceil(static_cast<double>(width + spacing) / (maxTileWidth + spacing))));
    const double tileWidth = (width - spacing * (columns - 1)) / static_cast<double>(columns);
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const int left = qRound(column * (tileWidth + spacing));
        // Both edges are rounded from the exact position, so rounding errors do not add up: at
        // width 1000 the tiles run 0-325, 337-663 and 675-1000, and the last one ends at the full
        // width.
        const int right = qRound(column * (tileWidth + spacing) + tileWidth);
        tiles.append(QRect(left, row * (tileHeight + spacing), right - left, tileHeight));
    }
    return tiles;
}

DeviceGrid::DeviceGrid(CardFactory factory, CardUpdate update, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_update(std::move(update))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DeviceGrid::setDevices(const QList<DiscoveredDevice>& devices)
{
    // A hold whose release never came here (the pointer was taken away) ends now.
    if (m_pressHeld && QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_pressHeld = false;
    }
    if (m_pressHeld) {
        // A list parked earlier is replaced; only the newest one counts.
        m_heldList = devices;
        return;
    }
    // A queued applyHeldList() may still be on its way. With the parked list gone it cannot put
    // older devices back over these.
    m_heldList.reset();
    apply(devices);
}

bool DeviceGrid::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressHeld = true;
        break;
    case QEvent::MouseButtonRelease:
        // buttons() tells what is still down after this release, so with two buttons pressed the
        // hold lasts until the second comes up.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            m_pressHeld = false;
            if (m_heldList) {
                // After the card has taken its release (the tap), in the order it was pressed in.
                QMetaObject::invokeMethod(this, &DeviceGrid::applyHeldList, Qt::QueuedConnection);
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceGrid::applyHeldList()
{
    // A release that a label ignores passes on to the card and is seen here twice, so two calls
    // can be queued. The first empties m_heldList and the second does nothing.
    if (m_heldList && !m_pressHeld) {
        const QList<DiscoveredDevice> devices = *std::exchange(m_heldList, std::nullopt);
        apply(devices);
    }
}

void DeviceGrid::watchPresses(QWidget* card)
{
    // Mouse events go to the innermost widget first and the tool buttons keep theirs, so a filter
    // on the card alone would miss presses on them.
    card->installEventFilter(this);
    for (QWidget* child : card->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void DeviceGrid::apply(const QList<DiscoveredDevice>& devices)
{
    QSet<QString> keep;
    QList<QString> order;
    m_pending.clear();
    for (const DiscoveredDevice& device : devices) {
        if (keep.contains(device.id)) {
            continue; // one card per id
        }
        keep.insert(device.id);
        order.append(device.id);
        if (DeviceItem* card = m_cards.value(device.id)) {
            m_update(card, device);
        } else {
            m_pending.insert(device.id, device);
        }
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!keep.contains(it.key())) {
            // Deletion waits for the event loop, because this can run inside one of the card's own
            // handlers; hiding takes the card off the screen at once.
            it.value()->hide();
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    m_order = order;
    makePending(kCardsPerTurn);
    updateGeometry();
    place();
}

void DeviceGrid::makePending(int limit)
{
    // Thirty new devices give 12 cards in the first call, 12 in the next turn and 6 in the one
    // after.
    for (const QString& id : std::as_const(m_order)) {
        if (limit <= 0 || m_pending.isEmpty()) {
            break;
        }
        const auto pending = m_pending.constFind(id);
        if (pending == m_pending.constEnd()) {
            continue;
        }
        DeviceItem* made = m_factory(*pending, this);
        watchPresses(made);
        m_cards.insert(id, made);
        m_pending.erase(pending);
        made->show();
        --limit;
    }
    schedulePending();
}

void DeviceGrid::schedulePending()
{
    if (m_pending.isEmpty() || m_pendingScheduled) {
        return;
    }
    m_pendingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before makePending(), which could not schedule the next batch otherwise.
        m_pendingScheduled = false;
        makePending(kCardsPerTurn);
        place();
    });
}

QList<DeviceItem*> DeviceGrid::cards() const
{
    QList<DeviceItem*> list;
    for (const QString& id : m_order) {
        if (DeviceItem* card = m_cards.value(id)) {
            list.append(card);
        }
    }
    return list;
}

int DeviceGrid::heightForWidth(int width) const
{
    const QList<QRect> tiles = gridTiles(width, static_cast<int>(m_order.size()));
    // bottom() is top + height - 1, hence the + 1: three devices in one column end at 2 * 182 +
    // 170 = 534.
    return tiles.isEmpty() ? 0 : tiles.last().bottom() + 1;
}

QSize DeviceGrid::sizeHint() const
{
    return QSize(488, heightForWidth(488));
}

void DeviceGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void DeviceGrid::place()
{
    const QList<QRect> tiles = gridTiles(width(), static_cast<int>(m_order.size()));
    for (int i = 0; i < tiles.size(); ++i) {
        if (DeviceItem* card = m_cards.value(m_order.at(i))) {
            card->setGeometry(tiles.at(i));
        }
    }
}
