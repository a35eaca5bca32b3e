#pragma once

#include "core/optional_json.h"
#include "platform/entity_id.h"

#include <cstdint>
#include <optional>

namespace brenmor_client {

// The shared parts of platform records. A record's own id is null until the
// platform has stored it.
template <typename IdT> struct IdBased {
    std::optional<IdT> id;

    bool operator==(const IdBased&) const = default;
};

template <typename IdT> struct BaseData : IdBased<IdT> {
    std::optional<std::int64_t> createdTime; // milliseconds since the Unix epoch

    bool operator==(const BaseData&) const = default;
};

template <typename IdT> struct AdditionalInfoBased : BaseData<IdT> {
    OptionalJson additionalInfo; // a JSON object when present

    bool operator==(const AdditionalInfoBased&) const = default;
};

} // namespace brenmor_client
