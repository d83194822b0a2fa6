// BIFF5 record types and a builder of record bodies in the writer's record
// buffer, plus the fixed tables the workbook globals carry (palette, style
// XF records, built-in styles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace xls::biff {

enum RecordType : std::uint16_t {
  kReserved = 0x0000,  // filler of the reserved external-names area
  kEOF = 0x000A,
  kCalcCount = 0x000C,
  kCalcMode = 0x000D,
  kPrecision = 0x000E,
  kRefMode = 0x000F,
  kDelta = 0x0010,
  kIteration = 0x0011,
  kProtect = 0x0012,
  kPassword = 0x0013,
  kHeader = 0x0014,
  kFooter = 0x0015,
  kExternCount = 0x0016,
  kExternSheet = 0x0017,
  kName = 0x0018,
  kWindowProtect = 0x0019,
  kSelection = 0x001D,
  kDateMode = 0x0022,
  kExternName = 0x0023,
  kPrintHeaders = 0x002A,
  kPrintGridlines = 0x002B,
  kFont = 0x0031,
  kWindow1 = 0x003D,
  kBackup = 0x0040,
  kCodePage = 0x0042,
  kDefColWidth = 0x0055,
  kWriteAccess = 0x005C,
  kUncalced = 0x005E,
  kSaveRecalc = 0x005F,
  kGuts = 0x0080,
  kWsBool = 0x0081,
  kGridSet = 0x0082,
  kHCenter = 0x0083,
  kVCenter = 0x0084,
  kBoundSheet = 0x0085,
  kCountry = 0x008C,
  kHideObj = 0x008D,
  kPalette = 0x0092,
  kFnGroupCount = 0x009C,
  kSetup = 0x00A1,
  kBookBool = 0x00DA,
  kXF = 0x00E0,
  kRefreshAll = 0x01B7,
  kLabel = 0x0204,
  kDefaultRowHeight = 0x0225,
  kWindow2 = 0x023E,
  kStyle = 0x0293,
  kFormat = 0x041E,
  kBOF = 0x0809,
};

// BOF substream types.
constexpr std::uint16_t kBiff5Version = 0x0500;
constexpr std::uint16_t kSubstreamGlobals = 0x0005;
constexpr std::uint16_t kSubstreamSheet = 0x0010;

// The record header: type and body length, 16-bit little-endian each.
struct TRecordHeader {
  std::uint16_t Type = 0;
  std::uint16_t Length = 0;
};

// Thrown when a record body would not fit the record buffer.
class RecordOverflow {
 public:
  explicit RecordOverflow(std::size_t limit) : limit_(limit) {}
  std::size_t Limit() const { return limit_; }

 private:
  std::size_t limit_;
};

// Appends little-endian fields to a record body held in a fixed buffer.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::span<std::uint8_t> buffer) : buf_(buffer) {}

  RecordBuilder& U8(std::uint8_t v);
  RecordBuilder& U16(std::uint16_t v);
  RecordBuilder& U32(std::uint32_t v);
  RecordBuilder& F64(double v);
  RecordBuilder& Bytes(std::string_view bytes);
  RecordBuilder& Zeros(std::size_t n);
  // A byte string: a length byte and the bytes (at most 255 of them).
  RecordBuilder& ShortString(std::string_view bytes);

  std::size_t Length() const { return len_; }

 private:
  std::uint8_t* Take(std::size_t n);
  std::span<std::uint8_t> buf_;
  std::size_t len_ = 0;
};

// The 56 colours of the palette record (indexes 8..63), as 0xRRGGBB.
extern const std::uint32_t kDefaultPalette[56];

// Style XF records 0..14 and the default cell XF 15: font index, type word,
// alignment word. All use format 0, fill word 0x20C0 and no borders.
struct StyleXF {
  std::uint16_t Font;
  std::uint16_t Type;
  std::uint16_t Align;
};
extern const StyleXF kStyleXFs[16];

// Built-in style records: XF index and built-in style number.
struct BuiltinStyle {
  std::uint16_t XF;
  std::uint8_t Style;
};
extern const BuiltinStyle kBuiltinStyles[6];

// XF words shared by the style and cell records.
constexpr std::uint16_t kCellXFType = 0x0001;     // locked, parent XF 0
constexpr std::uint16_t kStyleXFType = 0xFFF5;    // locked, style, no parent
constexpr std::uint16_t kCellAlign = 0x0020;      // bottom, nothing marked as used
constexpr std::uint16_t kFillWord = 0x20C0;       // pattern colour 64, background 65
constexpr std::uint16_t kUsedFormat = 0x0400;
constexpr std::uint16_t kUsedAlignment = 0x1000;
constexpr std::uint16_t kUsedBorder = 0x2000;
constexpr std::uint16_t kUsedBackground = 0x4000;
constexpr std::uint16_t kUsedProtection = 0x8000;

}  // namespace xls::biff
