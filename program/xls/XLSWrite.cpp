/*
 * Writes a BIFF5 workbook stream named Book inside a compound file, with names, formats and cell
 * texts converted to code page 1251. OpenFile checks the settings, creates the file and writes the
 * globals substream: formats, XF records, fonts, styles, palette and one BOUNDSHEET per sheet
 * holding a placeholder position. NextSheet closes the previous substream with EOF, patches that
 * placeholder with where the new sheet's BOF lands, and writes the sheet's opening records.
 * WriteText appends LABEL records to the current sheet, and CloseFile begins any sheets not yet
 * begun, ends the last one and commits. Every record body is built in the one buffer_ of
 * MaxBuffsize() bytes, and a compound-file failure during writing discards the file.
 */
#include "XLSWrite.h"

#include <algorithm>
#include <cstdio>

#include "compound_file.h"
#include "text/cp1251.h"

namespace xls {

using biff::RecordBuilder;

namespace {

// Colour table: BIFF colour index -> colour. Indexes 0..7 are the fixed
// colours, 8..63 the palette, 64 the system's window text colour.
TExcelColor TableColor(unsigned index) {
  // Index 0..7 maps to enum values 56..63 and 8..63 to 0..55, so index 10 gives enum value 2; 64
  // and above give xcNoColor.
  if (index < 8) return static_cast<TExcelColor>(56 + index);
  if (index < 64) return static_cast<TExcelColor>(index - 8);
  return TExcelColor::xcNoColor;
}

// Empty text counts as blank too; bytes are compared unsigned, so any byte of 0x80 or above counts
// as visible.
bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string CellMessage(int row, int col, const char* what) {
  // snprintf cuts a message longer than 127 characters rather than overrun text.
  char text[128];
  std::snprintf(text, sizeof text, "Cell R%d,C%d: %s", row, col, what);
  return text;
}

const char* VersionName(TXLSVersion v) {
  switch (v) {
    case TXLSVersion::xls40: return "xls40";
    case TXLSVersion::xls50: return "xls50";
    case TXLSVersion::xls97: return "xls97";
  }
  // Reached only for a value outside the three named enumerators.
  return "?";
}

void PutFont(RecordBuilder& r, const TExcelFont& font, std::string_view name) {
  // Bit 0 repeats the weight's boldness; readers that look only at the
  // flags see bold then too.
  std::uint16_t options = font.Style.Contains(TFontStyle::xfsBold) ? 0x0001 : 0;
  if (font.Style.Contains(TFontStyle::xfsItalic)) options |= 0x0002;
  if (font.Style.Contains(TFontStyle::xfsStrikeOut)) options |= 0x0008;
  // Height is in twentieths of a point, with the size clamped to 1..409 first: size 10 gives 200
  // and size 0 gives 20.
  r.U16(static_cast<std::uint16_t>(std::clamp(font.Size, 1, 409) * 20))
      .U16(options)
      .U16(ColorIndex(font.Color))
      .U16(font.Style.Contains(TFontStyle::xfsBold) ? 700 : 400)
      .U16(0)  // escapement
      .U8(static_cast<std::uint8_t>(font.Underline))
      .U8(0)  // family
      .U8(font.Charset)
      .U8(0)
      .ShortString(name);
}

}  // namespace

std::uint16_t ColorIndex(TExcelColor color) {
  // Returns the first index whose table colour matches; a colour found nowhere falls back to 64,
  // the window text colour index.
  for (unsigned i = 0; i <= 64; ++i)
    if (TableColor(i) == color) return static_cast<std::uint16_t>(i);
  return 64;
}

const SystemFormats& SystemLocaleFormats() {
  // Built on the first call and shared after that; C++ runs that first initialisation once, even
  // across threads.
  static const SystemFormats formats;
  return formats;
}

std::string CurrencyFormat(const SystemFormats& system, std::string_view digits) {
  static const char* const kPositive[4] = {"$n", "n$", "$ n", "n $"};
  static const char* const kNegative[16] = {"($n)", "-$n", "$-n", "$n-", "(n$)", "-n$", "n-$", "n$-",
                                            "-n $", "-$ n", "n $-", "$ n-", "$ -n", "n- $", "($ n)", "(n $)"};
  // The symbol is quoted so its characters are taken literally in the format; with no symbol, each
  // pattern loses both the symbol and the space beside it.
  const std::string symbol = system.CurrencySymbol.empty() ? std::string() : "\"" + system.CurrencySymbol + "\"";
  auto expand = [&](std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
      if (c == '$') {
        out += symbol;
      } else if (c == 'n') {
        out += digits;
      } else if (c == ' ' && symbol.empty()) {
        // no symbol, no space beside it
      } else {
        out += c;
      }
    }
    return out;
  };
  // Out-of-range locale codes are clamped rather than index past the tables, so position 7 reads
  // as 3.
  const int pos = std::clamp(system.CurrencyPosition, 0, 3);
  const int neg = std::clamp(system.NegativeCurrency, 0, 15);
  // Example with symbol X, position 3, negative pattern 8 and digits #,##0: "n $" gives #,##0 "X"
  // and "-n $" gives -#,##0 "X", and the two are joined by a semicolon into positive and negative
  // sections.
  return expand(kPositive[pos]) + ";" + expand(kNegative[neg]);
}

