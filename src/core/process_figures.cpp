/*
 * Reads two figures about the running process from Linux interfaces, procfs and the dynamic
 * loader's list of loaded objects; elsewhere both functions return 0.
 */
#include "core/process_figures.h"

#if defined(Q_OS_LINUX)
#include <link.h>
#include <unistd.h>

#include <cstdio>
#endif

qint64 residentKiB()
{
#if defined(Q_OS_LINUX)
    // The second field of statm: resident pages.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) {
        return 0;
    }
    long long size = 0;
    long long resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    if (read != 2) {
        return 0;
    }
    // Pages become bytes before the division: 2500 pages of 4096 bytes give 10000 KiB.
    return static_cast<qint64>(resident) * sysconf(_SC_PAGESIZE) / 1024;
#else
    return 0;
#endif
}

int loadedLibraryCount()
{
#if defined(Q_OS_LINUX)
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The executable comes first, without a name.
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                ++*static_cast<int*>(data);
            }
            // Zero keeps the iteration going; any other value would end it early.
            return 0;
        },
        &count);
    return count;
#else
    return 0;
#endif
}
