// The batch dialogs of the fixed-model manager: the selection and the row chips
// (tables), and on the page against the simulated device the initialisation and test
// batches, a refused initialisation, and closing without confirming.
#include "manager_test_support.h"

#include "kit/kit_button.h"
#include "kit/kit_tag.h"
#include "ui/targets/batch_dialogs.h"
#include "ui/targets/logic/batch_selection.h"
#include "ui/targets/target_manager_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using testsupport::rpcCount;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

// Ticks are kept in the order they were made, because the batch is sent in that order; ticking a
// row twice neither repeats it nor moves it.
TEST(BatchSelection, TickOrderAllBoxAndCount)
{
    // The count text is localised, so the language has to be fixed before the English strings are
    // compared.
    AppLocalizer::instance().setLanguage(Language::en_US);
    BatchSelection s({"A", "B", "C"});
    s.setRow("B", true);
    s.setRow("A", true);
    s.setRow("A", true);
    EXPECT_FALSE(s.allTicked());
    s.setRow("C", true);
    EXPECT_TRUE(s.allTicked());
    EXPECT_EQ(s.selected(), QStringList({"B", "A", "C"}));
    s.setRow("A", false);
    EXPECT_FALSE(s.allTicked());
    EXPECT_EQ(s.selected(), QStringList({"B", "C"}));
    s.setAll(true);
    // B and C were ticked already, yet ticking all gives the row order instead of adding A at the
    // end.
    EXPECT_EQ(s.selected(), QStringList({"A", "B", "C"}));
    s.setAll(false);
    EXPECT_EQ(s.count(), 0);

    BatchSelection none({});
    none.setAll(true);
    // With no rows, all of them count as ticked while the count stays 0, so allTicked() alone does
    // not mean there is something to send.
    EXPECT_TRUE(none.allTicked());
    EXPECT_EQ(none.count(), 0);

    // The word is shown from 300 upwards; at 299 only the numbers remain.
    EXPECT_EQ(BatchSelection::countText(2, 5, 300), "Selected: 2/5");
    EXPECT_EQ(BatchSelection::countText(2, 5, 299), "2/5");
}

// The chip comes from the batch state first and the target second: the first two rows use a target
// that has a reference point, and still show it as initializing or failed.
TEST(BatchSelection, RowChips)
{
    // One fixed time serves both the start times and the check, so the ages are exactly 14 and 16
    // seconds however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    Target plain;
    plain.targetId = QStringLiteral("T1");
    Target inited = plain;
    inited.refPoint = PixelPosition {1, 2, 3};
    using Chip = BatchRowStatus::Chip;
    const struct {
        const char* name;
        std::function<void(TargetState&)> state;
        Target target;
        BatchRowStatus expected;
    } cases[] = {
        {"started 14 s ago", [&](TargetState& s) { s.initializingTargets["T1"] = now.addSecs(-14); }, inited,
            {Chip::initializing, false, std::nullopt}},
        {"started 16 s ago, failed",
            [&](TargetState& s) {
                s.initializingTargets["T1"] = now.addSecs(-16);
                s.initializationErrors["T1"] = "初始化超时，请检查连接";
            },
            inited, {Chip::failed, true, QStringLiteral("初始化超时，请检查连接")}},
        {"initialised this time", [&](TargetState& s) { s.initializedTargets.insert("T1"); }, inited,
            {Chip::initializedThisTime, true, std::nullopt}},
        {"initialised before", [](TargetState&) {}, inited, {Chip::initialized, true, std::nullopt}},
        {"never initialised", [](TargetState&) {}, plain, {Chip::none, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A fresh state for each row keeps one row's start time or error from deciding the next.
        TargetState state;
        c.state(state);
        EXPECT_EQ(initializeRowStatus(state, c.target, now), c.expected) << c.name;
    }
    // This status takes no batch state and looks only at the target, and it marks a missing
    // reference point with a chip of its own where the initialisation dialog shows none.
    EXPECT_EQ(debugRowStatus(plain).chip, Chip::notInited);
    EXPECT_EQ(debugRowStatus(inited).chip, Chip::initialized);
}

namespace {

class BatchDialogPageTest : public ManagerSessionTest {
protected:
    void SetUp() override
    {
        ManagerSessionTest::SetUp();
        // The window is the page's parent and so deletes it; the fixture's pointer must not be
        // deleted.
        page = new M4RTargetManage(scope(), {300ms, 100ms}, window.get());
        page->resize(900, 800);
        window->show();
        // The dialogs list the session's targets, so the tests wait until all four have been
        // loaded.
        ASSERT_TRUE(waitUntil([&] { return session->targets()->state().targets.size() == 4; }));
    }

    // The open batch dialog (a closed one is hidden at once and deleted later).
    BatchOperationDialog* openBatchDialog() const
    {
        for (auto* d : window->findChildren<BatchOperationDialog*>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Null when the dialog has no such row or the row has no chip. Callers check for that while
    // waiting, since rows may not be there right after the dialog opens.
    static KitStatusChip* chipOf(BatchOperationDialog* dialog, const QString& id)
    {
        QWidget* row = dialog->row(id);
        return row ? row->findChild<KitStatusChip*>("batchChip") : nullptr;
    }

    M4RTargetManage* page = nullptr;
};

} // namespace

TEST_F(BatchDialogPageTest, InitializationSendsTheTickedTargetsInTickOrder)
{
    page->findChild<QPushButton*>("batchInitialize")->click();
    // The click opens the dialog before it returns, so it can be looked up at once.
    auto* dialog = openBatchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("batchTitle")->text(), "Initialization");
    EXPECT_EQ(dialog->findChild<QLabel*>("batchSubtitle")->text(), "Select Target");
    ASSERT_TRUE(waitUntil([&] { return dialog->countPill()->text() == "Selected: 0/4"; }));
    // With nothing ticked there is nothing to send, so the button stays disabled until a row is
    // ticked.
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    ASSERT_NE(chipOf(dialog, "T01"), nullptr);
    EXPECT_EQ(chipOf(dialog, "T01")->label(), "Initialized");

    // A tap on a row ticks it, as does its box.
    QTest::mouseClick(dialog->row("T03"), Qt::LeftButton, {}, QPoint(dialog->row("T03")->width() / 2, 5));
    spinEventLoop(20ms);
    // The row is looked up again after the event loop has run, not kept from before, since a state
    // change can redraw the dialog.
    dialog->row("T01")->findChild<QCheckBox*>()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmButton()->text() == "Initialization (2)"; }));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    device->clearRequests();
    dialog->confirmButton()->click();
    // Confirming hides the dialog within the click, before the request has been answered.
    EXPECT_EQ(openBatchDialog(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "initRefTargets") == 1; }));
    const Json sent = device->rpcRequests("initRefTargets").first().params["targets"];
    ASSERT_EQ(sent.size(), 2u);
    // T03 was ticked first, so it leads although T01 has the lower id.
    EXPECT_EQ(sent[0]["targetId"], "T03");
    EXPECT_EQ(sent[1]["targetId"], "T01");
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") == 2; }))
        << "a picture of each camera";
}

