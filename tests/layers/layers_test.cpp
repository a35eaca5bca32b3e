/*
 * Checks the source tree against the layer table, and checks the checker itself against examples
 * whose outcome is known. The first two tests take the real sources and the real table, so a new
 * include or table row can make them fail. The verdict and parser tests work on literal paths and
 * text without touching the disk. The fixture tests write a small tree into a temporary folder and
 * run resolve() and checkTree() over it. Both the real and the small tree are paired with the
 * installed Qt headers, so WY_QT_HEADERS must name that folder for Gui includes to be recognised.
 */
#include "include_scan.h"
#include "layer_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using layers::IncludeLine;
using layers::IncludeTarget;
using layers::Verdict;
using Kind = IncludeTarget::Kind;

// The macros are fixed at compile time; their order here follows the members of SourceTree, root
// first and Qt headers second.
layers::SourceTree realTree()
{
    return {WY_SOURCE_DIR, WY_QT_HEADERS};
}

// One message per line for a failure text; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

TEST(LayersTest, EveryIncludeOfTheTreeKeepsTheLayerOrder)
{
    const auto tree = realTree();
    // Guard against a walk that sees nothing: every row of the table has files, and Qt's headers are found.
    std::set<std::string> rowsSeen;
    for (const auto& file : layers::sourceFiles(tree.root)) {
        if (const auto* rule = layers::ruleOf(layers::layerOf(file))) {
            rowsSeen.insert(std::string(rule->layer));
        }
    }
    // EXPECT rather than ASSERT, so that one run names each row without files. A row added to the
    // table before its folder has a source file fails here.
    for (const auto& rule : layers::layerRules()) {
        EXPECT_TRUE(rowsSeen.count(std::string(rule.layer)))
            << "no file of layer " << rule.layer << " under " << tree.root;
    }
    // This has to stop the test: if the Qt folder were wrong, QWidget would not be classed as
    // QtGui, and Gui includes below kit would pass unnoticed in the check that follows.
    ASSERT_EQ(layers::resolve(tree, "src/core/x.cpp", {1, true, "QWidget"}).kind, Kind::QtGui)
        << "Qt headers not found under " << tree.qtHeaders;

    const auto problems = layers::checkTree(tree);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Each row may list only rows of a strictly lower level, which also rules out cycles between rows:
// kit at level 6 may list engine at 5, while state and engine, both at 5, may not list each other.
// judge() uses the levels just to word a refusal, so without this test a wrong level would show
// only as a misleading message.
TEST(LayersTest, TheRuleTableOnlyPointsDown)
{
    const auto* kit = layers::ruleOf("kit");
    ASSERT_NE(kit, nullptr);
    for (const auto& rule : layers::layerRules()) {
        for (const auto used : rule.mayInclude) {
            // The wildcard of the main row is no layer name, and ruleOf() would find no row for
            // it.
            if (used == "*") {
                continue;
            }
            const auto* lower = layers::ruleOf(used);
            ASSERT_NE(lower, nullptr) << rule.layer << " names an unknown layer " << used;
            EXPECT_LT(lower->level, rule.level) << rule.layer << " may include " << used;
        }
        // describe() words a refused Qt Gui include as "below kit", so the rows from core to
        // engine must have the flag off.
        if (rule.level < kit->level) {
            EXPECT_FALSE(rule.qtGui) << rule.layer << " lies below kit";
        }
    }
    // judge() compares these paths as exact strings. After a rename the entry would silently match
    // nothing, so each one must still name a file on disk.
    for (const auto& allowance : layers::fileAllowances()) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(WY_SOURCE_DIR) / std::string(allowance.includedFile)))
            << allowance.includedFile;
    }
}

