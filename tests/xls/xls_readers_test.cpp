// Workbooks as the archive export writes them, opened by readers no one here
// wrote: olefile (the compound document), xlrd (sheets, cells, fonts, the
// Cyrillic texts) and LibreOffice (every sheet's cells as CSV).
#include <gtest/gtest.h>

#include <string>

#include "xls_support.h"

using namespace xls_test;
using xls::TXLSWrite;

namespace {

struct Scenario {
  const char* file;
  // Sheet names the writer holds before the export (earlier exports).
  std::vector<std::string> sheets_before;
  std::vector<std::optional<ArchiveView>> archives;
  std::vector<std::string> sheet_names;  // expected
};

std::vector<Scenario> Scenarios() {
  return {
      // One full archive: the stream is far beyond the mini stream's size.
      {"one.xls", {"Sheet1", "Sheet2", "Sheet3"}, {MakeArchive(1, 8201), std::nullopt, std::nullopt},
       {"Archive 1", "Sheet2", "Sheet3"}},
      // Archive 2 empty.
      {"three.xls", {"Sheet1", "Sheet2", "Sheet3"}, {MakeArchive(1, 30), std::nullopt, MakeArchive(3, 12)},
       {"Archive 1", "Archive 3", "Sheet3"}},
      // One archive after an export of three: sheets 2 and 3 keep their names.
      {"after.xls", {"Archive 1", "Archive 2", "Archive 3"}, {MakeArchive(1, 5), std::nullopt, std::nullopt},
       {"Archive 1", "Archive 2", "Archive 3"}},
      // No archive: three empty sheets, the whole stream in the mini stream.
      {"empty.xls", {"Sheet1", "Sheet2", "Sheet3"}, {std::nullopt, std::nullopt, std::nullopt},
       {"Sheet1", "Sheet2", "Sheet3"}},
  };
}

class ReadersTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ReadersTest, ArchiveWorkbooksReadBackCellForCell) {
  for (const Scenario& sc : Scenarios()) {
    SCOPED_TRACE(sc.file);
    TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    w.Sheets = sc.sheets_before;
    const Cells expect = WriteArchiveWorkbook(w, dir / sc.file, sc.archives);
    const ReadBack b = ReadWorkbook(dir / sc.file);
    EXPECT_EQ(b.streams, "Book");
    EXPECT_EQ(b.codepage, "1251");
    EXPECT_EQ(b.sheet_names, sc.sheet_names);
    Cells got;
    for (const auto& [key, value] : b.cells) got[key] = value.first;
    EXPECT_EQ(got.size(), expect.size());
    EXPECT_TRUE(got == expect) << "cells differ";
    for (const auto& [key, value] : b.cells) {
      // Column titles in format 1 (XF 17), the rest in format 0 (XF 16).
      const int header_row = 4;
      EXPECT_EQ(value.second, std::get<1>(key) == header_row ? 17 : 16);
    }
  }
}

TEST_F(ReadersTest, FontsAndFormatsAsTheReaderSeesThem) {
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  WriteArchiveWorkbook(w, dir / "fonts.xls", {MakeArchive(1, 2), std::nullopt, std::nullopt});
  const ReadBack b = ReadWorkbook(dir / "fonts.xls");
  // Six default fonts (index 4 is never used), then the formats' fonts:
  // Arial Cyr 10, the same bold, Arial 12 .. 25, Arial 10.
  ASSERT_GE(b.fonts.size(), 16u);
  for (int i : {0, 1, 2, 3, 5, 6}) {
    ASSERT_TRUE(b.fonts.count(i)) << i;
    EXPECT_EQ(b.fonts.at(i), (Fields{"Arial Cyr", "200", "0", "400", "0", "204", "8"})) << i;
  }
  EXPECT_EQ(b.fonts.at(7), (Fields{"Arial Cyr", "200", "0", "400", "0", "204", "8"}));
  EXPECT_EQ(b.fonts.at(8), (Fields{"Arial Cyr", "200", "1", "700", "0", "204", "8"}));
  const int sizes[] = {12, 14, 16, 18, 20, 22, 25, 10};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(b.fonts.at(9 + k), (Fields{"Arial", std::to_string(sizes[k] * 20), "0", "400", "0", "1", "8"})) << k;
  EXPECT_EQ(b.fonts.count(17), 0u) << "formats 9 and 10 share one font";
  // XF 16 and 17 (formats 0 and 1) use fonts 7 and 8 and the user format 59 / 60.
  EXPECT_EQ(b.xfs.at(15), (std::pair{0, 0}));
  EXPECT_EQ(b.xfs.at(16), (std::pair{7, 59}));
  EXPECT_EQ(b.xfs.at(17), (std::pair{8, 60}));
  EXPECT_EQ(b.xfs.at(25), (std::pair{16, 0}));
  EXPECT_EQ(b.xfs.at(26), (std::pair{16, 0}));
  EXPECT_EQ(b.formats.at(50), "0.00");
  EXPECT_EQ(b.formats.at(53), "0.00%");
  EXPECT_EQ(b.formats.at(56), "mm/dd/yy");
  EXPECT_EQ(b.formats.at(57), "hh:mm:ss");
  EXPECT_EQ(b.formats.at(58), "@");
  EXPECT_EQ(b.formats.at(59), "@");
}

