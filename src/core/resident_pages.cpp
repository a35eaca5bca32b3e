#include "core/resident_pages.h"

#include <QFile>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

// "Rss:   1234 kB" -> 1234.
qint64 kbValue(QByteArrayView rest)
{
    rest = rest.trimmed();
    const qsizetype space = rest.indexOf(' ');
    return (space < 0 ? rest : rest.first(space)).toLongLong();
}

// The next whitespace-separated field of `line` from `at`; `at` moves past it.
QByteArrayView nextField(QByteArrayView line, qsizetype& at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    const qsizetype begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
        ++at;
    }
    return line.sliced(begin, at - begin);
}

} // namespace

QByteArrayView SmapsMapping::fileName() const
{
    if (!path.startsWith('/')) {
        return {};
    }
    return QByteArrayView(path).sliced(path.lastIndexOf('/') + 1);
}

std::vector<SmapsMapping> parseSmaps(QByteArrayView text)
{
    std::vector<SmapsMapping> mappings;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0) {
            lineEnd = text.size();
        }
        const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        qsizetype at = 0;
        const QByteArrayView first = nextField(line, at);
        if (first.isEmpty()) {
            continue;
        }
        if (first.endsWith(':')) {
            // An attribute of the mapping above.
            if (mappings.empty()) {
                continue;
            }
            SmapsMapping& m = mappings.back();
            const QByteArrayView rest = line.sliced(at);
            if (first == "Rss:") {
                m.rssKb = kbValue(rest);
            } else if (first == "Anonymous:") {
                m.anonymousKb = kbValue(rest);
            } else if (first == "Swap:") {
                m.swapKb = kbValue(rest);
            }
            continue;
        }
        // "start-end perms offset device inode path"; the path may hold spaces.
        const qsizetype dash = first.indexOf('-');
        if (dash <= 0) {
            continue;
        }
        bool startOk = false;
        bool endOk = false;
        SmapsMapping m;
        m.start = static_cast<quintptr>(first.first(dash).toULongLong(&startOk, 16));
        m.end = static_cast<quintptr>(first.sliced(dash + 1).toULongLong(&endOk, 16));
        if (!startOk || !endOk || m.end < m.start) {
            continue;
        }
        m.perms = nextField(line, at).toByteArray();
        nextField(line, at); // offset
        nextField(line, at); // device
        nextField(line, at); // inode
        m.path = line.sliced(at).trimmed().toByteArray();
        mappings.push_back(std::move(m));
    }
    return mappings;
}

std::vector<SmapsMapping> readOwnSmaps()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parseSmaps(smaps.readAll());
}

bool canDropResidentPages(const SmapsMapping& mapping)
{
    return mapping.path.startsWith('/') && mapping.perms.size() >= 2 && mapping.perms[1] == '-'
        && mapping.anonymousKb == 0 && mapping.swapKb == 0;
}

qint64 dropResidentFilePages(QByteArrayView fileNamePrefix)
{
#if defined(Q_OS_LINUX)
    qint64 dropped = 0;
    for (const SmapsMapping& m : readOwnSmaps()) {
        if (m.rssKb == 0 || !m.fileName().startsWith(fileNamePrefix) || !canDropResidentPages(m)) {
            continue;
        }
        // For a private mapping, MADV_DONTNEED discards private copies of pages; the
        // check above admits only mappings that have none and cannot be written to make
        // one. Pages of the file itself are only unmapped: they come back on the next
        // touch, unchanged.
        if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0) {
            dropped += m.rssKb;
        }
    }
    return dropped;
#else
    Q_UNUSED(fileNamePrefix);
    return 0;
#endif
}
