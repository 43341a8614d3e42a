#!/usr/bin/env python3
"""Prints a workbook as "path<TAB>value" lines (or JSON with --json), read by an independent library: xlrd for .xls, openpyxl for .xlsx.

Each sheet: name, hidden, cells {"B3": [kind, value]}, merges ["A1:B2"], bold, italic,
underline, strike [refs], fills {ref: "RRGGBB"}, fonts {ref: [name, size]}, formats {ref: text},
borders {ref: [left, right, top, bottom]}, notes {ref: [author, text]}, heights {row: points},
widths {col letter: characters}, wrap [refs], formulas {ref: text} and values {ref: [kind, cached
result]} (.xlsx only).
"""
import json
import sys


def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def dump_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    kinds = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_BOOLEAN: "bool",
             xlrd.XL_CELL_ERROR: "error", xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "blank",
             xlrd.XL_CELL_DATE: "date"}
    border_names = ["left_line_style", "right_line_style", "top_line_style", "bottom_line_style"]
    for sh in book.sheets():
        s = {"name": sh.name, "hidden": sh.visibility != 0, "cells": {}, "merges": [], "bold": [], "italic": [],
             "underline": [], "strike": [], "fills": {}, "fonts": {}, "formats": {}, "borders": {}, "notes": {},
             "heights": {}, "widths": {}, "wrap": []}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                ref = col_name(c) + str(r + 1)
                if cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    v = cell.value
                    if cell.ctype == xlrd.XL_CELL_ERROR:
                        v = xlrd.error_text_from_code.get(v, v)
                    s["cells"][ref] = [kinds[cell.ctype], v]
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                if font.bold:
                    s["bold"].append(ref)
                if font.italic:
                    s["italic"].append(ref)
                if font.underline_type:
                    s["underline"].append(ref)
                if font.struck_out:
                    s["strike"].append(ref)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    s["fonts"][ref] = [font.name, font.height // 20]
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map.get(xf.background.pattern_colour_index)
                    if rgb:
                        s["fills"][ref] = "%02X%02X%02X" % rgb
                fmt = book.format_map.get(xf.format_key)
                if fmt and fmt.format_str != "General":
                    s["formats"][ref] = fmt.format_str
                lines = [getattr(xf.border, n) for n in border_names]
                if any(lines):
                    s["borders"][ref] = lines
                if xf.alignment.text_wrapped:
                    s["wrap"].append(ref)
        for (r1, r2, c1, c2) in sh.merged_cells:
            s["merges"].append("%s%d:%s%d" % (col_name(c1), r1 + 1, col_name(c2 - 1), r2))
        for r, info in sh.rowinfo_map.items():
            if info.has_default_height == 0:
                s["heights"][str(r + 1)] = info.height / 20
        for c, info in sh.colinfo_map.items():
            s["widths"][col_name(c)] = info.width / 256
        for (r, c), note in sh.cell_note_map.items():
            s["notes"][col_name(c) + str(r + 1)] = [note.author, note.text]
        out.append(s)
    return out


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    # The results the file caches for its formulas, as a reader that does not calculate sees them.
    cached = openpyxl.load_workbook(path, data_only=True)
    out = []
    for ws in book.worksheets:
        s = {"name": ws.title, "hidden": ws.sheet_state != "visible", "cells": {}, "merges": [], "bold": [],
             "italic": [], "underline": [], "strike": [], "fills": {}, "fonts": {}, "formats": {}, "borders": {},
             "notes": {}, "heights": {}, "widths": {}, "wrap": [], "formulas": {}, "values": {}}
        for row in ws.iter_rows():
            for cell in row:
                ref = cell.coordinate
                v = cell.value
                if v is not None and v != "":
                    if cell.data_type == "f":
                        s["formulas"][ref] = str(v)
                        c = cached[ws.title][ref]
                        r = c.value
                        kind = "bool" if isinstance(r, bool) else "number" if isinstance(r, (int, float)) else \
                            "none" if r is None else "error" if c.data_type == "e" else "text"
                        s["values"][ref] = [kind, r]
                    elif isinstance(v, bool):
                        s["cells"][ref] = ["bool", v]
                    elif isinstance(v, (int, float)):
                        s["cells"][ref] = ["number", v]
                    elif cell.data_type == "e":
                        s["cells"][ref] = ["error", v]
                    else:
                        s["cells"][ref] = ["text", str(v)]
                    s["fonts"][ref] = [cell.font.name, cell.font.sz]
                if cell.font.b:
                    s["bold"].append(ref)
                if cell.font.i:
                    s["italic"].append(ref)
                if cell.font.u:
                    s["underline"].append(ref)
                if cell.font.strike:
                    s["strike"].append(ref)
                if cell.fill is not None and cell.fill.fill_type == "solid":
                    s["fills"][ref] = str(cell.fill.fgColor.rgb)[-6:]
                if cell.number_format != "General":
                    s["formats"][ref] = cell.number_format
                b = cell.border
                lines = [b.left.style, b.right.style, b.top.style, b.bottom.style]
                if any(lines):
                    s["borders"][ref] = lines
                if cell.alignment.wrap_text:
                    s["wrap"].append(ref)
                if cell.comment is not None:
                    s["notes"][ref] = [cell.comment.author, cell.comment.text]
        for rng in ws.merged_cells.ranges:
            s["merges"].append(str(rng))
        for r, dim in ws.row_dimensions.items():
            if dim.height is not None:
                s["heights"][str(r)] = dim.height
        for c, dim in ws.column_dimensions.items():
            if dim.width is not None and dim.customWidth:
                s["widths"][c] = dim.width
        out.append(s)
    return out


def text(v):
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, float) and v == int(v) and abs(v) < 1e15:
        return str(int(v))
    return str(v)


def flatten(prefix, v, out):
    """One "path<TAB>value" line per leaf; lists of plain values joined by "|", sorted."""
    if isinstance(v, dict):
        for k in sorted(v):
            flatten(prefix + "." + str(k) if prefix else str(k), v[k], out)
    elif isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v):
        if prefix.endswith((".merges", ".bold", ".italic", ".underline", ".strike", ".wrap")):
            out.append(prefix + "\t" + "|".join(sorted(text(x) for x in v)))
        else:
            out.append(prefix + "\t" + "|".join(text(x) for x in v))
    elif isinstance(v, list):
        for i, x in enumerate(v):
            flatten(prefix + "." + str(i) if prefix else str(i), x, out)
    else:
        out.append(prefix + "\t" + text(v))


def main():
    path = sys.argv[1]
    data = dump_xlsx(path) if path.lower().endswith(".xlsx") else dump_xls(path)
    if len(sys.argv) > 2 and sys.argv[2] == "--json":
        json.dump(data, sys.stdout, sort_keys=True, default=str)
        return
    lines = []
    flatten("", data, lines)
    sys.stdout.write("\n".join(line.replace("\n", "\\n") for line in lines) + "\n")


if __name__ == "__main__":
    main()
