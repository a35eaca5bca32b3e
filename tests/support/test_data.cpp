/*
 * Finds the fixture folder and reads files from it as bytes or parsed JSON.
 */
#include "support/test_data.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <stdexcept>

namespace testsupport {

QString testDataDir()
{
    QString dir = qEnvironmentVariable("WY_TEST_DATA_DIR");
    // A variable that is set but empty counts as unset.
    if (dir.isEmpty()) {
        dir = QStringLiteral(WY_SOURCE_DIR "/tests/data");
    }
    return dir;
}

QByteArray readTestFile(const QString& relativePath)
{
    QFile file(testDataDir() + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Throwing names the missing file, where empty bytes would fail later in the parser.
        throw std::runtime_error("cannot read test file " + relativePath.toStdString());
    }
    return file.readAll();
}

Json readTestJson(const QString& relativePath)
{
    return parseJson(readTestFile(relativePath));
}

} // namespace testsupport
