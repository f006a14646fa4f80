"""Prints an xlsx workbook as JSON, read with openpyxl: per sheet its name, the widths of the columns that
have one, the merged ranges and every cell with its value, kind, number format, wrap, horizontal alignment and borders.

    xlsx_dump.py BOOK.xlsx
"""
import json
import sys

import openpyxl


def side(border_side):
    if border_side is None or border_side.style is None:
        return "none"
    color = border_side.color.rgb if border_side.color is not None else None
    return "%s %s" % (border_side.style, color if isinstance(color, str) else "auto")


def cell_of(cell):
    border = cell.border
    return {
        "value": cell.value if not hasattr(cell.value, "isoformat") else cell.value.isoformat(),
        "type": cell.data_type,
        "number_format": cell.number_format,
        "wrap": bool(cell.alignment.wrap_text),
        "horizontal": cell.alignment.horizontal or "",
        "borders": [side(border.left), side(border.right), side(border.top), side(border.bottom)],
        "link": cell.hyperlink.target if cell.hyperlink is not None else "",
    }


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None or cell.has_style:
                    cells[cell.coordinate] = cell_of(cell)
        widths = {letter: dimension.width for letter, dimension in sheet.column_dimensions.items()
                  if dimension.customWidth}
        merges = sorted(str(merged) for merged in sheet.merged_cells.ranges)
        sheets.append({"name": sheet.title, "widths": widths, "merges": merges, "cells": cells,
                       "rows": sheet.max_row, "columns": sheet.max_column})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