TCellFormat& TCellFormats::Add() {
  TCellFormat& f = items_.emplace_back();
  // Names count from zero, so the first format added is "Format 0", which matches its index and
  // its cell XF 16 + index.
  f.Name = "Format " + std::to_string(items_.size() - 1);
  return f;
}

TCustomXLSWrite::TCustomXLSWrite() = default;

TCustomXLSWrite::~TCustomXLSWrite() {
  // A closed writer has nothing to finish; an open one is completed so the file is left readable.
  if (!FileIsOpen()) return;
  try {
    CloseFile();
  } catch (...) {
    // A destructor must not throw, so a failed close falls back to discarding the file.
    Abandon();
  }
}

void TCustomXLSWrite::SetXLSVersion(TXLSVersion v) {
  // Refused while open, because OpenFile has already sized the buffer and written the globals with
  // the present settings.
  if (FileIsOpen()) throw EXLSWriteError("Version can not be changed while file is open");
  version_ = v;
  // Keeps the reserved area within MaxBuffsize() under the new version, since that area is written
  // as a single record body.
  reserved_extnames_size_ = std::min(reserved_extnames_size_, MaxBuffsize());
}

void TCustomXLSWrite::SetReservedExtnamesSize(int size) {
  // Sizes under 256 are ignored and the previous size stays; larger sizes are capped at
  // MaxBuffsize() so the reserved record fits the buffer.
  if (size < 256) return;
  reserved_extnames_size_ = std::min(size, MaxBuffsize());
}

void TCustomXLSWrite::Abandon() noexcept {
  // Leaves no file and frees the buffer, so the writer can be opened again afterwards.
  if (file_) file_->Discard();
  file_.reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void TCustomXLSWrite::FailFile(const CompoundFileError& error) {
  // Abandons first, so the writer is already closed when the caller sees the EXLSFileError
  // carrying the same failure and path.
  Abandon();
  throw EXLSFileError(error.what(), error.Failure(), error.Path());
}

void TCustomXLSWrite::WriteRecord(std::uint16_t type, const RecordBuilder& body) {
  TRecordHeader header{type, static_cast<std::uint16_t>(body.Length())};
  // The hook sees the header and the whole buffer before anything is written; the check and the
  // write below use the header fields as they stand when the hook returns.
  if (OnWriteData) OnWriteData(*this, header, std::span<std::uint8_t>(buffer_));
  // A length above the buffer size is refused before any byte of the record goes out.
  if (header.Length > MaxBuffsize())
    throw EXLSWriteError("Data size to large, max " + std::to_string(MaxBuffsize()) + " bytes");
  // The header goes out as four little-endian bytes, type then length: LABEL 0x0204 with 12 body
  // bytes gives 04 02 0C 00.
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(header.Type), static_cast<std::uint8_t>(header.Type >> 8),
                                static_cast<std::uint8_t>(header.Length), static_cast<std::uint8_t>(header.Length >> 8)};
  try {
    file_->Write(head, sizeof head);
    // Only the first Length bytes of buffer_ belong to this record; the rest is left over from
    // earlier records and is never written.
    file_->Write(buffer_.data(), header.Length);
  } catch (const CompoundFileError& e) {
    FailFile(e);
  }
}

