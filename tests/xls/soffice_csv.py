#!/usr/bin/env python3
"""Converts workbooks to CSV with LibreOffice (every sheet, UTF-8) and prints
their cells: `sheet <file> <sheet name>` and `cell <file> <sheet name> <row>
<col> <text>` lines (tab-separated, texts escaped as in read_xls.py).

Usage: soffice_csv.py OUTDIR WORKBOOK...   Exit 3 when soffice is missing."""
import csv
import glob
import os
import shutil
import subprocess
import sys


def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    outdir, books = sys.argv[1], sys.argv[2:]
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 3
    profile = os.path.join(outdir, "profile")
    # Separator 44 (comma), quote 34, UTF-8 (76), and -1: every sheet to a
    # file of its own named <book>-<sheet>.csv.
    fmt = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    cmd = [soffice, "-env:UserInstallation=file://" + os.path.abspath(profile), "--headless",
           "--norestore", "--convert-to", fmt, "--outdir", outdir] + books
    subprocess.run(cmd, check=True, timeout=240, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for book in books:
        stem = os.path.splitext(os.path.basename(book))[0]
        for path in sorted(glob.glob(os.path.join(outdir, stem + "-*.csv"))):
            sheet = os.path.basename(path)[len(stem) + 1:-4]
            print("sheet\t%s\t%s" % (esc(stem), esc(sheet)))
            with open(path, newline="", encoding="utf-8") as f:
                for r, row in enumerate(csv.reader(f)):
                    for c, text in enumerate(row):
                        if text:
                            print("cell\t%s\t%s\t%d\t%d\t%s" % (esc(stem), esc(sheet), r, c, esc(text)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
