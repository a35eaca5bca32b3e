// Arbitrary bytes through the attribute, target and schedule readers: a read either
// gives a record or fails with JsonReadError, and what it gives writes and reads back
// to the same JSON.
#include "core/json.h"
#include "core/json_read.h"
#include "model/device_attributes.h"
#include "model/measure_schedule.h"
#include "model/measure_schedule_response.h"
#include "model/target.h"
#include "model/wy_device_attribute.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

// Aborting ends the process, which the fuzzer reports as a crash. An exception could be caught on
// the way out, and assert would vanish in builds with NDEBUG.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Swallows JsonReadError alone, the permitted way for a read to fail. Any other exception escapes
// to the fuzzer and counts as a finding.
template <typename Read> void attempt(Read&& read)
{
    try {
        read();
    } catch (const JsonReadError&) {
    }
}

// Each reader gets its own attempt, so input rejected by the first still reaches the second.
void readAttributes(const Json& v)
{
    attempt([&] {
        const WyDeviceAttribute a = WyDeviceAttribute::fromJson(v);
        const Json written = a.toJson();
        // The second writing is compared with the first, not with v, because reading may fill
        // defaults or drop keys. What must hold is that a written record is stable from then on.
        check(dumpJson(WyDeviceAttribute::fromJson(written).toJson()) == dumpJson(written));
        (void)a.toString();
        (void)a.copyWith({.ntpServer = explicitNull, .thermostat = explicitNull}).toJson();
    });
    attempt([&] {
        const DeviceAttributes a = DeviceAttributes::fromJson(v);
        // Only the client part is written and read back; the rest of the record is just read and
        // printed.
        const Json client = a.client.toJson();
        check(dumpJson(DeviceClientAttributes::fromJson(client).toJson()) == dumpJson(client));
        (void)a.toString();
    });
}

void readTarget(const Json& v)
{
    attempt([&] {
        const Target t = Target::fromJson(v);
        const Json written = t.convertToJson();
        check(dumpJson(Target::fromJson(written).convertToJson()) == dumpJson(written));
        (void)t.toString();
        (void)t.copyWith({.rect = t.rect(), .clearIrAutoPolicy = true}).convertToJson();
    });
}

void readSchedule(const Json& v)
{
    attempt([&] {
        const MeasureSchedule s = MeasureSchedule::fromJson(v);
        // Schedules are compared as records through operator==, where the readers above compare
        // dumped text.
        check(MeasureSchedule::fromJson(s.toJson()) == s);
        (void)s.toString();
    });
    attempt([&] {
        // The outside reply goes through fromRpcJson, but its written form is read back with
        // fromJson.
        const MeasureScheduleResponse r = MeasureScheduleResponse::fromRpcJson(v);
        check(MeasureScheduleResponse::fromJson(r.toJson()) == r);
        (void)r.toString();
    });
}

void readAll(const Json& v)
{
    readAttributes(v);
    readTarget(v);
    readSchedule(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json parsed;
    try {
        // The explicit size matters: fuzzer input is not null-terminated and may contain zero
        // bytes.
        parsed = parseJson(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const JsonReadError&) {
        // Bytes that are not JSON are an expected outcome, so the input is passed over without a
        // failure.
        return 0;
    }
    // The whole document is tried as each record first, so an input needs no reply envelope to
    // reach the readers.
    readAll(parsed);
    // device replies carry the records under "data"
    if (parsed.is_object()) {
        const auto d = parsed.find("data");
        if (d != parsed.end()) {
            readAll(*d);
            if (d->is_object()) {
                const auto targets = d->find("targets");
                if (targets != d->end() && targets->is_array()) {
                    // Each element is read separately, so one bad target does not keep the
                    // following ones from being tried.
                    for (const Json& t : *targets) {
                        readTarget(t);
                    }
                }
            }
        }
    }
    return 0;
}
