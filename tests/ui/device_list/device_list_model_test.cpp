// The device list's algorithm: scan options and their preferences, search, and the
// actions on one device, against a fake discovery service and fake dialogs.
#include "device_list_fixture.h"

#include "app/settings/preference_store.h"
#include "ui/device_list/logic/device_list_model.h"
#include "ui/device_list/logic/device_search.h"
#include "ui/device_list/logic/discovery_preferences.h"

#include <QCoroTimer>

#include <deque>

namespace {

using Result = ScanDialogResult;

// The page around the model: answers scan dialogs from a queue and records what it
// was asked to show.
struct FakePage {
    MemoryPreferenceStore store;
    bool signedIn = false;
    std::deque<std::optional<Result>> answers; // a dialog takes the next answer
    QList<ScanDialogRequest> dialogs;
    QStringList messages;
    QStringList toasts;
    QStringList events;
    // Outer value absent: the id was never set. Outer present and inner absent: it was set to
    // nothing, which clears it.
    std::optional<std::optional<QString>> entityId;
    bool pageThrows = false;
    // Null lets rename() succeed.
    std::exception_ptr renameFailure;
    QList<std::pair<std::optional<QString>, QString>> renames;
    FakeDiscoveryFactory services;

    // The functions capture this and the address of store, so the page must stay in place while a
    // model built from them lives. Assigning a new FakePage to the same variable is fine: the
    // address stays and the content starts afresh.
    DeviceListModel::Deps deps()
    {
        DeviceListModel::Deps d;
        d.makeDiscovery = services.factory();
        d.preferences = &store;
        d.signedIn = [this] { return signedIn; };
        d.showScanDialog = [this](ScanDialogRequest request) { return dialog(request); };
        d.showMessage = [this](const QString& text) { messages << text; };
        d.showToast = [this](const QString& text) { toasts << text; };
        d.setPlatformEntityId = [this](const std::optional<QString>& id) {
            entityId = id;
            events << QStringLiteral("entity");
        };
        d.openDevicePage = [this](DiscoveredDevice device) { return openPage(device); };
        d.renameOnDevice = [this](std::optional<QString> entity, QString name) { return rename(entity, name); };
        return d;
    }

    QCoro::Task<std::optional<Result>> dialog(ScanDialogRequest request)
    {
        dialogs << request;
        // Suspends after the request was recorded, so the dialog counts as open for a moment and a
        // test can act during that time.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        std::optional<Result> answer;
        // An empty queue answers with no result at all. That differs from cancelled(), which is a
        // result whose confirmed flag is false.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    QCoro::Task<> openPage(DiscoveredDevice device)
    {
        // Adds the service's calls so far to the event, so the text itself shows what had happened
        // to discovery before the page opened.
        events << QStringLiteral("push ") + device.id + QStringLiteral(" after ") + services.last().calls.join(',');
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Thrown before "closed" is recorded, so a failed page leaves only its push event.
        if (pageThrows) {
            throw std::runtime_error("page failed");
        }
        events << QStringLiteral("closed");
    }

    QCoro::Task<> rename(std::optional<QString> entity, QString name)
    {
        // Recorded before a failure is thrown, so renames counts the failed attempts as well.
        renames.append({entity, name});
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (renameFailure) {
            std::rethrow_exception(renameFailure);
        }
    }

    std::optional<QString> pref(const QString& key) const { return store.getString(key); }
};

// The parameters are not in the order of the result's fields, which are cloud, confirmed, last
// checkbox, local network and hotspot. So confirmed(true, false, false) becomes {false, true,
// false, true, false}.
Result confirmed(bool local, bool cloud, bool last, bool wifi = false)
{
    return Result {cloud, true, last, local, wifi};
}

// Local network stays chosen in the cancelled result, so a model that wrongly stored the sources
// of a cancelled dialog would leave an extra key behind.
Result cancelled(bool last)
{
    Result r = confirmed(true, false, last);
    r.confirmed = false;
    return r;
}

} // namespace

class DeviceListModelTest : public DeviceListTest {
protected:
    // Declared before model and therefore destroyed after it, because the model's dependencies
    // point into the page.
    FakePage page;
    std::unique_ptr<DeviceListModel> model;

