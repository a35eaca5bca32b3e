#pragma once

#include <QString>

#include <stdexcept>

// Ids from outside (device ids, camera ids, project ids, file names chosen by the
// platform or a device) become part of a path only after this check: not empty,
// not "." or "..", no "/", "\", ":", NUL or control characters, at most 128
// characters.
inline constexpr int kMaxPathComponentLength = 128;

bool isSafePathComponent(const QString& component);

class UnsafePathComponentError : public std::runtime_error {
public:
    explicit UnsafePathComponentError(const QString& component);
};

// Returns the component unchanged, or throws UnsafePathComponentError.
const QString& checkPathComponent(const QString& component);
