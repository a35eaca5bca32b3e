/*
 * Turns the text of one system dictionary into a list of options. Faults are handled at two
 * levels: an item without a usable code is skipped, while bad metadata raises a private exception
 * that discards the options already collected. An empty result therefore does not tell the caller
 * why it is empty.
 */
#include "platform/sys_dict_option.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "platform/nop_json.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// A number is true unless it is zero, but a text must read "true" or "1" after trimming and
// lowering. So the number 2 gives true, while the text "2" gives false.
bool lenientFlag(const Json* value)
{
    if (!value) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0.0;
    }
    const QString t = jsonread::textForm(*value).trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

struct BadMetadata { };

std::optional<SysDictOption::Metadata> readMetadata(const Json& item)
{
    const auto it = item.find("metadata");
    if (it == item.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_object()) {
        throw BadMetadata();
    }
    // The unit is only checked, not kept in the result.
    const auto unit = it->find("unit");
    if (unit == it->end() || !unit->is_string()) {
        throw BadMetadata();
    }
    SysDictOption::Metadata metadata;
    const auto types = it->find("deviceTypes");
    if (types != it->end() && types->is_string()) {
        QStringList list;
        // The text "a, ,b" gives the list "a", "b". A text of commas alone gives a list that is
        // present but empty, while a missing or non-text value leaves deviceTypes unset.
        for (const QString& piece : QString::fromStdString(types->get<std::string>()).split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty()) {
                list << piece.trimmed();
            }
        }
        metadata.deviceTypes = list;
    }
    return metadata;
}

} // namespace

QList<SysDictOption> SysDictOption::parseOptions(const QString& dictOptions)
{
    Json list;
    try {
        list = parseJsonWithin(dictOptions, inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
        return {};
    }
    if (!list.is_array()) {
        return {};
    }
    QList<SysDictOption> options;
    try {
        for (const Json& item : list) {
            if (!item.is_object()) {
                continue;
            }
            const std::optional<QString> code = nopjson::text(nopjson::member(item, "code"));
            if (!code) {
                continue;
            }
            SysDictOption option;
            option.code = *code;
            option.enabled = lenientFlag(nopjson::member(item, "enabled"));
            option.metadata = readMetadata(item);
            options.append(option);
        }
    } catch (const BadMetadata&) {
        return {};
    }
    return options;
}

} // namespace brenmor_client
