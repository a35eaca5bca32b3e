#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Lenient JSON reading of bodies that may be JSON text or already decoded.
// A value that is not text comes back unchanged. A text that, trimmed, starts
// with neither "{" nor "[" comes back unchanged (untrimmed); otherwise it is
// decoded, and when decoding fails the text comes back unchanged. Never throws.
Json safeParse(const Json& value);
Json safeParse(const QString& text);

// The error text of a failed device HTTP call, read from the reply body that came
// with the transport error (nothing when there was no reply, no JSON object body or
// no message). The first non-blank of "msg", "message", "error" (trimmed), else the
// same inside a "response" object; the platform's wrapper
// `Failed to process rpc command: "..."` gives the quoted text.
std::optional<QString> getRpcError(const std::optional<QByteArray>& replyBody);
std::optional<QString> getRpcError(const Json& replyBody);
