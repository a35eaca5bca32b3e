/*
 * Pushes written data through to the disk by descriptor, stream or path, and returns false when a
 * step fails.
 */
#include "core/file_sync.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

bool syncToDisk(int fileDescriptor)
{
#if defined(_WIN32)
    return _commit(fileDescriptor) == 0;
#else
    return ::fsync(fileDescriptor) == 0;
#endif
}

bool syncToDisk(std::FILE* file)
{
    // The system's sync covers only data that has left the stdio buffer, so the flush comes first.
    if (std::fflush(file) != 0) {
        return false;
    }
#if defined(_WIN32)
    return syncToDisk(_fileno(file));
#else
    return syncToDisk(fileno(file));
#endif
}

bool syncToDisk(const std::string& path)
{
#if defined(_WIN32)
    const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        return false;
    }
    const bool synced = _commit(fd) == 0;
    // The close stands first in the condition so that the descriptor is released even after a
    // failed sync.
    return _close(fd) == 0 && synced;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}