template <class Fill>
void TCustomXLSWrite::Record(std::uint16_t type, Fill fill) {
  // Each record starts a fresh builder at offset 0 of the shared buffer and overwrites the
  // previous body, so a fill must not itself call Record.
  RecordBuilder body(buffer_);
  try {
    fill(body);
  } catch (const biff::RecordOverflow& e) {
    // Overflow is reported with the buffer size as the limit; nothing of this record has been
    // written.
    throw EXLSWriteError("Data size to large, max " + std::to_string(e.Limit()) + " bytes");
  }
  WriteRecord(type, body);
}

void TCustomXLSWrite::OpenFile() {
  // All checks run before anything is created, so a rejected call leaves the writer closed and
  // unchanged.
  if (FileIsOpen()) throw EXLSWriteError("File is allready open");
  if (IsBlank(FileName)) throw EXLSWriteError("Filename is missing");
  // Only xls50 is written; any other version is refused by name.
  if (version_ != TXLSVersion::xls50)
    throw EXLSWriteError(std::string("Version ") + VersionName(version_) + " can not be written, only xls50");
  if (Sheets.empty()) throw EXLSWriteError("Sheet index out of range");
  std::vector<std::string> names;
  for (const std::string& s : Sheets) {
    // Each name is converted to code page 1251 once here and kept for the EXTERNSHEET and
    // BOUNDSHEET records.
    names.push_back(t5::utf8_to_cp1251(s));
    // EXTERNSHEET holds the name behind a length byte that counts one more.
    if (names.back().size() > 254) throw EXLSWriteError("Sheet name is longer than 254 bytes: " + s);
  }

  std::unique_ptr<CompoundFileWriter> file;
  try {
    // The file is created into a local first, so member state is set only once it exists; a failed
    // constructor becomes an EXLSFileError with the writer still closed.
    file = std::make_unique<CompoundFileWriter>(FileName, "Book");
  } catch (const CompoundFileError& e) {
    throw EXLSFileError(e.what(), e.Failure(), e.Path());
  }
  file_ = std::move(file);
  open_sheets_ = std::move(names);
  // One zero-filled buffer of MaxBuffsize() bytes serves every record until the file is closed.
  buffer_.assign(static_cast<std::size_t>(MaxBuffsize()), 0);
  boundsheet_pos_.clear();
  // Per-file state starts fresh: no sheet is begun yet, and max_row_ and max_col_ of -1 mark the
  // bounds as empty for WriteText's first cell.
  reserved_pending_ = false;
  first_sheet_ = true;
  sheets_begun_ = 0;
  min_row_ = min_col_ = 0;
  max_row_ = max_col_ = -1;
  try {
    WriteGlobals();
    // Without WriteGlobalData the first sheet is begun at once, so WriteText can follow OpenFile
    // directly.
    if (!WriteGlobalData) NextSheet();
  } catch (const EXLSFileError&) {
    // File errors have already gone through FailFile, which abandoned the file.
    throw;
  } catch (...) {
    // A workbook whose globals could not be written is of no use.
    Abandon();
    throw;
  }
}

