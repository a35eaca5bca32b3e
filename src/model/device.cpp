/*
 * Turns a database row into a Device and prints one as text. Small column readers check the type
 * of each value before converting it, since QVariant would otherwise convert silently, and they
 * report failures with the column's name. The require readers build on the opt readers, adding
 * only the check for a missing value. The cached attributes take their own route through JSON
 * text, where unreadable text is logged and dropped instead of failing the row.
 */
#include "model/device.h"

#include "core/json_read.h"
#include "core/log.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

#include <QJsonDocument>

namespace {

const char* typeNameOf(const QVariant& v)
{
    // typeName() can be null, and adding a null pointer to a std::string is undefined behaviour.
    return v.typeName() ? v.typeName() : "unknown";
}

bool isNullValue(const QVariant& v)
{
    // QVariantMap::value gives an invalid QVariant for a missing column, so missing and null
    // columns are treated alike.
    return !v.isValid() || v.isNull();
}

bool isIntegral(const QVariant& v)
{
    // Reals and booleans fall to the default and are refused: a column holding 5.0 as a double is
    // an error, although QVariant could convert it.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::string columnPath(const char* column)
{
    return std::string("Device.") + column;
}

std::optional<QString> optText(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    if (isNullValue(v)) {
        return std::nullopt;
    }
    // Without this check toString() would turn a number such as 12 into the text "12".
    if (v.typeId() != QMetaType::QString) {
        throw JsonReadError(columnPath(column), std::string("expected text, got ") + typeNameOf(v));
    }
    return v.toString();
}

QString requireText(const QVariantMap& row, const char* column)
{
    auto v = optText(row, column);
    if (!v) {
        throw JsonReadError(columnPath(column), "missing text");
    }
    return *v;
}

std::optional<std::int64_t> optInteger(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    if (isNullValue(v)) {
        return std::nullopt;
    }
    if (!isIntegral(v)) {
        throw JsonReadError(columnPath(column), std::string("expected integer, got ") + typeNameOf(v));
    }
    // Only the unsigned types that can be 64 bits wide may exceed the signed range.
    // 9223372036854775807 passes; one more is refused, as it would not fit the result.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
            throw JsonReadError(columnPath(column), "integer out of the 64-bit range");
        }
    }
    return v.toLongLong();
}

std::int64_t requireInteger(const QVariantMap& row, const char* column)
{
    auto v = optInteger(row, column);
    if (!v) {
        throw JsonReadError(columnPath(column), "missing integer");
    }
    return *v;
}

std::optional<WyDeviceAttribute> readCachedAttributes(const QVariantMap& row, const QString& deviceId)
{
    const QVariant v = row.value(QStringLiteral("attributes"));
    if (isNullValue(v)) {
        return std::nullopt;
    }
    Json json;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QByteArray text = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        // An empty cache is a normal state, so it returns before the parser could report it as an
        // error.
        if (text.isEmpty()) {
            return std::nullopt;
        }
        try {
            json = parseJson(text);
        } catch (const JsonReadError& e) {
            errorLog(QStringLiteral("Device.fromMap: cached attributes of %1 are not JSON, read as none: %2")
                         .arg(deviceId, QString::fromStdString(e.reason())));
            return std::nullopt;
        }
    } else if (v.typeId() == QMetaType::QVariantMap) {
        // A decoded map is turned back into JSON text, so that both forms end in the same Json
        // type and share the reader below.
        json = parseJson(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    } else {
        return std::nullopt;
    }
    try {
        // Text that is valid JSON can still lack what the attribute set requires; that is logged
        // and read as none too.
        return WyDeviceAttribute::fromJson(json, "Device.attributes");
    } catch (const JsonReadError& e) {
        errorLog(QStringLiteral("Device.fromMap: cached attributes of %1 are unreadable, read as none: %2")
                     .arg(deviceId, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace

Device Device::fromMap(const QVariantMap& row)
{
    Device d;
    d.deviceId = requireText(row, "device_id");
    d.name = requireText(row, "name");
    d.entityUuid = optText(row, "entity_uuid");
    d.pinTime = optInteger(row, "pin_time");
    d.ipAddress = optText(row, "ip_address");
    d.port = optInteger(row, "port");
    d.lastSeenTime = requireInteger(row, "last_seen_time");
    d.createTime = requireInteger(row, "create_time");
    // Must come after deviceId is read, because the log lines name the device by it.
    d.attributes = readCachedAttributes(row, d.deviceId);
    d.attributesUpdateTime = optInteger(row, "attributes_update_time");
    return d;
}

QString Device::toString() const
{
    return QStringLiteral("Device{deviceId: ") + deviceId + QStringLiteral(", name: ") + name
        + QStringLiteral(", entityUuid: ") + textOf(entityUuid) + QStringLiteral(", pinTime: ") + textOf(pinTime)
        + QStringLiteral(", ipAddress: ") + textOf(ipAddress) + QStringLiteral(", port: ") + textOf(port)
        + QStringLiteral(", lastSeenTime: ") + textOf(lastSeenTime) + QStringLiteral(", createTime: ")
        + textOf(createTime) + QStringLiteral(", attributes: ") + textOf(attributes)
        + QStringLiteral(", attributesUpdateTime: ") + textOf(attributesUpdateTime) + QLatin1Char('}');
}
