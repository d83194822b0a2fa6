// XLSWrite: the component that writes Excel workbooks (Excel 5.0, BIFF5
// records in the stream "Book" of an OLE2 compound document), record by
// record as the cells come, without keeping them in memory.
//
// Texts (file name, sheet names, cell texts, font names) are UTF-8; the
// workbook keeps them in Windows-1251 and says so in its CODEPAGE record.
// Errors are thrown as EXLSWriteError; a failure of the file system as its
// subclass EXLSFileError, after which the file is closed and any older file
// of that name is left as it was (the workbook is written to a temporary file
// that replaces the target only when complete).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BIFFRecs.h"
#include "fileio/fileio.h"

namespace xls {

class CompoundFileWriter;
class CompoundFileError;

class EXLSWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's refusal and the file, when known, for the reason in the
// user's language (file_failure_message); no failure otherwise.
class EXLSFileError : public EXLSWriteError {
 public:
  using EXLSWriteError::EXLSWriteError;
  EXLSFileError(const std::string& message, const t5::file_failure& failure, const std::string& path)
      : EXLSWriteError(message), failure_(failure), path_(path) {}
  const t5::file_failure& Failure() const { return failure_; }
  const std::string& Path() const { return path_; }

 private:
  t5::file_failure failure_;
  std::string path_;
};

// A set of enumeration values.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Contains(E e) const { return (bits_ >> static_cast<unsigned>(e)) & 1u; }
  constexpr TSet& Include(E e) {
    bits_ |= 1u << static_cast<unsigned>(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    bits_ &= ~(1u << static_cast<unsigned>(e));
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  std::uint32_t bits_ = 0;
};

enum class TXLSVersion { xls40, xls50, xls97 };

// The workbook's colours: the 56 palette entries (xcBlack is palette colour
// 8, xcWhite 9, ...; xcPalette8 + k is palette colour 8 + k), the eight fixed
// colours 0..7 (xcFixed0 + k) and xcNoColor (64, the system's colour).
enum class TExcelColor : std::uint8_t {
  xcBlack = 0,
  xcWhite,
  xcRed,
  xcBrightGreen,
  xcBlue,
  xcYellow,
  xcPink,
  xcTurquoise,
  xcPalette8 = 0,
  xcFixed0 = 56,
  xcNoColor = 64,
};
// The BIFF colour index written for a colour: the first position of the
// colour table that holds it (xcBlack gives 8).
std::uint16_t ColorIndex(TExcelColor color);

enum class TFontStyle { xfsBold, xfsItalic, xfsStrikeOut };
enum class TSubSuperScript { xssNone, xssSuperscript, xssSubscript };
enum class TUnderline { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };

struct TExcelFont {
  std::uint8_t Charset = 1;  // the system's default character set
  TExcelColor Color = TExcelColor::xcBlack;
  std::string Name = "Arial";
  int Size = 10;  // points
  TSet<TFontStyle> Style;
  TSubSuperScript SubSuperScript = TSubSuperScript::xssNone;
  TUnderline Underline = TUnderline::xulNone;
  friend bool operator==(const TExcelFont&, const TExcelFont&) = default;
};

enum class TTextFormat {
  tfGeneral, tf2Dec, tf0Dec1000, tf2Dec1000, tfPercent, tfCurrency0Dec,
  tfCurrency2Dec, tfDate, tfTime, tfText, tfUser,
};
enum class TCellProtection { cpLocked, cpHidden };
enum class THorizAlignment { chaGeneral, chaLeft, chaCenter, chaRight, chaFill, chaJustify, chaCenterAcross };
enum class TVertAlignment { cvaTop, cvaCenter, cvaBottom, cvaJustify };
enum class TCellBorder { cbLeft, cbRight, cbTop, cbBottom, cbDiag };

struct TCellFormat {
  std::string Name;
  TExcelFont Font;
  TTextFormat TextFormat = TTextFormat::tfGeneral;
  std::string TextFormatUser;
  bool WrapText = false;
  TExcelColor CellColor = TExcelColor::xcNoColor;
  TSet<TCellProtection> Protection;
  THorizAlignment HorizAlignment = THorizAlignment::chaGeneral;
  TVertAlignment VertAlignment = TVertAlignment::cvaTop;
  TSet<TCellBorder> Border;
};

// The cell formats; an item is named "Format " and its index when added.
class TCellFormats {
 public:
  TCellFormat& Add();
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TCellFormat& operator[](int i) { return items_.at(static_cast<std::size_t>(i)); }
  const TCellFormat& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }

 private:
  std::vector<TCellFormat> items_;
};

enum class TSheetOption { soGridlines, soRowColHeadings, soProtected };

// The system's number formats, taken from the C locale: its short date
// ("%m/%d/%y") and time ("%H:%M:%S") and its currency, which has no symbol.
// Currency positions follow the system's codes: positive 0 "$1", 1 "1$",
// 2 "$ 1", 3 "1 $"; negative 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)",
// 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
// 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
struct SystemFormats {
  std::string ShortDate = "mm/dd/yy";
  std::string ShortTime = "hh:mm:ss";
  std::string CurrencySymbol;  // UTF-8
  int CurrencyPosition = 0;
  int NegativeCurrency = 1;
};
const SystemFormats& SystemLocaleFormats();

// A currency number format: the digit pattern with the symbol placed by the
// positive and negative patterns, e.g. "\"$\"#,##0;\\-\"$\"#,##0" style.
std::string CurrencyFormat(const SystemFormats& system, std::string_view digits);

class TCustomXLSWrite {
 public:
  using TRecordHeader = biff::TRecordHeader;
  // Called before each record is written; may change the header and the
  // buffer (of MaxBuffsize() bytes).
  using TWriteDataEvent = std::function<void(TCustomXLSWrite& sender, TRecordHeader& header, std::span<std::uint8_t> buffer)>;