void TCustomXLSWrite::WriteGlobals() {
  const SystemFormats& system = SystemLocaleFormats();
  const std::uint16_t window1[9] = {120, 120, 23820, 15720, 0x0038, 0, 0, 1, 600};

  Record(biff::kBOF, [](RecordBuilder& r) { r.U16(biff::kBiff5Version).U16(biff::kSubstreamGlobals).U16(3515).U16(1998); });
  Record(biff::kWriteAccess, [](RecordBuilder& r) { r.U8(0).Bytes(std::string(30, ' ')).U8(0); });
  // Code page 1251 matches the conversion applied to every name and text written.
  Record(biff::kCodePage, [](RecordBuilder& r) { r.U16(1251); });
  Record(biff::kFnGroupCount, [](RecordBuilder& r) { r.U16(14); });
  // One EXTERNSHEET per sheet follows, in the order of Sheets.
  Record(biff::kExternCount, [&](RecordBuilder& r) { r.U16(static_cast<std::uint16_t>(open_sheets_.size())); });
  for (const std::string& name : open_sheets_)
    Record(biff::kExternSheet, [&](RecordBuilder& r) { r.U8(static_cast<std::uint8_t>(name.size() + 1)).U8(0x03).Bytes(name); });
  Record(biff::kWindowProtect, [](RecordBuilder& r) { r.U16(0); });
  // soProtected in Options decides the workbook's protect flag.
  Record(biff::kProtect, [&](RecordBuilder& r) { r.U16(Options.Contains(TSheetOption::soProtected) ? 1 : 0); });
  Record(biff::kPassword, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kWindow1, [&](RecordBuilder& r) {
    for (std::uint16_t v : window1) r.U16(v);
  });
  Record(biff::kBackup, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kHideObj, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kDateMode, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kPrecision, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kRefreshAll, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kBookBool, [](RecordBuilder& r) { r.U16(0); });

  // These nine formats are written as numbers 50..58; a TextFormat that is neither general nor
  // user, with enum value k, uses 49 + k, so value 1 picks 50 ("0.00").
  const std::string formats[9] = {
      "0.00", "#,##0", "#,##0.00", "0.00%",
      t5::utf8_to_cp1251(CurrencyFormat(system, "#,##0")), t5::utf8_to_cp1251(CurrencyFormat(system, "#,##0.00")),
      t5::utf8_to_cp1251(system.ShortDate), t5::utf8_to_cp1251(system.ShortTime), "@"};
  for (std::uint16_t i = 0; i < 9; ++i)
    Record(biff::kFormat, [&](RecordBuilder& r) { r.U16(static_cast<std::uint16_t>(50 + i)).ShortString(formats[i]); });
  for (int i = 0; i < Formats.Count(); ++i) {
    // User formats take the number 59 + their index, so format 0 gets 59 and format 3 gets 62;
    // other formats write no FORMAT record here.
    if (Formats[i].TextFormat != TTextFormat::tfUser) continue;
    const std::string user = t5::utf8_to_cp1251(Formats[i].TextFormatUser);
    Record(biff::kFormat, [&](RecordBuilder& r) { r.U16(static_cast<std::uint16_t>(59 + i)).ShortString(user); });
  }

  // Sixteen fixed XFs: 0..14 are style XFs and 15 is the cell XF for cells written with a negative
  // format; format i's own XF is 16 + i.
  for (const biff::StyleXF& xf : biff::kStyleXFs)
    Record(biff::kXF, [&](RecordBuilder& r) { r.U16(xf.Font).U16(0).U16(xf.Type).U16(xf.Align).U16(biff::kFillWord).Zeros(6); });

  // Cell XF records of the formats; their fonts form the font list.
  std::vector<const TExcelFont*> font_list;
  for (int i = 0; i < Formats.Count(); ++i) {
    const TCellFormat& f = Formats[i];
    std::uint16_t format = 0;
    std::uint16_t type = biff::kCellXFType;
    std::uint16_t align = biff::kCellAlign;
    std::uint32_t fill = biff::kFillWord;
    std::uint32_t borders = 0;
    if (f.TextFormat != TTextFormat::tfGeneral) {
      format = static_cast<std::uint16_t>(f.TextFormat == TTextFormat::tfUser ? 59 + i : 49 + static_cast<int>(f.TextFormat));
      align |= biff::kUsedFormat;
    }
    // Fonts are shared by equality: the first format using a font appends it, and later equal
    // fonts reuse its place, so formats 9 and 10 of SetupMainWindowWriter share one font.
    auto place = std::find_if(font_list.begin(), font_list.end(), [&](const TExcelFont* g) { return *g == f.Font; });
    if (place == font_list.end()) place = font_list.insert(place, &f.Font);
    // BIFF readers skip font index 4, so the six default FONT records below take indexes 0..3, 5
    // and 6, and the first listed font is 7.
    const auto font = static_cast<std::uint16_t>(7 + (place - font_list.begin()));
    if (f.HorizAlignment != THorizAlignment::chaGeneral) {
      // Bits 0..2 hold the horizontal alignment: enum value 2 turns 0x0020 into 0x1022 once the
      // used-alignment flag is added.
      align = static_cast<std::uint16_t>((align & ~0x0007) | static_cast<int>(f.HorizAlignment) | biff::kUsedAlignment);
    }
    if (f.VertAlignment != TVertAlignment::cvaTop) {
      // Bits 4..6 hold the vertical alignment; cvaTop leaves the bits of kCellAlign as they are.
      align = static_cast<std::uint16_t>((align & ~0x0070) | (static_cast<int>(f.VertAlignment) << 4) | biff::kUsedAlignment);
    }
    // Bit 3 turns on wrapping.
    if (f.WrapText) align |= 0x0008 | biff::kUsedAlignment;
    if (!f.Protection.Empty()) {
      // A non-empty protection set replaces the type word with locked 1 and hidden 2, leaving
      // parent XF 0.
      type = static_cast<std::uint16_t>((f.Protection.Contains(TCellProtection::cpLocked) ? 1 : 0) |
                                        (f.Protection.Contains(TCellProtection::cpHidden) ? 2 : 0));
      align |= biff::kUsedProtection;
    }
    if (f.CellColor != TExcelColor::xcNoColor) {
      // Solid pattern in the cell colour over the system background.
      fill = (fill & ~0x7Fu) | ColorIndex(f.CellColor) | (1u << 16);
      align |= biff::kUsedBackground;
    }
    // Thin black lines; BIFF5 cells have no diagonal lines.
    const std::uint32_t black = 8;
    // The bottom line lives in the fill word, with its style at bit 22 and its colour from bit 25;
    // top, left and right go in the second word.
    if (f.Border.Contains(TCellBorder::cbBottom)) fill |= (1u << 22) | (black << 25);
    if (f.Border.Contains(TCellBorder::cbTop)) borders |= 1u | (black << 9);
    if (f.Border.Contains(TCellBorder::cbLeft)) borders |= (1u << 3) | (black << 16);
    if (f.Border.Contains(TCellBorder::cbRight)) borders |= (1u << 6) | (black << 23);
    if (f.Border.Contains(TCellBorder::cbBottom) || f.Border.Contains(TCellBorder::cbTop) ||
        f.Border.Contains(TCellBorder::cbLeft) || f.Border.Contains(TCellBorder::cbRight))
      align |= biff::kUsedBorder;
    // Sixteen body bytes, the same size as the style XF records above.
    Record(biff::kXF, [&](RecordBuilder& r) { r.U16(font).U16(format).U16(type).U16(align).U32(fill).U32(borders); });
  }

  const std::string default_font = t5::utf8_to_cp1251(Font.Name);
  // Six copies of the writer's default Font fill the font slots ahead of the format fonts.
  for (int i = 0; i < 6; ++i) Record(biff::kFont, [&](RecordBuilder& r) { PutFont(r, Font, default_font); });
  // Written in font_list order, the order in which indexes from 7 up were handed out.
  for (const TExcelFont* f : font_list) {
    const std::string name = t5::utf8_to_cp1251(f->Name);
    Record(biff::kFont, [&](RecordBuilder& r) { PutFont(r, *f, name); });
  }

  // Built-in styles; those whose XF record is not there (fewer than five
  // cell formats) are left out rather than point at nothing.
  const int xf_count = 16 + Formats.Count();
  for (const biff::BuiltinStyle& s : biff::kBuiltinStyles) {
    // Example: three formats give 19 XF records, so the styles for XF 19 and 20 are skipped and
    // the other four are written.
    if (s.XF >= xf_count) continue;
    // Bit 15 of the XF word marks the record as a built-in style.
    Record(biff::kStyle, [&](RecordBuilder& r) { r.U16(static_cast<std::uint16_t>(s.XF | 0x8000)).U8(s.Style).U8(0xFF); });
  }
  Record(biff::kPalette, [](RecordBuilder& r) {
    // 56 entries of four bytes each (red, green, blue and a zero), giving 226 body bytes.
    r.U16(56);
    for (std::uint32_t rgb : biff::kDefaultPalette)
      r.U8(static_cast<std::uint8_t>(rgb >> 16)).U8(static_cast<std::uint8_t>(rgb >> 8)).U8(static_cast<std::uint8_t>(rgb)).U8(0);
  });
  for (const std::string& name : open_sheets_) {
    // The stream position of the sheet's BOF is filled in when it begins.
    boundsheet_pos_.push_back(file_->Size() + 4);
    Record(biff::kBoundSheet, [&](RecordBuilder& r) { r.U32(0).U16(0).ShortString(name); });
  }
}

