// The asset lists' load rule without a display or a platform: loads that overlap end in
// any order, and only the newest started one sets the items and ends the wait.
#include "support/coro_test.h"

#include "ui/projects/logic/asset_manage_controller.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QSignalSpy>

#include <stdexcept>

namespace {

// What a load waits for.
class Gate : public QObject {
    Q_OBJECT
public:
    // A signal is not remembered. A load must already be waiting at its co_await when the gate
    // opens, or it would go on waiting.
    void open() { emit opened(); }

signals:
    void opened();
};

// A load that ends when its gate opens, with `items` or, when `fails`, with an error.
QCoro::Task<std::vector<int>> gatedLoad(Gate* gate, std::vector<int> items, bool fails)
{
    // The coroutine suspends here. Its items were passed by value and live in its frame, but the
    // gate is a plain pointer and must exist until the load has resumed.
    co_await qCoro(gate, &Gate::opened);
    if (fails) {
        throw std::runtime_error("down");
    }
    co_return items;
}

class GatedList : public AssetListController {
public:
    // Null dependencies and an empty id are enough, because the loads come from gates and not from
    // a platform.
    GatedList()
        : AssetListController(nullptr, brenmor_client::AssetId(QString()), nullptr)
    {
    }

    QCoro::Task<> load(Gate* gate, std::vector<int> items, bool fails)
    {
        // This function is not a coroutine itself, so its parameters are gone by the time a gate
        // opens. The first lambda keeps copies for that reason. The second one holds a bare this,
        // so runLoad must not call it once the controller is destroyed.
        return runLoad<int>([gate, items, fails] { return gatedLoad(gate, items, fails); }, QStringLiteral("load: "),
            [this](std::vector<int> loaded) { items_ = std::move(loaded); });
    }

    // No case loads -1, so finding it means that no load has set the items yet.
    std::vector<int> items_ {-1};
};

} // namespace

TEST(AssetListController, OnlyTheNewestStartedLoadSetsTheItems)
{
    // A newest load that fails leaves an empty list, not the older load's result. An older load
    // that fails after the newer one ended changes no items, but its failure is still reported and
    // counted.
    const struct {
        const char* name;
        bool olderFails;
        bool newerFails;
        bool olderEndsFirst;
        std::vector<int> items;
        int failures;
    } cases[] = {
        {"older ends last", false, false, false, {2}, 0},
        {"older ends first", false, false, true, {2}, 0},
        {"older fails after the newer", true, false, false, {2}, 1},
        {"newer fails after the older", false, true, true, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GatedList list;
        QSignalSpy loaded(&list, &AssetListController::loaded);
        QSignalSpy failed(&list, &AssetListController::loadFailed);
        Gate older;
        Gate newer;
        // A QCoro task starts running as soon as it is created, so the order of these two lines
        // decides which load is the newest.
        QCoro::Task<> first = list.load(&older, {1}, c.olderFails);
        QCoro::Task<> second = list.load(&newer, {2}, c.newerFails);
        EXPECT_TRUE(list.loading());
        if (c.olderEndsFirst) {
            older.open();
            ASSERT_TRUE(testsupport::waitUntil([&] { return first.isReady(); }));
            EXPECT_TRUE(list.loading()) << "the newest load still runs";
            // The older load has ended with {1}, but its result was dropped because a newer one
            // had started.
            EXPECT_EQ(list.items_, std::vector<int> {-1});
            newer.open();
        } else {
            newer.open();
            ASSERT_TRUE(testsupport::waitUntil([&] { return second.isReady(); }));
            older.open();
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return first.isReady() && second.isReady(); }));
        EXPECT_FALSE(list.loading());
        EXPECT_EQ(list.items_, c.items);
        // Two loads end but loaded is emitted once, also in the case where the newest load fails.
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(failed.count(), c.failures);
    }
}

TEST(AssetListController, ALoadThatEndsAfterTheControllerTouchesNothing)
{
    auto list = std::make_unique<GatedList>();
    Gate gate;
    QCoro::Task<> loading = list->load(&gate, {1}, false);
    // Destroys the controller while its load is suspended. The gate opens afterwards, so the load
    // resumes without a controller and must still run to its end without storing its items.
    list.reset();
    gate.open();
    EXPECT_TRUE(testsupport::waitUntil([&] { return loading.isReady(); }));
}

#include "asset_list_controller_test.moc"
