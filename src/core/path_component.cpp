/*
 * Decides whether a text may stand as a single path component, and turns arbitrary text into one.
 * The predicates in the unnamed namespace hold the character and name rules for both routes:
 * checking applies them all and can throw, while cleaning rewrites the text in steps whose order
 * matters, since later ones repair what earlier ones leave.
 */
#include "core/path_component.h"

#include <QStringList>

#include <algorithm>

namespace {

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, in any case, before any extension.
bool isReservedDeviceName(const QString& component)
{
    // Without a dot indexOf gives -1, and left(-1) returns the whole string, so a bare "con" is
    // compared too.
    QString base = component.left(component.indexOf(QLatin1Char('.'))).toUpper();
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    static const QStringList kNames
        = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (kNames.contains(base)) {
        return true;
    }
    // The exact size lets "COM10" and a bare "COM" through.
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
        && base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

bool endsInDotOrSpace(const QString& component)
{
    return component.endsWith(QLatin1Char('.')) || component.endsWith(QLatin1Char(' '));
}

// The marks and embeddings that reorder the text around them ("evil\u202Efdp.exe" shows
// as "evilexe.pdf").
bool isBidiControl(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A character no component holds: the separators and the others Windows refuses in a
// file name (\ / : * ? " < > |), control characters and bidirectional controls.
bool isRefusedCharacter(QChar c)
{
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
    const char16_t u = c.unicode();
    return kRefused.contains(c) || u < 0x20 || u == 0x7f || c.category() == QChar::Other_Control || isBidiControl(u);
}

} // namespace

bool isSafePathComponent(const QString& component)
{
    if (component.isEmpty() || component.size() > kMaxPathComponentLength) {
        return false;
    }
    if (endsInDotOrSpace(component) || isReservedDeviceName(component)) {
        return false; // "." and ".." among them
    }
    return std::none_of(component.begin(), component.end(), isRefusedCharacter);
}

namespace {

std::string describe(const QString& component)
{
    // The refused text itself may be hostile: show a bounded, printable form.
    QString shown;
    for (QChar c : component.left(40)) {
        shown.append(c.unicode() < 0x20 || c.unicode() == 0x7f || isBidiControl(c.unicode()) ? QChar(u'?') : c);
    }
    return "refused path component \"" + shown.toStdString() + "\"";
}

} // namespace

UnsafePathComponentError::UnsafePathComponentError(const QString& component)
    : std::runtime_error(describe(component))
{
}

const QString& checkPathComponent(const QString& component)
{
    if (!isSafePathComponent(component)) {
        throw UnsafePathComponentError(component);
    }
    // This refers to the caller's own argument, so it is valid only as long as that string lives.
    return component;
}

QString sanitizePathComponent(const QString& text)
{
    QString out;
    for (QChar c : text.trimmed()) {
        out += isRefusedCharacter(c) ? QChar(u'_') : c;
    }
    if (out.isEmpty()) {
        return QStringLiteral("data");
    }
    // The repair of the last character below would turn ".." into "._", so both names are replaced
    // whole here.
    if (out == QLatin1String(".") || out == QLatin1String("..")) {
        return QString(out.size(), QChar(u'_'));
    }
    if (out.size() > kMaxPathComponentLength) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const qsizetype extension = dot > 0 ? out.size() - dot : 0;
        // The extension counts its dot: 200 characters ending in ".json" keep the first 123 and
        // those 5, making 128. An extension longer than 16 is cut like other text.
        if (extension > 0 && extension <= 16) {
            out = out.left(kMaxPathComponentLength - extension) + out.right(extension);
        } else {
            out.truncate(kMaxPathComponentLength);
        }
    }
    // Must follow the cut, which can itself leave a dot or space at the end.
    if (endsInDotOrSpace(out)) {
        out.back() = QLatin1Char('_');
    }
    // Dropping the last character of a full-length name makes room for the underscore.
    if (isReservedDeviceName(out)) {
        out = QLatin1Char('_') + out.left(kMaxPathComponentLength - 1);
    }
    return out;
}
