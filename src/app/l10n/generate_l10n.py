#!/usr/bin/env python3
"""Generates the AppL10n class from the catalogue sources (assets/l10n/*.txt).

usage: generate_l10n.py <output header> <output source> <catalogue> [<catalogue> ...]

Each view area keeps its entries in a file of its own; an entry name must be unique
across all of them.

The format of the catalogue is described at the top of the catalogue itself. Any
fault in the source (a missing language, a duplicate name, a placeholder that one
language lacks) stops the build with the line number.
"""
import re
import sys

LANGS = ["zh", "zh_HK", "ru", "en"]
TYPES = {
    "QString": ("const QString&", "{0}"),
    "int": ("int", "QString::number({0})"),
    "qint64": ("qint64", "QString::number({0})"),
}
# Names that the class itself uses.
RESERVED = {"of", "current", "setCurrent", "language", "localeName", "byName", "entryNames", "entryCount",
            "rawText", "parameterNames", "text", "fill", "hasOwnText"}
CPP_KEYWORDS = {"delete", "new", "default", "switch", "case", "class", "struct", "union", "enum", "int", "char",
                "float", "double", "long", "short", "signed", "unsigned", "void", "return", "if", "else", "for",
                "while", "do", "break", "continue", "goto", "const", "static", "public", "private", "protected",
                "virtual", "template", "typename", "this", "true", "false", "try", "catch", "throw", "operator",
                "namespace", "using", "auto", "register", "volatile", "extern", "friend", "inline", "export",
                "import", "module", "and", "or", "not", "xor", "bitand", "bitor", "compl", "explicit", "mutable",
                "sizeof", "typedef", "typeid", "asm", "bool", "wchar_t", "nullptr", "concept", "requires"}

HEADER_RE = re.compile(r"^\[([A-Za-z_][A-Za-z0-9_]*)(?:\((.*)\))?\]$")
TEXT_RE = re.compile(r"^(zh|zh_HK|ru|en):(?: (.*))?$")
PLACEHOLDER_RE = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")


class CatalogueError(Exception):
    pass


def unescape(raw, where):
    text = raw
    if len(text) >= 2 and text.startswith('"') and text.endswith('"'):
        text = text[1:-1]
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise CatalogueError(f"{where}: a lone backslash at the end of the text")
            n = text[i + 1]
            if n == "n":
                out.append("\n")
            elif n in '\\"':
                out.append(n)
            else:
                raise CatalogueError(f"{where}: unknown escape \\{n}")
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def parse_params(spec, where):
    params = []
    if spec is None or spec.strip() == "":
        return params
    for part in spec.split(","):
        words = part.split()
        if len(words) == 1:
            ptype, pname = "QString", words[0]
        elif len(words) == 2:
            ptype, pname = words
        else:
            raise CatalogueError(f"{where}: cannot read the parameter '{part.strip()}'")
        if ptype not in TYPES:
            raise CatalogueError(f"{where}: unknown parameter type '{ptype}' (use {', '.join(TYPES)})")
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", pname) or pname in CPP_KEYWORDS:
            raise CatalogueError(f"{where}: bad parameter name '{pname}'")
        if any(p[1] == pname for p in params):
            raise CatalogueError(f"{where}: parameter '{pname}' given twice")
        params.append((ptype, pname))
    return params


def placeholders(text):
    return set(PLACEHOLDER_RE.findall(text))


def parse(path):
    entries = []
    names = {}
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, start=1):
        where = f"{path}:{number}"
        stripped = line.rstrip("\r")
        if stripped.strip() == "" or stripped.lstrip().startswith("#"):
            continue
        m = HEADER_RE.match(stripped.strip())
        if m:
            name = m.group(1)
            if name in RESERVED or name in CPP_KEYWORDS:
                raise CatalogueError(f"{where}: '{name}' cannot be an entry name")
            if name in names:
                raise CatalogueError(f"{where}: entry '{name}' already defined at line {names[name]}")
            names[name] = number
            current = {"name": name, "params": parse_params(m.group(2), where), "texts": {}, "line": number}
            entries.append(current)
            continue
        m = TEXT_RE.match(stripped)
        if not m:
            raise CatalogueError(f"{where}: expected '[name]' or '<language>: <text>', got '{stripped}'")
        if current is None:
            raise CatalogueError(f"{where}: a text before the first entry")
        lang, raw = m.group(1), m.group(2) or ""
        if lang in current["texts"]:
            raise CatalogueError(f"{where}: {lang} given twice for '{current['name']}'")
        if lang == "zh_HK" and raw == "=":
            current["texts"][lang] = None  # same as zh
        else:
            text = unescape(raw, where)
            if text == "":
                raise CatalogueError(f"{where}: empty {lang} text for '{current['name']}'")
            current["texts"][lang] = text
    for e in entries:
        where = f"{path}:{e['line']}"
        missing = [lang for lang in LANGS if lang not in e["texts"]]
        if missing:
            raise CatalogueError(f"{where}: '{e['name']}' lacks {', '.join(missing)}")
        wanted = {p[1] for p in e["params"]}
        for lang in LANGS:
            text = e["texts"][lang]
            if text is None:
                continue
            found = placeholders(text)
            if found != wanted:
                raise CatalogueError(
                    f"{where}: '{e['name']}' {lang} has placeholders {sorted(found)}, expected {sorted(wanted)}")
    return entries


