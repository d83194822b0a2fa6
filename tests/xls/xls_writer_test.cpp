// The writer's operations, messages and record contents, seen through the
// records it hands to OnWriteData.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "xls_support.h"

using namespace xls_test;
using xls::TXLSWrite;

namespace {

// One captured record: the type from the header and a copy of the body bytes, up to the header's
// Length.
struct Rec {
  std::uint16_t type;
  std::vector<std::uint8_t> body;
};

// Records every record the writer writes.
void Capture(TXLSWrite& w, std::vector<Rec>& out) {
  // The lambda holds out by reference, so the vector must outlive every write the writer makes.
  // Only h.Length bytes are copied, because buf may be longer than the record.
  w.OnWriteData = [&out](xls::TCustomXLSWrite&, xls::TCustomXLSWrite::TRecordHeader& h, std::span<std::uint8_t> buf) {
    out.push_back({h.Type, std::vector<std::uint8_t>(buf.begin(), buf.begin() + h.Length)});
  };
}

// Reads a little-endian 16-bit value. at() throws on a body that is too short, so the test fails
// instead of reading past it.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Keeps the records in the order they were written, which lets tests index them, for example the
// first BOF as the globals.
std::vector<Rec> OfType(const std::vector<Rec>& all, std::uint16_t type) {
  std::vector<Rec> out;
  for (const Rec& r : all)
    if (r.type == type) out.push_back(r);
  return out;
}

// Returns the message of an EXLSWriteError, or an empty string when nothing is thrown. Any other
// exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const xls::EXLSWriteError& e) {
    return e.what();
  }
  return "";
}

// Each test gets its own scratch folder, removed when the test ends.
class WriterTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(WriterTest, MisuseRaisesTheComponentsMessages) {
  struct Case {
    const char* name;
    std::function<void(TXLSWrite&, const std::string&)> act;
    const char* message;
  };
  const Case cases[] = {
      {"second open", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.OpenFile(); },
       "File is allready open"},
      {"blank name", [](TXLSWrite& w, const std::string&) { w.FileName = "  \t"; w.OpenFile(); }, "Filename is missing"},
      {"next sheet closed", [](TXLSWrite& w, const std::string&) { w.NextSheet(); }, "Call to NextSheet without OpenFile"},
      {"too many sheets", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.NextSheet(); },
       "Sheet index out of range"},
      {"no sheets", [](TXLSWrite& w, const std::string& f) { w.Sheets.clear(); w.FileName = f; w.OpenFile(); },
       "Sheet index out of range"},
      {"write closed", [](TXLSWrite& w, const std::string&) { w.WriteText(0, 0, "x", -1); },
       "Can not write cells when file is closed"},
      {"version while open", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.SetXLSVersion(xls::TXLSVersion::xls97); },
       "Version can not be changed while file is open"},
      {"xls97 refused", [](TXLSWrite& w, const std::string& f) { w.SetXLSVersion(xls::TXLSVersion::xls97); w.FileName = f; w.OpenFile(); },
       "Version xls97 can not be written, only xls50"},
      {"xls40 refused", [](TXLSWrite& w, const std::string& f) { w.SetXLSVersion(xls::TXLSVersion::xls40); w.FileName = f; w.OpenFile(); },
       "Version xls40 can not be written, only xls50"},
      {"unknown format", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.WriteText(2, 5, "x", 0); },
       "Cell R5,C2: no such cell format 0"},
      {"row beyond sheet", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.WriteText(0, 16384, "x", -1); },
       "Cell R16384,C0: outside the sheet (rows 0..16383, columns 0..255)"},
      {"negative column", [](TXLSWrite& w, const std::string& f) { w.FileName = f; w.OpenFile(); w.WriteText(-1, 0, "x", -1); },
       "Cell R0,C-1: outside the sheet (rows 0..16383, columns 0..255)"},
      {"record too long", [](TXLSWrite& w, const std::string& f) {
         // The handler raises the length to 2081, one byte over the xls50 limit of 2080. The very
         // first record OpenFile writes is then refused.
         w.OnWriteData = [](xls::TCustomXLSWrite&, xls::TCustomXLSWrite::TRecordHeader& h, std::span<std::uint8_t>) { h.Length = 2081; };
         w.FileName = f; w.OpenFile(); },
       "Data size to large, max 2080 bytes"},
  };
  // Every case gets a fresh writer and a file named after the case, so no open file or changed
  // setting carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXLSWrite w;
    const std::string file = dir / (std::string(c.name) + ".xls");
    EXPECT_EQ(ErrorOf([&] { c.act(w, file); }), c.message);
  }
}

