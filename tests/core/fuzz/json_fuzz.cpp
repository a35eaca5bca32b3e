// Arbitrary bytes through the lenient JSON entry points and every reader family.
#include "core/json_read.h"
#include "core/number_text.h"
#include "core/safe_parse.h"
#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

// Nothing is returned to judge a run by: a finding is an abort, an exception that escapes or a
// crash inside one of the calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    getRpcError(std::optional<QByteArray>(bytes));
    maskSecretsInText(QString::fromUtf8(bytes));
    jsonEndsUnfinished(bytes.constData(), bytes.constData() + bytes.size());
    const Json strict = parseJsonOrDiscarded(bytes);
    // The limited parser builds what the library's own parser builds, within the depth.
    const char* end = bytes.constData() + bytes.size();
    // Past 256 levels the limited parser refuses text the library still accepts, so the two are
    // compared only up to that depth.
    if (!jsonNestsDeeperThan(bytes.constData(), end, 256)) {
        const Json library = Json::parse(bytes.constData(), end, nullptr, false);
        if (library.is_discarded() != strict.is_discarded() || (!strict.is_discarded() && library != strict)) {
            std::abort();
        }
    }
    // The throwing and the discarding parse must agree: equal values when the text is good, a
    // throw only when strict was discarded.
    try {
        if (parseJson(bytes) != strict) {
            std::abort();
        }
    } catch (const JsonReadError&) {
        if (!strict.is_discarded()) {
            std::abort();
        }
    }
    const Json parsed = safeParse(QString::fromUtf8(bytes));
    maskSecrets(parsed);
    if (!parsed.is_object()) {
        return 0;
    }
    JsonObjectReader r(parsed, "Fuzz");
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const std::string& key = it.key();
        // Each strict reader has its own try, so a type mismatch in one does not skip the readers
        // after it.
        try {
            r.string(key);
        } catch (const JsonReadError&) {
        }
        try {
            r.integer<int>(key);
        } catch (const JsonReadError&) {
        }
        try {
            r.real(key);
        } catch (const JsonReadError&) {
        }
        // No try from here on: these readers must give nothing instead of throwing, whatever type
        // the key holds.
        r.lenientInteger(key);
        r.looseInteger<int>(key);
        r.looseReal(key);
        r.looseBoolean(key);
        r.looseString(key);
        numToStringWithoutTrailingZeros(*it, 3);
    }
    return 0;
}