// judge() looks only at the paths and the table, so the files named here need not exist. The three
// refusals differ by level: hub (1) including engine_bridge.h of engine (5) is Above, hub
// including model (1) is Beside, and storage (4) including hub (1) is NotAllowed, because hub is
// lower but missing from storage's row.
TEST(LayersTest, ClassifierVerdicts)
{
    struct Case {
        const char* file;
        Kind kind;
        // Read by judge() for ProjectFile only, where it must be repository-relative; for the
        // other kinds it just labels a failure.
        const char* included;
        Verdict expected;
    };
    const Case cases[] = {
        {"src/core/log.cpp", Kind::ProjectFile, "src/core/json.h", Verdict::Allowed},
        {"src/core/log.cpp", Kind::ProjectFile, "src/app/router/router.h", Verdict::Above},
        {"src/model/target.cpp", Kind::ProjectFile, "src/platform/x.h", Verdict::Above},
        {"src/discovery/d.cpp", Kind::ProjectFile, "src/storage/wy_device_repository.h", Verdict::Allowed},
        {"src/state/s.cpp", Kind::ProjectFile, "src/discovery/d.h", Verdict::Beside},
        {"src/engine/e.cpp", Kind::ProjectFile, "src/state/s.h", Verdict::Beside},
        {"src/kit/k.cpp", Kind::ProjectFile, "src/engine/engine_bridge.h", Verdict::Allowed},
        // hub: core and the shared codec and ABI only
        {"src/hub/sync_job.h", Kind::ProjectFile, "src/engine/engine_messages.h", Verdict::Allowed},
        {"src/hub/sync_job.h", Kind::ProjectFile, "src/engine/engine_bridge.h", Verdict::Above},
        {"src/hub/sync_job.h", Kind::ProjectFile, "src/model/target.h", Verdict::Beside},
        {"src/storage/st.cpp", Kind::ProjectFile, "src/hub/record_protocol.h", Verdict::NotAllowed},
        // Qt Gui below kit
        {"src/storage/picture.h", Kind::QtGui, "QImage", Verdict::QtGuiBelowKit},
        {"src/hub/export_job.cpp", Kind::QtGui, "QtGui/QColor", Verdict::QtGuiBelowKit},
        {"src/kit/toast.cpp", Kind::QtGui, "QWidget", Verdict::Allowed},
        {"src/storage/st.cpp", Kind::External, "QString", Verdict::Allowed},
        // view areas
        // device_home is an area like any other: its pages only (the device page), nothing else of it
        {"src/ui/device_list/a.cpp", Kind::ProjectFile, "src/ui/device_home/device_overview.h", Verdict::Allowed},
        {"src/ui/projects/a.cpp", Kind::ProjectFile, "src/ui/device_home/device_overview.h", Verdict::Allowed},
        {"src/ui/device_list/a.cpp", Kind::ProjectFile, "src/ui/device_home/once_signal.h", Verdict::Beside},
        {"src/ui/targets/a.cpp", Kind::ProjectFile, "src/ui/device_home/history_image.h", Verdict::Beside},
        {"src/ui/device_home/a.cpp", Kind::ProjectFile, "src/app/device_page/device_views.h", Verdict::Allowed},
        {"src/ui/targets/a.cpp", Kind::ProjectFile, "src/ui/roi/roi_painter.h", Verdict::Allowed},
        {"src/ui/device_home/a.cpp", Kind::ProjectFile, "src/ui/roi/roi_painter.h", Verdict::Allowed},
        {"src/ui/device_home/a.cpp", Kind::ProjectFile, "src/ui/device_list/device_item.h", Verdict::Beside},
        {"src/ui/device_home/a.cpp", Kind::ProjectFile, "src/ui/device_list/device_list_pages.h", Verdict::Beside},
        {"src/kit/k.cpp", Kind::ProjectFile, "src/ui/device_home/device_overview.h", Verdict::Above},
        {"src/app/a.cpp", Kind::ProjectFile, "src/ui/device_home/device_overview.h", Verdict::Above},
        {"src/ui/roi/roi_painter.cpp", Kind::ProjectFile, "src/ui/device_home/x.h", Verdict::Above},
        {"src/ui/targets/a.cpp", Kind::ProjectFile, "src/ui/device_list/x.h", Verdict::Beside},
        {"src/app/router/router.cpp", Kind::ProjectFile, "src/ui/device_list/x.h", Verdict::Above},
        // tools, the composition root, files in no layer
        {"tools/device-sim/sim.cpp", Kind::ProjectFile, "src/ui/device_home/x.h", Verdict::Allowed},
        {"src/app/a.cpp", Kind::ProjectFile, "tools/device-sim/sim_device.h", Verdict::Above},
        {"src/main.cpp", Kind::ProjectFile, "src/ui/device_list/x.h", Verdict::Allowed},
        {"src/main.cpp", Kind::ProjectFile, "src/client/product_client.h", Verdict::Allowed},
        {"src/client/product_client.cpp", Kind::ProjectFile, "src/ui/account/x.h", Verdict::Allowed},
        {"src/ui/account/a.cpp", Kind::ProjectFile, "src/client/product_client.h", Verdict::Above},
        {"src/misc/a.cpp", Kind::ProjectFile, "src/core/log.h", Verdict::NoLayer},
        {"src/core/a.cpp", Kind::ProjectFile, "src/misc/b.h", Verdict::NoLayer},
        {"src/core/a.cpp", Kind::Unresolved, "nowhere.h", Verdict::Unresolved},
    };
    // No asLayer is passed, so each file is judged for the layer its own path gives.
    for (const auto& c : cases) {
        EXPECT_EQ(layers::judge(c.file, {c.kind, c.included}).verdict, c.expected) << c.file << " -> " << c.included;
    }
    // Pins the full wording once. The line number 7 and the quoted include are passed through as
    // given, while both layer names come from the judgement.
    EXPECT_EQ(layers::describe(layers::judge("src/core/log.cpp", {Kind::ProjectFile, "src/app/router/router.h"}),
                  "src/core/log.cpp", 7, "\"app/router/router.h\""),
        "src/core/log.cpp:7: includes \"app/router/router.h\" (layer app) above its own layer core");
}

