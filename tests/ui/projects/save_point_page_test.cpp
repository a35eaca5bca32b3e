// The monitoring point editor as a user drives it, over the simulated platform.
#include "projects_pages_fixture.h"

#include "app/threshold/threshold_setting.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/save_point_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

// Path pattern for failNext; the star takes the place of the rest of the path, so the failure need
// not spell out the point's id.
const QString kPointAttributes = QStringLiteral("/api/plugins/telemetry/ASSET/*");

// Gives the place in the list the page holds now, so call it only after openPage has waited for
// the devices. An unknown name marks the test as failed and returns -1, but does not stop it,
// since ADD_FAILURE is not fatal.
int choiceIndex(SaveMonitoringPointPage* page, const QString& name)
{
    const auto& choices = page->deviceChoices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].displayName == name) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no device " << name.toStdString();
    return -1;
}

} // namespace

class SavePointPageTest : public ProjectsPageTest {
protected:
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        // Both cameras get the same targets, stored out of order, with spaces and with an empty
        // id. Once trimmed, filtered and sorted the page offers T1 at index 0 and T2 at index 1,
        // which the tests below rely on.
        for (const QString& camera : {kPortalCamera, kRingCamera}) {
            sim.store().setAttribute(QStringLiteral("DEVICE"), camera, QStringLiteral("SERVER_SCOPE"), "targets",
                Json(R"([{"targetId": "T2"}, {"targetId": " T1 "}, {"targetId": ""}])"), 1);
        }
    }

    SaveMonitoringPointPage* openPage(std::optional<MonitoringPoint> point)
    {
        ProjectInfo project;
        project.id = AssetId(kTunnel);
        project.name = QStringLiteral("Riverside Tunnel");
        auto* page = new SaveMonitoringPointPage(env, project, std::move(point), [this] { ++saves; });
        // The spies must exist before the page is pushed, or a signal sent during the push would
        // be missed.
        QSignalSpy devices(page, &SaveMonitoringPointPage::devicesLoaded);
        QSignalSpy edit(page, &SaveMonitoringPointPage::editLoaded);
        push(page);
        // QSignalSpy::wait waits for the next signal, so the count is looked at first; if the
        // devices had already arrived, waiting alone would run into the 5 second limit.
        EXPECT_TRUE(devices.count() > 0 || devices.wait(5000));
        if (page->editing()) {
            EXPECT_TRUE(edit.count() > 0 || edit.wait(5000));
        }
        return page;
    }

    // Carries only the id and the label. Marker, device, metrics and target have to come from the
    // platform, which is what the edit tests check.
    MonitoringPoint portalEast()
    {
        MonitoringPoint point;
        point.id = AssetId(kPortalEast);
        point.label = QStringLiteral("Portal east");
        return point;
    }

    // Saves and gives the toasts the save showed.
    QStringList saveAndTake(SaveMonitoringPointPage* page)
    {
        // Drops toasts left from earlier steps, so the returned list holds only what this save
        // showed.
        takeToasts();
        QPointer<SaveMonitoringPointPage> alive(page); // a successful save closes the page
        page->save();
        // A vanished page counts as finished, because the QPointer turns null when the page is
        // deleted. A save stopped by a check is not saving either, so the same helper serves
        // refused and successful saves. After a success the caller's plain page pointer must not
        // be used again.
        waitUntil([alive] { return !alive || !alive->saving(); });
        testsupport::spinEventLoop(std::chrono::milliseconds(5));
        return takeToasts();
    }

    // Returns copies, so the result stays as it was when the store changes later. Only the
    // target's id and the relation type are compared.
    std::vector<Json> relationsTo(const QString& to, const char* type)
    {
        std::vector<Json> out;
        for (const Json& relation : sim.store().relations()) {
            if (relation["to"]["id"] == toStdString(to) && relation["type"] == type) {
                out.push_back(relation);
            }
        }
        return out;
    }

    QStringList pointAssetIds(const QString& label)
    {
        QStringList ids;
        for (const Json& asset : sim.store().assets()) {
            // value() supplies an empty text for assets without a label; on a const Json, [] with
            // a missing key is undefined behaviour.
            if (asset["type"] == "MonitoringPoint" && asset.value("label", std::string()) == toStdString(label)) {
                ids << toQString(asset["id"]["id"].get<std::string>());
            }
        }
        return ids;
    }

    Json attribute(const QString& pointId, const char* key)
    {
        const Json& all = sim.store().attributes();
        const std::string entity = platformsim::SimStore::entityKey(QStringLiteral("ASSET"), pointId).toStdString();
        // Each level is checked before it is read, for [] on a const Json must not meet a missing
        // key. An attribute that was not written comes back as null, which fails the comparisons
        // below instead of crashing the test.
        if (!all.contains(entity) || !all[entity].contains("SERVER_SCOPE")
            || !all[entity]["SERVER_SCOPE"].contains(key)) {
            return Json();
        }
        return all[entity]["SERVER_SCOPE"][key]["value"];
    }

    // Counts the calls of the page's saved callback; it must stay 0 when a write is refused.
    int saves = 0;
};

