// Numbers as the program shows them: fixed-point decimal text, its parse and
// the rounding of reals to integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace t5::archive {

// Fixed-point text with the given decimals (5 decimals instead when the
// magnitude is at most 0.001 and the value is not zero), no thousands
// separator, a point as the decimal separator. The exact binary value is
// rounded, a tie going to the even digit. A result that is all zeros carries
// no minus sign. Not-a-number and infinities give "NAN", "INF" and "-INF".
std::string decimal_text(double value, int decimals);

// Appends decimal_text(value, decimals) to out (no temporary string).
void append_decimal_text(std::string &out, double value, int decimals);

// The reverse: points and commas both count as the decimal separator;
// leading and trailing blanks are ignored. Empty or malformed text (a date,
// "NAN", two separators) gives no value.
std::optional<double> decimal_parse(std::string_view text);

// Nearest integer, halves to even. Not-a-number gives 0; values beyond the
// 32-bit range saturate at its ends.
int32_t round_even(double value);

// Drops the fraction, with the same saturation as round_even.
int32_t trunc_int(double value);

}  // namespace t5::archive
