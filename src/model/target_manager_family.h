#pragma once

#include <QString>

// The target-manager page of a model family.
enum class TargetManagerFamily { fixed, motorisedSingleCamera, motorisedTwoCameras };

// By the upper-cased model: "J3"/"Z5", "J4R"/"J4R8Q", any other (the empty model too)
// the fixed models' page.
TargetManagerFamily targetManagerFamily(const QString& model);