  TCustomXLSWrite();
  ~TCustomXLSWrite();  // closes an open file first
  TCustomXLSWrite(const TCustomXLSWrite&) = delete;
  TCustomXLSWrite& operator=(const TCustomXLSWrite&) = delete;

  // Properties.
  TXLSVersion XLSVersion() const { return version_; }
  void SetXLSVersion(TXLSVersion v);
  std::string FileName;
  std::vector<std::string> Sheets{"Sheet1"};
  TExcelFont Font;
  TCellFormats Formats;
  TSet<TSheetOption> Options{TSheetOption::soGridlines, TSheetOption::soRowColHeadings};
  int ReservedExtnamesSize() const { return reserved_extnames_size_; }
  void SetReservedExtnamesSize(int size);
  char FuncArgSeparator = ';';
  bool RecalcFormulas = true;
  bool WriteGlobalData = false;
  std::string StrTRUE = "TRUE";
  std::string StrFALSE = "FALSE";
  TWriteDataEvent OnWriteData;

  int CurrSheetIndex() const { return sheets_begun_ - 1; }
  bool FileIsOpen() const { return file_ != nullptr; }
  int MaxBuffsize() const { return version_ == TXLSVersion::xls97 ? 8224 : 2080; }

  // Operations.
  void OpenFile();
  void WriteText(int col, int row, std::string_view text, int format);
  void NextSheet();
  void CloseFile();

 private:
  void WriteRecord(std::uint16_t type, const biff::RecordBuilder& body);
  template <class Fill>
  void Record(std::uint16_t type, Fill fill);
  void WriteGlobals();
  void BeginSheetRecords();
  void EndSheet();
  void FillReservedArea();
  void Abandon() noexcept;
  [[noreturn]] void FailFile(const CompoundFileError& error);

  TXLSVersion version_ = TXLSVersion::xls50;
  int reserved_extnames_size_ = 256;

  std::unique_ptr<CompoundFileWriter> file_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::string> open_sheets_;  // Windows-1251 names of the open file
  std::vector<std::uint64_t> boundsheet_pos_;
  std::uint64_t reserved_offset_ = 0;
  bool reserved_pending_ = false;
  int sheets_begun_ = 0;
  bool first_sheet_ = true;
  int min_row_ = 0, max_row_ = -1, min_col_ = 0, max_col_ = -1;
  std::string text_bytes_;  // the cell text being written, in Windows-1251
};

using TXLSWrite = TCustomXLSWrite;

// The properties the main window's writer XLSWrite1 is stored with: xls50,
// sheets "Sheet1".."Sheet3", default font "Arial Cyr" 10 points black with
// the Russian character set, formats "Format 0" .. "Format 10", grid lines
// and headings, formulas not recalculated.
void SetupMainWindowWriter(TXLSWrite& writer);

}  // namespace xls