TEST_F(BatchDialogPageTest, RefusedInitializationFailsEveryChipWithTheDevicesText)
{
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().errorText = QStringLiteral("busy");
    // Limits the refusal to this one method, so the session's other requests still succeed.
    device->faults().onlyMethods = {QStringLiteral("initRefTargets")};
    BatchOperationDialog* dialog = page->showBatchInitializeDialog();
    dialog->allBox()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmButton()->text() == "Initialization (4)"; }));
    EXPECT_TRUE(dialog->allBox()->isChecked());
    dialog->confirm();
    // One refusal covers the whole batch, so each of its four targets gets an error of its own.
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().initializationErrors.size() == 4; }));

    // This is a new dialog. The failure is kept in the session's target state, not in the dialog
    // that was confirmed, so it shows again here.
    dialog = page->showBatchInitializeDialog();
    ASSERT_TRUE(waitUntil([&] { return chipOf(dialog, "T02") && chipOf(dialog, "T02")->label() == "Init failed"; }));
    EXPECT_EQ(chipOf(dialog, "T02")->toolTip(), "busy");

    // A state change redraws the open dialog: an initialisation in flight disables its box.
    device->faults().refusalCode.reset();
    device->device().setRefPointResultDelayMs(-1);
    // The request goes straight to the session, past the dialog, so the dialog can learn of it
    // only through the state change. The refusal was lifted first, or T04 would fail again instead
    // of staying in flight.
    session->targets()->targetsBatchInitializeRequest({"T04"});
    ASSERT_TRUE(waitUntil([&] { return chipOf(dialog, "T04") && chipOf(dialog, "T04")->label() == "Initializing"; }));
    EXPECT_FALSE(dialog->row("T04")->findChild<QCheckBox*>()->isEnabled());
    dialog->dismiss();
}

TEST_F(BatchDialogPageTest, TestBatchSendsOnlyOnConfirm)
{
    device->setStatus("2");
    // Looked up afresh on each use, so the test holds no pointer to a button that the page may
    // have replaced.
    auto stateButton = [&] { return page->findChild<QPushButton*>("stateButton"); };
    ASSERT_TRUE(waitUntil([&] { return stateButton()->text() == "Test"; }));
    device->clearRequests();

    // The cross, "Cancel", a tap outside the panel and Escape close without sending.
    const std::function<void(BatchOperationDialog*)> closers[] = {
        [](BatchOperationDialog* d) { d->findChild<QToolButton*>("batchClose")->click(); },
        [](BatchOperationDialog* d) { d->cancelButton()->click(); },
        [](BatchOperationDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); },
        [](BatchOperationDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        stateButton()->click();
        BatchOperationDialog* dialog = openBatchDialog();
        ASSERT_NE(dialog, nullptr);
        // All rows are ticked before closing, so a way of closing that wrongly confirmed would
        // have a full batch to send.
        dialog->setAll(true);
        spinEventLoop(20ms);
        close(dialog);
        EXPECT_EQ(openBatchDialog(), nullptr);
    }
    // A request sent by mistake would arrive only after the event loop has run, so the count is
    // taken after a pause.
    spinEventLoop(200ms);
    EXPECT_EQ(rpcCount(device->requests(), "wyTest"), 0);

    stateButton()->click();
    auto* dialog = openBatchDialog();
    EXPECT_EQ(dialog->findChild<QLabel*>("batchTitle")->text(), "Testing");
    ASSERT_TRUE(waitUntil([&] { return chipOf(dialog, "T01") != nullptr; }));
    EXPECT_EQ(chipOf(dialog, "T01")->label(), "Initialized");
    dialog->setRow("T04", true);
    dialog->setRow("T01", true);
    ASSERT_TRUE(waitUntil([&] { return dialog->confirmButton()->text() == "Test (2)"; }));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyTest") == 1; }));
    const Json groups = device->rpcRequests("wyTest").first().params["cameraTargets"];
    // The targets are grouped by camera, and the groups follow the order of the ticks: T04 was
    // ticked first, so its camera 1 comes first and T01's camera second.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]["cameraId"], 1);
    EXPECT_EQ(groups[0]["targets"][0]["targetId"], "T04");
    EXPECT_EQ(groups[1]["targets"][0]["targetId"], "T01");
}
