/*
 * Checks how resident pages of mapped files are found and given back to the system. The smaps text
 * is parsed into mappings with page counts, a rule picks those whose pages can be read from the
 * file again, and the drop applies it to files chosen by name. On Linux the last test runs this on
 * real mappings of probe files and compares the resident sizes and the bytes before and after.
 */
#include "core/resident_pages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

TEST(ResidentPagesTest, SmapsTextGivesEachMappingWithItsPageCounts)
{
    // The sample holds the awkward forms: a path with a blank and a "(deleted)" suffix, a flags
    // line that is no count, a bracketed name, and a last mapping with no path and few fields.
    const QByteArray text = "7f1000000000-7f1000004000 r-xp 00000000 08:01 1234       /usr/lib/lib one.so (deleted)\n"
                            "Size:                 16 kB\n"
                            "Rss:                  12 kB\n"
                            "Anonymous:             0 kB\n"
                            "Swap:                  0 kB\n"
                            "VmFlags: rd ex mr mw me\n"
                            "7f1000004000-7f1000006000 r--p 00004000 08:01 1234       /usr/lib/lib one.so (deleted)\n"
                            "Rss:                   8 kB\n"
                            "Anonymous:             4 kB\n"
                            "Swap:                  4 kB\n"
                            "55d000000000-55d000021000 rw-p 00000000 00:00 0          [heap]\n"
                            "Rss:                 132 kB\n"
                            "Anonymous:           132 kB\n"
                            "7f2000000000-7f2000001000 rw-p 00000000 00:00 0 \n"
                            "Rss:                   4 kB\n";
    const std::vector<SmapsMapping> maps = parseSmaps(text);
    ASSERT_EQ(maps.size(), 4U);
    EXPECT_EQ(maps[0].start, quintptr(0x7f1000000000));
    EXPECT_EQ(maps[0].end, quintptr(0x7f1000004000));
    EXPECT_EQ(maps[0].perms, "r-xp");
    EXPECT_EQ(maps[0].path, "/usr/lib/lib one.so (deleted)");
    EXPECT_EQ(maps[0].fileName(), "lib one.so (deleted)");
    EXPECT_EQ(maps[0].rssKb, 12);
    EXPECT_EQ(maps[1].anonymousKb, 4);
    EXPECT_EQ(maps[1].swapKb, 4);
    EXPECT_EQ(maps[2].path, "[heap]");
    // A bracketed name is a label of the kernel, not a file, so it is kept as the path but gives
    // no file name.
    EXPECT_TRUE(maps[2].fileName().isEmpty());
    EXPECT_EQ(maps[2].rssKb, 132);
    EXPECT_TRUE(maps[3].path.isEmpty());
    EXPECT_EQ(maps[3].rssKb, 4);
}

TEST(ResidentPagesTest, OnlyUnwritableFileMappingsWithoutPrivateCopiesMayBeDropped)
{
    // Each refused row breaks one condition. Anonymous or swapped kilobytes mean private copies
    // that the file does not hold, so dropping them would lose data even where the mapping is now
    // read-only.
    const struct {
        const char* perms;
        const char* path;
        qint64 anonymousKb;
        qint64 swapKb;
        bool droppable;
    } cases[] = {
        {"r-xp", "/usr/lib/libx.so", 0, 0, true}, // code
        {"r--p", "/usr/lib/libx.so", 0, 0, true}, // constant data
        {"r--s", "/usr/share/x.pak", 0, 0, true},
        {"r--p", "/usr/lib/libx.so", 4, 0, false}, // relocated data, read-only after loading
        {"r--p", "/usr/lib/libx.so", 0, 4, false}, // the same, swapped out
        {"rw-p", "/usr/lib/libx.so", 0, 0, false},
        {"rw-s", "/dev/shm/x", 0, 0, false},
        {"r-xp", "[vdso]", 0, 0, false},
        {"r--p", "", 0, 0, false},
    };
    for (const auto& c : cases) {
        SmapsMapping m;
        m.perms = c.perms;
        m.path = c.path;
        m.anonymousKb = c.anonymousKb;
        m.swapKb = c.swapKb;
        EXPECT_EQ(canDropResidentPages(m), c.droppable) << c.perms << " " << c.path << " " << c.anonymousKb;
    }
}

#if defined(Q_OS_LINUX)

// A file of `pages` pages, each filled with its own number plus `salt`.
QString writeProbe(const QTemporaryDir& dir, const QString& name, int pages, long pageSize, char salt)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The empty path is the failure sign that the caller asserts on.
        return {};
    }
    for (int p = 0; p < pages; ++p) {
        file.write(QByteArray(pageSize, static_cast<char>(p + salt)));
    }
    return path;
}

