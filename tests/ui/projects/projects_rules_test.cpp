// The projects area's rules, without a display or a platform: the floor-plan geometry,
// the mark readers and drags, the project list, the data center's listing and texts,
// the editor's checks and upload reply, the device types of the binding.
#include "core/json.h"
#include "core/path_component.h"
#include "platform/asset.h"
#include "platform/device.h"
#include "platform/entity_relation.h"
#include "ui/projects/logic/data_center_model.h"
#include "ui/projects/logic/device_bind_model.h"
#include "ui/projects/logic/floor_plan_geometry.h"
#include "ui/projects/logic/plan_marks.h"
#include "ui/projects/logic/project_editor_model.h"
#include "ui/projects/logic/project_list_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

// Tolerance for results that go through a scale: products such as 0.32 * 2000 are rounded doubles,
// so exact equality could fail. Rounding error at lengths of a few hundred stays far below 1e-9.
constexpr double kEps = 1e-9;

// The entity id is built from the place, so mark(EntityType::DEVICE, 10, 10) gets the id
// "e-10-10". Two marks of one type at one place would therefore be the same entity; put them at
// different places when a test must tell them apart.
PlanMark mark(EntityType type, double x, double y)
{
    PlanMark m;
    m.entity = EntityId(type, QStringLiteral("e-%1-%2").arg(x).arg(y));
    m.at = {x, y};
    return m;
}

} // namespace

