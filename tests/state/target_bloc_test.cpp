// The target state holder over the target store, against the simulated device.
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "state_test_fixture.h"

#include "storage/database_registry.h"
#include "storage/target_cache_store.h"

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

using Recorder = StateRecorder<TargetBloc, TargetState>;

// Keeps list order and repeated ids, so comparing the result with a QStringList checks the order
// of the targets and any duplicates as well as which ids are there.
QStringList idsOf(const QList<Target>& targets)
{
    QStringList out;
    for (const Target& t : targets) {
        out << t.targetId;
    }
    return out;
}

// Builds one target as the device reports it. The camera number also shifts the rectangle and the
// model, so two targets with the same id can be told apart: camera 0 gives x 100 and "CB-K1",
// camera 1 gives x 101 and "CB-K2".
Json deviceTarget(const QString& id, int camera = 0, std::optional<QString> linkId = std::nullopt)
{
    Json t {{"targetId", id.toStdString()}, {"cameraId", camera}, {"name", "T" + id.toStdString()},
        {"roi", {{"x", 100 + camera}, {"y", 503}, {"width", 120}, {"height", 250}, {"factorX", 1}, {"factorY", 1}}},
        {"targetModel", "CB-K" + std::to_string(camera + 1)}, {"actualMeasureDistance", 12.5}, {"role", "MP"}};
    // The key is present in either case; a target without a link carries JSON null.
    t["linkId"] = linkId ? Json(linkId->toStdString()) : Json();
    return t;
}

// What a callback was called with.
struct Calls {
    // Counted by both onSuccessText() and onSuccess(), while successTexts grows only through the
    // former.
    int success = 0;
    QList<std::optional<QString>> successTexts;
    QList<std::optional<QString>> errors;

    TargetBloc::TextCallback onSuccessText()
    {
        // The callback holds a pointer to this object, so a Calls must outlive each handler it was
        // passed to. The tests run the handler's task to its end before the Calls goes out of
        // scope.
        return [this](std::optional<QString> text) {
            ++success;
            successTexts << text;
        };
    }
    std::function<void()> onSuccess()
    {
        return [this] { ++success; };
    }
    TargetBloc::TextCallback onError()
    {
        return [this](std::optional<QString> text) { errors << text; };
    }
};

// Runs a TargetBloc over a real repository and database, with the simulated device answering its
// requests. Tests set up the device's list with deviceHas(), provoke failures through the device's
// faults and then check the emitted states, the callbacks, the logs and the requests the device
// received.
class TargetBlocTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        api.rebase(device->baseUrl());
        // The attribute holder must exist, and know the id and model, before the repository below
        // is built on it.
        attributes = std::make_unique<WyDeviceBloc>(
            deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(DatabaseWorker::instance(), api));
        WyDeviceAttribute attribute;
        attribute.wyID = deviceId();
        // model() is virtual and is called from SetUp, when the test object is complete, so a
        // derived fixture can run the same set-up as another device model.
        attribute.model = model();
        attributes->updateDeviceAttributes(attribute);
        bloc = std::make_unique<TargetBloc>(TargetRepository(*attributes, api, DatabaseWorker::instance()));
    }

    void TearDown() override
    {
        // Reverse order of creation: the target holder's repository was given a reference to the
        // attribute holder, so the target holder goes first.
        bloc.reset();
        attributes.reset();
        StateTest::TearDown();
    }

    // Replaces the simulated device's list and loads it into the holder, so both start out equal.
    // Tests create their Recorder after this call, which keeps the states of this load out of
    // their counts.
    void deviceHas(const Json& targets)
    {
        device->device().setTargets(targets);
        runTask(bloc->requestTargets());
    }

    // Makes the device refuse one RPC method with code 409 and the given text. Other methods go on
    // working, so a reload through getTargets still succeeds after a refused change. The refusal
    // lasts until the test resets faults().
    void refuse(const QString& method, const QString& text)
    {
        device->faults().onlyMethods = {method};
        device->faults().refusalCode = QStringLiteral("409");
        device->faults().errorText = text;
    }

    WyApiClient api;
    std::unique_ptr<WyDeviceBloc> attributes;
    std::unique_ptr<TargetBloc> bloc;
};

