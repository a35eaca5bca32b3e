#!/usr/bin/env python3
"""Prints the cells of an .xlsx file as JSON, read by openpyxl: per sheet its title,
its rows (date-time cells as ISO text with milliseconds) and the number format of
the second column of each row."""
import datetime
import json
import sys

import openpyxl


def cell_value(cell):
    value = cell.value
    if isinstance(value, datetime.datetime):
        # openpyxl may land a microsecond off the stored millisecond
        ms = round(value.microsecond / 1000)
        value = value.replace(microsecond=0) + datetime.timedelta(milliseconds=ms)
        return {"datetime": value.strftime("%Y-%m-%d %H:%M:%S.") + f"{value.microsecond // 1000:03d}"}
    return value


def main(path):
    book = openpyxl.load_workbook(path, read_only=False)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        formats = []
        for row in sheet.iter_rows():
            rows.append([cell_value(c) for c in row])
            formats.append(row[1].number_format if len(row) > 1 else None)
        sheets.append({"title": sheet.title, "rows": rows, "formats": formats})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
