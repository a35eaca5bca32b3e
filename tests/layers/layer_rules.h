#pragma once

#include <string>
#include <string_view>
#include <vector>

// The layer order of the code base as data: which folder may include which, and where Qt's
// Gui and Widgets headers are allowed. See layer_rules.cpp for the table itself.
namespace layers {

struct LayerRule {
    std::string_view layer; // a folder of src/ ("core", "ui/roi"), "ui/*" for the upper view areas, "tools", "main"
    int level; // for messages and for checking the table itself: a layer includes only lower levels
    bool qtGui; // may include Qt Gui and Widgets headers
    std::vector<std::string_view> mayInclude; // besides its own files; "*" means any layer
};

// One permanent exception: files of one layer may include one named file of a layer they may not use otherwise.
struct FileAllowance {
    std::string_view layer;
    std::string_view includedFile; // repository-relative
};

// An exception for one include of one file while a move is in progress.
struct TemporaryAllowance {
    std::string_view includingFile; // repository-relative
    std::string_view includedFile; // repository-relative
};

const std::vector<LayerRule>& layerRules();
const std::vector<FileAllowance>& fileAllowances();
const std::vector<TemporaryAllowance>& temporaryAllowances();
// Qt modules whose headers count as Qt Gui or Widgets headers (each of them builds on Qt Gui).
const std::vector<std::string_view>& qtGuiModules();

// Qt modules whose headers count as Widgets headers: the logic part of a view area includes none of them,
// not even through the files it includes.
const std::vector<std::string_view>& qtWidgetsModules();
// Whether a repository-relative path lies in the logic part of a view area ("src/ui/<area>/logic/").
bool isLogicFile(std::string_view repoPath);

// The layer a repository-relative path lies in: "core", "ui/device_list", "tools", "main"; "" for none.
std::string layerOf(std::string_view repoPath);
// The table row of a layer, nullptr for none.
const LayerRule* ruleOf(std::string_view layer);

// What one #include line points at once resolved.
struct IncludeTarget {
    enum class Kind {
        ProjectFile, // a file of src/ or tools/, or a header generated under a layer's path
        QtGui, // a header of a module of qtGuiModules()
        External, // the standard library, other Qt modules, third-party libraries, moc output
        Unresolved, // a quoted include that names no file
    };
    Kind kind = Kind::External;
    std::string path; // repository-relative for ProjectFile
};

enum class Verdict { Allowed, Above, Beside, NotAllowed, QtGuiBelowKit, NoLayer, Unresolved };

struct Judgement {
    Verdict verdict = Verdict::Allowed;
    std::string ownLayer;
    std::string includedLayer;
    bool shared = false; // judged for a layer that includes the file through a FileAllowance
};

// asLayer judges a file of one layer as a file of another that shares it (the engine's codec as part of hub).
Judgement judge(std::string_view includingFile, const IncludeTarget& target, std::string_view asLayer = {});

// "file:line: includes "x" (layer A) above its own layer B" and its kin; shownInclude as written, with its
// quotes or brackets.
std::string describe(const Judgement& judgement, std::string_view file, int line, std::string_view shownInclude);

} // namespace layers
