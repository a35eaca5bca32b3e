// A project's asset management page as a user drives it, over the simulated platform.
#include "projects_pages_fixture.h"

#include "ui/projects/asset_manage_page.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/device_modify_page.h"
#include "ui/projects/projects_widgets.h"
#include "ui/projects/save_point_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

// Asks the tab's state instead of waiting for a signal, so it also works when the load ended
// before the call.
bool loaded(AssetListTab* tab)
{
    return waitUntil([tab] { return !tab->loading(); });
}

// Finds the card by its shown title and the button by its object name. The first match wins, so
// titles used here must be unique within the tab.
QPushButton* cardAction(AssetListTab* tab, const QString& title, const QString& action)
{
    for (QWidget* card : tab->shownCards()) {
        if (card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text() == title) {
            return card->findChild<QPushButton*>(action);
        }
    }
    ADD_FAILURE() << "no card " << title.toStdString();
    return nullptr;
}

} // namespace

class AssetManagePageTest : public ProjectsPageTest {
protected:
    // Waits for both tabs, so each test starts from finished lists, and a loadFinished seen later
    // belongs to a reload that came after.
    AssetManagePage* openPage()
    {
        ProjectInfo project;
        project.id = AssetId(kTunnel);
        project.name = QStringLiteral("Riverside Tunnel");
        auto* page = new AssetManagePage(env, project);
        push(page);
        EXPECT_TRUE(loaded(page->deviceTab()));
        EXPECT_TRUE(loaded(page->pointTab()));
        return page;
    }
};

TEST_F(AssetManagePageTest, BothTabsLoadAtOnceAndTheSearchOnlyFilters)
{
    AssetManagePage* page = openPage();
    EXPECT_EQ(page->currentTab(), AssetManagePage::Tab::device);
    EXPECT_EQ(page->createButton()->text(), QStringLiteral("Bound Device"));
    EXPECT_EQ(page->deviceTab()->shownTitles(), (QStringList {"WY-M4D-0103", "Ring camera", "Portal camera"}));
    EXPECT_FALSE(page->pointTab()->items().empty()) << "the hidden tab loaded too";

    // Forgets the requests made while opening, so the empty checks below cover only the searching
    // and the tab switching.
    sim.clearRequests();
    // The search trims its text and ignores case, so " RING " finds Ring camera. The message is
    // empty as long as a card remains.
    const struct {
        const char* search;
        QStringList devices;
        QString message;
    } cases[] = {
        {" RING ", {"Ring camera"}, {}},
        {"m4", {"WY-M4D-0103", "Portal camera"}, {}}, // the type matches too
        {"nothing like it", {}, "No matching devices"},
        {"", {"WY-M4D-0103", "Ring camera", "Portal camera"}, {}},
    };
    for (const auto& c : cases) {
        page->searchField()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(page->deviceTab()->shownTitles(), c.devices) << c.search;
        EXPECT_EQ(page->deviceTab()->message(), c.message) << c.search;
    }
    EXPECT_TRUE(sim.requests().empty()) << "searching asks the platform nothing";

    page->findChild<QPushButton*>(QStringLiteral("pointTabSwitch"))->click();
    EXPECT_EQ(page->currentTab(), AssetManagePage::Tab::monitoringPoint);
    EXPECT_EQ(page->createButton()->text(), QStringLiteral("Add Monitoring Point"));
    // One search field serves both tabs, and its text now filters the points.
    page->searchField()->setText(QStringLiteral("DisplacementY"));
    EXPECT_EQ(page->pointTab()->shownTitles().size(), 1) << "a metric code in any case";
    page->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(page->pointTab()->message(), QStringLiteral("No matching monitoring points"));
    EXPECT_TRUE(sim.requests().empty()) << "switching tabs reloads nothing";

    // The point cards: the bound device with its target, or "-" without either.
    page->searchField()->clear();
    // The texts are gathered first because only their presence matters here, not the order of the
    // cards.
    QStringList bound;
    for (QWidget* card : page->pointTab()->shownCards()) {
        bound << card->findChild<QLabel*>(QStringLiteral("boundDevice"))->text();
    }
    EXPECT_TRUE(bound.contains(QStringLiteral("Bound device: -")));
    EXPECT_TRUE(bound.contains(QStringLiteral("Bound device: WY-M4R-0101 (Target: T1)")))
        << bound.join(QLatin1Char('|')).toStdString();
}