    // Plays one opening of the page. What the opening should find (preferences, sign-in state,
    // saved devices, dialog answers) is set before the call. A second call builds a new model on
    // the same page, so stored preferences and recorded dialogs carry over. The 20 ms leave room
    // for the fake dialog, which takes 1 ms.
    void startPage()
    {
        model = std::make_unique<DeviceListModel>(page.deps());
        model->start();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
    }
};

TEST_F(DeviceListModelTest, preferencesReadTheirDefaultsAndIgnoreTextsThatAreNoFlags)
{
    MemoryPreferenceStore store;
    DiscoveryPreferences prefs(store);
    EXPECT_TRUE(prefs.autoDiscovery());
    EXPECT_FALSE(prefs.notAskStartScan());
    // ScanSources holds local network, hotspot and cloud in that order. With nothing stored, local
    // network is on, hotspots are off and cloud follows the sign-in flag given here.
    EXPECT_EQ(prefs.sources(true), (ScanSources {true, false, true}));
    EXPECT_EQ(prefs.sources(false), (ScanSources {true, false, false}));
    store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    store.setString(DiscoveryPreferences::kWifiHotspot, QStringLiteral("true"));
    // "yes" is neither "true" nor "false" and counts as absent, so local network keeps its
    // default, on. The stored cloud choice wins over the signed-out flag, which gives three times
    // true below.
    store.setString(DiscoveryPreferences::kLocalNetwork, QStringLiteral("yes"));
    store.setString(DiscoveryPreferences::kCloudPlatform, QStringLiteral("true"));
    EXPECT_FALSE(prefs.autoDiscovery());
    EXPECT_EQ(prefs.sources(false), (ScanSources {true, true, true}));
}

TEST_F(DeviceListModelTest, firstRunStartsAtOnceWithTheDefaultSourcesAndAsksNothing)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        // Each round needs an empty store and empty records, or the first round's services would
        // be counted in the second.
        page = FakePage();
        page.signedIn = signedIn;
        startPage();
        EXPECT_TRUE(page.dialogs.isEmpty());
        // Signed in, this equals the sources of the first service, {true, false, true}, and that
        // service is used. Signed out, cloud is off, {true, false, false}, so a second service has
        // to be built.
        EXPECT_EQ(page.services.last().sources, (ScanSources {true, false, signedIn}));
        EXPECT_TRUE(page.services.last().calls.contains(QStringLiteral("start")));
        EXPECT_TRUE(model->scanning());
        // The first service was built with the defaults; only a difference rebuilds it.
        EXPECT_EQ(page.services.count(), signedIn ? 1 : 2);
        // Running on defaults writes nothing, so an absent key keeps meaning that the user has not
        // chosen.
        EXPECT_TRUE(page.store.keys().isEmpty());
    }
}

TEST_F(DeviceListModelTest, withoutAutoStartTheSavedDevicesShowAndCancelStoresOnlyDontShowAgain)
{
    // Must come before startPage(), since the factory copies this list when the dependencies are
    // built.
    page.services.saved = {device(QStringLiteral("A1"))};
    page.store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    page.answers.push_back(cancelled(true));
    startPage();
    ASSERT_EQ(page.dialogs.size(), 1);
    EXPECT_EQ(page.dialogs[0].lastCheckboxLabel, QStringLiteral("Don't show this again"));
    EXPECT_FALSE(page.dialogs[0].lastCheckboxValue);
    // A single "load" and no "start": the list comes from storage without a scan.
    EXPECT_EQ(page.services.last().calls, QStringList {QStringLiteral("load")});
    EXPECT_EQ(model->devices().size(), 1);
    EXPECT_FALSE(model->scanning());
    // The checkbox is stored although the dialog was cancelled; the sources from the same answer
    // are not.
    EXPECT_EQ(page.pref(DiscoveryPreferences::kNotAskStartScan), QStringLiteral("true"));
    EXPECT_EQ(page.store.keys().size(), 2); // auto_discovery (the test's) and not_ask
    // The next page open lists the saved devices and asks nothing.
    startPage();
    // The page keeps its records from the first opening, so a second dialog would have raised this
    // to two.
    EXPECT_EQ(page.dialogs.size(), 1);
    EXPECT_EQ(page.services.last().calls, QStringList {QStringLiteral("load")});
}