TEST_F(TargetBlocTest, RequestingTargetsShowsTheDevicesListWhileLoading)
{
    Recorder recorder(*bloc);
    runTask(bloc->requestTargets());
    // Three states: loading begins, the list arrives while isLoading is still set, and loading
    // ends in a state of its own.
    ASSERT_EQ(recorder.states.size(), 3);
    EXPECT_TRUE(recorder.states[0].isLoading);
    EXPECT_TRUE(recorder.states[1].isLoading);
    EXPECT_EQ(idsOf(recorder.states[1].targets),
        (QStringList {QStringLiteral("T01"), QStringLiteral("T02"), QStringLiteral("T03"), QStringLiteral("T04")}));
    EXPECT_FALSE(recorder.states[2].isLoading);

    // A failed reload is only logged.
    device->setRefuseConnections(true);
    recorder.states.clear();
    runTask(bloc->requestTargets());
    // Only the loading flag goes on and off this time. There is no state for a list, and the four
    // targets loaded before stay.
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_EQ(recorder.states[1].targets.size(), 4);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("加载标靶失败: ")));
}

TEST_F(TargetBlocTest, EventsAreHandledAsTheyArriveNotQueued)
{
    // The delay keeps the list request open long enough for the selection below to fall in the
    // middle of it.
    device->faults().delay = 300ms;
    // A QCoro::Task starts running when it is called, not when it is awaited, so the holder is
    // already loading when the next line selects a target.
    QCoro::Task<> request = bloc->requestTargets();
    bloc->targetSelected(QStringLiteral("T03"));
    // The selection is shown while the list is still being fetched ...
    EXPECT_TRUE(bloc->state().isLoading);
    EXPECT_EQ(bloc->state().selectedTargetId, QStringLiteral("T03"));
    runTask(std::move(request));
    // ... and the list that arrives later keeps it.
    EXPECT_EQ(bloc->state().selectedTargetId, QStringLiteral("T03"));
    EXPECT_EQ(bloc->state().targets.size(), 4);
}

TEST_F(TargetBlocTest, TheCacheIsShownFirstAnEmptyOneToo)
{
    runTask(bloc->requestTargets());
    // The test polls the store instead of assuming that the cache has been written by the time
    // requestTargets() finishes.
    ASSERT_TRUE(waitUntil([&] {
        return runTask(TargetCacheStore(DatabaseWorker::instance()).getTargetsCache(deviceId()))->size() == 4;
    }));
    // A second holder on the same database. It is never told to ask the device, so the targets it
    // shows must come from the cache.
    TargetBloc reopened(TargetRepository(*attributes, api, DatabaseWorker::instance()));
    runTask(reopened.loadTargetsFromCache());
    EXPECT_EQ(reopened.state().targets.size(), 4);

    // An unreadable cache changes nothing.
    runTask(DatabaseWorker::instance().run([id = deviceId()](DatabaseRegistry& registry) {
        // A lone brace is not valid JSON, so the stored rectangles can no longer be parsed. The
        // rows are still there, which sets this case apart from the empty cache below.
        registry.open(TargetCacheStore::spec(id)).exec("UPDATE target SET tra_roi = '{'");
    }));
    runTask(reopened.loadTargetsFromCache());
    EXPECT_EQ(reopened.state().targets.size(), 4);

    // An empty cache empties the list.
    runTask(DatabaseWorker::instance().run([id = deviceId()](DatabaseRegistry& registry) {
        registry.open(TargetCacheStore::spec(id)).exec("DELETE FROM target");
    }));
    runTask(reopened.loadTargetsFromCache());
    EXPECT_TRUE(reopened.state().targets.isEmpty());
}