TEST_F(SavePointPageTest, ANewPointIsCheckedStepByStepThenWrittenWithItsPlaceTargetAndThresholds)
{
    SaveMonitoringPointPage* page = openPage(std::nullopt);
    EXPECT_EQ(page->markerHeading(), QStringLiteral("Marker Map (X:10.00 Y:10.00)"));
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("Add"));
    EXPECT_FALSE(page->thresholdTable()->isVisibleTo(page)) << "no device, no thresholds";

    // Each missing piece is asked for in turn.
    EXPECT_EQ(saveAndTake(page), QStringList {"Enter monitoring point name"});
    // The spaces around the name must be gone by the time it is stored: the asset is later looked
    // up by the exact label "North wall".
    page->nameField()->setText(QStringLiteral("  North wall "));
    EXPECT_EQ(saveAndTake(page), QStringList {"Select a bound device"});
    page->openTargetPicker();
    EXPECT_EQ(takeToasts(), QStringList {"Select a device first"});
    page->chooseDevice(choiceIndex(page, QStringLiteral("Ring camera")));
    // Choosing a device starts loading its targets, and the picker has nothing to offer until that
    // ends.
    ASSERT_TRUE(waitUntil([page] { return !page->targetsLoading(); }));
    EXPECT_EQ(saveAndTake(page), QStringList {"Select at least one monitoring metric"});
    // Fatal on purpose, because the next line uses the returned pointer.
    ASSERT_TRUE(page->metricBox(QStringLiteral("displacementY")));
    page->metricBox(QStringLiteral("displacementY"))->setChecked(true);
    EXPECT_EQ(saveAndTake(page), QStringList {"Select monitoring target"});

    // The target picker lists the trimmed, non-empty ids in order.
    page->openTargetPicker();
    ASSERT_TRUE(pick(1));
    EXPECT_EQ(page->targetId(), QStringLiteral("T2"));

    ThresholdSetting* table = page->thresholdTable();
    // Typed key by key so that the input's own handling runs, as it does for a user. Alert 5 with
    // Alarm 3 breaks the order; Alarm 7 mends it, and Critical may stay empty.
    QTest::keyClicks(table->inputFor(QStringLiteral("displacementY"), ThresholdLevel::alert), QStringLiteral("5"));
    QTest::keyClicks(table->inputFor(QStringLiteral("displacementY"), ThresholdLevel::alarm), QStringLiteral("3"));
    EXPECT_EQ(saveAndTake(page), QStringList {"displacementY thresholds must satisfy Alert < Alarm < Critical"});
    QLineEdit* alarm = table->inputFor(QStringLiteral("displacementY"), ThresholdLevel::alarm);
    alarm->clear();
    QTest::keyClicks(alarm, QStringLiteral("7"));

    // A click on the plan (here without a picture: the whole area) moves the mark.
    MarkerPickerView* picker = page->picker();
    const QRectF plan = picker->geometry().planRect();
    // The added 12 is the shift between a place and its mark's corner. The picker takes it off
    // again, so a quarter of the width and half the height give exactly 25 and 50.
    click(picker, plan.topLeft() + QPointF(12 + plan.width() / 4, 12 + plan.height() / 2));
    EXPECT_EQ(page->markerHeading(), QStringLiteral("Marker Map (X:25.00 Y:50.00)"));
    page->setCoordinateSystem(QStringLiteral("Global"));

    EXPECT_EQ(saveAndTake(page), QStringList {"Monitoring point created"});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(qobject_cast<SaveMonitoringPointPage*>(view->currentPage())) << "the page closed";

    const QStringList ids = pointAssetIds(QStringLiteral("North wall"));
    ASSERT_EQ(ids.size(), 1);
    const QString id = ids.front();
    ASSERT_EQ(relationsTo(id, "Contains").size(), 1u);
    EXPECT_EQ(relationsTo(id, "Contains")[0]["from"]["id"], toStdString(kTunnel));
    const std::vector<Json> measures = relationsTo(id, "Measures");
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(measures[0]["from"]["id"], toStdString(kRingCamera));
    EXPECT_EQ(measures[0]["additionalInfo"]["channel"]["key"], "T2");
    // The double braces make a JSON object with one entry, not a list; Json::array on the next
    // line is what makes a list. The two shapes differ on purpose of the comparison: the relation
    // maps a channel field to the metric, the point's attribute just lists metrics.
    EXPECT_EQ(measures[0]["additionalInfo"]["channel"]["fields"], (Json {{"displacementY3d", "displacementY"}}));
    EXPECT_EQ(attribute(id, "fields"), Json::array({"displacementY"}));
    EXPECT_EQ(attribute(id, "floorPlanMarker"), (Json {{"x", 25.0}, {"y", 50.0}}));
    EXPECT_EQ(attribute(id, "coordinateSystem"), "Global");
    // The typed texts are stored as numbers, which the edit test below uses to tell a rewritten
    // threshold from an untouched one.
    EXPECT_EQ(attribute(id, "displacementYAlertThreshold"), 5);
    EXPECT_EQ(attribute(id, "displacementYAlarmThreshold"), 7);
}

