#!/usr/bin/env python3
"""Writes the reader fixtures beside this script: workbooks made by xlwt (.xls) and openpyxl
(.xlsx), each with a visible and a hidden sheet, numbers, texts, booleans, a formula, dates and
number formats. Run it again only when the fixtures must change; the files are committed."""
import datetime
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def make_xls():
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    data = book.add_sheet("Bids")
    data.write(0, 0, "Item")
    data.write(0, 1, "Price")
    data.write(1, 0, "Grüße \"quoted\"")
    data.write(1, 1, 1234.5, xlwt.easyxf(num_format_str="#,##0.00"))
    data.write(2, 0, "Count")
    data.write(2, 1, 42)
    data.write(3, 0, "Date")
    data.write(3, 1, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    data.write(4, 0, "Sum")
    data.write(4, 1, xlwt.Formula("B2+B3"))
    data.write(5, 0, "Flag")
    data.write(5, 1, True)
    data.write(6, 3, 0.25, xlwt.easyxf(num_format_str="0%"))
    hidden = book.add_sheet("Hidden sheet")
    hidden.write(0, 0, "secret")
    hidden.visibility = 1
    book.add_sheet("Empty")
    book.save(os.path.join(HERE, "reader.xls"))


def make_empty_shared_string_xls():
    # An empty text in the shared strings: FreeXL then reads no text of the workbook.
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Texts")
    sheet.write(0, 0, "first")
    sheet.row(0).set_cell_text(1, "")
    sheet.write(0, 2, 4)
    book.save(os.path.join(HERE, "empty-shared-string.xls"))


def make_xlsx():
    import openpyxl
    book = openpyxl.Workbook()
    data = book.active
    data.title = "Bids"
    data["A1"] = "Item"
    data["B1"] = "Price"
    data["A2"] = "Grüße \"quoted\""
    data["B2"] = 1234.5
    data["B2"].number_format = "#,##0.00"
    data["A3"] = "Count"
    data["B3"] = 42
    data["A4"] = "Date"
    data["B4"] = datetime.date(2024, 3, 15)
    data["B4"].number_format = "yyyy-mm-dd"
    data["A5"] = "Sum"
    data["B5"] = "=B2+B3"
    data["A6"] = "Flag"
    data["B6"] = True
    data["D7"] = 0.25
    data["D7"].number_format = "0%"
    data.merge_cells("A9:B9")
    hidden = book.create_sheet("Hidden sheet")
    hidden["A1"] = "secret"
    hidden.sheet_state = "hidden"
    book.create_sheet("Empty")
    book.save(os.path.join(HERE, "reader.xlsx"))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    make_xls()
    make_empty_shared_string_xls()
    make_xlsx()