void TCustomXLSWrite::NextSheet() {
  if (!FileIsOpen()) throw EXLSWriteError("Call to NextSheet without OpenFile");
  // Each call begins the next sheet in Sheets order; one call more than there are sheets fails.
  if (sheets_begun_ >= static_cast<int>(open_sheets_.size())) throw EXLSWriteError("Sheet index out of range");
  // The globals need no EndSheet; a sheet begun earlier gets its window and selection records
  // first.
  if (!first_sheet_) EndSheet();
  first_sheet_ = false;
  FillReservedArea();
  // This EOF closes the substream before: the globals on the first call, the previous sheet after
  // that.
  Record(biff::kEOF, [](RecordBuilder&) {});

  // The stream size after that EOF is where the new sheet's BOF starts, and it is patched into
  // this sheet's BOUNDSHEET: 2000 bytes become D0 07 00 00.
  const auto pos = static_cast<std::uint32_t>(file_->Size());
  const std::uint8_t field[4] = {static_cast<std::uint8_t>(pos), static_cast<std::uint8_t>(pos >> 8),
                                 static_cast<std::uint8_t>(pos >> 16), static_cast<std::uint8_t>(pos >> 24)};
  try {
    file_->Patch(boundsheet_pos_[static_cast<std::size_t>(sheets_begun_)], field, sizeof field);
  } catch (const CompoundFileError& e) {
    FailFile(e);
  }
  ++sheets_begun_;
  // The cell bounds start empty again for the new sheet.
  min_row_ = min_col_ = 0;
  max_row_ = max_col_ = -1;
  BeginSheetRecords();
}

