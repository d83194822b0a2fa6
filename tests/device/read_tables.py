#!/usr/bin/env python3
"""Reads the table of `tovra show` with Python's own readers and prints what
they saw, fields separated by tabs (texts escaped: \\\\, \\t, \\n).

  read_tables.py csv FILE    row <r> <cells>; cell <r> <c> <text> (non-empty)
  read_tables.py json FILE   archive <n> <records>;
                             value <index> <key> <python type> <repr>;
                             text <index> <key> <text> (the objects' "text")
"""
import csv
import json
import sys


def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            for r, row in enumerate(csv.reader(f, strict=True)):
                print("row\t%d\t%d" % (r, len(row)))
                for c, text in enumerate(row):
                    if text:
                        print("cell\t%d\t%d\t%s" % (r, c, esc(text)))
    else:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        print("archive\t%d\t%d" % (doc["archive"], len(doc["records"])))
        for rec in doc["records"]:
            for key, value in rec.items():
                if isinstance(value, dict):
                    print("text\t%d\t%s\t%s" % (rec["index"], key, esc(value["text"])))
                else:
                    print("value\t%d\t%s\t%s\t%s" % (rec["index"], key, type(value).__name__, esc(repr(value))))


if __name__ == "__main__":
    main()
