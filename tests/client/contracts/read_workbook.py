#!/usr/bin/env python3
"""Prints what openpyxl reads of an exported contract list: "key<TAB>value" lines with the sheet
names, each cell's value (and whether it is bold or a date), and the hidden rows and columns."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
print("sheets\t" + ",".join(book.sheetnames))
sheet = book.worksheets[0]
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        print(f"{cell.coordinate}\t{cell.value}")
        if cell.font is not None and cell.font.b:
            print(f"{cell.coordinate}.bold\tTrue")
        if cell.fill is not None and cell.fill.fill_type == "solid":
            print(f"{cell.coordinate}.fill\t{cell.fill.fgColor.rgb}")
        if cell.border is not None and cell.border.bottom is not None and cell.border.bottom.style:
            print(f"{cell.coordinate}.border\t{cell.border.bottom.style}")
        if cell.is_date:
            print(f"{cell.coordinate}.isdate\tTrue")
print("hidden.rows\t" + ",".join(str(r) for r, d in sorted(sheet.row_dimensions.items()) if d.hidden))
print("hidden.columns\t" + ",".join(c for c, d in sorted(sheet.column_dimensions.items()) if d.hidden))
