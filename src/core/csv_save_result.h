#pragma once

#include <QString>

// The outcome of saving a telemetry CSV: "保存成功", or "保存失败: " and the error's
// text (the same in every language).
struct CsvSaveResult {
    bool success = false;
    QString message {};

    bool operator==(const CsvSaveResult&) const = default;
};
