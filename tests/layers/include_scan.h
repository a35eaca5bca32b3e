#pragma once

#include "layer_rules.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Reads the #include lines of the source tree and resolves them the way the build does.
namespace layers {

struct IncludeLine {
    int line = 0;
    bool angled = false;
    std::string path;

    std::string shown() const { return angled ? "<" + path + ">" : "\"" + path + "\""; }
};

// The live #include lines of a source text: those in comments and in "#if 0" blocks are left out.
std::vector<IncludeLine> parseIncludes(std::string_view text);

struct SourceTree {
    std::filesystem::path root; // holds src/ and tools/
    std::filesystem::path qtHeaders; // holds QtCore/, QtGui/, ...
};

// A quoted include is looked up beside the including file, then under src/, tools/ and each folder of
// tools/ (the include folders the targets declare); an angled one is checked against Qt's Gui modules first.
IncludeTarget resolve(const SourceTree& tree, std::string_view includingFile, const IncludeLine& include);

// The C and C++ files under src/ and tools/, repository-relative, sorted.
std::vector<std::string> sourceFiles(const std::filesystem::path& root);

// One message per include that breaks the order, per file in no layer, and per temporary allowance that no
// include needs any more. A file named by a FileAllowance is also judged as a file of the layer it is shared
// with, so that what the engine's codec includes stays within what hub may use.
std::vector<std::string> checkTree(const SourceTree& tree);

} // namespace layers
