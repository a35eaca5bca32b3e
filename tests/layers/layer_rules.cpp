#include "layer_rules.h"

#include <algorithm>

namespace layers {

// The layer order, lowest first. A layer includes its own files and the layers listed in its row, nothing
// else; rows of one level are peers that do not include each other.
//
// - state, discovery and engine are peers above storage: none includes another today (discovery reads the
//   saved devices of storage; engine needs only its own codec).
// - hub, the measurement engine library, uses core only (its plain part, wy_core_plain: the build gives hub
//   no Qt), plus the three engine files it shares with the client-side bridge: the message codec and the C
//   ABI, library wy_engine_codec (see fileAllowances()).
// - View areas: ui/roi (the painter) is the lowest, and every other area ("ui/*": device_home, device_list,
//   targets, measurement, ...) may use it but no other area, except for the pages named in fileAllowances().
//   The areas register the views the device page opens for its typed routes (app/device_page/device_views.h).
// - tools (the simulated peers) may include any library of src/; nothing of src/ includes tools/.
// - client is the product's composition (every view area registered); src/main.cpp, the composition root,
//   runs it and includes anything.
// - Each view area keeps what works without a display (rules, models, controllers) in its logic/ folder,
//   a library of its own: no Qt Widgets header there, directly or through what it includes (Qt Gui is
//   allowed: pictures and colours).
// - Below kit no Qt Gui or Widgets header: those libraries build and test without a display.
const std::vector<LayerRule>& layerRules()
{
    // clang-format off
    static const std::vector<LayerRule> rules {
        // layer           level  Qt Gui  may include (besides its own files)
        {"core",            0, false, {}},
        {"model",           1, false, {"core"}},
        {"hub",             1, false, {"core"}},
        {"platform",        2, false, {"core", "model"}},
        {"device",          3, false, {"core", "model", "platform"}},
        {"storage",         4, false, {"core", "model", "platform", "device"}},
        {"state",           5, false, {"core", "model", "platform", "device", "storage"}},
        {"discovery",       5, false, {"core", "model", "platform", "device", "storage"}},
        {"engine",          5, false, {"core", "model", "platform", "device", "storage"}},
        {"kit",             6, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine"}},
        {"app",             7, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine", "kit"}},
        {"ui/roi",          8, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine", "kit", "app"}},
        {"ui/*",            9, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine", "kit", "app", "ui/roi"}},
        {"tools",          10, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine", "hub", "kit", "app", "ui/roi", "ui/*"}},
        {"client",         10, true,  {"core", "model", "platform", "device", "storage", "state", "discovery",
                                       "engine", "kit", "app", "ui/roi", "ui/*"}},
        {"main",           11, true,  {"*"}},
    };
    // clang-format on
    return rules;
}

const std::vector<FileAllowance>& fileAllowances()
{
    static const std::vector<FileAllowance> allowances {
        // The engine library and the client's bridge speak one message codec over one C ABI.
        {"hub", "src/engine/engine_messages.h"},
        {"hub", "src/engine/bincode.h"},
        {"hub", "src/engine/hub_abi.h"},
        // The device page, which the device list, the projects and the work orders open.
        {"ui/*", "src/ui/device_home/device_overview.h"},
    };
    return allowances;
}

// Includes allowed for the time being while a file moves to its proper layer; each entry names both files
// exactly and goes when the move lands (the tree check reports an entry no include needs any more).
// Empty today: the tree holds the order.
const std::vector<TemporaryAllowance>& temporaryAllowances()
{
    static const std::vector<TemporaryAllowance> allowances {};
    return allowances;
}

const std::vector<std::string_view>& qtGuiModules()
{
    static const std::vector<std::string_view> modules {"QtGui", "QtWidgets", "QtOpenGL", "QtOpenGLWidgets", "QtSvg",
        "QtSvgWidgets", "QtCharts", "QtPrintSupport", "QtMultimediaWidgets", "QtWebEngineCore", "QtWebEngineWidgets",
        "QtQuick", "QtQuickWidgets"};
    return modules;
}

const std::vector<std::string_view>& qtWidgetsModules()
{
    static const std::vector<std::string_view> modules {"QtWidgets", "QtOpenGLWidgets", "QtSvgWidgets", "QtCharts",
        "QtPrintSupport", "QtMultimediaWidgets", "QtWebEngineWidgets", "QtQuickWidgets"};
    return modules;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "ui/device_list" -> "ui/*": the row of an upper view area.
std::string_view rowName(std::string_view layer)
{
    if (startsWith(layer, "ui/") && layer != "ui/roi") {
        return "ui/*";
    }
    return layer;
}

bool mayInclude(const LayerRule& rule, std::string_view layer)
{
    const std::string_view row = rowName(layer);
    return std::any_of(rule.mayInclude.begin(), rule.mayInclude.end(),
        [&](std::string_view allowed) { return allowed == "*" || allowed == row; });
}

} // namespace

bool isLogicFile(std::string_view repoPath)
{
    if (!startsWith(repoPath, "src/ui/")) {
        return false;
    }
    const std::string_view rest = repoPath.substr(7);
    const auto slash = rest.find('/');
    return slash != std::string_view::npos && slash > 0 && startsWith(rest.substr(slash + 1), "logic/");
}

std::string layerOf(std::string_view repoPath)
{
    if (repoPath == "src/main.cpp") {
        return "main";
    }
    if (startsWith(repoPath, "tools/")) {
        return "tools";
    }
    if (!startsWith(repoPath, "src/")) {
        return {};
    }
    std::string_view rest = repoPath.substr(4);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view folder = rest.substr(0, slash);
    if (folder == "ui") {
        rest = rest.substr(slash + 1);
        const auto areaEnd = rest.find('/');
        if (areaEnd == std::string_view::npos || areaEnd == 0) {
            return {};
        }
        return "ui/" + std::string(rest.substr(0, areaEnd));
    }
    if (folder == "main" || folder == "tools" || ruleOf(folder) == nullptr) {
        return {};
    }
    return std::string(folder);
}

const LayerRule* ruleOf(std::string_view layer)
{
    if (layer.empty()) {
        return nullptr;
    }
    const std::string_view row = rowName(layer);
    const auto& rules = layerRules();
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const LayerRule& r) { return r.layer == row; });
    return it == rules.end() ? nullptr : &*it;
}

Judgement judge(std::string_view includingFile, const IncludeTarget& target, std::string_view asLayer)
{
    Judgement j;
    j.shared = !asLayer.empty();
    j.ownLayer = j.shared ? std::string(asLayer) : layerOf(includingFile);
    const LayerRule* own = ruleOf(j.ownLayer);
    if (own == nullptr) {
        j.verdict = Verdict::NoLayer;
        return j;
    }
    switch (target.kind) {
    case IncludeTarget::Kind::External:
        return j;
    case IncludeTarget::Kind::Unresolved:
        j.verdict = Verdict::Unresolved;
        return j;
    case IncludeTarget::Kind::QtGui:
        j.includedLayer = "Qt Gui/Widgets";
        if (!own->qtGui) {
            j.verdict = Verdict::QtGuiBelowKit;
        }
        return j;
    case IncludeTarget::Kind::ProjectFile:
        break;
    }

    j.includedLayer = layerOf(target.path);
    const LayerRule* included = ruleOf(j.includedLayer);
    if (included == nullptr) {
        j.verdict = Verdict::NoLayer;
        return j;
    }
    if (j.includedLayer == j.ownLayer || mayInclude(*own, j.includedLayer)) {
        return j;
    }
    for (const auto& a : fileAllowances()) {
        if (rowName(j.ownLayer) == a.layer && target.path == a.includedFile) {
            return j;
        }
    }
    for (const auto& a : temporaryAllowances()) {
        if (includingFile == a.includingFile && target.path == a.includedFile) {
            return j;
        }
    }
    if (included->level > own->level) {
        j.verdict = Verdict::Above;
    } else if (included->level == own->level) {
        j.verdict = Verdict::Beside;
    } else {
        j.verdict = Verdict::NotAllowed;
    }
    return j;
}

std::string describe(const Judgement& j, std::string_view file, int line, std::string_view shownInclude)
{
    const std::string where
        = std::string(file) + ":" + std::to_string(line) + ": includes " + std::string(shownInclude);
    const std::string own
        = j.shared ? "layer " + j.ownLayer + " (which shares this file)" : "its own layer " + j.ownLayer;
    switch (j.verdict) {
    case Verdict::Allowed:
        return where + " (allowed)";
    case Verdict::Above:
        return where + " (layer " + j.includedLayer + ") above " + own;
    case Verdict::Beside:
        return where + " (layer " + j.includedLayer + ") beside " + own
            + "; layers of one level do not include each other";
    case Verdict::NotAllowed:
        return where + " (layer " + j.includedLayer + "), which " + own + " may not use";
    case Verdict::QtGuiBelowKit:
        return where + " (Qt Gui/Widgets) in " + own + ", below kit";
    case Verdict::NoLayer:
        if (j.ownLayer.empty()) {
            return std::string(file) + ":" + std::to_string(line)
                + ": lies in no layer; give its folder a row in tests/layers/layer_rules.cpp";
        }
        return where + ", a file in no layer; give its folder a row in tests/layers/layer_rules.cpp";
    case Verdict::Unresolved:
        return where + ", which names no file of the tree nor a header generated under a layer's folder";
    }
    return where;
}

} // namespace layers