def c_string(text):
    out = ['"']
    for b in text.encode("utf-8"):
        ch = chr(b)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def signature(e):
    return ", ".join(f"{TYPES[t][0]} {n}" for t, n in e["params"])


def write_header(entries, out):
    lines = [
        "// Generated from assets/l10n/*.txt by src/app/l10n/generate_l10n.py. Do not edit.",
        "#pragma once",
        "",
        '#include "app/settings/language.h"',
        "",
        "#include <QString>",
        "#include <QStringList>",
        "",
        "#include <optional>",
        "",
        "// The catalogue of every user text, one member per entry, in one of the four",
        "// languages. AppL10n::current() is the catalogue of the active language; views",
        "// read their texts from it and read them again when the language changes",
        "// (AppLocalizer). The Hong Kong catalogue answers with the simplified Chinese",
        "// text of every entry it does not word differently.",
        "class AppL10n {",
        "public:",
        f"    static constexpr int kEntryCount = {len(entries)};",
        "",
        "    static const AppL10n& of(Language language);",
        "    static const AppL10n& current();",
        "    // Only AppLocalizer calls this; views follow its languageChanged signal.",
        "    static void setCurrent(Language language);",
        "",
        "    Language language() const { return m_language; }",
        '    // "zh", "zh_HK", "ru" or "en".',
        "    QString localeName() const;",
        "",
        "    // The text of a fixed entry found by its member name, or nothing for an unknown",
        "    // name or an entry with values.",
        "    std::optional<QString> byName(QStringView name) const;",
        "    static QStringList entryNames();",
        "    static QStringList parameterNames(int entry);",
        "    // The text of entry i in this language as stored, placeholders included.",
        "    QString rawText(int entry) const;",
        "    // Whether this language words entry i itself (false where Hong Kong falls back).",
        "    bool hasOwnText(int entry) const;",
        "",
    ]
    for e in entries:
        lines.append(f"    QString {e['name']}({signature(e)}) const;")
    lines += [
        "",
        "private:",
        "    explicit AppL10n(Language language) : m_language(language) {}",
        "    QString text(int entry) const;",
        "",
        "    Language m_language;",
        "};",
        "",
    ]
    out.write("\n".join(lines))


