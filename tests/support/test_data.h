#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// tests/data, the folder of shared fixtures (WY_TEST_DATA_DIR overrides it).
QString testDataDir();
QByteArray readTestFile(const QString& relativePath);
Json readTestJson(const QString& relativePath);

} // namespace testsupport
