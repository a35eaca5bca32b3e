/*
 * Reads the #include lines of a source tree and reports those that break the rules between its
 * layers. checkTree lists the code files under src and tools, parses the includes of each,
 * resolves every include to a project file or another kind of target, and has it judged; each
 * refusal becomes one message. Files in a logic part are also followed through the headers they
 * include, to find a way to Qt Widgets. That walk keeps its results in a memo shared by one
 * checkTree run, so the tree must not change meanwhile. Paths are relative to the root with
 * forward slashes, which is how files and allowances are compared.
 */
#include "include_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace layers {

namespace fs = std::filesystem;

namespace {

bool isIdentifierChar(char c)
{
    // isalnum is undefined for negative values, which a plain char can have for bytes beyond
    // ASCII; hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with every comment blanked out (newlines kept, so line numbers hold); string and character
// literals stay as they are, so a "/*" inside one opens no comment.
std::string withoutComments(std::string_view text)
{
    // The scan reads `text` and blanks `out`, so both keep the same length and offsets.
    std::string out(text);
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Set while inside a number, where an apostrophe separates digits. In 1'000 it must not open a
    // character literal, or the text after it would be skipped as part of that literal.
    bool inNumber = false;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k) {
            if (out[k] != '\n') {
                out[k] = ' ';
            }
        }
    };
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        const char prev = i > 0 ? text[i - 1] : '\0';
        if (c == '/' && next == '/') {
            std::size_t end = i;
            while (end < n && text[end] != '\n') {
                // a backslash at the end of a line continues the comment
                if (text[end] == '\\' && end + 1 < n && text[end + 1] == '\n') {
                    ++end;
                }
                ++end;
            }
            blank(i, end);
            i = end;
            inNumber = false;
            continue;
        }
        if (c == '/' && next == '*') {
            const std::size_t close = text.find("*/", i + 2);
            // A comment that is not closed runs to the end of the text.
            const std::size_t end = close == std::string_view::npos ? n : close + 2;
            blank(i, end);
            i = end;
            inNumber = false;
            continue;
        }
        if (c == '"' && prev == 'R') {
            // a raw string: R"delim( ... )delim"
            const std::size_t open = text.find('(', i + 1);
            if (open != std::string_view::npos) {
                // The delimiter is part of the ending. In R"x(a)"b)x" the text ends at )x" and not
                // at the earlier )".
                const std::string closing = ")" + std::string(text.substr(i + 1, open - i - 1)) + "\"";
                const std::size_t close = text.find(closing, open + 1);
                i = close == std::string_view::npos ? n : close + closing.size();
                inNumber = false;
                continue;
            }
        }
        if (c == '"' || (c == '\'' && !inNumber)) {
            std::size_t k = i + 1;
            // Stops at the end of the line too, so a stray quote, such as an apostrophe in an
            // #error text, spoils no more than its own line.
            while (k < n && text[k] != c && text[k] != '\n') {
                // A backslash takes the next character with it, so \" does not close the literal.
                // The step may pass the end of the text, which the min() below corrects.
                k += text[k] == '\\' ? 2 : 1;
            }
            i = std::min(k + 1, n);
            inNumber = false;
            continue;
        }
        // A digit within a name starts no number. In u8'a' the 8 follows a letter, so the
        // apostrophe still opens a character literal.
        if (std::isdigit(static_cast<unsigned char>(c)) && !isIdentifierChar(prev) && prev != '.') {
            inNumber = true;
        } else if (inNumber && !isIdentifierChar(c) && c != '.' && c != '\'') {
            inNumber = false;
        }
        ++i;
    }
    return out;
}

bool isRegularFile(const fs::path& path)
{
    std::error_code ec;
    // With an error code, a missing or unreadable path gives false instead of an exception.
    return fs::is_regular_file(path, ec);
}

// The path relative to the tree's root when it stays inside it, "" otherwise.
std::string insideTree(const fs::path& root, const fs::path& relative)
{
    // Works on the text of the path: src/a/../b.h becomes src/b.h. A ".." still in front after
    // that leads out of the tree.
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        return {};
    }
    return isRegularFile(root / normal) ? normal.generic_string() : std::string {};
}