TEST(LayersTest, ParsesLiveIncludesOnly)
{
    const std::string text = R"src(#include "core/log.h"
  #  include   <QString>
// #include "app/commented.h"
/* #include "app/block.h"
#include "app/block2.h" */
const char* s = "/*"; // a string opens no comment
#include <vector> // trailing comment
const char* raw = R"x(/* #include "app/raw.h")x";
#if 0
#include "app/dead.h"
#ifdef X
#include "app/dead2.h"
#endif
#else
#include "app/live_else.h"
#endif
int n = 1'000'000; char q = '"';
#ifdef Q_OS_WIN
#include <windows.h>
#endif
)src";
    const auto found = layers::parseIncludes(text);
    // IncludeLine has no equality operator, so its fields are compared as tuples.
    std::vector<std::tuple<int, bool, std::string>> got;
    for (const auto& inc : found) {
        got.emplace_back(inc.line, inc.angled, inc.path);
    }
    // Skipped lines still count, hence 15 for the include after #else. The #endif inside the dead
    // block closes only the nested #ifdef; taken for the end of "#if 0", it would upset what
    // follows. Conditions other than "#if 0" are not evaluated, so windows.h is reported on every
    // platform.
    const std::vector<std::tuple<int, bool, std::string>> expected {
        {1, false, "core/log.h"},
        {2, true, "QString"},
        {7, true, "vector"},
        {15, false, "app/live_else.h"},
        {19, true, "windows.h"},
    };
    EXPECT_EQ(got, expected);
}

// A small tree on disk: resolution and the whole check against files that exist.
class LayersTreeTest : public ::testing::Test {
protected:
    // Runs before each test, on a new fixture object. The random suffix keeps test processes
    // running at the same time out of each other's folders. The four files keep the layer order,
    // so a test starts from a tree without messages.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("wy-layers-" + std::to_string(std::random_device {}()));
        write("src/core/a.h", "#pragma once\n");
        write("src/core/sub/d.h", "#include \"../a.h\"\n");
        write("src/app/b.h", "#include \"core/a.h\"\n");
        write("tools/sim/c.h", "#include \"app/b.h\"\n");
    }
    // Also runs after a failed assertion, so the folder does not stay behind.
    void TearDown() override { fs::remove_all(m_root); }

    // Creates missing parent folders and replaces a file that already exists, which the breach
    // test relies on to change src/core/a.h. The stream is a temporary, closed at the end of the
    // statement, so the text is on disk before a check reads it.
    void write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << text;
    }
    layers::SourceTree tree() const { return {m_root, WY_QT_HEADERS}; }

    // Removed with everything in it by TearDown(), so it must only ever name the folder made for
    // this test.
    fs::path m_root;
};

