// The fusion list and editor pages against the simulated platform: the open device's
// pairings by role and search, calibration sent and refused, removal, and a new pairing
// checked and saved.
#include "projects_pages_fixture.h"

#include "ui/projects/fusion_pages.h"

#include <QLineEdit>

using namespace projectstest;
using platformsim::SimResponse;

namespace {

// These ids must match the fusion seed merged in SetUp; the request paths and bodies are checked
// against them.
const QString kNorth = QStringLiteral("f3000000-0000-4000-8000-000000000001");
const QString kSouth = QStringLiteral("f3000000-0000-4000-8000-000000000002");
const QString kWest = QStringLiteral("f3000000-0000-4000-8000-000000000003");

// Answers the page's question which platform device the open one is saved as. It ignores the local
// id and completes without waiting. "North camera" is the name the lists then show for the open
// device.
QCoro::Task<FusionLinks::SavedDevice> openNorth(QString)
{
    co_return FusionLinks::SavedDevice {kNorth, QStringLiteral("North camera")};
}

QCoro::Task<FusionLinks::SavedDevice> openUnbound(QString)
{
    // An empty answer means the device has no platform id, which is the unbound case.
    co_return FusionLinks::SavedDevice {};
}

} // namespace

class FusionPagesTest : public ProjectsPageTest {
protected:
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        QFile seed(QStringLiteral(WY_PLATFORM_SIM_FUSION_SEED));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        sim.mergeFixture(parseJson(seed.readAll()));
        sim.clearRequests();
        links.platform = login.get();
        // This is a local id, not a platform id. The pages reach the platform id only through
        // readSavedDevice.
        links.deviceId = QStringLiteral("local-north");
        links.readSavedDevice = &openNorth;
        // Navigation goes through the fixture's own stack, so topPage sees the pages that the list
        // and the editor open themselves.
        links.push = [this](QWidget* page) { push(page); };
        links.pop = [this] { router->back(); };
    }

    // Returns only once pairings have arrived, so it does not suit a device without any; the
    // unbound test pushes its page itself.
    FusionManagePage* openList()
    {
        push(new FusionManagePage(links));
        auto* page = topPage<FusionManagePage>();
        testsupport::waitUntil([page] { return !page->items().empty(); });
        return page;
    }

    // A new fusion in the editor with one pending pair (the north T2 with the west W1).
    FusionSavePage* openNewWithPendingPair()
    {
        push(new FusionSavePage(links, std::nullopt, [] {}));
        auto* editor = topPage<FusionSavePage>();
        // The options arrive after the page is shown, and a device can be chosen only from a
        // loaded list.
        testsupport::waitUntil([editor] { return !editor->deviceOptions().empty(); });
        // In chooseDevice and chooseTarget, true means the master side and false the slave side.
        editor->chooseDevice(false, kWest);
        // The targets load after the choice of device. The hint is gone once they can be chosen.
        testsupport::waitUntil(
            [editor] { return editor->findChild<QWidget*>(QStringLiteral("fusionTargetsHint")) == nullptr; });
        editor->chooseTarget(true, QStringLiteral("T2"));
        editor->chooseTarget(false, QStringLiteral("W1"));
        editor->addPendingPair();
        return editor;
    }

    // Gives both names of each pairing as "master>slave", in list order, although it is called
    // slaves.
    static QStringList slaves(const std::vector<FusionItem>& items)
    {
        QStringList out;
        for (const FusionItem& item : items) {
            out << item.masterName + QStringLiteral(">") + item.slaveName;
        }
        return out;
    }

    // The calibration command goes to the master device, which is North in the pairings calibrated
    // here.
    QString calibratePath() const
    {
        return QStringLiteral("/api/plugins/telemetry/DEVICE/") + kNorth + QStringLiteral("/timeseries/ANY");
    }

    // A test that needs other answers has to change this before it creates the page.
    FusionLinks links;
};

TEST_F(FusionPagesTest, ListsByRoleAndSearch)
{
    FusionManagePage* page = openList();
    ASSERT_TRUE(page);
    // The list opens in the master role, which shows three of the five loaded pairings. The other
    // two appear after the role changes, with no wait in between because they are already loaded.
    EXPECT_EQ(slaves(page->shown()),
        (QStringList {"North camera>Fusion South", "North camera>Unknown Device", "North camera>Unknown Device"}));
    page->setRole(fusion::Role::slave);
    EXPECT_EQ(slaves(page->shown()), (QStringList {"Fusion West>North camera", "Fusion South>North camera"}));

    // The query matches an id as well as a name, ignoring case and blanks.
    auto* search = page->findChild<QLineEdit*>();
    search->setText(QStringLiteral("  F3000000-0000-4000-8000-000000000003 "));
    // This is West's id, and West is master in one of the two pairings shown.
    EXPECT_EQ(slaves(page->shown()), QStringList {"Fusion West>North camera"});
    search->setText(QStringLiteral("nothing"));
    EXPECT_TRUE(page->shown().empty());
    // The empty notice also appears when pairings are loaded but the search hides them all.
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("fusionEmpty")));
}