std::string_view firstComponent(std::string_view path)
{
    // Without a slash find() gives npos and the whole path is returned, so <QtGui> is its own
    // first component.
    return path.substr(0, path.find('/'));
}

bool isQtGuiHeader(const fs::path& qtHeaders, std::string_view path)
{
    const auto& modules = qtGuiModules();
    const std::string_view first = firstComponent(path);
    if (std::find(modules.begin(), modules.end(), first) != modules.end()) {
        return true; // <QtWidgets/QWidget>, <QtGui/private/...>, <QtGui>
    }
    // A path with another first folder is no GUI header. A bare name such as <QWidget> can be
    // placed only by looking it up, which needs the folder of the Qt headers.
    if (path.find('/') != std::string_view::npos || qtHeaders.empty()) {
        return false;
    }
    // QtCore is asked first, so a name found there is not taken for a GUI header even if a GUI
    // module has it too.
    if (isRegularFile(qtHeaders / "QtCore" / std::string(path))) {
        return false;
    }
    return std::any_of(modules.begin(), modules.end(),
        [&](std::string_view m) { return isRegularFile(qtHeaders / std::string(m) / std::string(path)); });
}

bool isQtWidgetsHeader(const fs::path& qtHeaders, std::string_view path)
{
    const auto& modules = qtWidgetsModules();
    const std::string_view first = firstComponent(path);
    if (std::find(modules.begin(), modules.end(), first) != modules.end()) {
        return true; // <QtWidgets/QWidget>, <QtWidgets>
    }
    if (path.find('/') != std::string_view::npos || qtHeaders.empty()) {
        return false;
    }
    // The modules below Widgets have precedence: <QPainter> is found in QtGui and so is no Widgets
    // header.
    for (const char* lower : {"QtCore", "QtGui"}) {
        if (isRegularFile(qtHeaders / lower / std::string(path))) {
            return false;
        }
    }
    return std::any_of(modules.begin(), modules.end(),
        [&](std::string_view m) { return isRegularFile(qtHeaders / std::string(m) / std::string(path)); });
}

// A file that cannot be opened gives an empty text, and therefore no includes.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Qt Widgets header a project file reaches through its includes, with the files on the way
// ("kit/kit_button.h" -> <QWidget>); none when it reaches none. `memo` holds the files seen.
std::optional<std::string> widgetsReach(
    const SourceTree& tree, const std::string& file, std::map<std::string, std::optional<std::string>>& memo);

std::vector<fs::path> toolFolders(const fs::path& root)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    // With an error code, a tree without a tools folder gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(root / "tools", ec)) {
        if (entry.is_directory()) {
            folders.push_back(fs::path("tools") / entry.path().filename());
        }
    }
    // Directory order is unspecified. Sorting makes resolve() try the folders in the same order on
    // each machine, so a header name found in two tools always resolves alike.
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace

// Conditions are not evaluated apart from a literal "#if 0": the includes of both branches of any
// other conditional are returned. An include written through a macro has no quotes or brackets,
// does not match and is left out.
std::vector<IncludeLine> parseIncludes(std::string_view text)
{
    static const std::regex directive(R"(^\s*#\s*(\w+)(.*)$)");
    static const std::regex include(R"(^\s*([<"])([^>"]+)[>"])");
    static const std::regex zero(R"(^\s*0\s*$)");

    std::vector<IncludeLine> found;
    std::istringstream lines(withoutComments(text));
    std::string line;
    int number = 0;
    int skipped = 0; // the depth of conditionals inside an "#if 0" block
    while (std::getline(lines, line)) {
        ++number;
        const auto first = line.find_first_not_of(" \t");
        std::smatch m;
        // The test for '#' comes first and spares most lines the slower regular expression.
        if (first == std::string::npos || line[first] != '#' || !std::regex_match(line, m, directive)) {
            continue;
        }
        const std::string name = m[1];
        const std::string rest = m[2];
        if (skipped > 0) {
            // Conditionals inside the skipped block are only counted. After "#if 0" and "#if X"
            // the depth is 2, so an #else belongs to the inner one; its #endif brings the depth
            // back to 1, and the next #else ends the skipping.
            if (name == "if" || name == "ifdef" || name == "ifndef") {
                ++skipped;
            } else if (name == "endif") {
                --skipped;
            } else if (skipped == 1 && (name == "else" || name == "elif" || name == "elifdef" || name == "elifndef")) {
                skipped = 0;
            }
            continue;
        }
        if (name == "if" && std::regex_match(rest, zero)) {
            skipped = 1;
            continue;
        }
        std::smatch inc;
        if (name == "include" && std::regex_search(rest, inc, include)) {
            found.push_back({number, inc[1] == "<", inc[2]});
        }
    }
    return found;
}