TEST_F(LayersTreeTest, ResolvesIncludesAsTheBuildDoes)
{
    struct Case {
        const char* from;
        IncludeLine include;
        Kind kind;
        const char* path;
    };
    // The including files mostly do not exist: resolution needs just their folder. Paths come back
    // normalised, so "../a.h" from src/core/sub gives src/core/a.h. The generated header is not on
    // disk either, yet counts as a project file because its path starts with the folder of a
    // layer; nowhere/z.h has no such folder and stays unresolved. For kinds other than ProjectFile
    // the path is returned as written.
    const Case cases[] = {
        {"src/core/x.cpp", {1, false, "a.h"}, Kind::ProjectFile, "src/core/a.h"},
        {"src/core/sub/d.h", {1, false, "../a.h"}, Kind::ProjectFile, "src/core/a.h"},
        {"src/core/x.cpp", {1, false, "app/b.h"}, Kind::ProjectFile, "src/app/b.h"},
        {"src/core/x.cpp", {1, true, "app/b.h"}, Kind::ProjectFile, "src/app/b.h"},
        {"tools/other/main.cpp", {1, false, "c.h"}, Kind::ProjectFile, "tools/sim/c.h"},
        {"src/app/y.cpp", {1, false, "../../tools/sim/c.h"}, Kind::ProjectFile, "tools/sim/c.h"},
        {"src/app/y.cpp", {1, false, "app/l10n/generated.h"}, Kind::ProjectFile, "src/app/l10n/generated.h"},
        {"src/app/y.cpp", {1, false, "y.moc"}, Kind::External, "y.moc"},
        {"src/app/y.cpp", {1, false, "nowhere/z.h"}, Kind::Unresolved, "nowhere/z.h"},
        {"src/core/x.cpp", {1, true, "vector"}, Kind::External, "vector"},
        {"src/core/x.cpp", {1, true, "QString"}, Kind::External, "QString"},
        {"src/core/x.cpp", {1, true, "QtCore/QObject"}, Kind::External, "QtCore/QObject"},
        {"src/core/x.cpp", {1, true, "QWidget"}, Kind::QtGui, "QWidget"},
        {"src/core/x.cpp", {1, true, "QPixmap"}, Kind::QtGui, "QPixmap"},
        {"src/core/x.cpp", {1, true, "qwidget.h"}, Kind::QtGui, "qwidget.h"},
        {"src/core/x.cpp", {1, true, "QtGui/QColor"}, Kind::QtGui, "QtGui/QColor"},
        {"src/core/x.cpp", {1, true, "QtWidgets"}, Kind::QtGui, "QtWidgets"},
        {"src/core/x.cpp", {1, false, "QPainter"}, Kind::QtGui, "QPainter"},
    };
    for (const auto& c : cases) {
        const auto target = layers::resolve(tree(), c.from, c.include);
        EXPECT_EQ(target.kind, c.kind) << c.from << " " << c.include.shown();
        EXPECT_EQ(target.path, c.path) << c.from << " " << c.include.shown();
    }
}