TEST_F(WriterTest, EmptyTextWritesNothingEvenWhenClosed) {
  TXLSWrite w;
  // Empty text is skipped before the open-file check, so it does not throw even though the file is
  // closed.
  EXPECT_NO_THROW(w.WriteText(0, 0, "", 0));
  std::vector<Rec> recs;
  Capture(w, recs);
  w.FileName = dir / "e.xls";
  w.OpenFile();
  // Counts the records OpenFile already wrote, so the check below sees only what the empty
  // WriteText added.
  const std::size_t before = recs.size();
  w.WriteText(1, 1, "", -1);
  EXPECT_EQ(recs.size(), before);
  w.CloseFile();
}

// A LABEL body is row, column, XF index and byte length, then the text. In these cases the XF
// index is the format plus 16: format 0 gives 16, format 1 gives 17, format 10 gives 26, and -1
// gives the default XF 15.
TEST_F(WriterTest, LabelRecordsCarryRowColumnXfAndWindows1251Text) {
  struct Case {
    int col, row;
    std::string text;
    int format;
    std::uint16_t xf;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {0, 0, "Архив 1", 0, 16, "\xC0\xF0\xF5\xE8\xE2 1"},
      {9, 8210, "№ Ёё", 1, 17, "\xB9 \xA8\xB8"},
      {255, 16383, "plain", -1, 15, "plain"},
      {3, 2, "€ 5", 10, 26, "\x88 5"},
  };
  TXLSWrite w;
  // Supplies the formats that cases 0, 1 and 10 refer to. Without it, WriteText would raise "no
  // such cell format".
  xls::SetupMainWindowWriter(w);
  std::vector<Rec> recs;
  Capture(w, recs);
  w.FileName = dir / "l.xls";
  w.OpenFile();
  for (const Case& c : cases) w.WriteText(c.col, c.row, c.text, c.format);
  w.CloseFile();
  const auto labels = OfType(recs, 0x0204);
  ASSERT_EQ(labels.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto& b = labels[i].body;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(U16(b, 0), c.row);
    EXPECT_EQ(U16(b, 2), c.col);
    EXPECT_EQ(U16(b, 4), c.xf);
    // The length counts Windows-1251 bytes, not UTF-8 bytes: "№ Ёё" is 4 bytes here.
    EXPECT_EQ(U16(b, 6), c.bytes.size());
    EXPECT_EQ(std::string(b.begin() + 8, b.end()), c.bytes);
  }
}