TEST_F(ReadersTest, TextOfExactly255BytesIsKeptWhole) {
  // 255 Windows-1251 bytes of Cyrillic letters: 510 bytes of UTF-8.
  std::string text;
  for (int i = 0; i < 255; ++i) text += i % 2 ? "я" : "Ж";
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.FileName = dir / "t255.xls";
  w.OpenFile();
  w.WriteText(3, 7, text, 0);
  w.CloseFile();
  const ReadBack b = ReadWorkbook(dir / "t255.xls");
  ASSERT_EQ(b.cells.count({0, 7, 3}), 1u);
  EXPECT_EQ(b.cells.at({0, 7, 3}).first, text);
}

TEST_F(ReadersTest, TextOf256BytesNamesRowAndColumnAndClosesTheFile) {
  std::string text(255, 'x');
  text += "№";  // one more byte in Windows-1251, three in UTF-8
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.FileName = dir / "t256.xls";
  w.OpenFile();
  w.WriteText(0, 0, "before", 0);
  w.NextSheet();
  try {
    w.WriteText(4, 9, text, 0);
    FAIL() << "no error";
  } catch (const xls::EXLSWriteError& e) {
    EXPECT_STREQ(e.what(), "Cell R9,C4: String length more than 255 bytes");
  }
  EXPECT_FALSE(w.FileIsOpen());
  // The workbook is complete with what was written before the error.
  const ReadBack b = ReadWorkbook(dir / "t256.xls");
  EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3"}));
  ASSERT_EQ(b.cells.size(), 1u);
  EXPECT_EQ(b.cells.begin()->second.first, "before");
  // The writer is free for the next workbook.
  w.FileName = dir / "next.xls";
  EXPECT_NO_THROW(w.OpenFile());
  w.CloseFile();
}

// Beyond 109 FAT sectors (about 7 MB of stream) the FAT is listed in DIFAT
// sectors; 8,201 rows of three sheets of long texts pass that.
TEST_F(ReadersTest, LargeWorkbookNeedingDifatSectors) {
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.FileName = dir / "large.xls";
  w.OpenFile();
  const std::string filler(60, 'z');
  for (int s = 0; s < 3; ++s) {
    for (int r = 0; r < 8201; ++r)
      for (int c = 0; c < 5; ++c) w.WriteText(c, r, std::to_string(s) + ":" + std::to_string(r) + ":" + std::to_string(c) + filler, 0);
    if (s < 2) w.NextSheet();
  }
  w.CloseFile();
  const ReadBack b = ReadWorkbook(dir / "large.xls");
  EXPECT_GT(b.book_size, 109L * 128 * 512);
  ASSERT_EQ(b.cells.size(), 3u * 8201 * 5);
  EXPECT_EQ(b.cells.at({2, 8200, 4}).first, "2:8200:4" + filler);
  EXPECT_EQ(b.cells.at({1, 4000, 0}).first, "1:4000:0" + filler);
}

