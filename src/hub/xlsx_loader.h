#pragma once

#include "hub/xlsx_module.h"

#include <string>

// The spreadsheet module (hub/xlsx_module.h), loaded once per run with the first XLSX
// export. It is opened by absolute path only, never through the system's library search:
// its file in the folder of the engine library itself, or the absolute path a test gave.

// The module's function table; null with the reason in `error` when the path is not
// absolute, the file is missing, it does not load or it speaks another version. A failed
// load is tried again by the next call. Safe from any thread.
const WyXlsxApi* loadXlsxModule(std::string* error);

// Where the module is looked for from now on (absolute), in place of the engine's folder.
void setXlsxModulePath(const std::string& absolutePath);
