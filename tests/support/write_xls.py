"""Writes the .xls of a test's workbook: python3 write_xls.py book.json out.xls.

book.json: [{"name": ..., "hidden": bool, "rows": [[["t"|"n"|"d", value], ...], ...]}, ...];
"t" a text cell, "n" a number, "d" a date (YYYY-MM-DD); an empty value leaves the cell out.
"""
import datetime
import json
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
with open(sys.argv[1], encoding="utf-8") as description:
    sheets = json.load(description)
for sheet in sheets:
    ws = book.add_sheet(sheet["name"])
    if sheet["hidden"]:
        ws.visibility = 1
    for r, row in enumerate(sheet["rows"]):
        for c, (kind, value) in enumerate(row):
            if value == "":
                continue
            if kind == "n":
                ws.write(r, c, float(value))
            elif kind == "d":
                ws.write(r, c, datetime.date.fromisoformat(value), date_style)
            else:
                ws.write(r, c, value)
book.save(sys.argv[2])
