#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// One row of the table of known device models.
struct DeviceSpec {
    QString model; // upper-case model code, the key of the table
    QString displayCode; // the code as shown to the user
    int cameraCount = 1;
    int lightCount = 4;
    bool rotatable = false;
    QList<int> availableMotors; // empty when not rotatable

    bool operator==(const DeviceSpec&) const = default;

    // The fifteen known models, in table order.
    static const std::vector<DeviceSpec>& specs();

    // Lookups upper-case the code (nothing else) and match it exactly; display codes
    // such as "M4-R" are labels, not keys.
    static std::optional<DeviceSpec> fromModel(const QString& model);
    static bool isKnownModel(const QString& model);
    static int getCameraCount(const QString& model); // 1 when unknown
    static int getLightCount(const QString& model); // 4 when unknown
    static bool checkRotatable(const QString& model); // false when unknown
    static QList<int> getAvailableMotors(const QString& model); // empty when unknown
};
