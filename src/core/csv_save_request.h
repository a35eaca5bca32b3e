#pragma once

#include <QDateTime>
#include <QString>

// Where and under which name to save one telemetry CSV.
struct CsvSaveRequest {
    QString directory {}; // created with its parents when missing
    QString name {}; // first part of the file name (the project's name)
    QString metric {}; // second part of the file name
    QDateTime date {}; // the date in the file name (the current local time)
    QString csvText {}; // the file content
};