TEST_F(FusionPagesTest, UnboundDeviceListsNothing)
{
    // Set before the page is created, so its first load already gets the empty answer.
    links.readSavedDevice = &openUnbound;
    push(new FusionManagePage(links));
    auto* page = topPage<FusionManagePage>();
    testsupport::waitUntil([page] { return page->findChild<QLabel*>(QStringLiteral("fusionEmpty")) != nullptr; });
    EXPECT_TRUE(page->items().empty());
    // Without a platform id the page stops before it asks the platform anything.
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(FusionPagesTest, CalibrationSentRefusedOrImpossible)
{
    FusionManagePage* page = openList();
    ASSERT_TRUE(page);
    // A copy, so it does not depend on what happens to the page's own list.
    const FusionItem item = page->items().front();

    // Cancelled: nothing is sent.
    QCoro::Task<> cancelled = page->calibrate(item);
    EXPECT_EQ(answer(false), "All fusion pairs for this device will be recalibrated. Continue?");
    // A request that should not be sent cannot be waited for, so the event loop gets a moment in
    // which one would show up.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), calibratePath()).empty());

    QCoro::Task<> sent = page->calibrate(item);
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Calibration command sent")));
    // One request in total, so the cancelled attempt added none.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), calibratePath()).size(), 1u);

    sim.failNext(QStringLiteral("POST"), calibratePath(), SimResponse::platformError(400, QStringLiteral("no"), 31));
    QCoro::Task<> refused = page->calibrate(item);
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Calibration failed: command send failed")));

    // Without a master id: the toast, no dialog; the list is never reloaded.
    FusionItem blank = item;
    // Blanks count as an empty id.
    blank.data.masterId = QStringLiteral("  ");
    QCoro::Task<> impossible = page->calibrate(blank);
    EXPECT_TRUE(waitForToast(QStringLiteral("Master device UUID is empty. Cannot calibrate.")));
    // An answered dialog may still exist as a hidden child of the window, so visibility is checked
    // and not absence.
    for (KitDialog* dialog : window->findChildren<KitDialog*>()) {
        EXPECT_FALSE(dialog->isVisible());
    }
    // These are the two queries of the first load, one for each direction.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/relations")).size(), 2u);
}

TEST_F(FusionPagesTest, DeleteAsksFirstThenRemovesAndReloads)
{
    FusionManagePage* page = openList();
    ASSERT_TRUE(page);
    FusionItem blank = page->items().front();
    // Only the id is cleared. The names stay, so the question below can still name both devices.
    blank.data.slaveId.clear();
    QCoro::Task<> impossible = page->remove(blank);
    // Here the question comes before the check of the ids, the reverse of calibrate, which stops
    // on an empty id without asking.
    EXPECT_EQ(answer(true), "Delete fusion relation \"North camera -> Fusion South\"?");
    EXPECT_TRUE(waitForToast(QStringLiteral("Device UUID is empty. Cannot delete relation.")));

    QCoro::Task<> removing = page->remove(page->items().front());
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    // The reload runs after the toast, so the shorter list has to be waited for: five pairings
    // become four.
    testsupport::waitUntil([page] { return page->items().size() == 4; });
    EXPECT_EQ(slaves(page->shown()), (QStringList {"North camera>Unknown Device", "North camera>Unknown Device"}));
    // A single write in all, so the attempt with the empty id sent nothing.
    EXPECT_EQ(writes(), QStringList {QStringLiteral("DELETE /api/relation")});
}

TEST_F(FusionPagesTest, NewPairingIsCheckedInOrderAndSaved)
{
    bool saved = false;
    push(new FusionSavePage(links, std::nullopt, [&saved] { saved = true; }));
    auto* page = topPage<FusionSavePage>();
    ASSERT_TRUE(page);
    // The open device is proposed as master; the slave is for the user to choose.
    testsupport::waitUntil([page] { return !page->deviceOptions().empty(); });
    EXPECT_EQ(page->masterId(), std::optional<QString>(kNorth));
    EXPECT_EQ(page->slaveId(), std::nullopt);
    QCoro::Task<> check1 = page->save();
    // The missing slave is reported first, although there are no pairs yet either.
    EXPECT_TRUE(waitForToast(QStringLiteral("Select a slave device")));

    page->chooseDevice(false, kNorth);
    // Choosing the same device twice is reported at once, without a call to save.
    EXPECT_TRUE(waitForToast(QStringLiteral("Master and slave devices cannot be the same")));
    page->chooseDevice(false, kWest);
    // Right after the choice the hint may not be up yet, and the wait below would then end too
    // early.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    testsupport::waitUntil(
        [page] { return page->findChild<QWidget*>(QStringLiteral("fusionTargetsHint")) == nullptr; });
    QCoro::Task<> check2 = page->save();
    EXPECT_TRUE(waitForToast(QStringLiteral("Add at least one fusion target pair")));

    page->chooseTarget(true, QStringLiteral("T2")); // 13 m from North
    page->chooseTarget(false, QStringLiteral("W1")); // 7 m from West
    page->addPendingPair();
    ASSERT_EQ(page->pairs().size(), 1u);
    // A pair added by hand has no coefficients yet, so it is not calibrated, and its angle starts
    // at 0.
    EXPECT_FALSE(page->pairs()[0].isCalibrated());
    ASSERT_TRUE(page->angleField(0));
    EXPECT_EQ(page->angleField(0)->text(), "0");

    struct Step {
        QString distance;
        QString window;
        QString angle;
        QString toast;
    };
    // Each row has one wrong entry and names the toast it must cause. With T2 at 13 and W1 at 7, a
    // distance of 6 gives 7 + 6 = 13, a flat triangle, which is refused; 10 gives 17, more than
    // 13, and passes. "3000.0" is refused because the window has to be written as a whole number.
    const Step steps[] = {
        {"", "3000", "0", "Device distance must be greater than 0"},
        {"6", "3000", "0", "Fusion target pair T2, W1 and the device distance cannot form a triangle"},
        {"10", "3000.0", "0", "Aggregation window must be greater than 0"},
        {"10", "3000", "", "Rotation angle must be a number"},
        {"10", "3000", "360.5", "Rotation angle must be between 0 and 360"},
    };
    // Every step sets all three fields, so no step inherits the fault of the one before. The
    // toasts all differ, so one left over from an earlier step cannot satisfy a later wait.
    for (const Step& step : steps) {
        page->distanceField()->setText(step.distance);
        page->windowField()->setText(step.window);
        page->angleField(0)->setText(step.angle);
        QCoro::Task<> check3 = page->save();
        EXPECT_TRUE(waitForToast(step.toast)) << step.toast.toStdString();
    }
    // All refusals happen in the page, before a request is made.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/relation")).empty());

    // Only the angle was still wrong after the last step. The distance of 10 and the window of
    // 3000 stay in their fields and are saved.
    page->angleField(0)->setText(QStringLiteral("45.9"));
    // An empty height is accepted and sent as 0, unlike an empty distance or angle.
    page->heightField()->setText(QString());
    QCoro::Task<> saving = page->save();
    EXPECT_EQ(answer(true), "Save the current fusion config?");
    EXPECT_TRUE(waitForToast(QStringLiteral("Saved successfully")));
    EXPECT_TRUE(saved);
    const auto posts = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/relation"));
    ASSERT_EQ(posts.size(), 1u);
    const Json body = posts.front().json();
    EXPECT_EQ(body["from"]["id"], kNorth.toStdString());
    EXPECT_EQ(body["to"]["id"], kWest.toStdString());
    EXPECT_EQ(body["type"], "3D_Fusion");
    const Json& info = body["additionalInfo"];
    EXPECT_EQ(info["c1_c2_d"], 10.0);
    EXPECT_EQ(info["c1_c2_h"], 0.0);
    const Json& pair = info["pairs"][0];
    // The fraction is cut off, not rounded: 45.9 would round to 46.
    EXPECT_EQ(pair["rotationAxisXAngle"], 45.0);
    EXPECT_EQ(pair["primaryXField"], "T2.dx");
    EXPECT_EQ(pair["peerYField"], "W1.dy");
    // A direction that was never set is left out of the body and not sent as false.
    EXPECT_FALSE(pair.contains("invertXDirection"));
}