def write_source(entries, out):
    lines = [
        "// Generated from assets/l10n/*.txt by src/app/l10n/generate_l10n.py. Do not edit.",
        '#include "app/l10n/app_l10n.h"',
        "",
        '#include "app/l10n/l10n_fill.h"',
        "",
        "#include <array>",
        "",
        "namespace {",
        "",
        "struct EntryTexts {",
        "    const char* name;",
        "    const char* params; // parameter names separated by ','",
        "    std::array<const char*, 4> texts; // zh, zh_HK (nullptr: same as zh), ru, en",
        "};",
        "",
        f"const std::array<EntryTexts, {len(entries)}> kEntries = {{{{",
    ]
    for e in entries:
        texts = []
        for lang in LANGS:
            t = e["texts"][lang]
            texts.append("nullptr" if t is None else c_string(t))
        params = ",".join(p[1] for p in e["params"])
        lines.append(f"    {{\"{e['name']}\", \"{params}\", {{{', '.join(texts)}}}}},")
    lines += [
        "}};",
        "",
        "Language g_current = Language::zh_CN;",
        "",
        "int column(Language language)",
        "{",
        "    switch (language) {",
        "    case Language::zh_CN:",
        "        return 0;",
        "    case Language::zh_HK:",
        "        return 1;",
        "    case Language::ru_RU:",
        "        return 2;",
        "    case Language::en_US:",
        "        break;",
        "    }",
        "    return 3;",
        "}",
        "",
        "} // namespace",
        "",
        "const AppL10n& AppL10n::of(Language language)",
        "{",
        "    static const AppL10n zh(Language::zh_CN);",
        "    static const AppL10n zhHk(Language::zh_HK);",
        "    static const AppL10n ru(Language::ru_RU);",
        "    static const AppL10n en(Language::en_US);",
        "    switch (language) {",
        "    case Language::zh_CN:",
        "        return zh;",
        "    case Language::zh_HK:",
        "        return zhHk;",
        "    case Language::ru_RU:",
        "        return ru;",
        "    case Language::en_US:",
        "        break;",
        "    }",
        "    return en;",
        "}",
        "",
        "const AppL10n& AppL10n::current() { return of(g_current); }",
        "",
        "void AppL10n::setCurrent(Language language) { g_current = language; }",
        "",
        "QString AppL10n::localeName() const",
        "{",
        "    static const char* const names[] = {\"zh\", \"zh_HK\", \"ru\", \"en\"};",
        "    return QString::fromLatin1(names[column(m_language)]);",
        "}",
        "",
        "QString AppL10n::rawText(int entry) const",
        "{",
        "    if (entry < 0 || entry >= kEntryCount) {",
        "        return {};",
        "    }",
        "    const EntryTexts& e = kEntries[static_cast<std::size_t>(entry)];",
        "    const char* t = e.texts[static_cast<std::size_t>(column(m_language))];",
        "    return QString::fromUtf8(t ? t : e.texts[0]);",
        "}",
        "",
        "bool AppL10n::hasOwnText(int entry) const",
        "{",
        "    if (entry < 0 || entry >= kEntryCount) {",
        "        return false;",
        "    }",
        "    return kEntries[static_cast<std::size_t>(entry)].texts[static_cast<std::size_t>(column(m_language))] != nullptr;",
        "}",
        "",
        "QString AppL10n::text(int entry) const { return rawText(entry); }",
        "",
        "QStringList AppL10n::entryNames()",
        "{",
        "    QStringList names;",
        "    names.reserve(kEntryCount);",
        "    for (const EntryTexts& e : kEntries) {",
        "        names.append(QString::fromLatin1(e.name));",
        "    }",
        "    return names;",
        "}",
        "",
        "QStringList AppL10n::parameterNames(int entry)",
        "{",
        "    if (entry < 0 || entry >= kEntryCount) {",
        "        return {};",
        "    }",
        "    const QString params = QString::fromLatin1(kEntries[static_cast<std::size_t>(entry)].params);",
        "    return params.isEmpty() ? QStringList{} : params.split(QLatin1Char(','));",
        "}",
        "",
        "std::optional<QString> AppL10n::byName(QStringView name) const",
        "{",
        "    for (std::size_t i = 0; i < kEntries.size(); ++i) {",
        "        if (name == QLatin1String(kEntries[i].name) && kEntries[i].params[0] == '\\0') {",
        "            return text(static_cast<int>(i));",
        "        }",
        "    }",
        "    return std::nullopt;",
        "}",
        "",
    ]
    for index, e in enumerate(entries):
        lines.append(f"QString AppL10n::{e['name']}({signature(e)}) const")
        lines.append("{")
        if not e["params"]:
            lines.append(f"    return text({index});")
        else:
            pairs = ", ".join(f"{{QStringLiteral(\"{n}\"), {TYPES[t][1].format(n)}}}" for t, n in e["params"])
            lines.append(f"    return fillL10nTemplate(text({index}), {{{pairs}}});")
        lines.append("}")
        lines.append("")
    out.write("\n".join(lines))


def write_file(path, writer, entries):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        writer(entries, f)


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    entries = []
    seen = {}
    try:
        for path in sorted(argv[3:]):
            for entry in parse(path):
                if entry["name"] in seen:
                    raise CatalogueError(f"{path}:{entry['line']}: entry '{entry['name']}' already defined in {seen[entry['name']]}")
                seen[entry["name"]] = path
                entries.append(entry)
    except CatalogueError as err:
        print(f"error: {err}", file=sys.stderr)
        return 1
    write_file(argv[1], write_header, entries)
    write_file(argv[2], write_source, entries)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