void TCustomXLSWrite::BeginSheetRecords() {
  Record(biff::kBOF, [](RecordBuilder& r) { r.U16(biff::kBiff5Version).U16(biff::kSubstreamSheet).U16(3515).U16(1998); });
  Record(biff::kUncalced, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kCalcMode, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kCalcCount, [](RecordBuilder& r) { r.U16(100); });
  Record(biff::kRefMode, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kIteration, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kDelta, [](RecordBuilder& r) { r.F64(0.001); });
  Record(biff::kSaveRecalc, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kPrintHeaders, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kPrintGridlines, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kGridSet, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kGuts, [](RecordBuilder& r) { r.Zeros(8); });
  Record(biff::kDefaultRowHeight, [](RecordBuilder& r) { r.U16(0).U16(255); });
  Record(biff::kCountry, [](RecordBuilder& r) { r.U16(1).U16(1); });
  Record(biff::kWsBool, [](RecordBuilder& r) { r.U16(0x04C1); });
  Record(biff::kHeader, [](RecordBuilder&) {});
  Record(biff::kFooter, [](RecordBuilder&) {});
  Record(biff::kHCenter, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kVCenter, [](RecordBuilder& r) { r.U16(0); });
  Record(biff::kSetup, [](RecordBuilder& r) {
    r.U16(0).U16(46).U16(1).U16(1).U16(1).U16(4).U16(0xCA52).U16(18).F64(0.0).F64(0.0).U16(0);
  });
  Record(biff::kExternCount, [](RecordBuilder& r) { r.U16(1); });
  Record(biff::kExternSheet, [](RecordBuilder& r) { r.U8(0x01).U8(0x02); });
  // The offset of the reserved record's header, taken before that record is written;
  // FillReservedArea only clears the pending flag.
  reserved_offset_ = file_->Size();
  reserved_pending_ = true;
  // A body of reserved_extnames_size_ zero bytes; a size above the buffer would end in
  // EXLSWriteError here.
  Record(biff::kReserved, [&](RecordBuilder& r) { r.Zeros(static_cast<std::size_t>(reserved_extnames_size_)); });
  Record(biff::kDefColWidth, [](RecordBuilder& r) { r.U16(8); });
}