TEST_F(AssetManagePageTest, AFailedLoadToastsAndCreatingReloadsOnlyItsTab)
{
    // Set up before the page opens, because opening it starts the loads.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    AssetManagePage* page = openPage();
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load device data")));
    // The toast tells of the failure, while the tab itself reads like an empty list.
    EXPECT_EQ(page->deviceTab()->message(), QStringLiteral("No devices"));

    // Attached after the first loads have ended, so the spies count reloads alone.
    QSignalSpy devicesLoaded(page->deviceTab(), &AssetListTab::loadFinished);
    QSignalSpy pointsLoaded(page->pointTab(), &AssetListTab::loadFinished);
    page->createButton()->click();
    ASSERT_TRUE(topPage<DeviceBindPage>());
    back();
    // There is no signal to wait for when nothing should happen, so an unwanted reload gets 50 ms
    // to show itself.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(devicesLoaded.isEmpty()) << "the bind page returned without binding";

    page->setCurrentTab(AssetManagePage::Tab::monitoringPoint);
    page->createButton()->click();
    ASSERT_TRUE(topPage<SaveMonitoringPointPage>());
    back();

    // The tab loads again when the counter changes. The failure was used up by the first load, so
    // the three devices appear this time.
    page->deviceTab()->setReloadCounter(1);
    ASSERT_TRUE(devicesLoaded.wait(5000));
    EXPECT_EQ(page->deviceTab()->shownTitles().size(), 3) << "a changed counter loads again";
    EXPECT_TRUE(pointsLoaded.isEmpty());
}