TEST_F(DeviceListModelTest, confirmOnPageOpenStoresTheSourcesButNotAutoStart)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        page = FakePage();
        page.signedIn = signedIn;
        page.store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
        // Only cloud is chosen and the last checkbox is left unchecked.
        page.answers.push_back(confirmed(false, true, false));
        startPage();
        // On page open the last checkbox means "Don't show this again", so its value must not end
        // up in the auto start preference, which keeps what the test stored.
        EXPECT_EQ(page.pref(DiscoveryPreferences::kAutoDiscovery), QStringLiteral("false"));
        EXPECT_EQ(page.pref(DiscoveryPreferences::kLocalNetwork), QStringLiteral("false"));
        // The cloud choice is written only while signed in. Signed out the key stays absent, yet
        // the service below still gets the confirmed cloud source.
        EXPECT_EQ(page.pref(DiscoveryPreferences::kCloudPlatform),
            signedIn ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
        // An unchecked box leaves the key absent instead of storing "false".
        EXPECT_FALSE(page.pref(DiscoveryPreferences::kNotAskStartScan).has_value());
        EXPECT_EQ(page.services.last().sources, (ScanSources {false, false, true}));
        EXPECT_TRUE(model->scanning());
    }
}

TEST_F(DeviceListModelTest, theScanButtonStopsARunOrAsksWithAutoStartAndStoresIt)
{
    page.signedIn = true;
    startPage();
    ASSERT_TRUE(model->scanning());
    // While a scan runs the button only stops it; no dialog is involved.
    testsupport::runTask(model->onScanButton());
    EXPECT_FALSE(model->scanning());
    EXPECT_TRUE(page.services.last().calls.contains(QStringLiteral("stop")));
    EXPECT_TRUE(page.dialogs.isEmpty());

    // Not scanning: the dialog, with "Auto Start" checked as stored (absent: true).
    page.answers.push_back(cancelled(false));
    testsupport::runTask(model->onScanButton());
    ASSERT_EQ(page.dialogs.size(), 1);
    EXPECT_EQ(page.dialogs[0].lastCheckboxLabel, QStringLiteral("Auto Start"));
    EXPECT_TRUE(page.dialogs[0].lastCheckboxValue);
    // Cancelling a dialog opened by the button stores nothing, not even the unchecked "Auto
    // Start", unlike cancelling on page open, which keeps a checked "Don't show this again".
    EXPECT_TRUE(page.store.keys().isEmpty());
    EXPECT_FALSE(model->scanning());

    // The last argument is "Auto Start" this time, so leaving it unchecked stores "false" for auto
    // discovery.
    page.answers.push_back(confirmed(true, false, false));
    testsupport::runTask(model->onScanButton());
    EXPECT_EQ(page.pref(DiscoveryPreferences::kAutoDiscovery), QStringLiteral("false"));
    EXPECT_EQ(page.pref(DiscoveryPreferences::kCloudPlatform), QStringLiteral("false"));
    EXPECT_EQ(page.pref(DiscoveryPreferences::kLocalNetwork), QStringLiteral("true"));
    // Cloud was on by default for the signed-in user and is now off, so this is a service with
    // other sources than the one that was stopped.
    EXPECT_EQ(page.services.last().sources, (ScanSources {true, false, false}));
    EXPECT_TRUE(model->scanning());
}

TEST_F(DeviceListModelTest, signedOutAStoredCloudChoicePassesThroughUnwritten)
{
    page.store.setString(DiscoveryPreferences::kCloudPlatform, QStringLiteral("true"));
    page.store.setString(DiscoveryPreferences::kWifiHotspot, QStringLiteral("true"));
    startPage();
    // Local network is on by default; hotspot and cloud come from the store, even though nobody is
    // signed in.
    EXPECT_EQ(page.services.last().sources, (ScanSources {true, true, true}));
    testsupport::runTask(model->onScanButton()); // stop
    // Confirms exactly the choices already in use. A needless write of the cloud or hotspot key
    // would not change its value, so the test counts writes as well.
    ScanDialogResult r = confirmed(true, true, true, true);
    page.answers.push_back(r);
    // Both counters are read after the stop, so the differences below belong to the second press
    // alone.
    const int built = page.services.count();
    const int writes = page.store.writeCount;
    testsupport::runTask(model->onScanButton());
    EXPECT_EQ(page.store.writeCount, writes + 2); // local network and auto start only
    // The dialog is filled from the stored choices, signed in or not.
    EXPECT_TRUE(page.dialogs[0].cloudPlatform);
    EXPECT_TRUE(page.dialogs[0].wifiHotspot);
    EXPECT_EQ(page.pref(DiscoveryPreferences::kCloudPlatform), QStringLiteral("true"));
    EXPECT_EQ(page.pref(DiscoveryPreferences::kWifiHotspot), QStringLiteral("true"));
    // The same sources as the service's: nothing is rebuilt, the service starts again.
    EXPECT_EQ(page.services.count(), built);
    // One start from opening the page and one from the confirmed dialog.
    EXPECT_EQ(page.services.last().calls.count(QStringLiteral("start")), 2);
    EXPECT_FALSE(page.services.last().disposed);
}

