#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// The process's memory mappings as the kernel lists them in /proc/self/smaps, and a way
// to give back the resident pages of a library the process has stopped using for now:
// the kernel drops this process's hold on them and reads them again from the file (its
// page cache, or the disk) when they are touched.

struct SmapsMapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray perms; // "r-xp"
    QByteArray path; // a file, a kernel name ("[heap]") or empty for anonymous memory
    qint64 rssKb = 0;
    qint64 anonymousKb = 0; // private copies of pages, resident
    qint64 swapKb = 0; // private copies of pages, swapped out

    // The file name after the last "/" (empty without a file).
    QByteArrayView fileName() const;
};

// The mappings of an smaps text, in its order.
std::vector<SmapsMapping> parseSmaps(QByteArrayView text);

// This process's mappings; empty where the system has no /proc/self/smaps.
std::vector<SmapsMapping> readOwnSmaps();

// True when dropping the mapping's resident pages changes no byte the process reads: a
// mapping of a file, not writable, holding no private copy of a page (resident or in
// swap, as relocated data made read-only after loading does), so every page reads back
// from the file as it was.
bool canDropResidentPages(const SmapsMapping& mapping);

// Drops this process's resident pages of the mappings whose file name starts with
// `fileNamePrefix` and that canDropResidentPages() allows; returns the resident kB those
// mappings held. Does nothing and returns 0 where the system cannot (everywhere but
// Linux).
qint64 dropResidentFilePages(QByteArrayView fileNamePrefix);
