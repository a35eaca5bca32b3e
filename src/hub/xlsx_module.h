#pragma once

// The surface of the spreadsheet module: the XLSX library behind the engine's spreadsheet
// export lives in a shared library of its own (libwy_xlsx.so, wy_xlsx.dll) beside the
// engine, which loads it by absolute path with the first XLSX export (xlsx_loader.h), so
// that neither the XLSX library nor its zip library is loaded at start. Only C types cross
// it: handles are opaque, and every call that can fail answers 0 for success or the XLSX
// library's error code, which `errorText` names.

#include <cstdint>

extern "C" {

struct WyXlsxApi {
    // WY_XLSX_API_VERSION of the module; the engine refuses another.
    int version;
    // A workbook written at `path` row by row (constant memory, zip64); null when it
    // cannot be made.
    void* (*openWorkbook)(const char* path);
    // Frees a workbook without writing it.
    void (*freeWorkbook)(void* workbook);
    // Writes the workbook and frees it, whatever the result.
    int (*closeWorkbook)(void* workbook);
    // A new sheet; null when none can be added.
    void* (*addWorksheet)(void* workbook);
    // A cell format with the number format `numberFormat`; owned by the workbook.
    void* (*addNumberFormat)(void* workbook, const char* numberFormat);
    int (*setColumnWidth)(void* worksheet, std::uint16_t firstColumn, std::uint16_t lastColumn, double width);
    int (*writeString)(void* worksheet, std::uint32_t row, std::uint16_t column, const char* text, void* format);
    int (*writeNumber)(void* worksheet, std::uint32_t row, std::uint16_t column, double value, void* format);
    const char* (*errorText)(int code);
};

// The module's one entry point.
using WyXlsxApiEntry = const WyXlsxApi* (*)();
}

#define WY_XLSX_API_VERSION 1
#define WY_XLSX_API_ENTRY "wy_xlsx_api"
