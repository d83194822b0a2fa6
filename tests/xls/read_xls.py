#!/usr/bin/env python3
"""Reads a workbook with olefile and xlrd and prints what they saw, one item
a line, fields separated by tabs (texts escaped: \\\\, \\t, \\n).

  ole <stream names, comma-separated> <size of Book>
  rec <stream offset> <type, hex> <body, hex>          (with --records)
  codepage <n> / biff <n>
  sheet <index> <name> <rows> <cols>
  cell <sheet> <row> <col> <ctype> <xf> <text>
  xf <index> <font> <format key>
  font <index> <name> <height> <bold> <weight> <italic> <charset> <colour>
  format <key> <text>
"""
import sys

import olefile
import xlrd


def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    path = sys.argv[1]
    records = "--records" in sys.argv[2:]
    # Strict: any defect of the compound document's structure is an error.
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    streams = ["/".join(s) for s in ole.listdir(streams=True, storages=True)]
    book = ole.openstream("Book").read()
    print("ole\t%s\t%d" % (",".join(streams), len(book)))
    if records:
        pos = 0
        while pos + 4 <= len(book):
            rtype = book[pos] | book[pos + 1] << 8
            length = book[pos + 2] | book[pos + 3] << 8
            print("rec\t%d\t%04X\t%s" % (pos, rtype, book[pos + 4:pos + 4 + length].hex()))
            pos += 4 + length
    ole.close()

    wb = xlrd.open_workbook(path, formatting_info=True)
    print("codepage\t%s" % wb.codepage)
    print("biff\t%s" % wb.biff_version)
    for i, font in enumerate(wb.font_list):
        print("font\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d" % (i, esc(font.name), font.height, font.bold, font.weight,
                                                        font.italic, font.character_set, font.colour_index))
    for i, xf in enumerate(wb.xf_list):
        print("xf\t%d\t%d\t%d" % (i, xf.font_index, xf.format_key))
    for key, fmt in sorted(wb.format_map.items()):
        print("format\t%d\t%s" % (key, esc(fmt.format_str)))
    for s in range(wb.nsheets):
        sh = wb.sheet_by_index(s)
        print("sheet\t%d\t%s\t%d\t%d" % (s, esc(sh.name), sh.nrows, sh.ncols))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                    continue
                print("cell\t%d\t%d\t%d\t%d\t%d\t%s" % (s, r, c, cell.ctype, cell.xf_index, esc(cell.value)))


if __name__ == "__main__":
    main()
