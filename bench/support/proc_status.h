#pragma once

// A field of /proc/self/status ("VmHWM", "VmRSS", ...) in KiB; -1 when missing.
long procStatusKiB(const char* field);
