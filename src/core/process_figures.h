#pragma once

#include <QtGlobal>

// Figures of this process that its start-up is measured by.

// The resident memory in KiB; 0 where the system does not tell (everywhere but Linux).
qint64 residentKiB();

// The shared libraries loaded into the process (the executable itself not counted); 0
// where the system does not tell (everywhere but Linux).
int loadedLibraryCount();