// Follows the order of an include search: Qt's own headers for angled includes, then places in the
// tree, then what a build may generate. The first match wins, so the order of the candidates
// matters.
IncludeTarget resolve(const SourceTree& tree, std::string_view includingFile, const IncludeLine& include)
{
    const fs::path written(include.path);
    if (include.angled && isQtGuiHeader(tree.qtHeaders, include.path)) {
        return {IncludeTarget::Kind::QtGui, include.path};
    }

    std::vector<fs::path> candidates;
    if (!include.angled) {
        // A quoted include looks beside the including file first, so a neighbour hides a file of
        // the same name under src.
        candidates.push_back(fs::path(std::string(includingFile)).parent_path() / written);
    }
    candidates.push_back(fs::path("src") / written);
    candidates.push_back(fs::path("tools") / written);
    if (!include.angled) {
        for (const auto& folder : toolFolders(tree.root)) {
            candidates.push_back(folder / written);
        }
    }
    for (const auto& candidate : candidates) {
        if (std::string found = insideTree(tree.root, candidate); !found.empty()) {
            return {IncludeTarget::Kind::ProjectFile, found};
        }
    }
    if (include.angled) {
        return {IncludeTarget::Kind::External, include.path};
    }

    // Not in the tree: a Qt header written with quotes, moc output, or a header the build generates under a
    // layer's own path ("app/l10n/app_l10n.h").
    if (isQtGuiHeader(tree.qtHeaders, include.path)) {
        return {IncludeTarget::Kind::QtGui, include.path};
    }
    const std::string name = written.filename().string();
    // rfind with position 0 can match at the start only, so this tests for the prefix "moc_".
    if (written.extension() == ".moc" || name.rfind("moc_", 0) == 0) {
        return {IncludeTarget::Kind::External, include.path};
    }
    const std::string generated = (fs::path("src") / written).lexically_normal().generic_string();
    const std::string layer = layerOf(generated);
    if (!layer.empty() && layer != "main" && include.path.find("..") == std::string::npos) {
        // The file need not exist. It is still judged by the layer its path names, and callers
        // that want to read it must check for it first.
        return {IncludeTarget::Kind::ProjectFile, generated};
    }
    return {IncludeTarget::Kind::Unresolved, include.path};
}