TEST_F(FusionPagesTest, EditKeepsDevicesAndPairs)
{
    FusionManagePage* page = openList();
    ASSERT_TRUE(page);
    // The first item is the pairing of North with South, which has two pairs, the first of them
    // calibrated.
    const FusionData data = page->items().front().data;
    // The editor is on top as soon as edit returns to the test. The task itself goes on after the
    // editor closes, when the list is read again.
    QCoro::Task<> editing = page->edit(data);
    auto* editor = topPage<FusionSavePage>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "Edit Fusion");
    testsupport::waitUntil([editor] { return !editor->deviceOptions().empty(); });
    // Gives whatever is still loading time to arrive; it must not reset the devices or pairs
    // checked next.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(editor->masterId(), std::optional<QString>(kNorth));
    EXPECT_EQ(editor->slaveId(), std::optional<QString>(kSouth));
    ASSERT_EQ(editor->pairs().size(), 2u);
    // The distance of 8.5 is shown with three decimals.
    EXPECT_EQ(editor->distanceField()->text(), "8.500");
    QCoro::Task<> saving = editor->save();
    EXPECT_EQ(answer(true), "Update the current fusion config?");
    EXPECT_TRUE(waitForToast(QStringLiteral("Updated successfully")));
    // Back on the list, which reads the pairings again.
    testsupport::waitUntil(
        [this] { return sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/relations")).size() == 4; });
    const Json pair = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/relation"))
                          .front()
                          .json()["additionalInfo"]["pairs"][0];
    // The editor has no input for these in the test, yet a save must send them back unchanged, or
    // editing would lose the pair's calibration.
    EXPECT_EQ(pair["invertXDirection"], true);
    EXPECT_EQ(pair["dm_3d_coff"].size(), 6u);
}

// Draws the fusion pages as the user sees them in every language, small and large: the
// list, its calibration question, a new pairing with a target pair and an edited one.
// Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
TEST_F(FusionPagesTest, ScreenshotsOfThePages)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    // Takes a function and not a widget, so what to draw is asked for after each resize. The pause
    // lets the layout settle before the picture is taken.
    const auto save = [&](const char* name, Language language, const std::function<QWidget*()>& shown) {
        for (const QSize size : {kSmallestPageArea, QSize(1280, 900)}) {
            window->resize(size);
            testsupport::spinEventLoop(std::chrono::milliseconds(300));
            // The first arg call fills folder, name and language together and the second adds the
            // width, so the two sizes do not overwrite each other.
            EXPECT_TRUE(shown()->grab().save(QStringLiteral("%1/fusion_%2_%3_%4.png")
                                                 .arg(dir, QString::fromLatin1(name), languageLocaleTag(language))
                                                 .arg(size.width())));
        }
    };
    for (Language language : {Language::en_US, Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
        // Set before the pages are built, so that their texts are created in this language.
        AppLocalizer::instance().setLanguage(language);
        FusionManagePage* list = openList();
        ASSERT_TRUE(list);
        save("list", language, [&] { return window.get(); });
        QCoro::Task<> calibrating = list->calibrate(list->items().front());
        KitDialog* question = openDialog();
        ASSERT_TRUE(question);
        save("calibrate", language, [&] { return question; });
        // Cancelling ends the calibration without sending it and clears the way to the next page.
        question->cancelButton()->click();

        openNewWithPendingPair();
        save("new", language, [&] { return window.get(); });
        back();

        QCoro::Task<> editing = list->edit(list->items().front().data);
        auto* edited = topPage<FusionSavePage>();
        // The edited pairing has two pairs, and the picture should show both.
        testsupport::waitUntil([edited] { return edited->pairs().size() == 2; });
        save("edit", language, [&] { return window.get(); });
        // The first step back leaves the editor and the second the list, so each language starts
        // from the same stack.
        back();
        back();
    }
    // The localizer is shared by the whole process, and other tests compare English texts.
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// In the smallest window, in the longest languages, the list and both editors fit the
// page's width; what does not fit in height scrolls.
TEST_F(FusionPagesTest, PagesFitTheSmallestWindow)
{
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        const std::string where = languageLocaleTag(language).toStdString();
        const auto fits = [&](const char* name) {
            window->resize(kSmallestPageArea);
            testsupport::spinEventLoop(std::chrono::milliseconds(200));
            // Comparing with an empty list makes a failure print the entries that do not fit, with
            // page and language.
            EXPECT_EQ(overflow(window.get(), kSmallestPageArea), QStringList()) << name << " in " << where;
            // Back to the large size, so the next page is opened there and then shrunk like this
            // one.
            window->resize(1280, 900);
        };
        FusionManagePage* list = openList();
        ASSERT_TRUE(list);
        fits("list");

        openNewWithPendingPair();
        fits("new");
        back();

        QCoro::Task<> editing = list->edit(list->items().front().data);
        auto* edited = topPage<FusionSavePage>();
        // The pairs take up width as well, so the measurement waits until they are there.
        testsupport::waitUntil([edited] { return edited->pairs().size() == 2; });
        fits("edit");
        back();
        back();
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}