// Maps a file private and read-only (`writeFirst`: writable, its first page changed to
// 'W', then read-only, as relocated data is) and touches every page.
char* mapProbe(const QString& path, int pages, long pageSize, bool writeFirst)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const size_t size = static_cast<size_t>(pages * pageSize);
    // A private mapping may be writable although the file was opened read-only, because writes go
    // to copies and never to the file. The mapping also stays valid after the QFile closes at
    // return.
    void* at = mmap(nullptr, size, PROT_READ | (writeFirst ? PROT_WRITE : 0), MAP_PRIVATE, file.handle(), 0);
    if (at == MAP_FAILED) {
        return nullptr;
    }
    auto* bytes = static_cast<char*>(at);
    if (writeFirst) {
        // This write gives the first page a private copy. Once the protection is back to
        // read-only, the permissions look like those of the clean mapping and only the anonymous
        // count tells them apart.
        bytes[0] = 'W';
        mprotect(at, size, PROT_READ);
    }
    // The volatile sum keeps the compiler from removing the reads, which are what brings each page
    // into memory.
    volatile char sum = 0;
    for (int p = 0; p < pages; ++p) {
        sum = static_cast<char>(sum + bytes[p * pageSize]);
    }
    return bytes;
}

qint64 residentKbAt(const char* start)
{
    for (const SmapsMapping& m : readOwnSmaps()) {
        if (m.start == reinterpret_cast<quintptr>(start)) {
            return m.rssKb;
        }
    }
    // -1 tells "no mapping starts here" apart from 0, a mapping with no resident pages.
    return -1;
}

TEST(ResidentPagesTest, DroppingGivesBackTheFilesPagesAndKeepsEveryByte)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    constexpr int kPages = 64;
    // With pages of 4096 bytes this is 64 * 4096 / 1024 = 256 kB.
    const qint64 mappingKb = kPages * pageSize / 1024;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = QStringLiteral("wy-drop-probe-%1").arg(QCoreApplication::applicationPid());
    const QString code = writeProbe(dir, prefix + QStringLiteral("-code.bin"), kPages, pageSize, 1);
    // This name contains the prefix but does not begin with it, so the test also shows that a
    // match in the middle of a name is not enough.
    const QString other = writeProbe(dir, QStringLiteral("kept-%1.bin").arg(prefix), kPages, pageSize, 1);
    ASSERT_FALSE(code.isEmpty());
    ASSERT_FALSE(other.isEmpty());

    char* clean = mapProbe(code, kPages, pageSize, false);
    // The same file is mapped a second time, so the name matches for both and only the private
    // copy protects this mapping.
    char* relocated = mapProbe(code, kPages, pageSize, true);
    char* unmatched = mapProbe(other, kPages, pageSize, false);
    ASSERT_TRUE(clean && relocated && unmatched);
    ASSERT_EQ(residentKbAt(clean), mappingKb);
    ASSERT_EQ(residentKbAt(unmatched), mappingKb);

    EXPECT_EQ(dropResidentFilePages(prefix.toUtf8()), mappingKb) << "the clean mapping only";
    // The sizes must be read before the bytes are checked below, since reading a dropped page
    // loads it from the file again.
    EXPECT_EQ(residentKbAt(clean), 0);
    EXPECT_EQ(residentKbAt(relocated), mappingKb) << "a mapping with a private copy stays as it is";
    EXPECT_EQ(residentKbAt(unmatched), mappingKb) << "another file's pages stay";

    // Every page reads as before: the clean one from the file again, the changed one
    // keeps its change.
    for (int p = 0; p < kPages; ++p) {
        ASSERT_EQ(clean[p * pageSize], static_cast<char>(p + 1)) << p;
        // The first and the last byte of a page are compared; page p was filled with p + 1, so a
        // page that came back from the wrong offset or as zeros would show.
        ASSERT_EQ(clean[p * pageSize + pageSize - 1], static_cast<char>(p + 1)) << p;
    }
    EXPECT_EQ(relocated[0], 'W');
    // The byte next to the changed one still has the file's value, 0 + 1 for the first page.
    EXPECT_EQ(relocated[1], static_cast<char>(1));
    for (char* m : {clean, relocated, unmatched}) {
        munmap(m, static_cast<size_t>(kPages * pageSize));
    }
}

#endif

} // namespace
