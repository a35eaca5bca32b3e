#pragma once

#include <QString>

#include <stdexcept>

// Ids from outside (device ids, camera ids, project ids, file names chosen by the
// platform or a device) become part of a path only after this check: not empty,
// not "." or "..", no "/", "\", ":", no other character Windows refuses in a file name
// (* ? " < > |), no NUL, control or bidirectional control characters (which make a
// name show as another: "evil\u202Efdp.exe" reads "evilexe.pdf"), at most 128
// characters, not ending in a dot or a space, and not a name that Windows reserves for
// a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or
// without an extension: "con.txt" too).
inline constexpr int kMaxPathComponentLength = 128;

bool isSafePathComponent(const QString& component);

class UnsafePathComponentError : public std::runtime_error {
public:
    explicit UnsafePathComponentError(const QString& component);
};

// Returns the component unchanged, or throws UnsafePathComponentError.
const QString& checkPathComponent(const QString& component);

// A component that passes the check, made from any text the way the CSV name parts are
// cleaned: trimmed, \ / : * ? " < > |, control and bidirectional control characters
// replaced by "_", "data" when empty; "." and ".." become "_" and "__"; a longer text is
// cut to 128 characters, keeping a short extension; a dot or space at the end becomes
// "_", and a reserved device name gets a leading "_" ("_CON.txt").
QString sanitizePathComponent(const QString& text);
