/*
 * Turns what is typed or picked for a cloud slot into configuration values, and remembers which
 * expansion cards are open. The port and keep-alive readers both go through parseInteger and fall
 * back to a default when it gives none. The functions that choose something work on their own copy
 * of the slot and return it, so a choice takes effect once the caller stores the result. The card
 * states sit in one map shared by the whole process.
 */
#include "ui/device_settings/logic/cloud_slot_rules.h"

#include <QHash>

#include <cctype>
#include <limits>

namespace cloudslot {

std::optional<std::int64_t> parseInteger(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // A sign or blank left after the first sign fails here, so "- 5" and "+-5" give none, while
    // "-0x10" has been cut to "10" and gives -16.
    for (const QChar c : t) {
        const bool digit = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : isxdigit(c.unicode()) != 0;
        if (c.unicode() > 127 || !digit) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    // A negative number may be one larger in magnitude: 9223372036854775808 passes with a minus
    // and is refused without it.
    const qulonglong limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (!ok || magnitude > limit) {
        return std::nullopt;
    }
    if (negative) {
        // The lowest value has no positive counterpart in 64 bits to negate, so it is returned
        // directly.
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

std::int64_t portOf(const QString& text)
{
    return parseInteger(text).value_or(1883);
}

CloudConnectionDuration keepAliveOf(const QString& text)
{
    return CloudConnectionDuration {parseInteger(text).value_or(60), 0};
}

std::optional<int> platformIndex(const CloudConnectionConfig& slot)
{
    for (int i = 0; i < 2; ++i) {
        if (slot.platformConnect == QLatin1String(kPlatforms[i])) {
            return i;
        }
    }
    return std::nullopt;
}

CloudConnectionConfig choosePlatform(CloudConnectionConfig slot, const QString& platform, std::int64_t nowMs)
{
    slot.platformConnect = platform;
    if (platform == QLatin1String(CloudConnectionConfig::kTarvelin)) {
        const CloudGateway gateway = CloudGateway::newPlatform();
        slot.host = gateway.host;
        slot.port = gateway.port;
        slot.clientId = QStringLiteral("tarvelin_") + QString::number(nowMs);
        slot.username.clear();
        slot.password.clear();
        slot.sslEnabled = false;
    }
    return slot;
}

CloudConnectionConfig chooseGateway(CloudConnectionConfig slot, const CloudGateway& gateway)
{
    slot.host = gateway.host;
    slot.port = gateway.port;
    return slot;
}

bool oldPlatformChosen(const CloudConnectionConfig& slot)
{
    // The port plays no part: the old host with another port still counts.
    return slot.host == CloudGateway::oldPlatform().host;
}

bool showsGatewayChoice(const CloudConnectionConfig& slot, bool advancedMode)
{
    return advancedMode && slot.platformConnect == QLatin1String(CloudConnectionConfig::kTarvelin);
}

namespace {

QHash<QString, bool>& expansionState()
{
    static QHash<QString, bool> state;
    return state;
}

} // namespace

bool expansionOpen(const QString& key)
{
    return expansionState().value(key, false);
}

void setExpansionOpen(const QString& key, bool open)
{
    expansionState().insert(key, open);
}

} // namespace cloudslot
