#pragma once

#include "core/json.h"
#include "platform/http_types.h"

namespace brenmor_client {

// The reply check of operation calls ("/r/..."): a reply whose envelope reports an
// error throws ThingsboardError (message from "msg", else "message", trimmed, else
// "Nop request failed"; code general; the integer status; cause the raw "code").
// Otherwise gives "data" when the key is present (even null), else the whole object;
// a reply that is not an object comes back unchanged (an empty text as the empty
// text). A non-empty text reply that is not JSON fails with JsonReadError. The body is
// taken by value: pass it moved, and nothing of a large reply is copied.
Json unwrapNopReply(Json body);
Json unwrapNopReply(HttpResponse response);

} // namespace brenmor_client
