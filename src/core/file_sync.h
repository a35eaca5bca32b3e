#pragma once

#include <cstdio>
#include <string>

// A file that replaces or completes another is written under a temporary name, handed
// to the disk with these, and only then renamed, so that a crash or a power loss leaves
// either the old state or the whole new file, never a part of it.

// Writes the file's data through to the disk (fsync; _commit on Windows). False when
// the system reports a failure.
bool syncToDisk(int fileDescriptor);
// The same for an open stream, after flushing its buffer.
bool syncToDisk(std::FILE* file);
// The same for a file the caller has written and closed.
bool syncToDisk(const std::string& path);