TEST_F(AssetManagePageTest, DevicesOpenUnbindAndStartWorkOrders)
{
    AssetManagePage* page = openPage();
    DeviceManageTab* tab = page->deviceTab();

    // A click on the card opens the device page.
    const AssetDeviceItem ring = tab->items()[1];
    tab->openDevice(ring);
    ASSERT_TRUE(waitUntil([&] { return !openedDevices.isEmpty(); }));
    // The saved row links the device's own id to its id on the platform. The device page is opened
    // by the first, while platformEntityId takes the second.
    EXPECT_EQ(savedRows, QStringList {ring.deviceId + QLatin1Char('=') + kRingCamera});
    EXPECT_EQ(platformEntityId, kRingCamera);
    EXPECT_EQ(openedDevices, QStringList {ring.deviceId});

    AssetDeviceItem withoutId = ring;
    // Without the platform id there is nothing to link, so the opening is refused before a row is
    // saved.
    withoutId.device.id.reset();
    tab->openDevice(withoutId);
    EXPECT_TRUE(waitForToast(QStringLiteral("Unknown device UUID. Cannot connect.")));
    EXPECT_EQ(savedRows.size(), 1) << "nothing saved";

    // The platform's device id names the device's folders: one that cannot is refused.
    for (const char* id : {"../../evil", "C:x", "a\u202Eb"}) {
        AssetDeviceItem unsafe = ring;
        unsafe.deviceId = QString::fromUtf8(id);
        tab->openDevice(unsafe);
        EXPECT_TRUE(waitForToast(QStringLiteral("Unknown device UUID. Cannot connect."))) << id;
    }
    EXPECT_EQ(savedRows.size(), 1) << "nothing saved";
    EXPECT_EQ(openedDevices.size(), 1) << "nothing opened";

    // Unbinding asks first; cancelling sends nothing.
    sim.clearRequests();
    cardAction(tab, QStringLiteral("Ring camera"), QStringLiteral("unbindAction"))->click();
    EXPECT_EQ(answer(false), QStringLiteral("Unbind device \"Ring camera\"?"));
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/relation")).empty());

    // The user agrees this time but the platform refuses, so the card must stay and the list keeps
    // its three devices.
    sim.failNext(QStringLiteral("DELETE"), QStringLiteral("/api/relation"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    cardAction(tab, QStringLiteral("Ring camera"), QStringLiteral("unbindAction"))->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Unbind failed")));
    EXPECT_EQ(tab->shownTitles().size(), 3);

    // Created before the click, so the reload cannot finish unseen.
    QSignalSpy reloaded(tab, &AssetListTab::loadFinished);
    cardAction(tab, QStringLiteral("Ring camera"), QStringLiteral("unbindAction"))->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Unbound successfully")));
    ASSERT_TRUE(reloaded.wait(5000));
    EXPECT_EQ(tab->shownTitles(), (QStringList {"WY-M4D-0103", "Portal camera"}));

    cardAction(tab, QStringLiteral("Portal camera"), QStringLiteral("workorderAction"))->click();
    // The route is given the device's platform id, and its name appears twice.
    EXPECT_EQ(openedRoute(),
        QStringLiteral("create_workorder GENERAL Portal camera DEVICE %1 Portal camera").arg(kPortalCamera));
}

TEST_F(AssetManagePageTest, PointsAreDeletedAfterAskingAndAFailureSaysWhy)
{
    AssetManagePage* page = openPage();
    PointManageTab* tab = page->pointTab();
    // Taken from the loaded list, so the test does not depend on how many points the simulated
    // project holds.
    const int before = static_cast<int>(tab->items().size());
    // Copied out of the list because the reload after the deletion replaces the items, while the
    // label is needed until the end. It relies on kShaft being among the loaded points.
    const AssetPointItem shaft = *std::find_if(
        tab->items().begin(), tab->items().end(), [](const AssetPointItem& i) { return i.point.id.id() == kShaft; });

    sim.clearRequests();
    cardAction(tab, shaft.point.label, QStringLiteral("deleteAction"))->click();
    EXPECT_EQ(answer(false), QStringLiteral("This action cannot be undone. Delete \"%1\"?").arg(shaft.point.label));
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/asset/") + kShaft).empty());

    sim.failNext(QStringLiteral("DELETE"), QStringLiteral("/api/asset/") + kShaft,
        SimResponse::platformError(500, QStringLiteral("storage offline"), 2));
    cardAction(tab, shaft.point.label, QStringLiteral("deleteAction"))->click();
    answer(true);
    // The platform's own message follows the fixed text, so the user reads the reason.
    EXPECT_TRUE(waitForToast(QStringLiteral("Delete failed: storage offline")));

    // Only a tenant administrator may delete an asset: the platform's refusal reads in
    // the user's language, and the point stays.
    signInAs(QStringLiteral("viewer@example.com"));
    cardAction(tab, shaft.point.label, QStringLiteral("deleteAction"))->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Delete failed: You do not have permission for this operation")));
    // Looks into the simulated platform's store as well, because a list that was not reloaded
    // would still show the point even if it had been deleted.
    EXPECT_NE(sim.store().findEntity(QStringLiteral("ASSET"), kShaft), nullptr);
    EXPECT_TRUE(tab->shownTitles().contains(shaft.point.label));
    // Leaves the viewer account before the last attempt, which must be allowed to succeed.
    signInAs({});

    QSignalSpy reloaded(tab, &AssetListTab::loadFinished);
    cardAction(tab, shaft.point.label, QStringLiteral("deleteAction"))->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    ASSERT_TRUE(reloaded.wait(5000));
    EXPECT_EQ(static_cast<int>(tab->items().size()), before - 1);
    EXPECT_FALSE(tab->shownTitles().contains(shaft.point.label));
}

TEST_F(AssetManagePageTest, EditingADeviceRenamesAndMovesItAndAFailedWriteKeepsThePage)
{
    AssetManagePage* page = openPage();
    DeviceManageTab* tab = page->deviceTab();
    cardAction(tab, QStringLiteral("Portal camera"), QStringLiteral("editAction"))->click();
    auto* editor = topPage<DeviceModifyPage>();
    ASSERT_TRUE(editor);
    // The fields and the project choices are used below, so the editor must have finished loading
    // first.
    ASSERT_TRUE(waitUntil([&] { return !editor->loading(); }));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Portal camera"));
    EXPECT_FALSE(editor->projectRow()->showsPlaceholder()) << "the project it was opened from";
    EXPECT_TRUE(editor->departmentRow()->isVisibleTo(editor)) << "the demo user is an administrator";

    sim.clearRequests();
    // A name of spaces counts as empty: the user is asked for one, and nothing is written.
    editor->nameField()->setText(QStringLiteral("   "));
    editor->save();
    EXPECT_TRUE(waitForToast(QStringLiteral("Enter device name")));
    EXPECT_TRUE(writes().isEmpty());

    // chooseProject takes a position in the choices and not an id, so the dam is searched for by
    // its id. -1 means that it is not offered.
    int dam = -1;
    for (std::size_t i = 0; i < editor->choices().projects.size(); ++i) {
        if (editor->choices().projects[i].id.id() == kDam) {
            dam = static_cast<int>(i);
        }
    }
    ASSERT_GE(dam, 0);
    editor->chooseProject(dam);
    editor->nameField()->setText(QStringLiteral(" Gate West "));
    // The failure hits the relation write, the step that moves the device to another project.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/relation"),
        SimResponse::platformError(500, QStringLiteral("relations offline"), 2));
    QSignalSpy finished(editor, &DeviceModifyPage::saveFinished);
    editor->save();
    EXPECT_TRUE(waitForToast(QStringLiteral("Save failed: relations offline")));
    // wait sees only signals that arrive after it starts. If the save finished before the toast
    // was noticed, the spy already holds the signal and the second half of the condition accepts
    // it.
    ASSERT_TRUE(finished.wait(5000) || !finished.isEmpty());
    EXPECT_EQ(topPage<DeviceModifyPage>(), editor) << "the page stays open";

    QSignalSpy reloaded(tab, &AssetListTab::loadFinished);
    // Saves again without touching the fields, so the name and the project chosen before the
    // failure must still be in place.
    editor->save();
    EXPECT_TRUE(waitForToast(QStringLiteral("Saved successfully")));
    ASSERT_TRUE(reloaded.wait(5000));
    // The page lists the tunnel's devices, so the moved camera is gone from it.
    EXPECT_EQ(tab->shownTitles(), (QStringList {"WY-M4D-0103", "Ring camera"})) << "moved to the dam";
}

// The device editor's card heading and its note on the marked fields, in each language.
TEST_F(AssetManagePageTest, TheDeviceEditorNamesItsCardAndItsRequiredMark)
{
    AssetManagePage* page = openPage();
    cardAction(page->deviceTab(), QStringLiteral("Portal camera"), QStringLiteral("editAction"))->click();
    auto* editor = topPage<DeviceModifyPage>();
    ASSERT_TRUE(editor);
    // English comes last, so the loop leaves the shared language on the one that the other tests
    // of this page compare against.
    const struct {
        Language language;
        const char* title;
        const char* hint;
    } cases[] = {
        {Language::zh_CN, "基本信息", "※为必填"},
        {Language::zh_HK, "基本資訊", "※為必填"},
        {Language::ru_RU, "Основная информация", "※ обязательно"},
        {Language::en_US, "Basic Info", "※ indicates required"},
    };
    for (const auto& c : cases) {
        // The language changes while the editor is open, so its labels must follow without the
        // page being opened again.
        AppLocalizer::instance().setLanguage(c.language);
        EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("basicInfoTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("requiredHint"))->text(), QString::fromUtf8(c.hint));
    }
}