TEST_F(TargetBlocTest, ACreatedTargetIsRolledBackWhenTheDeviceRefusesIt)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1")), deviceTarget(QStringLiteral("2"))}));
    bloc->targetSelected(QStringLiteral("2"));
    Recorder recorder(*bloc);
    Calls calls;
    // The id is already on the device, so the simulated device itself refuses the target and no
    // fault has to be set.
    Target duplicate = Target::fromJson(deviceTarget(QStringLiteral("1")));
    runTask(bloc->targetCreated(duplicate, calls.onSuccessText(), calls.onError()));

    // Shown and selected at once; on the refusal every target "1" leaves the list
    // until the reload brings the device's list back.
    ASSERT_EQ(recorder.states.size(), 3);
    // The new target is appended without looking for its id: [1, 2] becomes [1, 2, 1]. The
    // rollback removes by id, so both "1" entries go and [2] is left, until the reload gives [1,
    // 2] again.
    EXPECT_EQ(idsOf(recorder.states[0].targets),
        (QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(recorder.states[0].selectedTargetId, QStringLiteral("1"));
    EXPECT_EQ(idsOf(recorder.states[1].targets), QStringList {QStringLiteral("2")});
    // The rollback clears the selection. It does not return to "2", which was selected before the
    // creation.
    EXPECT_FALSE(recorder.states[1].selectedTargetId);
    EXPECT_EQ(idsOf(recorder.states[2].targets), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(calls.errors, (QList<std::optional<QString>> {QStringLiteral("target already exists: 1")}));
    EXPECT_EQ(calls.success, 0);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("创建标靶失败: target already exists: 1")));
}

TEST_F(TargetBlocTest, AFailedUpdateRestoresThePreviousTarget)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1")), deviceTarget(QStringLiteral("2"))}));
    Recorder recorder(*bloc);
    Calls calls;
    Target renamed = Target::fromJson(deviceTarget(QStringLiteral("1")));
    renamed.name = QStringLiteral("renamed");
    // Only setTarget is refused, so the reload that follows the failed update still gets the
    // device's list.
    refuse(QStringLiteral("setTarget"), QStringLiteral("locked"));
    runTask(bloc->targetUpdated(renamed, calls.onSuccess(), calls.onError()));
    ASSERT_EQ(recorder.states.size(), 2); // the reload brings an equal list
    // The new name is shown before the device has answered; the refusal then puts the old target
    // back in a second state.
    EXPECT_EQ(recorder.states[0].targets[0].name, QStringLiteral("renamed"));
    EXPECT_EQ(recorder.states[1].targets[0].name, QStringLiteral("T1"));
    EXPECT_EQ(calls.errors, (QList<std::optional<QString>> {QStringLiteral("locked")}));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("保存标靶失败: locked")));

    device->faults() = {};
    runTask(bloc->targetUpdated(renamed, calls.onSuccess(), calls.onError()));
    EXPECT_EQ(calls.success, 1);
    EXPECT_EQ(bloc->state().targets[0].name, QStringLiteral("renamed"));
    // Checked on the device too, since the holder's own state would show the new name even before
    // the request was answered.
    EXPECT_EQ(device->device().targets()[0]["name"], "renamed");
}