TEST_F(SavePointPageTest, AnEditStartsFromTheStoredPointAndAMoveToAnotherDeviceDropsTheOldBinding)
{
    // Stored as the text "4.50". The field shows it as 4.5, and because it is not edited the save
    // must leave it alone; had it been written back, it would no longer be this text.
    sim.store().setAttribute(QStringLiteral("ASSET"), kPortalEast, QStringLiteral("SERVER_SCOPE"),
        "displacementXAlertThreshold", Json("4.50"), 1);
    SaveMonitoringPointPage* page = openPage(portalEast());
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Portal east"));
    EXPECT_EQ(page->markerHeading(), QStringLiteral("Marker Map (X:30.00 Y:60.00)"));
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("Save"));
    ASSERT_TRUE(page->selectedDevice().has_value());
    EXPECT_EQ(page->findChild<projects::SelectorRow*>(QStringLiteral("deviceRow"))->value(), "Portal camera");
    EXPECT_EQ(page->orderedSelectedMetrics(), (QStringList {"displacementX", "displacementY"}));
    EXPECT_EQ(page->targetId(), QStringLiteral("T1")) << "the binding's key, found among the device's targets";
    EXPECT_EQ(page->thresholdTable()->inputFor("displacementX", ThresholdLevel::alert)->text(), "4.5");

    // The same device keeps the choice; another clears metrics and target.
    page->chooseDevice(choiceIndex(page, QStringLiteral("Portal camera")));
    EXPECT_EQ(page->orderedSelectedMetrics().size(), 2);
    page->chooseDevice(choiceIndex(page, QStringLiteral("Ring camera")));
    EXPECT_TRUE(page->orderedSelectedMetrics().isEmpty());
    EXPECT_FALSE(page->targetId().has_value());
    ASSERT_TRUE(waitUntil([page] { return !page->targetsLoading(); }));
    ASSERT_TRUE(page->metricBox(QStringLiteral("displacementY")));
    page->metricBox(QStringLiteral("displacementY"))->setChecked(true);
    page->chooseTarget(0);

    EXPECT_EQ(saveAndTake(page), QStringList {"Monitoring point updated"});
    EXPECT_EQ(saves, 1);
    const std::vector<Json> measures = relationsTo(kPortalEast, "Measures");
    // Exactly one relation may remain. If the new binding were only added, the point would be
    // measured by both cameras.
    ASSERT_EQ(measures.size(), 1u) << "the old binding went";
    EXPECT_EQ(measures[0]["from"]["id"], toStdString(kRingCamera));
    EXPECT_EQ(measures[0]["additionalInfo"]["channel"]["fields"], Json::array({"displacementY"}));
    EXPECT_EQ(attribute(kPortalEast, "targetId"), "T1");
    // The same id proves that the edit updated the stored asset and made no second one with the
    // same label.
    EXPECT_EQ(pointAssetIds(QStringLiteral("Portal east")), QStringList {kPortalEast});
    EXPECT_TRUE(attribute(kPortalEast, "displacementXAlertThreshold").is_string()) << "unchanged, not written";
}

TEST_F(SavePointPageTest, ARefusedWriteKeepsThePageAndTheRetryUpdatesTheSamePoint)
{
    SaveMonitoringPointPage* page = openPage(std::nullopt);
    page->nameField()->setText(QStringLiteral("Crown"));
    page->chooseDevice(choiceIndex(page, QStringLiteral("Portal camera")));
    ASSERT_TRUE(waitUntil([page] { return !page->targetsLoading(); }));
    page->metricBox(QStringLiteral("displacementX"))->setChecked(true);
    page->chooseTarget(0);

    // Only attribute writes are refused, so the asset has already been made when the save fails.
    // That half-done state is what the retry has to pick up.
    sim.setRefuseAttributeWrites(true);
    EXPECT_EQ(saveAndTake(page), QStringList {"Failed to create monitoring point: The platform refused the change"});
    EXPECT_EQ(view->currentPage(), page) << "the page stays for another try";
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(saves, 0);

    sim.setRefuseAttributeWrites(false);
    // The retry still reports "created", although it works on the asset from the first try. The
    // page has to keep that asset's id between the tries, or a second "Crown" would appear.
    EXPECT_EQ(saveAndTake(page), QStringList {"Monitoring point created"});
    const QStringList ids = pointAssetIds(QStringLiteral("Crown"));
    ASSERT_EQ(ids.size(), 1) << "the retry saved the point made by the first try";
    // One of each relation shows that the two tries together did not link the point twice.
    EXPECT_EQ(relationsTo(ids.front(), "Contains").size(), 1u);
    EXPECT_EQ(relationsTo(ids.front(), "Measures").size(), 1u);
}

TEST_F(SavePointPageTest, AFailedEditLoadSaysWhy)
{
    // Set before the page opens, since loading starts with the push. openPage also expects
    // editLoaded, so the page must report the end of loading even when it fails.
    sim.failNext(QStringLiteral("GET"), kPointAttributes, SimResponse::platformError(500, QStringLiteral("down"), 2));
    openPage(portalEast());
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load data: down")));
}
