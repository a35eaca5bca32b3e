// The spreadsheet module: the engine's calls of the XLSX library, behind the function
// table of hub/xlsx_module.h.
#include "hub/xlsx_module.h"

#include <xlsxwriter.h>

#if defined(_WIN32)
#define WY_XLSX_EXPORT __declspec(dllexport)
#else
// Keeps the entry point visible to dlsym even in a build that hides symbols by default.
#define WY_XLSX_EXPORT __attribute__((visibility("default")))
#endif

namespace {

void* openWorkbook(const char* path)
{
    lxw_workbook_options options {};
    // The library then holds only the current row and writes it out when a later one begins, so
    // cells must be written in rising row order.
    options.constant_memory = LXW_TRUE;
    // Allows the file to grow past the 4 GB limits of the plain zip format.
    options.use_zip64 = LXW_TRUE;
    return workbook_new_opt(path, &options);
}

void freeWorkbook(void* workbook)
{
    lxw_workbook_free(static_cast<lxw_workbook*>(workbook));
}

int closeWorkbook(void* workbook)
{
    return workbook_close(static_cast<lxw_workbook*>(workbook));
}

void* addWorksheet(void* workbook)
{
    // Without a name the library numbers the sheets itself: Sheet1, Sheet2 and so on.
    return workbook_add_worksheet(static_cast<lxw_workbook*>(workbook), nullptr);
}

void* addNumberFormat(void* workbook, const char* numberFormat)
{
    lxw_format* format = workbook_add_format(static_cast<lxw_workbook*>(workbook));
    // Setting the number format writes into the object, so a failed allocation must be passed on
    // as null first.
    if (format) {
        format_set_num_format(format, numberFormat);
    }
    return format;
}

int setColumnWidth(void* worksheet, std::uint16_t firstColumn, std::uint16_t lastColumn, double width)
{
    // The null is the column's default cell format; only the width is set.
    return worksheet_set_column(static_cast<lxw_worksheet*>(worksheet), firstColumn, lastColumn, width, nullptr);
}

int writeString(void* worksheet, std::uint32_t row, std::uint16_t column, const char* text, void* format)
{
    return worksheet_write_string(
        static_cast<lxw_worksheet*>(worksheet), row, column, text, static_cast<lxw_format*>(format));
}

int writeNumber(void* worksheet, std::uint32_t row, std::uint16_t column, double value, void* format)
{
    return worksheet_write_number(
        static_cast<lxw_worksheet*>(worksheet), row, column, value, static_cast<lxw_format*>(format));
}

const char* errorText(int code)
{
    return lxw_strerror(static_cast<lxw_error>(code));
}

// Filled by position, so the order must follow the fields of WyXlsxApi. The loader compares the
// version alone, so a changed layout needs a new WY_XLSX_API_VERSION.
const WyXlsxApi kApi {
    WY_XLSX_API_VERSION,
    openWorkbook,
    freeWorkbook,
    closeWorkbook,
    addWorksheet,
    addNumberFormat,
    setColumnWidth,
    writeString,
    writeNumber,
    errorText,
};

} // namespace

// C linkage keeps the name unmangled; it must equal the text of WY_XLSX_API_ENTRY, by which the
// loader looks it up.
extern "C" WY_XLSX_EXPORT const WyXlsxApi* wy_xlsx_api()
{
    return &kApi;
}