// The scale is the smaller of the two box-to-plan ratios, and the space left over is split evenly.
// For the wider plan, 800 / 2000 = 0.4 and 320 / 1000 = 0.32, so 0.32 wins; the plan is shown 640
// x 320 and starts at (800 - 640) / 2 = 80.
TEST(FloorPlanGeometryTest, PlansFitTheirBoxCentred)
{
    // Each stored side is replaced on its own: width 0 with height 1000 becomes 800 x 1000, which
    // gives scale 0.32, width 256 and left edge (800 - 256) / 2 = 272. With neither a box nor a
    // size, the expected scale is 1.0, not the result of dividing 0 by 0.
    const struct {
        const char* name;
        QSizeF box;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        double scale;
        QRectF plan;
    } cases[] = {
        {"wider plan", {800, 320}, 2000, 1000, 0.32, {80, 0, 640, 320}},
        {"taller plan", {800, 320}, 1000, 2000, 0.16, {320, 0, 160, 320}},
        {"no stored size fills the box", {800, 320}, std::nullopt, std::nullopt, 1.0, {0, 0, 800, 320}},
        {"a size below 1 takes the box's", {800, 320}, 0, 1000, 0.32, {272, 0, 256, 320}},
        {"no box", {0, 0}, 2000, 1000, 0.0, {0, 0, 0, 0}},
        {"no box, no size", {0, 0}, std::nullopt, std::nullopt, 1.0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const FloorPlanGeometry g = FloorPlanGeometry::fit(c.box, c.width, c.height);
        EXPECT_NEAR(g.scale(), c.scale, kEps) << c.name;
        EXPECT_NEAR(g.planRect().left(), c.plan.left(), kEps) << c.name;
        EXPECT_NEAR(g.planRect().top(), c.plan.top(), kEps) << c.name;
        EXPECT_NEAR(g.planRect().width(), c.plan.width(), kEps) << c.name;
        EXPECT_NEAR(g.planRect().height(), c.plan.height(), kEps) << c.name;
    }
}

TEST(FloorPlanGeometryTest, MarksLabelsTapsAndDragsUseTheShownPlan)
{
    const FloorPlanGeometry g = FloorPlanGeometry::fit({800, 320}, 2000, 1000); // plan at 80, 0, 640 x 320
    // A place is a percentage of the shown plan, then shifted by 12 both ways: x is 80 + 0.5 * 640
    // + 12 = 412 and y is 0.5 * 320 + 12 = 172. EXPECT_EQ will do here because Qt's own == for
    // points and rectangles already allows for rounding.
    EXPECT_EQ(g.markTopLeft({50, 50}), QPointF(80 + 320 + 12, 160 + 12)) << "plus 12, not minus 12";
    EXPECT_EQ(g.markRect({0, 0}), QRectF(92, 12, 24, 24));
    // The anchor is the middle of the mark's lower edge: its corner (412, 172) plus half the 24
    // width and the full 24 height, which is (424, 196).
    EXPECT_EQ(g.labelAnchor({50, 50}), QPointF(80 + 320 + 24, 160 + 36));

    // A tap is read by undoing the shift of 12 before dividing, so (412 - 80 - 12) / 640 is 50
    // percent. Without that step a mark would creep right and down each time it was placed by its
    // own corner. Results are held within 0 to 100 and rounded to two decimals, 33.333 to 33.33.
    const struct {
        QPointF tap;
        MarkPosition at;
    } taps[] = {
        {{412, 172}, {50, 50}}, // a mark's own corner gives its place back
        {{0, 0}, {0, 0}}, // left of and above the plan
        {{2000, 2000}, {100, 100}}, {{92 + 640.0 / 3, 12 + 320.0 / 3}, {33.33, 33.33}}, // two decimals
    };
    for (const auto& t : taps) {
        const std::optional<MarkPosition> at = g.tapToPercent(t.tap);
        // Must be fatal, since the next lines dereference the optional.
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->x, t.at.x, kEps);
        EXPECT_NEAR(at->y, t.at.y, kEps);
    }

    // The drag is in shown pixels and is turned into percent per axis: 64 / 640 is +10 and -32 /
    // 320 is -10. From (99, 1) that would give (109, -9), which is held to (100, 0).
    EXPECT_EQ(g.moved({50, 50}, {64, -32}), (MarkPosition {60, 40}));
    EXPECT_EQ(g.moved({99, 1}, {64, -32}), (MarkPosition {100, 0})) << "a drag past the edge stops there";
    // One percent is 6.4 pixels across but 3.2 down, so the distance has to be taken after scaling
    // each axis. Here it is the hypotenuse of 1.92 and 0.96, about 2.15 pixels, the length the
    // short drag in PlanMarkSetTest relies on.
    EXPECT_NEAR(g.shownDistance({50, 50}, {50.3, 50.3}), std::hypot(0.3 * 6.4, 0.3 * 3.2), kEps);

    // With an empty box the shown plan has no width to divide by, so both calls give no position
    // at all, and callers must check the result before they use it.
    const FloorPlanGeometry none = FloorPlanGeometry::fit({0, 0}, 2000, 1000);
    EXPECT_FALSE(none.tapToPercent({10, 10}));
    EXPECT_FALSE(none.moved({50, 50}, {5, 5})) << "no shown plan: the mark does not move";
}

