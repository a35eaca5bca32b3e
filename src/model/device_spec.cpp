/*
 * Answers questions about a device model from one fixed table. Each lookup by model goes through
 * the file-local find, which scans specs() and returns a pointer to the matching row or null; the
 * lookup then turns null into its own fallback. The table is built on the first call and is
 * constant afterwards, so those row pointers stay usable while the program runs.
 */
#include "model/device_spec.h"

namespace {

const DeviceSpec* find(const QString& model)
{
    // Only the input is upper-cased, not the stored key, so a row added with a lower-case letter
    // in its model could never be found.
    const QString key = model.toUpper();
    for (const DeviceSpec& spec : DeviceSpec::specs()) {
        if (spec.model == key) {
            // The loop variable is a reference, so this is the address of the row in the table
            // itself, not of a temporary copy.
            return &spec;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<DeviceSpec>& DeviceSpec::specs()
{
    // Values follow the field order of DeviceSpec: key, display code, cameras, lights, rotatable,
    // motors. Swapping the two counts would still compile.
    static const std::vector<DeviceSpec> table = {
        {QStringLiteral("M3"), QStringLiteral("M3"), 1, 1, false, {}},
        {QStringLiteral("M3-MAX"), QStringLiteral("M3-MAX"), 1, 1, false, {}},
        {QStringLiteral("M3-ECO"), QStringLiteral("M3-ECO"), 1, 1, false, {}},
        {QStringLiteral("M4R"), QStringLiteral("M4-R"), 2, 2, false, {}},
        {QStringLiteral("M4R8Q"), QStringLiteral("M4-R-8Q"), 2, 2, false, {}},
        {QStringLiteral("M4G"), QStringLiteral("M4-G"), 2, 2, false, {}},
        {QStringLiteral("M4F"), QStringLiteral("M4-F"), 2, 2, false, {}},
        {QStringLiteral("M4DV"), QStringLiteral("M4-DV"), 2, 2, false, {}},
        {QStringLiteral("M4D"), QStringLiteral("M4-D"), 2, 2, false, {}},
        {QStringLiteral("M4D-ECO"), QStringLiteral("M4-D-ECO"), 2, 2, false, {}},
        {QStringLiteral("M4F8Q"), QStringLiteral("M4-F-8Q"), 2, 2, false, {}},
        {QStringLiteral("J3"), QStringLiteral("J3"), 1, 1, true, {1, 2}},
        {QStringLiteral("J4R8Q"), QStringLiteral("J4-R-8Q"), 2, 2, true, {1, 2}},
        {QStringLiteral("J4R"), QStringLiteral("J4-R"), 2, 2, true, {1, 2}},
        {QStringLiteral("Z5"), QStringLiteral("Z5"), 1, 1, true, {2}},
    };
    return table;
}

std::optional<DeviceSpec> DeviceSpec::fromModel(const QString& model)
{
    if (const DeviceSpec* spec = find(model)) {
        return *spec;
    }
    return std::nullopt;
}

bool DeviceSpec::isKnownModel(const QString& model)
{
    return find(model) != nullptr;
}

int DeviceSpec::getCameraCount(const QString& model)
{
    const DeviceSpec* spec = find(model);
    return spec ? spec->cameraCount : 1;
}

int DeviceSpec::getLightCount(const QString& model)
{
    const DeviceSpec* spec = find(model);
    // The fallback repeats the default of the lightCount field; no row holds it, as known models
    // have 1 or 2 lights.
    return spec ? spec->lightCount : 4;
}

bool DeviceSpec::checkRotatable(const QString& model)
{
    const DeviceSpec* spec = find(model);
    return spec ? spec->rotatable : false;
}

QList<int> DeviceSpec::getAvailableMotors(const QString& model)
{
    const DeviceSpec* spec = find(model);
    return spec ? spec->availableMotors : QList<int> {};
}