void TCustomXLSWrite::EndSheet() {
  // The same WINDOW1 values as in the globals.
  const std::uint16_t window1[9] = {120, 120, 23820, 15720, 0x0038, 0, 0, 1, 600};
  Record(biff::kWindow1, [&](RecordBuilder& r) {
    for (std::uint16_t v : window1) r.U16(v);
  });
  std::uint16_t options = 0x04B0;
  // sheets_begun_ already counts the sheet being ended, so 1 means the first sheet, and only that
  // sheet gets 0x0200.
  if (sheets_begun_ == 1) options |= 0x0200;
  // Options decide the gridline and heading bits of the sheet's window.
  if (Options.Contains(TSheetOption::soGridlines)) options |= 0x0002;
  if (Options.Contains(TSheetOption::soRowColHeadings)) options |= 0x0004;
  Record(biff::kWindow2, [&](RecordBuilder& r) { r.U16(options).U16(0).U16(0).U32(0); });
  Record(biff::kSelection, [](RecordBuilder& r) { r.U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0); });
}

void TCustomXLSWrite::FillReservedArea() {
  // Only formulas define external names, and this writer writes none: the
  // area stays the one empty record it was written as.
  reserved_pending_ = false;
}

void TCustomXLSWrite::WriteText(int col, int row, std::string_view text, int format) {
  // Empty text writes nothing and is not an error, even when no file is open.
  if (text.empty()) return;
  if (!FileIsOpen()) throw EXLSWriteError("Can not write cells when file is closed");
  // text_bytes_ is reused across calls so it keeps its capacity.
  std::string& bytes = text_bytes_;
  t5::utf8_to_cp1251(text, bytes);
  std::string problem;
  // The limits apply to the converted bytes; cp1251 takes one byte per character, so 255 letters
  // pass and 256 do not.
  if (bytes.size() > 255) {
    problem = CellMessage(row, col, "String length more than 255 bytes");
  } else if (row < 0 || row > 16383 || col < 0 || col > 255) {
    problem = CellMessage(row, col, "outside the sheet (rows 0..16383, columns 0..255)");
  } else if (format >= Formats.Count()) {
    problem = CellMessage(row, col, "no such cell format") + " " + std::to_string(format);
  }
  if (!problem.empty()) {
    // The workbook is completed with the cells written so far, so that the
    // file is readable and the writer free for the next one.
    CloseFile();
    throw EXLSWriteError(problem);
  }
  // On the first cell max_row_ is still -1, so the minimum takes the cell itself: a first cell at
  // row 5, column 2 sets all four bounds to 5 and 2.
  min_row_ = max_row_ < 0 ? row : std::min(min_row_, row);
  min_col_ = max_col_ < 0 ? col : std::min(min_col_, col);
  max_row_ = std::max(max_row_, row);
  max_col_ = std::max(max_col_, col);
  // Format 3 gives XF 19, and -1 gives 15.
  const auto xf = static_cast<std::uint16_t>(format < 0 ? 15 : 16 + format);
  // LABEL body: row, column, XF, byte count and the bytes, 8 + n bytes in all.
  Record(biff::kLabel, [&](RecordBuilder& r) {
    r.U16(static_cast<std::uint16_t>(row)).U16(static_cast<std::uint16_t>(col)).U16(xf);
    r.U16(static_cast<std::uint16_t>(bytes.size())).Bytes(bytes);
  });
}