TEST_F(DeviceListModelTest, otherSourcesReplaceTheServiceAndDisposeTheOldOne)
{
    page.signedIn = true;
    startPage();
    // Held by its own pointer, because last() returns the new service after the change and the
    // test still needs the old one.
    std::shared_ptr<FakeDiscovery> first = page.services.made->last();
    // The second argument is the local network: the call leads to {true, false, false}, while the
    // running service had cloud on as well.
    model->configureDiscoveryService(false, true, false);
    EXPECT_TRUE(first->disposed);
    EXPECT_EQ(page.services.last().sources, (ScanSources {true, false, false}));
    // The old service's lists no longer reach the page.
    first->saved = {device(QStringLiteral("OLD"))};
    // The fake's publish() emits even after dispose(), so an empty device list shows that the
    // model no longer takes this service's signal.
    first->publish();
    EXPECT_TRUE(model->devices().isEmpty());
    page.services.last().saved = {device(QStringLiteral("NEW"))};
    page.services.last().publish();
    ASSERT_EQ(model->devices().size(), 1);
    EXPECT_EQ(model->devices()[0].id, QStringLiteral("NEW"));
}

TEST_F(DeviceListModelTest, dialogsOfAPageThatWentAwayChangeNothing)
{
    page.store.setString(DiscoveryPreferences::kAutoDiscovery, QStringLiteral("false"));
    // If the model still acted on this answer, it would store the local network choice and "Don't
    // show this again".
    page.answers.push_back(confirmed(false, true, true));
    model = std::make_unique<DeviceListModel>(page.deps());
    model->start();
    model.reset(); // gone while the dialog is open
    // Longer than the 1 ms the fake dialog takes, so the answer has time to arrive after the model
    // is gone. The page itself stays alive, as the dialog still reads its queue.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(page.store.keys(), QStringList {DiscoveryPreferences::kAutoDiscovery});
}

