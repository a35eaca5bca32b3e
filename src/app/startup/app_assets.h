#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a text asset shipped with the application ("tos.md", "manual/manual.md") as
// UTF-8; throws AssetError when it is missing or unreadable.
QString readAssetText(const QString& relativePath);

// The reader views and start-up use; tests replace it.
using AssetReader = std::function<QString(const QString& relativePath)>;

// Lower-case hexadecimal SHA-256 of a text's UTF-8 bytes.
QString sha256Hex(const QString& text);