TEST_F(TargetBlocTest, RoiMovesAreSentDirectlyAndTakenBackOnFailure)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1"))}));
    // Taken after deviceHas(), whose load is itself a getTargets request, so later differences
    // count only what the moves cause.
    const int listRequests = static_cast<int>(device->rpcRequests(QStringLiteral("getTargets")).size());
    Calls calls;
    // The two-point constructor takes the top left and bottom right corners, so this rectangle is
    // 64 wide and 48 high, not 128 by 96.
    const QRectF rect(QPointF(64, 48), QPointF(128, 96));
    runTask(bloc->targetROIMoved(QStringLiteral("1"), rect, calls.onError()));
    // The rectangle given to the holder is in view coordinates; the state holds it converted to
    // the device picture of 3840 by 2160.
    EXPECT_EQ(bloc->state().targets[0].roi, ScaleConverter::scaleRectToOriginalROI(rect, QSizeF(3840, 2160)));
    ASSERT_EQ(device->rpcRequests(QStringLiteral("setTarget")).size(), 1);
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getTargets")).size(), listRequests); // no reload
    EXPECT_TRUE(calls.errors.isEmpty());

    // A failed move: the device's error text, the previous rectangle comes back.
    const ROI before = bloc->state().targets[0].roi;
    // Unlike refuse(), this fails at the HTTP level with status 500. The device's text must still
    // reach the callback and the log.
    device->faults().onlyMethods = {QStringLiteral("setTarget")};
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("roi out of picture");
    runTask(bloc->targetROIMoved(QStringLiteral("1"), QRectF(0, 0, 10, 10), calls.onError()));
    EXPECT_EQ(calls.errors, (QList<std::optional<QString>> {QStringLiteral("roi out of picture")}));
    EXPECT_EQ(bloc->state().targets[0].roi, before);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("保存ROI失败: roi out of picture")));

    // An unknown target: the list is reloaded, then onError without text.
    device->faults() = {};
    runTask(bloc->targetROIMoved(QStringLiteral("nope"), rect, calls.onError()));
    EXPECT_EQ(calls.errors.size(), 2);
    EXPECT_EQ(calls.errors[1], std::nullopt);
    // One request more than at the start: neither the successful move nor the failed one reloaded
    // the list, only the move of the unknown target did.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getTargets")).size(), listRequests + 1);
}

TEST_F(TargetBlocTest, DeletingATargetDeletesTheTargetsLinkedToIt)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1")), deviceTarget(QStringLiteral("2"), 0, QStringLiteral("1")),
        deviceTarget(QStringLiteral("3"))}));
    // Selects the linked target, not the one to be deleted, so the check at the end shows that the
    // selection also follows linked deletions.
    bloc->targetSelected(QStringLiteral("2"));

    refuse(QStringLiteral("deleteTarget"), QStringLiteral("busy"));
    Recorder recorder(*bloc);
    runTask(bloc->targetDeleted(QStringLiteral("1")));
    // A deletion is not shown in advance as a creation or an update is: a refusal emits no state
    // at all.
    EXPECT_TRUE(recorder.states.isEmpty());
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("删除Target失败: busy")));

    device->faults() = {};
    runTask(bloc->targetDeleted(QStringLiteral("1")));
    // The holder sends the linked ids itself, after the requested one, in a single request. Target
    // "3" has no link and stays.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("deleteTarget")).last().params["targetIds"], Json::array({"1", "2"}));
    EXPECT_EQ(idsOf(bloc->state().targets), QStringList {QStringLiteral("3")});
    EXPECT_FALSE(bloc->state().selectedTargetId);
}