std::vector<std::string> sourceFiles(const fs::path& root)
{
    static const std::set<std::string> extensions {".h", ".hh", ".hpp", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx"};
    std::vector<std::string> files;
    for (const char* top : {"src", "tools"}) {
        std::error_code ec;
        // increment(ec) ends the walk on an error instead of throwing, and a missing top folder
        // gives no files.
        for (auto it = fs::recursive_directory_iterator(root / top, ec); !ec && it != fs::end(it); it.increment(ec)) {
            if (it->is_regular_file() && extensions.count(it->path().extension().string()) > 0) {
                files.push_back(it->path().lexically_relative(root).generic_string());
            }
        }
    }
    // Sorted so that messages come out in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

std::optional<std::string> widgetsReach(
    const SourceTree& tree, const std::string& file, std::map<std::string, std::optional<std::string>>& memo)
{
    if (const auto it = memo.find(file); it != memo.end()) {
        return it->second; // also a file being walked: an include cycle reaches nothing new
    }
    // Entered before the includes are followed. When a cycle leads back here, the lookup above
    // finds this entry and the recursion ends.
    memo[file] = std::nullopt;
    for (const auto& include : parseIncludes(readFile(tree.root / file))) {
        const IncludeTarget target = resolve(tree, file, include);
        std::optional<std::string> reach;
        if (target.kind == IncludeTarget::Kind::QtGui && isQtWidgetsHeader(tree.qtHeaders, target.path)) {
            reach = include.shown();
        } else if (target.kind == IncludeTarget::Kind::ProjectFile && fs::exists(tree.root / target.path)) {
            if (const auto further = widgetsReach(tree, target.path, memo)) {
                // Each level puts its own include in front, so the finished text reads from the
                // file outwards to the Qt header.
                reach = include.shown() + " -> " + *further;
            }
        }
        // The first way found is enough; the includes after it are not followed.
        if (reach) {
            memo[file] = reach;
            return reach;
        }
    }
    return std::nullopt;
}

// One message per include of a logic file that brings in a Qt Widgets header.
void checkLogicFile(const SourceTree& tree, const std::string& file,
    std::map<std::string, std::optional<std::string>>& memo, std::vector<std::string>& problems)
{
    const std::string area = layerOf(file);
    for (const auto& include : parseIncludes(readFile(tree.root / file))) {
        const IncludeTarget target = resolve(tree, file, include);
        // Three outcomes: no value means no Widgets header is reached, an empty text means that
        // the include is one itself, and any other text is the way to it.
        std::optional<std::string> reach;
        if (target.kind == IncludeTarget::Kind::QtGui && isQtWidgetsHeader(tree.qtHeaders, target.path)) {
            reach = "";
        } else if (target.kind == IncludeTarget::Kind::ProjectFile && fs::exists(tree.root / target.path)) {
            reach = widgetsReach(tree, target.path, memo);
        }
        if (!reach) {
            continue;
        }
        std::string message = file + ":" + std::to_string(include.line) + ": includes " + include.shown();
        if (!reach->empty()) {
            message += ", which reaches a Qt Widgets header (" + *reach + ")";
        } else {
            message += " (Qt Widgets)";
        }
        problems.push_back(message + " in the logic part of " + area + "; widgets go beside logic/, not in it");
    }
}

} // namespace

std::vector<std::string> checkTree(const SourceTree& tree)
{
    std::map<std::string, std::optional<std::string>> widgetsMemo;
    std::vector<std::string> problems;
    std::set<std::pair<std::string, std::string>> usedAllowances;
    for (const auto& file : sourceFiles(tree.root)) {
        if (layerOf(file).empty()) {
            problems.push_back(describe({Verdict::NoLayer, {}, {}}, file, 1, {}));
            continue;
        }
        if (isLogicFile(file)) {
            checkLogicFile(tree, file, widgetsMemo, problems);
        }
        const std::string text = readFile(tree.root / file);
        // A file another layer may include is held to that layer's rules as well.
        std::vector<std::string_view> sharedWith;
        for (const auto& a : fileAllowances()) {
            if (a.includedFile == file) {
                sharedWith.push_back(a.layer);
            }
        }
        for (const auto& include : parseIncludes(text)) {
            const IncludeTarget target = resolve(tree, file, include);
            // The file's own layer judges first, then each layer that may include the file. One
            // include can therefore give several messages.
            std::vector<Judgement> judgements {judge(file, target)};
            for (const auto layer : sharedWith) {
                judgements.push_back(judge(file, target, layer));
            }
            for (const auto& j : judgements) {
                if (j.verdict != Verdict::Allowed) {
                    problems.push_back(describe(j, file, include.line, include.shown()));
                }
            }
            // Use is recorded whatever the verdict was, so the check after the loop asks only
            // whether the include still exists.
            for (const auto& a : temporaryAllowances()) {
                if (file == a.includingFile && target.path == a.includedFile) {
                    usedAllowances.emplace(file, target.path);
                }
            }
        }
    }
    // An allowance that matched no include is a problem in itself, so the list cannot keep entries
    // that have outlived their need.
    for (const auto& a : temporaryAllowances()) {
        if (usedAllowances.count({std::string(a.includingFile), std::string(a.includedFile)}) == 0) {
            problems.push_back("temporary allowance " + std::string(a.includingFile) + " -> "
                + std::string(a.includedFile) + " is needed by no include any more; remove it");
        }
    }
    return problems;
}

} // namespace layers