TEST_F(WriterTest, GlobalsHoldTheWorkbookSettings) {
  TXLSWrite w;
  xls::SetupMainWindowWriter(w);
  w.Sheets = {"Archive 1", "Лист"};
  std::vector<Rec> recs;
  Capture(w, recs);
  w.FileName = dir / "g.xls";
  w.OpenFile();
  w.CloseFile();
  // What readers act on. BOF: BIFF version 0x0500 and the substream type
  // (5 the globals, 0x10 a worksheet) decide how the rest is parsed.
  const auto bof = OfType(recs, 0x0809);
  // One BOF for the globals and one for each of the two sheets.
  ASSERT_EQ(bof.size(), 3u);
  EXPECT_EQ(U16(bof[0].body, 0), 0x0500);
  EXPECT_EQ(U16(bof[0].body, 2), 0x0005);
  EXPECT_EQ(U16(bof[1].body, 0), 0x0500);
  EXPECT_EQ(U16(bof[1].body, 2), 0x0010);
  // CODEPAGE: how every byte string (sheet names, cells) is decoded; the
  // texts are Windows-1251.
  EXPECT_EQ(U16(OfType(recs, 0x0042).at(0).body, 0), 1251);
  // EXTERNCOUNT and EXTERNSHEET: the sheets formulas may name, the name in
  // Windows-1251 ("Лист" is CB E8 F1 F2) after its length + 1 and 0x03.
  EXPECT_EQ(U16(OfType(recs, 0x0016).at(0).body, 0), 2);
  const auto ext = OfType(recs, 0x0017);
  ASSERT_EQ(ext.size(), 4u);  // two in the globals, one per sheet
  EXPECT_EQ(ext[0].body, (std::vector<std::uint8_t>{10, 3, 'A', 'r', 'c', 'h', 'i', 'v', 'e', ' ', '1'}));
  EXPECT_EQ(ext[1].body, (std::vector<std::uint8_t>{5, 3, 0xCB, 0xE8, 0xF1, 0xF2}));
  EXPECT_EQ(ext[2].body, (std::vector<std::uint8_t>{1, 2}));  // the sheet itself
  // BOUNDSHEET: after the stream position, visible (0), a worksheet (0) and
  // the name as the sheet tab shows it.
  const auto bs = OfType(recs, 0x0085);
  ASSERT_EQ(bs.size(), 2u);
  // The first 4 bytes, the stream position, depend on the layout and are skipped.
  EXPECT_EQ(std::vector<std::uint8_t>(bs[1].body.begin() + 4, bs[1].body.end()),
            (std::vector<std::uint8_t>{0, 0, 4, 0xCB, 0xE8, 0xF1, 0xF2}));
  // PALETTE: the colour each index 8..63 stands for; the formats use black
  // (index 8) and the light grey E3E3E3 (index 47).
  const auto palette = OfType(recs, 0x0092).at(0).body;
  // A count of 56 followed by 56 four-byte colours: 2 + 224 = 226 bytes.
  ASSERT_EQ(palette.size(), 2u + 56 * 4);
  EXPECT_EQ(U16(palette, 0), 56);
  EXPECT_EQ(std::vector<std::uint8_t>(palette.begin() + 2, palette.begin() + 6), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // Colour index 47 is the 39th entry after index 8: 2 + 4 × 39 = 158.
  const std::size_t c47 = 2 + 4 * (47 - 8);
  EXPECT_EQ(std::vector<std::uint8_t>(palette.begin() + c47, palette.begin() + c47 + 4),
            (std::vector<std::uint8_t>{0xE3, 0xE3, 0xE3, 0}));
  // STYLE: XF index with the built-in flag 0x80, the built-in style
  // (3 Comma, 0 Normal) and no outline level (FF).
  const auto styles = OfType(recs, 0x0293);
  ASSERT_EQ(styles.size(), 6u);
  EXPECT_EQ(styles[0].body, (std::vector<std::uint8_t>{16, 0x80, 3, 0xFF}));
  EXPECT_EQ(styles[4].body, (std::vector<std::uint8_t>{0, 0x80, 0, 0xFF}));
  // SETUP: a print-out at 46 per cent.
  const auto setup = OfType(recs, 0x00A1).at(0).body;
  ASSERT_EQ(setup.size(), 34u);
  EXPECT_EQ(U16(setup, 2), 46);
  // The area kept for external names: a record of type 0 that readers pass
  // over, all zeros unless names were written into it.
  const auto reserved = OfType(recs, 0x0000);
  ASSERT_EQ(reserved.size(), 2u);
  // A body of 256 zero bytes, since nothing was written into the reserved area.
  EXPECT_EQ(reserved[0].body, std::vector<std::uint8_t>(256, 0));
  // One WINDOW1 in the globals and one at the end of each sheet.
  ASSERT_EQ(OfType(recs, 0x003D).size(), 3u);

  // Values no reader acts on, fixed by the workbook layout this program has
  // always written (they are the same in every workbook it makes): the
  // build 3515 and year 1998 stamped in BOF, the window at 120, 120 sized
  // 23820 x 15720 twips with the tab bar ratio 600, the print resolution
  // field 0xCA52, and the recalculation delta 0.001.
  EXPECT_EQ(bof[0].body, (std::vector<std::uint8_t>{0x00, 0x05, 0x05, 0x00, 0xBB, 0x0D, 0xCE, 0x07}));
  const auto win1 = OfType(recs, 0x003D);
  EXPECT_EQ(U16(win1[0].body, 4), 23820);
  EXPECT_EQ(U16(win1[0].body, 16), 600);
  EXPECT_EQ(U16(setup, 12), 0xCA52);
  double delta = 0;
  const auto d = OfType(recs, 0x0010).at(0).body;
  ASSERT_EQ(d.size(), 8u);
  // The eight body bytes are copied into a double so the exact value 0.001 can be compared.
  std::memcpy(&delta, d.data(), 8);
  EXPECT_EQ(delta, 0.001);
}

// In these XF bodies, byte 0 is the font index and byte 2 is the format key. General text uses
// font 7; bold adds a font, so it becomes 8. The keys are 50 for two decimals, 58 for text and 60
// for the first user format.
TEST_F(WriterTest, CellXfRecordsFollowTheirFormats) {
  struct Case {
    const char* name;
    std::function<void(xls::TCellFormat&)> set;
    std::vector<std::uint8_t> xf;  // 16 bytes
  };
  using xls::TTextFormat;
  const Case cases[] = {
      {"general", [](xls::TCellFormat&) {}, {7, 0, 0, 0, 1, 0, 0x20, 0, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"2 decimals", [](xls::TCellFormat& f) { f.TextFormat = TTextFormat::tf2Dec; },
       {7, 0, 50, 0, 1, 0, 0x20, 0x04, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"text", [](xls::TCellFormat& f) { f.TextFormat = TTextFormat::tfText; },
       {7, 0, 58, 0, 1, 0, 0x20, 0x04, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"user at position 1", [](xls::TCellFormat& f) { f.TextFormat = TTextFormat::tfUser; f.TextFormatUser = "0.000"; },
       {7, 0, 60, 0, 1, 0, 0x20, 0x04, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"bold font is a second font", [](xls::TCellFormat& f) { f.Font.Style.Include(xls::TFontStyle::xfsBold); },
       {8, 0, 0, 0, 1, 0, 0x20, 0, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"centred, wrapped", [](xls::TCellFormat& f) { f.HorizAlignment = xls::THorizAlignment::chaCenter; f.WrapText = true; },
       {7, 0, 0, 0, 1, 0, 0x2A, 0x10, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"vertical centre", [](xls::TCellFormat& f) { f.VertAlignment = xls::TVertAlignment::cvaCenter; },
       {7, 0, 0, 0, 1, 0, 0x10, 0x10, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"hidden", [](xls::TCellFormat& f) { f.Protection = {xls::TCellProtection::cpHidden}; },
       {7, 0, 0, 0, 2, 0, 0x20, 0x80, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}},
      {"red cell", [](xls::TCellFormat& f) { f.CellColor = xls::TExcelColor::xcRed; },
       {7, 0, 0, 0, 1, 0, 0x20, 0x40, 0x8A, 0x20, 1, 0, 0, 0, 0, 0}},
      {"top and bottom lines", [](xls::TCellFormat& f) { f.Border = {xls::TCellBorder::cbTop, xls::TCellBorder::cbBottom}; },
       {7, 0, 0, 0, 1, 0, 0x20, 0x20, 0xC0, 0x20, 0x40, 0x10, 0x01, 0x10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXLSWrite w;
    // A placeholder format 0 comes first, so the case under test is format 1, written as XF 17.
    w.Formats.Add();
    c.set(w.Formats.Add());
    std::vector<Rec> recs;
    Capture(w, recs);
    w.FileName = dir / "xf.xls";
    w.OpenFile();
    w.CloseFile();
    const auto xfs = OfType(recs, 0x00E0);
    // 16 fixed XFs (0 to 15) plus one for each of the two formats.
    ASSERT_EQ(xfs.size(), 18u);
    // XF 15, the default cell XF, uses font 0 whatever the formats are.
    EXPECT_EQ(xfs[15].body, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0x20, 0, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(xfs[1].body, (std::vector<std::uint8_t>{1, 0, 0, 0, 0xF5, 0xFF, 0x20, 0xF4, 0xC0, 0x20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(xfs[17].body, c.xf);
    // Only the formats that exist are named by the built-in styles.
    EXPECT_EQ(OfType(recs, 0x0293).size(), 3u);
  }
}

// Font 0 comes from the writer's Font. The height 240 is 12 points in twentieths, the weight
// 0x02BC is 700 for bold, underline is 2, colour index is 10 and the name length is 9. The format
// that was left at its own defaults gives 10 points, weight 400, charset 1, colour 64 and "Arial".
TEST_F(WriterTest, FontRecords) {
  TXLSWrite w;
  w.Font.Name = "Arial Cyr";
  w.Font.Size = 12;
  w.Font.Charset = 204;
  w.Font.Style = {xls::TFontStyle::xfsItalic, xls::TFontStyle::xfsStrikeOut, xls::TFontStyle::xfsBold};
  w.Font.Underline = xls::TUnderline::xulDouble;
  w.Font.Color = xls::TExcelColor::xcRed;
  w.Formats.Add().Font.Color = xls::TExcelColor::xcNoColor;
  std::vector<Rec> recs;
  Capture(w, recs);
  w.FileName = dir / "f.xls";
  w.OpenFile();
  w.CloseFile();
  const auto fonts = OfType(recs, 0x0031);
  ASSERT_EQ(fonts.size(), 7u);
  EXPECT_EQ(fonts[0].body, (std::vector<std::uint8_t>{240, 0, 0x0B, 0, 10, 0, 0xBC, 0x02, 0, 0, 2, 0, 204, 0, 9,
                                                      'A', 'r', 'i', 'a', 'l', ' ', 'C', 'y', 'r'}));
  // Font 5 repeats font 0.
  EXPECT_EQ(fonts[5].body, fonts[0].body);
  EXPECT_EQ(fonts[6].body, (std::vector<std::uint8_t>{200, 0, 0, 0, 64, 0, 0x90, 0x01, 0, 0, 0, 0, 1, 0, 5,
                                                      'A', 'r', 'i', 'a', 'l'}));
}

// Palette colours map to their table position plus 8: black 8, white 9, and enum value 55 gives
// 63. xcFixed0 maps to 0 and xcNoColor to 64.
TEST(XlsColours, IndexIsTheFirstTablePosition) {
  EXPECT_EQ(xls::ColorIndex(xls::TExcelColor::xcBlack), 8);
  EXPECT_EQ(xls::ColorIndex(xls::TExcelColor::xcWhite), 9);
  EXPECT_EQ(xls::ColorIndex(static_cast<xls::TExcelColor>(55)), 63);
  EXPECT_EQ(xls::ColorIndex(xls::TExcelColor::xcFixed0), 0);
  EXPECT_EQ(xls::ColorIndex(xls::TExcelColor::xcNoColor), 64);
}

TEST(XlsProperties, ReservedExtnamesSizeKeepsItsBounds) {
  TXLSWrite w;
  // Under xls50, sizes below 256 are raised to 256 and sizes above 2080 are capped at 2080. Values
  // in between are kept.
  const std::pair<int, int> cases[] = {{100, 256}, {255, 256}, {300, 300}, {2080, 2080}, {5000, 2080}};
  for (auto [set, want] : cases) {
    // Resetting to 256 first keeps one case's result from affecting the next.
    w.SetReservedExtnamesSize(256);
    w.SetReservedExtnamesSize(set);
    EXPECT_EQ(w.ReservedExtnamesSize(), want) << set;
  }
  // xls97 allows records up to 8224 bytes, so 5000 is kept. Switching back to xls50 clamps it to
  // 2080.
  w.SetXLSVersion(xls::TXLSVersion::xls97);
  EXPECT_EQ(w.MaxBuffsize(), 8224);
  w.SetReservedExtnamesSize(5000);
  EXPECT_EQ(w.ReservedExtnamesSize(), 5000);
  w.SetXLSVersion(xls::TXLSVersion::xls50);
  EXPECT_EQ(w.ReservedExtnamesSize(), 2080);
}

TEST(XlsFormats, CurrencyPatterns) {
  struct Case {
    std::string symbol;
    int pos, neg;
    std::string want;
  };
  // Each case traces the symbol through one position and one negative layout. An empty symbol adds
  // no quotes. Position 3 puts the symbol after a space, and negative 8 then gives -#,##0 "р.".
  const Case cases[] = {
      {"", 0, 1, "#,##0;-#,##0"},
      {"$", 0, 0, "\"$\"#,##0;(\"$\"#,##0)"},
      {"р.", 3, 8, "#,##0 \"р.\";-#,##0 \"р.\""},
      {"€", 2, 12, "\"€\" #,##0;\"€\" -#,##0"},
      {"$", 1, 15, "#,##0\"$\";(#,##0 \"$\")"},
  };
  for (const Case& c : cases) {
    xls::SystemFormats s;
    s.CurrencySymbol = c.symbol;
    s.CurrencyPosition = c.pos;
    s.NegativeCurrency = c.neg;
    EXPECT_EQ(xls::CurrencyFormat(s, "#,##0"), c.want) << c.symbol << c.pos << c.neg;
  }
}

}  // namespace
