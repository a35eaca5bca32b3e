#pragma once

#include "model/factory_calibration.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The rules of the factory calibration tab: how the calibration distance is written,
// what the two inputs accept, when the inputs follow the calibration of the state, and
// which calibration target model the drop-down shows.
namespace factorytab {

// A number text with its fraction's trailing zeros removed ("20.000" -> "20",
// "0.500" -> "0.5"); a text without "." stays as it is.
QString formatNumber(const QString& text);
// The distance as the input shows it (three fraction digits, then formatNumber).
QString distanceText(double metres);

// The calibration distance of the input: a finite number in [0.01, 1500].
std::optional<double> readDistance(const QString& text);
// The focal length of the input: a whole decimal number in [1, 1000].
std::optional<std::int64_t> readFocalLength(const QString& text);

// Whether the inputs are filled again from `current`: nothing remembered yet, or the
// camera, the distance or the focal length differs from the remembered calibration.
bool needsRefill(const std::optional<FactoryCalibration>& remembered, const FactoryCalibration& current);

// The calibration target models of the drop-down, and the one it shows for a
// calibration's model (an unknown model shows the first).
const QStringList& targetModels();
QString shownTargetModel(const QString& targetModel);

// Whether a device with this client model may enter calibration mode.
bool modelAllowsCalibration(const QString& model);

// A result line of the history: local time yyyy-MM-dd HH:mm:ss, a blank, "✓" or "x".
QString historyLine(std::int64_t tsMs, bool success);

} // namespace factorytab
