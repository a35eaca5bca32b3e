#pragma once

// The C interface between the client and the measurement engine library
// (libhub.so, hub.dll). Both sides include this header; nothing else of the
// engine is visible to the client.
//
// The client calls the four entry points from its UI thread. The engine posts
// its messages through the host's function from any of its threads; the host
// copies what it needs before returning. Command buffers are valid only during
// the call: the engine copies what it keeps.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Posts one message to the host's port: a NUL-terminated UTF-8 name, the
// message bytes and a binary payload (either may be null with length 0).
// Returns 1 when the host accepted it, 0 when the port is unknown.
typedef int (*HubPostFunction)(int64_t port, const char* name, const uint8_t* message, size_t messageLength,
    const uint8_t* binary, size_t binaryLength);

typedef void (*HubPrepareEntry)(HubPostFunction post, int64_t port);
typedef void (*HubStartEntry)(void);
typedef void (*HubCommandEntry)(
    const uint8_t* message, size_t messageLength, const uint8_t* binary, size_t binaryLength);

#ifdef __cplusplus
}
#endif

// Names of the entry points in the library.
#define HUB_PREPARE_ENTRY "hub_prepare"
#define HUB_START_ENTRY "hub_start"
#define HUB_EXPORT_COMMAND_ENTRY "hub_export_command"
#define HUB_SYNC_COMMAND_ENTRY "hub_sync_command"

// Names of the posted messages.
#define HUB_EXPORT_PROGRESS_NAME "ExportProgress"
#define HUB_SYNC_PROGRESS_NAME "SyncProgress"
#define HUB_DISPLACEMENT_RECORD_NAME "DisplacementRecord"
// A line of the engine's text output; the payload is UTF-8 text.
#define HUB_TEXT_OUTPUT_NAME "HubTextOutput"
