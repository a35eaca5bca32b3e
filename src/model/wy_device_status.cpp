/*
 * Maps the run state to and from its wire text and to a readable name. The wire digits do not
 * follow the member order: idle is the first member but "2" on the wire, so casting between the
 * two would give wrong states.
 */
#include "model/wy_device_status.h"

WyDeviceStatus wyDeviceStatusFromWire(const QString& text)
{
    // The comparison is exact, so "01" or " 1" matches nothing and ends as idle.
    if (text == QLatin1String("0")) {
        return WyDeviceStatus::initializing;
    }
    if (text == QLatin1String("1")) {
        return WyDeviceStatus::measuring;
    }
    if (text == QLatin1String("3")) {
        return WyDeviceStatus::testing;
    }
    if (text == QLatin1String("4")) {
        return WyDeviceStatus::accuracyCalibration;
    }
    // "2" has no test of its own and arrives here with the unknown texts; "7" therefore goes back
    // out as "2".
    return WyDeviceStatus::idle;
}

QString toWire(WyDeviceStatus status)
{
    switch (status) {
    case WyDeviceStatus::idle:
        return QStringLiteral("2");
    case WyDeviceStatus::initializing:
        return QStringLiteral("0");
    case WyDeviceStatus::measuring:
        return QStringLiteral("1");
    case WyDeviceStatus::testing:
        return QStringLiteral("3");
    case WyDeviceStatus::accuracyCalibration:
        return QStringLiteral("4");
    }
    // Reached only by a value outside the listed members, such as one made by a cast.
    return QStringLiteral("2");
}

QString toString(WyDeviceStatus status)
{
    switch (status) {
    case WyDeviceStatus::idle:
        return QStringLiteral("WyDeviceStatus.idle");
    case WyDeviceStatus::initializing:
        return QStringLiteral("WyDeviceStatus.initializing");
    case WyDeviceStatus::measuring:
        return QStringLiteral("WyDeviceStatus.measuring");
    case WyDeviceStatus::testing:
        return QStringLiteral("WyDeviceStatus.testing");
    case WyDeviceStatus::accuracyCalibration:
        return QStringLiteral("WyDeviceStatus.accuracyCalibration");
    }
    return QStringLiteral("WyDeviceStatus.idle");
}