TEST(PlanMarkRulesTest, StoredPlacesAndOnlineStates)
{
    // A place counts only if the value is text holding a JSON object in which both x and y are
    // numbers. Anything else gives no place rather than a partial one or a default of 0, which
    // would put the mark in the plan's corner.
    const struct {
        const char* name;
        std::optional<KvValue> value;
        std::optional<MarkPosition> at;
    } markers[] = {
        {"JSON object", KvValue(QStringLiteral(R"({"x": 22.5, "y": 35})")), MarkPosition {22.5, 35}},
        {"integers", KvValue(QStringLiteral(R"({"x":80,"y":75})")), MarkPosition {80, 75}},
        {"a coordinate as text", KvValue(QStringLiteral(R"({"x": "left", "y": 5})")), std::nullopt},
        {"a flag", KvValue(QStringLiteral(R"({"x": true, "y": 5})")), std::nullopt},
        {"one coordinate", KvValue(QStringLiteral(R"({"x": 1})")), std::nullopt},
        {"a list", KvValue(QStringLiteral("[1, 2]")), std::nullopt},
        {"not JSON", KvValue(QStringLiteral("not json")), std::nullopt},
        {"a number", KvValue(std::int64_t(5)), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : markers) {
        EXPECT_EQ(markrules::readMarker(c.value), c.at) << c.name;
    }

    // Only the flag true and the exact lower-case text "true" mean online. The number 1, the text
    // "1" and "TRUE" do not, so a looser conversion to bool would change which devices show as
    // online.
    const struct {
        std::optional<KvValue> value;
        bool active;
    } actives[] = {
        {KvValue(true), true},
        {KvValue(QStringLiteral("true")), true},
        {KvValue(std::int64_t(1)), false},
        {KvValue(QStringLiteral("1")), false},
        {KvValue(QStringLiteral("TRUE")), false},
        {KvValue(false), false},
        {std::nullopt, false},
    };
    for (const auto& c : actives) {
        EXPECT_EQ(markrules::readActive(c.value), c.active)
            << (c.value ? markrules::valueText(*c.value) : QStringLiteral("none")).toStdString();
    }
}

TEST(PlanMarkRulesTest, DeviceAndPointCardsFallBackInTheirOrder)
{
    Device device;
    device.name = QStringLiteral("WY-M4R-0104");
    device.type = QStringLiteral("M4R");
    markrules::Attributes attributes;
    // With no attributes and no label, the name and the id both come from the platform name, the
    // model from the device type, and the status is idle. The entity id is passed through as
    // given.
    DeviceMarkInfo bare = markrules::deviceInfo(attributes, device, QStringLiteral("uuid"));
    EXPECT_EQ(bare.deviceName, QStringLiteral("WY-M4R-0104")) << "no attribute, no label: the platform name";
    EXPECT_EQ(bare.deviceId, QStringLiteral("WY-M4R-0104"));
    EXPECT_EQ(bare.model, QStringLiteral("M4R"));
    EXPECT_EQ(bare.status, WyDeviceStatus::idle);
    EXPECT_EQ(bare.entityId, QStringLiteral("uuid"));

    device.label = QStringLiteral("Label");
    // The key is present but its text is empty, so looking only at whether the key exists would
    // show a blank name. The label, set just above, has to win over the platform name as well.
    attributes[QStringLiteral("deviceName")] = QString();
    attributes[QStringLiteral("deviceId")] = QStringLiteral("WY-1");
    attributes[QStringLiteral("model")] = QStringLiteral("J3");
    attributes[QStringLiteral("wyDeviceStatus")] = QStringLiteral(" 3 ");
    const DeviceMarkInfo full = markrules::deviceInfo(attributes, device, QStringLiteral("uuid"));
    EXPECT_EQ(full.deviceName, QStringLiteral("Label")) << "an empty attribute counts as none";
    EXPECT_EQ(full.deviceId, QStringLiteral("WY-1"));
    EXPECT_EQ(full.model, QStringLiteral("J3"));
    EXPECT_EQ(full.status, WyDeviceStatus::testing) << "read trimmed";
    // A card without a device name shows its device id instead, so the text on the plan is not
    // blank.
    DeviceMarkInfo unnamed;
    unnamed.deviceId = QStringLiteral("WY-1");
    EXPECT_EQ(unnamed.displayName(), QStringLiteral("WY-1"));

    Asset asset;
    asset.name = QStringLiteral("pt-1");
    EXPECT_EQ(markrules::pointName(asset), QStringLiteral("pt-1"));
    asset.label = QStringLiteral("Portal East");
    EXPECT_EQ(markrules::pointName(asset), QStringLiteral("Portal East"));

    // The key is trimmed, a number is taken as its text, and a blank key counts as none. "channel"
    // itself must be an object: a plain text "T1" there is not taken for the key.
    const struct {
        const char* info;
        std::optional<QString> key;
    } keys[] = {
        {R"({"channel": {"key": " R2 "}})", QStringLiteral("R2")},
        {R"({"channel": {"key": 5}})", QStringLiteral("5")},
        {R"({"channel": {"key": "  "}})", std::nullopt},
        {R"({"channel": "T1"})", std::nullopt},
        {R"({"device": {"deviceId": "x"}})", std::nullopt},
    };
    for (const auto& c : keys) {
        EntityRelation relation;
        relation.additionalInfo = parseJson(std::string(c.info));
        EXPECT_EQ(markrules::channelKey(relation), c.key) << c.info;
    }
}

TEST(PlanMarkRulesTest, MetricKeysAndLatestValues)
{
    // A JSON list gives its entries as text in their order, so [1, "b"] becomes "1" and "b". Text
    // that does not parse is taken as one key. An object, empty text or a number value gives no
    // keys.
    const struct {
        std::optional<KvValue> value;
        QStringList keys;
    } fields[] = {
        {KvValue(QStringLiteral(R"(["displacementX","displacementY"])")),
            {QStringLiteral("displacementX"), QStringLiteral("displacementY")}},
        {KvValue(QStringLiteral("displacementX")), {QStringLiteral("displacementX")}}, // text that is no JSON
        {KvValue(QStringLiteral(R"([1, "b"])")), {QStringLiteral("1"), QStringLiteral("b")}},
        {KvValue(QStringLiteral(R"({"a": 1})")), {}},
        {KvValue(QString()), {}},
        {KvValue(std::int64_t(3)), {}},
        {std::nullopt, {}},
    };
    for (const auto& c : fields) {
        EXPECT_EQ(markrules::fieldKeys(c.value), c.keys)
            << (c.value ? markrules::valueText(*c.value) : QStringLiteral("none")).toStdString();
    }

    EXPECT_EQ(markrules::latestNumber(KvValue(std::int64_t(2))), 2.0);
    EXPECT_EQ(markrules::latestNumber(KvValue(-2.5)), -2.5);
    EXPECT_EQ(markrules::latestNumber(KvValue(QStringLiteral(" 0.75 "))), 0.75);
    EXPECT_EQ(markrules::latestNumber(KvValue(QStringLiteral("abc"))), std::nullopt);
    // Text-to-number conversions commonly accept "nan" as a double. It is refused here because it
    // has no place on a scale and compares false with any threshold.
    EXPECT_EQ(markrules::latestNumber(KvValue(QStringLiteral("nan"))), std::nullopt);
    EXPECT_EQ(markrules::latestNumber(KvValue(true)), std::nullopt) << "flags are no values here";
    EXPECT_EQ(markrules::latestValueText(1.5), QStringLiteral("1.500"));
    // Three decimals are always shown, and a small negative value keeps its sign after rounding to
    // zero, so -0.0004 reads "-0.000".
    EXPECT_EQ(markrules::latestValueText(-0.0004), QStringLiteral("-0.000"));
    EXPECT_EQ(markrules::latestValueText(std::nullopt), QStringLiteral("--"));
}

TEST(PlanMarkSetTest, DragsRestoreShortMovesAndStoreLongOnes)
{
    const FloorPlanGeometry g = FloorPlanGeometry::fit({800, 320}, 2000, 1000); // 640 x 320 shown
    PlanMarkSet set;
    ASSERT_TRUE(set.beginLoad());
    EXPECT_FALSE(set.beginLoad()) << "a load asked for while one runs is dropped";
    // The order given here fixes the indexes used below: 0 is the device, 1 the point and 2 the
    // user. Drags and isShown work on these places in the list.
    set.finishLoad({mark(EntityType::DEVICE, 10, 10), mark(EntityType::ASSET, 50, 50), mark(EntityType::USER, 5, 5)});
    EXPECT_FALSE(set.loading());

    EXPECT_EQ(set.deviceCount(), 1);
    EXPECT_EQ(set.pointCount(), 1);
    EXPECT_FALSE(set.isShown(set.marks()[0])) << "devices start hidden";
    EXPECT_TRUE(set.isShown(set.marks()[1]));
    EXPECT_TRUE(set.isShown(set.marks()[2])) << "other entities are always shown";
    set.setPointsShown(false);
    EXPECT_FALSE(set.isShown(set.marks()[1]));
    EXPECT_EQ(set.pointCount(), 1) << "counted whether shown or not";

    // A drag has no start call: the first moveMark keeps the mark's place as the origin. Without
    // such a move there is nothing to restore or store.
    EXPECT_EQ(set.endDrag(1, g), PlanMarkSet::DragEnd::nothing) << "never moved";
    set.moveMark(1, {50.2, 50});
    // The distance is measured from the origin (50, 50), not from the previous move. If each move
    // replaced the origin, a long drag made of tiny steps would be taken for a short one and put
    // back.
    set.moveMark(1, {50.3, 50.3}); // 2.1 shown pixels from where the drag began
    EXPECT_EQ(set.endDrag(1, g), PlanMarkSet::DragEnd::restored);
    EXPECT_EQ(set.marks()[1].at, (MarkPosition {50, 50}));

    set.moveMark(1, {51, 50});
    // Only the last place counts: the mark was 6.4 pixels away at 51, but is stored at 50.5, which
    // is 0.5 * 6.4 = 3.2 pixels from the origin. The limit for storing thus lies between the 2.1
    // pixels above and 3.2.
    set.moveMark(1, {50.5, 50}); // 3.2 pixels: stored
    EXPECT_EQ(set.endDrag(1, g), PlanMarkSet::DragEnd::store);
    EXPECT_EQ(set.marks()[1].at, (MarkPosition {50.5, 50}));
    EXPECT_EQ(set.endDrag(1, g), PlanMarkSet::DragEnd::nothing) << "the origin is taken once";

    // Leaves a drag open on index 0 on purpose. After the load below, index 0 may be another
    // entity, so an origin kept from before could send the new mark to the old one's place. The
    // move of index 9 must be ignored, as the list has three marks.
    set.moveMark(0, {40, 40});
    set.moveMark(9, {40, 40}); // no such mark
    ASSERT_TRUE(set.beginLoad());
    set.finishLoad({mark(EntityType::DEVICE, 40, 40)});
    EXPECT_EQ(set.endDrag(0, g), PlanMarkSet::DragEnd::nothing) << "a load forgets the drags under way";
}

// Searching ignores case and surrounding spaces, and matches the type both as stored and as its
// label in the given language. The expected lists also pin the order, which is that of the
// appends.
TEST(ProjectListModelTest, SearchCoversNameTypeLabelAndLocationOnly)
{
    ProjectListModel model;
    const quint64 load = model.beginLoad();
    // The code and manager are the same for every project, so a search that looked at them would
    // return all four ids instead of an empty text.
    const auto add = [&](const char* id, const char* name, std::optional<QString> type,
                         std::optional<QString> location = std::nullopt) {
        ProjectInfo p;
        p.id = AssetId(QString::fromLatin1(id));
        p.name = QString::fromUtf8(name);
        p.monitoringType = std::move(type);
        p.location = std::move(location);
        p.projectCode = QStringLiteral("CODE-1");
        p.manager = QStringLiteral("Manager");
        model.append(load, p);
    };
    add("a", "North", QStringLiteral("BRIDGE"));
    // The stored type is Chinese, so "bridge" can find this project only through the English
    // label. Project "a" is the reverse case: its stored BRIDGE is found by the Chinese word
    // through the zhCN label.
    add("b", "South", QStringLiteral("桥梁"), QStringLiteral("Harbour"));
    add("c", "Hall", QStringLiteral("古建築"));
    // Has neither type nor location, so filtering must cope with both being absent; it is still
    // found by part of its name.
    add("d", "Plain", std::nullopt);

    const auto ids = [&](const QString& search, AppLanguage language) {
        QStringList out;
        for (const ProjectInfo* p : model.filtered(search, language)) {
            out << p->id.id();
        }
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(ids(QStringLiteral("bridge"), AppLanguage::en), QStringLiteral("a,b"))
        << "the label finds a Chinese type";
    EXPECT_EQ(ids(QStringLiteral("桥梁"), AppLanguage::zhCN), QStringLiteral("a,b"));
    EXPECT_EQ(ids(QStringLiteral("ANCIENT"), AppLanguage::en), QStringLiteral("c")) << "either Chinese script";
    EXPECT_EQ(ids(QStringLiteral(" harb "), AppLanguage::en), QStringLiteral("b")) << "location, trimmed";
    EXPECT_EQ(ids(QStringLiteral("   "), AppLanguage::en), QStringLiteral("a,b,c,d"));
    EXPECT_EQ(ids(QStringLiteral("code-1"), AppLanguage::en), QString()) << "the code is not searched";
    EXPECT_EQ(ids(QStringLiteral("manager"), AppLanguage::en), QString());
    EXPECT_EQ(ids(QStringLiteral("pla"), AppLanguage::en), QStringLiteral("d"));
}

TEST(ProjectListModelTest, ANewLoadDropsWhatAnOlderOneStillDelivers)
{
    ProjectListModel model;
    ProjectInfo a;
    a.id = AssetId(QStringLiteral("a"));
    ProjectInfo b;
    b.id = AssetId(QStringLiteral("b"));
    // beginLoad hands out a number that each append must bring along. Starting another load makes
    // the earlier number stale, so late replies cannot mix into the new list, and the return value
    // tells the sender whether its item was taken.
    const quint64 first = model.beginLoad();
    EXPECT_TRUE(model.append(first, a));
    // The list is emptied when the refresh starts, not when its first item arrives. That is also
    // why "a" can be added again below without counting as a duplicate.
    const quint64 refresh = model.beginLoad();
    EXPECT_TRUE(model.projects().empty());
    EXPECT_FALSE(model.append(first, b)) << "the replaced load's later items are dropped";
    EXPECT_TRUE(model.append(refresh, a));
    EXPECT_FALSE(model.append(refresh, a)) << "listed once";
    EXPECT_TRUE(model.append(refresh, b));
    model.remove(a.id);
    ASSERT_EQ(model.projects().size(), 1u);
    EXPECT_EQ(model.projects()[0].id, b.id);
}

// The column count is the smallest that keeps a cell within 240 after taking off gaps of 8. At
// 1000, four columns would give (1000 - 24) / 4 = 244, so there are five of (1000 - 32) / 5 =
// 193.6. At 488, two columns fit exactly; one more unit forces a third.
TEST(ProjectListModelTest, GridCellsAreAtMost240Wide)
{
    const struct {
        double width;
        int columns;
        double cell;
    } cases[] = {
        {0, 1, 0}, {200, 1, 200}, {240, 1, 240}, {241, 2, 116.5}, {488, 2, 240}, {489, 3, 473.0 / 3}, {1000, 5, 193.6}};
    for (const auto& c : cases) {
        const ProjectGridShape shape = ProjectGridShape::forWidth(c.width);
        EXPECT_EQ(shape.columns, c.columns) << c.width;
        EXPECT_NEAR(shape.cellWidth, c.cell, 1e-6) << c.width;
        EXPECT_LE(shape.cellWidth, ProjectGridShape::kMaxCellWidth);
    }
    // Three items in two columns make two rows of 264 with one gap of 8 between them, 536 in all.
    // No items must give 0, not a height of minus one gap.
    EXPECT_EQ(ProjectGridShape::forWidth(488).height(3), 2 * 264 + 8);
    EXPECT_EQ(ProjectGridShape::forWidth(488).height(0), 0);
}

TEST(DataCenterModelTest, SizesAndDates)
{
    // The unit is chosen from the byte count before rounding, so 1048575 bytes, one short of a
    // megabyte, still shows as 1024.0 KB. Below 1024 the count is whole and has no decimal.
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
        {5 * 1048576 + 524288, "5.5 MB"}};
    for (const auto& c : sizes) {
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
    // Day 5, month 1 and hour 14 keep the languages apart: en puts the month first, zhHK the day,
    // zhCN the year, and ru pads day and month to two digits. The clock is 24-hour in each.
    const QDateTime at(QDate(2025, 1, 5), QTime(14, 3));
    EXPECT_EQ(formatFileDate(at, AppLanguage::en), QStringLiteral("1/5/2025 14:03"));
    EXPECT_EQ(formatFileDate(at, AppLanguage::zhCN), QStringLiteral("2025/1/5 14:03"));
    EXPECT_EQ(formatFileDate(at, AppLanguage::zhHK), QStringLiteral("5/1/2025 14:03"));
    EXPECT_EQ(formatFileDate(at, AppLanguage::ru), QStringLiteral("05.01.2025 14:03"));
}

TEST(DataCenterModelTest, ListsDirectVisibleFilesNewestFirstAndMakesTheProjectFolder)
{
    QTemporaryDir save;
    ASSERT_TRUE(save.isValid());
    // The project id becomes a folder name under the save folder, so an id that would climb out of
    // it or add a level is refused with an exception. No id at all means the save folder itself.
    EXPECT_THROW(dataCenterFolder(save.path(), QStringLiteral("..")), UnsafePathComponentError);
    EXPECT_THROW(dataCenterFolder(save.path(), QStringLiteral("a/b")), UnsafePathComponentError);
    EXPECT_EQ(dataCenterFolder(save.path(), std::nullopt), save.path());
    const QString folder = dataCenterFolder(save.path(), QStringLiteral("a1000000-0000-4000-8000-000000000002"));
    EXPECT_TRUE(listDataFiles(folder).empty()) << "a missing project folder is created";
    EXPECT_TRUE(QDir(folder).exists());

    // ASSERT_TRUE needs a function that returns nothing, and when it fails it leaves only this
    // lambda, not the whole test.
    const auto write = [&](const QString& name, int bytes, int secondsAgo) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        f.close();
        // The file is closed and opened again so that the buffered bytes are written before the
        // time is set; a later write would move the time to now. Append is used because opening
        // with WriteOnly alone would empty the file.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
    };
    write(QStringLiteral("old.csv"), 10, 3600);
    write(QStringLiteral("new.xlsx"), 2048, 60);
    // This is the newest file, so it would come first if hidden files were listed.
    write(QStringLiteral(".hidden.csv"), 5, 1);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    const std::vector<DataFile> files = listDataFiles(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, QStringLiteral("new.xlsx"));
    EXPECT_EQ(files[0].size, 2048);
    EXPECT_EQ(files[1].name, QStringLiteral("old.csv"));

    // The result names the paths that could not be deleted. A missing file is reported and does
    // not keep the existing one from being removed, as the count below shows.
    EXPECT_EQ(deleteDataFiles({files[1].path, QDir(folder).filePath(QStringLiteral("gone.csv"))}),
        QStringList {QDir(folder).filePath(QStringLiteral("gone.csv"))});
    EXPECT_EQ(listDataFiles(folder).size(), 1u);
}

TEST(ProjectEditorModelTest, ChecksInOrderAndReadsTheUploadReply)
{
    ProjectForm form;
    // The first problem in the order name, code, type is the one reported, so the all-empty form
    // gives noName. Spaces count as empty, and a type outside the usual codes, such as "Harbour
    // works", is accepted.
    const struct {
        const char* name;
        const char* code;
        std::optional<QString> type;
        std::optional<ProjectFormProblem> problem;
    } cases[] = {
        {"", "", std::nullopt, ProjectFormProblem::noName},
        {"  ", "X", QStringLiteral("DAM"), ProjectFormProblem::noName},
        {"A", " ", QStringLiteral("DAM"), ProjectFormProblem::noCode},
        {"A", "X", std::nullopt, ProjectFormProblem::noType},
        {"A", "X", QStringLiteral("Harbour works"), std::nullopt},
    };
    for (const auto& c : cases) {
        form.name = QString::fromLatin1(c.name);
        form.code = QString::fromLatin1(c.code);
        form.monitoringType = c.type;
        EXPECT_EQ(checkProjectForm(form), c.problem) << c.name << "/" << c.code;
    }

    const Json reply = parseJson(std::string(R"({"id": {"id": "img-9", "entityType": "TB_RESOURCE"},
        "createdTime": 1735689600123, "publicLink": "/api/images/public/k", "descriptor": {"width": 800, "height": 600}})"));
    // The prefix is joined as it stands, so the space in the plan's name comes from the caller.
    // The plan's id is made from the reply's createdTime, while the image's own id goes into
    // imageResourceId.
    const FloorPlan plan = floorPlanFromUpload(reply, QStringLiteral("Tunnel "));
    EXPECT_EQ(plan.toJson(), parseJson(std::string(R"({"id": "floor-plan-1735689600123", "name": "Tunnel 平面图",
        "floorLevel": "平面图", "imageResourceId": "img-9", "publicLink": "/api/images/public/k", "imageWidth": 800,
        "imageHeight": 600, "scale": 100, "unit": "米", "displayOrder": 1})")));

    // In turn the replies lack the image id, the descriptor and the creation time, and the last
    // has a width that is not whole. Each must throw instead of giving a plan with made-up values.
    for (const char* bad : {R"({"createdTime": 1, "descriptor": {}})", R"({"createdTime": 1, "id": {"id": "x"}})",
             R"({"id": {"id": "x"}, "descriptor": {}})",
             R"({"createdTime": 1, "id": {"id": "x"}, "descriptor": {"width": 10.5, "height": 2}})"}) {
        EXPECT_THROW(floorPlanFromUpload(parseJson(std::string(bad)), QString()), JsonReadError) << bad;
    }

    // A quote would end the file name early and a line break would end the header line, so each
    // such character becomes an underscore: the quote gives one, CR and LF give two. The content
    // must pass through byte for byte, including the non-ASCII 0x89.
    const QByteArray body
        = multipartFileBody("B", "file", QStringLiteral("a\"b\r\n.png"), "image/png", QByteArray("\x89PNG", 4));
    EXPECT_TRUE(body.startsWith("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a_b__.png\"\r\n"));
    EXPECT_TRUE(body.endsWith(QByteArray("\x89PNG", 4) + "\r\n--B--\r\n"));
}

TEST(DeviceBindModelTest, TypesOfEveryMetricOptionOnceInOrder)
{
    // J3 appears in both the enabled and the disabled option but is expected once, and M4D comes
    // only from the disabled one, so disabled options count too. The result is sorted, not in the
    // order of the options.
    SysDictOption enabled {QStringLiteral("displacementX"), true, SysDictOption::Metadata {QStringList {"M4R", "J3"}}};
    SysDictOption disabled {QStringLiteral("temperature"), false, SysDictOption::Metadata {QStringList {"M4D", "J3"}}};
    SysDictOption bare {QStringLiteral("x"), true, std::nullopt};
    SysDictionaries dictionaries;
    dictionaries[QStringLiteral("monitoring-metric")] = {enabled, disabled, bare};
    // Z9 sits in another dictionary and must not appear: only the options under
    // "monitoring-metric" are read.
    dictionaries[QStringLiteral("alarm-level")] = {
        SysDictOption {QStringLiteral("CRITICAL"), true, SysDictOption::Metadata {QStringList {QStringLiteral("Z9")}}}};
    EXPECT_EQ(bindDeviceTypes(dictionaries), (QStringList {"J3", "M4D", "M4R"}));
    EXPECT_TRUE(bindDeviceTypes({}).isEmpty());

    // Choosing a second type while the first still loads makes the first number stale, so a slow
    // J3 reply can be told apart and dropped instead of replacing the M4R devices.
    BindLoads loads;
    const quint64 first = loads.begin(QStringLiteral("J3"));
    const quint64 second = loads.begin(QStringLiteral("M4R"));
    EXPECT_FALSE(loads.isLatest(first));
    EXPECT_TRUE(loads.isLatest(second));
}