TEST_F(LayersTreeTest, ReportsEachBreachWithFileAndLine)
{
    // Shows that the messages expected further down come from the files written in between.
    EXPECT_TRUE(layers::checkTree(tree()).empty()) << joined(layers::checkTree(tree()));

    write("src/core/a.h", "#pragma once\n\n#include \"app/b.h\"\n#include <QImage>\n");
    write("src/misc/m.h", "#pragma once\n");
    // the codec hub shares may use only what hub may
    write("src/engine/engine_bridge.h", "#pragma once\n");
    // Judged twice: as an engine file it includes its own layer, which is fine; as a file of hub
    // (level 1) it reaches engine (level 5), and engine_bridge.h has no allowance.
    write("src/engine/engine_messages.h", "#include \"engine/engine_bridge.h\"\n");
    // another area may open the device page, but nothing else of its area, and the page's
    // header, which it shares with them, may not hand them the rest of the area either
    write("src/ui/device_home/x.h", "#pragma once\n");
    write("src/ui/device_home/device_overview.h", "#include \"ui/device_home/x.h\"\n");
    write("src/ui/targets/t.cpp", "#include \"ui/device_home/device_overview.h\"\n#include \"ui/device_home/x.h\"\n");
    // The comparison includes the order: files sorted by path, then the lines within a file.
    EXPECT_EQ(layers::checkTree(tree()),
        (std::vector<std::string> {
            "src/core/a.h:3: includes \"app/b.h\" (layer app) above its own layer core",
            "src/core/a.h:4: includes <QImage> (Qt Gui/Widgets) in its own layer core, below kit",
            "src/engine/engine_messages.h:1: includes \"engine/engine_bridge.h\" (layer engine) above layer hub "
            "(which shares this file)",
            "src/misc/m.h:1: lies in no layer; give its folder a row in tests/layers/layer_rules.cpp",
            "src/ui/device_home/device_overview.h:1: includes \"ui/device_home/x.h\" (layer ui/device_home) beside "
            "layer ui/* (which shares this file); layers of one level do not include each other",
            "src/ui/targets/t.cpp:2: includes \"ui/device_home/x.h\" (layer ui/device_home) beside its own layer "
            "ui/targets; layers of one level do not include each other",
        }));
}

// The logic part of a view area builds without widgets: a Widgets header is reported where the logic file
// brings it in, also when it comes through a file of a lower layer; Qt Gui is allowed there, and the area's
// widget files beside logic/ may use anything their layer may.
TEST_F(LayersTreeTest, TheLogicPartOfAnAreaReachesNoWidgetsHeader)
{
    // QColor belongs to Qt Gui but not to Widgets, so a logic file may reach it through this
    // header.
    write("src/kit/plain.h", "#pragma once\n#include <QColor>\n");
    write("src/kit/button.h", "#pragma once\n#include \"kit/plain.h\"\n#include <QPushButton>\n");
    // Puts one more file between the logic part and QPushButton, so that a search of direct
    // includes alone would miss it.
    write("src/kit/bar.h", "#pragma once\n#include \"kit/button.h\"\n");
    write("src/ui/targets/logic/rules.h", "#pragma once\n#include <QImage>\n#include \"kit/plain.h\"\n");
    // Lies beside logic/, so the Widgets rule does not apply to it, neither for QWidget nor for
    // what bar.h brings in.
    write("src/ui/targets/page.cpp",
        "#include \"ui/targets/logic/rules.h\"\n#include <QWidget>\n#include \"kit/bar.h\"\n");
    EXPECT_TRUE(layers::checkTree(tree()).empty()) << joined(layers::checkTree(tree()));

    // Reaches Qt Gui only, through rules.h, and so must give no message.
    write("src/ui/targets/logic/model.h", "#pragma once\n#include \"ui/targets/logic/rules.h\"\n");
    // The second include breaks the rule through other files and the third directly, here with the
    // module folder in the name.
    write("src/ui/targets/logic/model.cpp",
        "#include \"ui/targets/logic/model.h\"\n#include \"kit/bar.h\"\n#include <QtWidgets/QLabel>\n");
    write("src/ui/workorders/logic/a.h", "#pragma once\n#include <QListView>\n");
    // The message for bar.h is placed at the logic file's own include, and its chain starts with
    // the file after bar.h. The kit headers get no message, since kit may use widgets.
    EXPECT_EQ(layers::checkTree(tree()),
        (std::vector<std::string> {
            "src/ui/targets/logic/model.cpp:2: includes \"kit/bar.h\", which reaches a Qt Widgets header "
            "(\"kit/button.h\" -> <QPushButton>) in the logic part of ui/targets; widgets go beside logic/, not in it",
            "src/ui/targets/logic/model.cpp:3: includes <QtWidgets/QLabel> (Qt Widgets) in the logic part of "
            "ui/targets; widgets go beside logic/, not in it",
            "src/ui/workorders/logic/a.h:2: includes <QListView> (Qt Widgets) in the logic part of ui/workorders; "
            "widgets go beside logic/, not in it",
        }));
}

} // namespace