// The record sequence of a workbook of three empty sheets, and the sheets'
// positions in the BOUNDSHEET records, as read out of the compound document.
TEST_F(ReadersTest, EmptyWorkbookRecordSequence) {
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.FileName = dir / "seq.xls";
  w.OpenFile();
  w.CloseFile();
  const ReadBack b = ReadWorkbook(dir / "seq.xls", true);
  std::vector<std::string> types;
  std::map<long, std::string> body_at;
  for (const auto& [offset, f] : b.records) {
    types.push_back(f[0]);
    body_at[offset] = f[1];
  }
  std::vector<std::string> globals = {"0809", "005C", "0042", "009C", "0016", "0017", "0017", "0017",
                                      "0019", "0012", "0013", "003D", "0040", "008D", "0022", "000E",
                                      "01B7", "00DA"};
  for (int i = 0; i < 11; ++i) globals.push_back("041E");  // 50..58, 59, 60
  for (int i = 0; i < 27; ++i) globals.push_back("00E0");  // 16 style + 11 cell XFs
  for (int i = 0; i < 16; ++i) globals.push_back("0031");  // 6 default + 10 listed fonts
  for (int i = 0; i < 6; ++i) globals.push_back("0293");
  globals.push_back("0092");
  for (int i = 0; i < 3; ++i) globals.push_back("0085");
  globals.push_back("000A");
  const std::vector<std::string> sheet = {"0809", "005E", "000D", "000C", "000F", "0011", "0010", "005F",
                                          "002A", "002B", "0082", "0080", "0225", "008C", "0081", "0014",
                                          "0015", "0083", "0084", "00A1", "0016", "0017", "0000", "0055",
                                          "003D", "023E", "001D", "000A"};
  std::vector<std::string> expect = globals;
  for (int s = 0; s < 3; ++s) expect.insert(expect.end(), sheet.begin(), sheet.end());
  EXPECT_EQ(types, expect);

  // Each BOUNDSHEET names the offset of a sheet BOF; WINDOW2 selects the first.
  std::vector<long> sheet_bofs;
  std::vector<std::string> window2;
  for (const auto& [offset, f] : b.records) {
    if (f[0] == "0809" && f[1].substr(4, 4) == "1000") sheet_bofs.push_back(offset);
    if (f[0] == "023E") window2.push_back(f[1].substr(0, 4));
  }
  std::vector<long> positions;
  for (const auto& [offset, f] : b.records) {
    if (f[0] != "0085") continue;
    const std::string& h = f[1];
    long pos = 0;
    for (int i = 3; i >= 0; --i) pos = pos * 256 + std::stol(h.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16);
    positions.push_back(pos);
  }
  EXPECT_EQ(positions, sheet_bofs);
  EXPECT_EQ(window2, (std::vector<std::string>{"b606", "b604", "b604"}));
  EXPECT_LT(b.book_size, 4096) << "meant to exercise the mini stream";
}

// LibreOffice converts every sheet of every kind of workbook to CSV; each
// sheet's cells must be the texts written.
TEST_F(ReadersTest, LibreOfficeSeesTheSameCells) {
  if (RunCommand("command -v soffice").status != 0) GTEST_SKIP() << "soffice is not installed";
  std::map<std::string, Cells> expected;
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> files;
  for (const Scenario& sc : Scenarios()) {
    TXLSWrite w;
    xls::SetupMainWindowWriter(w);
    w.Sheets = sc.sheets_before;
    const std::string stem = std::string(sc.file).substr(0, std::string(sc.file).size() - 4);
    expected[stem] = WriteArchiveWorkbook(w, dir / sc.file, sc.archives);
    names[stem] = sc.sheet_names;
    files.push_back(dir / sc.file);
  }
  std::string cmd = Python() + " " + Quote(ScriptPath("soffice_csv.py")) + " " + Quote(dir / "csv");
  for (const auto& f : files) cmd += " " + Quote(f);
  std::filesystem::create_directory(dir.path() / "csv");
  const RunResult r = RunCommand(cmd);
  ASSERT_EQ(r.status, 0) << "soffice failed";
  std::map<std::string, Cells> got;
  std::map<std::string, std::vector<std::string>> got_names;
  for (const Fields& f : ParseLines(r.out)) {
    if (f[0] == "sheet" && f.size() == 3) got_names[f[1]].push_back(f[2]);
    if (f[0] != "cell" || f.size() != 6) continue;
    const auto& sheet_list = names[f[1]];
    const auto at = std::find(sheet_list.begin(), sheet_list.end(), f[2]);
    ASSERT_NE(at, sheet_list.end()) << f[2];
    got[f[1]][{static_cast<int>(at - sheet_list.begin()), std::stoi(f[3]), std::stoi(f[4])}] = f[5];
  }
  for (const auto& [stem, cells] : expected) {
    SCOPED_TRACE(stem);
    auto sorted_names = names[stem];
    std::sort(sorted_names.begin(), sorted_names.end());
    EXPECT_EQ(got_names[stem], sorted_names);
    EXPECT_EQ(got[stem].size(), cells.size());
    EXPECT_TRUE(got[stem] == cells) << "cells differ";
  }
}

}  // namespace