TEST_F(TargetBlocTest, BatchInitialisationMarksTargetsAndTakesFailuresAndSuccesses)
{
    // Both targets have the id "1" but different cameras, so the camera number in the request
    // shows which of them was taken.
    deviceHas(Json::array({deviceTarget(QStringLiteral("1"), 1), deviceTarget(QStringLiteral("1"), 0)}));
    device->faults().onlyMethods = {QStringLiteral("initRefTargets")};
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("camera busy");
    Recorder recorder(*bloc);
    runTask(bloc->targetsBatchInitializeRequest({QStringLiteral("1"), QStringLiteral("ghost")}));

    // The first target with an id counts; an unknown id is sent as a placeholder.
    const auto sent = device->rpcRequests(QStringLiteral("initRefTargets"));
    ASSERT_EQ(sent.size(), 1);
    const Json& items = sent[0].params["targets"];
    // Whole objects are compared, so an additional key such as the target's model, role or link
    // would fail the test.
    EXPECT_EQ(items[0], Json::parse(R"({"targetId": "1", "cameraId": 1, "name": "T1",
        "roi": {"x": 101, "y": 503, "width": 120, "height": 250, "factorX": 1, "factorY": 1}, "actualMeasureDistance": 12.5})"));
    EXPECT_EQ(items[1]["targetId"], "ghost");
    EXPECT_EQ(items[1]["cameraId"], 0);
    EXPECT_EQ(items[1]["name"], "");
    EXPECT_TRUE(items[1]["actualMeasureDistance"].is_null());
    EXPECT_EQ(items[1]["roi"], Target::create(QString(), QRectF(), QString()).roi.toJson());

    ASSERT_GE(recorder.states.size(), 1);
    EXPECT_EQ(
        recorder.states[0].initializingTargets.keys(), (QStringList {QStringLiteral("1"), QStringLiteral("ghost")}));
    const TargetState& failed = bloc->state();
    EXPECT_TRUE(failed.initializingTargets.isEmpty());
    // The request fails as a whole, so its error text is stored under each requested id, the
    // unknown one included.
    EXPECT_EQ(failed.initializationErrors.value(QStringLiteral("1")), QStringLiteral("camera busy"));
    EXPECT_EQ(failed.initializationErrors.value(QStringLiteral("ghost")), QStringLiteral("camera busy"));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("初始化失败: camera busy")));

    // A later success moves the target on and asks the device for the list again.
    device->faults() = {};
    const auto listRequests = device->rpcRequests(QStringLiteral("getTargets")).size();
    // This call returns without a task to await. The state has changed by the next line, while the
    // reload runs on in the background and has to be waited for.
    bloc->targetInitializeSucceeded({QStringLiteral("1")});
    EXPECT_TRUE(bloc->state().initializedTargets.contains(QStringLiteral("1")));
    EXPECT_FALSE(bloc->state().initializationErrors.contains(QStringLiteral("1")));
    EXPECT_TRUE(bloc->state().initializationErrors.contains(QStringLiteral("ghost")));
    EXPECT_TRUE(
        waitUntil([&] { return device->rpcRequests(QStringLiteral("getTargets")).size() == listRequests + 1; }));

    // A new request does not clear an earlier success or error.
    runTask(bloc->targetsBatchInitializeRequest({QStringLiteral("1")}));
    EXPECT_TRUE(bloc->state().initializedTargets.contains(QStringLiteral("1")));
    // An answered request leaves the target marked as initializing, whereas the failed one above
    // removed the mark. The two sets can overlap: "1" is now both initialized and initializing.
    EXPECT_TRUE(bloc->state().initializingTargets.contains(QStringLiteral("1")));
    EXPECT_TRUE(bloc->state().initializationErrors.contains(QStringLiteral("ghost")));
}

TEST_F(TargetBlocTest, BatchDebugGroupsTargetsByCameraInOrderOfFirstOccurrence)
{
    // Target "c" is listed under camera 0 and then camera 1, and the later entry counts here, the
    // opposite of batch initialisation. Camera 1 comes first because "a" is on it, giving the
    // groups 1: a, c and 0: b, ghost.
    deviceHas(Json::array({deviceTarget(QStringLiteral("a"), 1), deviceTarget(QStringLiteral("b"), 0),
        deviceTarget(QStringLiteral("c"), 0), deviceTarget(QStringLiteral("c"), 1)}));
    runTask(bloc->targetsBatchDebugRequest(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("ghost")}));
    const auto sent = device->rpcRequests(QStringLiteral("wyTest"));
    ASSERT_EQ(sent.size(), 1);
    const Json& groups = sent[0].params["cameraTargets"];
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]["cameraId"], 1);
    EXPECT_EQ(groups[0]["targets"].size(), 2); // "a", and the later "c"
    EXPECT_EQ(groups[0]["targets"][1]["targetId"], "c");
    EXPECT_EQ(groups[0]["targets"][1]["targetModel"], "CB-K2");
    EXPECT_EQ(groups[1]["cameraId"], 0);
    EXPECT_EQ(groups[1]["targets"][0]["targetId"], "b");
    // An unknown id falls into the group of camera 0, with an empty model and the rectangle of a
    // newly created target.
    EXPECT_EQ(groups[1]["targets"][1],
        (Json {{"targetId", "ghost"}, {"roi", Target::create(QString(), QRectF(), QString()).roi.toJson()},
            {"targetModel", ""}}));

    // An empty request sends nothing; a failure is only logged.
    runTask(bloc->targetsBatchDebugRequest({}));
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("no");
    runTask(bloc->targetsBatchDebugRequest({QStringLiteral("a")}));
    // The first request and the failed one; the empty request between them added none.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyTest")).size(), 2);
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("调试标靶失败: no")));
}