void TCustomXLSWrite::CloseFile() {
  // Closing a closed writer does nothing.
  if (!FileIsOpen()) return;
  while (sheets_begun_ < static_cast<int>(open_sheets_.size())) NextSheet();
  if (!first_sheet_) EndSheet();
  FillReservedArea();
  // The final EOF closes the last sheet's substream.
  Record(biff::kEOF, [](RecordBuilder&) {});
  // The buffer is freed before the commit; no record is written after this point.
  buffer_.clear();
  buffer_.shrink_to_fit();
  try {
    file_->Commit();
  } catch (const CompoundFileError& e) {
    FailFile(e);
  }
  file_.reset();
}

void SetupMainWindowWriter(TXLSWrite& writer) {
  // The version is set first: SetXLSVersion throws on an open writer, and the reserved size is
  // then clamped against the new version.
  writer.SetXLSVersion(TXLSVersion::xls50);
  writer.SetReservedExtnamesSize(256);
  writer.FuncArgSeparator = ';';
  writer.Options = {TSheetOption::soGridlines, TSheetOption::soRowColHeadings};
  writer.RecalcFormulas = false;
  writer.WriteGlobalData = false;
  writer.StrTRUE = "TRUE";
  writer.StrFALSE = "FALSE";
  // Three sheets; CloseFile begins any that the caller never reached.
  writer.Sheets = {"Sheet1", "Sheet2", "Sheet3"};
  writer.Font = TExcelFont{};
  writer.Font.Name = "Arial Cyr";
  writer.Font.Size = 10;
  writer.Font.Color = TExcelColor::xcBlack;
  writer.Font.Charset = 204;  // Russian
  // Formats are rebuilt from scratch so their indexes are exactly 0..10.
  writer.Formats.Clear();
  for (int i = 0; i <= 10; ++i) {
    TCellFormat& f = writer.Formats.Add();
    // Formats 0 and 1 use the text format "@", with format 1 in bold; they become FORMAT numbers
    // 59 and 60 and XFs 16 and 17.
    if (i <= 1) {
      f.Font.Name = "Arial Cyr";
      f.Font.Size = 10;
      f.Font.Charset = 204;
      if (i == 1) f.Font.Style.Include(TFontStyle::xfsBold);
      f.TextFormat = TTextFormat::tfUser;
      f.TextFormatUser = "@";
    } else {
      // Sizes for formats 2..10, indexed by i - 2: format 2 gets 12, and formats 9 and 10 both get
      // 10.
      static const int kSizes[] = {12, 14, 16, 18, 20, 22, 25, 10, 10};
      f.Font.Name = "Arial";
      f.Font.Size = kSizes[i - 2];
    }
  }
}

}  // namespace xls