TEST_F(DeviceListModelTest, searchMatchesTheFieldsJoinedWithoutSeparatorsIgnoringCase)
{
    DiscoveredDevice a = device(
        QStringLiteral("WY-A1"), QStringLiteral("North Slope"), QStringLiteral("127.0.0.17"), QStringLiteral("M4R"));
    // With the id in the name's place and no address, the search text is "wy-b2wy-b2j3".
    DiscoveredDevice b = device(QStringLiteral("wy-b2"), std::nullopt, std::nullopt, QStringLiteral("J3"));
    // The double space tells the two blank queries apart: one space is also found in "North
    // Slope", two spaces only here.
    DiscoveredDevice c = device(QStringLiteral("C3"), QStringLiteral("two  spaces"));
    const QList<DiscoveredDevice> all {a, b, c};
    struct Case {
        QString query;
        QStringList ids;
    };
    // The ids are compared as lists, so matches must also keep the order of the input; the empty
    // query returns everything.
    const QList<Case> cases {
        {QString(), {QStringLiteral("WY-A1"), QStringLiteral("wy-b2"), QStringLiteral("C3")}},
        {QStringLiteral("17wy-a"), {QStringLiteral("WY-A1")}}, // address tail + id head
        {QStringLiteral("SLOPE127."), {QStringLiteral("WY-A1")}}, // name tail + address head
        {QStringLiteral("wy-b2wy-b2j3"), {QStringLiteral("wy-b2")}}, // no name: the id stands in
        {QStringLiteral("WY-"), {QStringLiteral("WY-A1"), QStringLiteral("wy-b2")}},
        {QStringLiteral(" "), {QStringLiteral("WY-A1"), QStringLiteral("C3")}}, // not trimmed
        {QStringLiteral("  "), {QStringLiteral("C3")}},
        {QStringLiteral("nothing"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        QStringList ids;
        for (const DiscoveredDevice& d : filterDevices(all, c.query)) {
            ids << d.id;
        }
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(deviceSearchText(a), QStringLiteral("north slope127.0.0.17wy-a1m4r"));
}

TEST_F(DeviceListModelTest, searchModeClosesOnBackAndClearsItsText)
{
    startPage();
    // False tells the caller that the model had no use for the back step, since no search was
    // open.
    EXPECT_FALSE(model->handleBackNavigation());
    model->openSearch();
    model->setSearchText(QStringLiteral("abc"));
    EXPECT_TRUE(model->handleBackNavigation());
    EXPECT_FALSE(model->searching());
    EXPECT_TRUE(model->searchText().isEmpty());
}

TEST_F(DeviceListModelTest, openingADeviceSetsItsEntityPausesThePlatformSourceAndResumesWhenClosed)
{
    startPage();
    // Lets the pause suspend for 5 ms, so the opening is tried with a pause that does not finish
    // at once.
    page.services.last().pauseDelay = std::chrono::milliseconds(5);
    DiscoveredDevice d = device(QStringLiteral("D1"));
    d.entityUuid = QStringLiteral("uuid-1");
    testsupport::runTask(model->connectToDevice(d));
    EXPECT_EQ(page.entityId, std::optional<std::optional<QString>>(QStringLiteral("uuid-1")));
    // The events are entity, push and closed. As "closed" can only follow the push, finding the
    // push at index 1 means that the entity id was set before the page opened.
    ASSERT_EQ(page.events.size(), 3);
    EXPECT_TRUE(page.events[1].startsWith(QStringLiteral("push D1 after ")));
    // The event ends with the last call made before the push, so a resume that came too early
    // would show here.
    EXPECT_TRUE(page.events[1].endsWith(QStringLiteral(",pause")));
    EXPECT_EQ(page.services.last().calls.last(), QStringLiteral("resume"));

    // No entity id clears it; a page that fails still resumes the platform source.
    page.pageThrows = true;
    // Cleared so that the comparison below sees the second opening alone.
    page.services.last().calls.clear();
    // The page's exception stays inside connectToDevice(); otherwise runTask() would throw it here
    // and end the test.
    testsupport::runTask(model->connectToDevice(device(QStringLiteral("D2"))));
    ASSERT_TRUE(page.entityId.has_value());
    // The first opening left "uuid-1" here, so an absent inner value proves that the id was set
    // again, to nothing.
    EXPECT_FALSE(page.entityId->has_value());
    EXPECT_EQ(page.services.last().calls, (QStringList {QStringLiteral("pause"), QStringLiteral("resume")}));
}

TEST_F(DeviceListModelTest, addingNamesTheDeviceAfterItsIdWhenNoNameIsGivenAndReportsFailures)
{
    startPage();
    testsupport::runTask(model->addDevice(DeviceSaveItem {QStringLiteral("SN1"), std::nullopt, std::nullopt}));
    testsupport::runTask(
        model->addDevice(DeviceSaveItem {QStringLiteral("SN2"), QStringLiteral("Gate"), QStringLiteral("127.0.1.1")}));
    const QStringList& calls = page.services.last().calls;
    // The 1 is the updateName flag: adding a device also writes its name.
    EXPECT_TRUE(calls.contains(QStringLiteral("save SN1|SN1(manual)|1|-")));
    EXPECT_TRUE(calls.contains(QStringLiteral("save SN2|Gate|1|127.0.1.1")));
    page.services.last().failWith = QStringLiteral("disk full");
    // addDevice() passes the failure on to its caller instead of showing a toast itself, so the
    // form that called it can report the text.
    EXPECT_THROW(
        testsupport::runTask(model->addDevice(DeviceSaveItem {QStringLiteral("SN3"), {}, {}})), std::runtime_error);
}

TEST_F(DeviceListModelTest, renamingGoesThroughTheDeviceFirstAndKeepsTheDialogOnFailure)
{
    startPage();
    DiscoveredDevice d = device(QStringLiteral("R1"), QStringLiteral("Old"));
    d.entityUuid = QStringLiteral("uuid-r");
    using Outcome = DeviceListModel::EditOutcome;

    // The arguments are the device, its old name and the typed text. Three blanks are trimmed to
    // nothing, which is refused with a toast.
    EXPECT_EQ(
        testsupport::runTask(model->confirmEditName(d, QStringLiteral("Old"), QStringLiteral("   "))), Outcome::stay);
    EXPECT_EQ(page.toasts.last(), QStringLiteral("Device name cannot be empty"));
    // Trimmed, " Old " equals the old name. There is nothing to change, so the dialog closes
    // without asking the device.
    EXPECT_EQ(testsupport::runTask(model->confirmEditName(d, QStringLiteral("Old"), QStringLiteral(" Old "))),
        Outcome::close);
    EXPECT_TRUE(page.renames.isEmpty());

    page.renameFailure = std::make_exception_ptr(std::runtime_error("Device is offline"));
    EXPECT_EQ(
        testsupport::runTask(model->confirmEditName(d, QStringLiteral("Old"), QStringLiteral("New"))), Outcome::stay);
    EXPECT_EQ(page.toasts.last(), QStringLiteral("Failed:Device is offline"));
    // "name " is how the fake service begins a rename record. Its absence shows that the local
    // store is left alone when the device refuses.
    EXPECT_FALSE(page.services.last().calls.join(',').contains(QStringLiteral("name ")));

    page.renameFailure = nullptr;
    EXPECT_EQ(testsupport::runTask(model->confirmEditName(d, QStringLiteral("Old"), QStringLiteral(" New "))),
        Outcome::close);
    // Two, since the refused attempt was recorded too.
    ASSERT_EQ(page.renames.size(), 2);
    // The device gets the trimmed name, and so does the local store.
    EXPECT_EQ(
        page.renames.last(), std::make_pair(std::optional<QString>(QStringLiteral("uuid-r")), QStringLiteral("New")));
    EXPECT_TRUE(page.services.last().calls.contains(QStringLiteral("name R1 New")));
    EXPECT_EQ(page.messages.last(), QStringLiteral("Successful"));

    // The local store failing after the device took the name: the dialog stays.
    page.services.last().failWith = QStringLiteral("database is locked");
    EXPECT_EQ(
        testsupport::runTask(model->confirmEditName(d, QStringLiteral("Old"), QStringLiteral("Newer"))), Outcome::stay);
    // renameFailure is null again, so this text comes from the store; it gets the same "Failed:"
    // prefix as the device's own error.
    EXPECT_EQ(page.toasts.last(), QStringLiteral("Failed:database is locked"));
}

TEST_F(DeviceListModelTest, pinningTogglesAndDeletingReportsTheDevicesName)
{
    startPage();
    // The name is present but empty, which must be treated like a missing one when the deletion is
    // reported.
    DiscoveredDevice pinned = device(QStringLiteral("P1"), QString());
    // A pin time marks the device as pinned, so toggling it asks for 0, while U1, which has none,
    // asks for 1.
    pinned.pinTime = 1000;
    testsupport::runTask(model->toggleDevicePin(device(QStringLiteral("U1"))));
    testsupport::runTask(model->toggleDevicePin(pinned));
    EXPECT_TRUE(page.services.last().calls.contains(QStringLiteral("pin U1 1")));
    EXPECT_TRUE(page.services.last().calls.contains(QStringLiteral("pin P1 0")));

    testsupport::runTask(model->deleteDevice(device(QStringLiteral("X1"), QStringLiteral("Gate"))));
    testsupport::runTask(model->deleteDevice(pinned)); // empty name: the id
    EXPECT_EQ(page.messages,
        (QStringList {QStringLiteral("Deleted device \"Gate\""), QStringLiteral("Deleted device \"P1\"")}));
    page.services.last().failWith = QStringLiteral("locked");
    // The failure neither leaves the task nor counts as a deletion: the two earlier messages
    // remain the only ones.
    testsupport::runTask(model->deleteDevice(device(QStringLiteral("X2"))));
    EXPECT_EQ(page.messages.size(), 2);
}