// Motorised models: the store gives a new target its id.
class MotorisedTargetBlocTest : public TargetBlocTest {
protected:
    // SetUp() writes this model into the attributes, from which the repository learns what kind of
    // device it serves.
    QString model() const override { return QStringLiteral("J3"); }
};

TEST_F(MotorisedTargetBlocTest, ATargetWithoutIdKeepsTheEmptySelectionAfterTheReload)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1")), deviceTarget(QStringLiteral("2"))}));
    Calls calls;
    // The target is sent with an empty id; the "3" expected below is the id it was given, seen
    // once the list has been reloaded.
    runTask(bloc->targetCreated(Target::fromJson(deviceTarget(QString())), calls.onSuccessText(), calls.onError()));
    EXPECT_EQ(calls.success, 1);
    EXPECT_EQ(
        idsOf(bloc->state().targets), (QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The selection holds an empty string, which is not the same as no selection: an empty
    // optional would not compare equal to QString(). The reload does not move it to "3".
    EXPECT_EQ(bloc->state().selectedTargetId, QString());
}

TEST_F(MotorisedTargetBlocTest, ACreatedTargetWhoseCruisePathFailedIsStillASuccess)
{
    deviceHas(Json::array({deviceTarget(QStringLiteral("1"))}));
    Calls calls;
    Target placed = Target::fromJson(deviceTarget(QStringLiteral("5")));
    // With a path and a point set, creating the target takes a second request,
    // setTargetCruisePath. Only that one fails below, so the target itself is already on the
    // device.
    placed.cruisingPath = 1;
    placed.cruisingPoint = 1;
    device->faults().onlyMethods = {QStringLiteral("setTargetCruisePath")};
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("path full");
    runTask(bloc->targetCreated(placed, calls.onSuccessText(), calls.onError()));
    // The text of the failed second step arrives through the success callback; the error callback
    // stays silent because the target exists.
    EXPECT_EQ(calls.successTexts, (QList<std::optional<QString>> {QStringLiteral("path full")}));
    EXPECT_TRUE(calls.errors.isEmpty());
    EXPECT_EQ(idsOf(bloc->state().targets), (QStringList {QStringLiteral("1"), QStringLiteral("5")}));
}

TEST_F(TargetBlocTest, HandlersStillWaitingWhenTheHolderClosesStopThere)
{
    device->faults().delay = 200ms;
    Calls calls;
    Recorder recorder(*bloc);
    QCoro::Task<> create = bloc->targetCreated(
        Target::fromJson(deviceTarget(QStringLiteral("9"))), calls.onSuccessText(), calls.onError());
    // The handler has shown the new target and now waits for the device. Its task is still run to
    // the end, so that it resumes on a closed holder that still exists.
    bloc->close();
    runTask(std::move(create));
    // The one state is the target shown before the close. The reply that comes later adds no state
    // and calls neither callback.
    EXPECT_EQ(recorder.states.size(), 1);
    EXPECT_EQ(calls.success + calls.errors.size(), 0);
}

} // namespace
