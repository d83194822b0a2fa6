// Decimal text, decimal parse and rounding.
#include "ufloatb.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace t5::archive {

void append_decimal_text(std::string &out, double value, int decimals)
{
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    // A nonzero value no larger than 0.001 gets 5 decimals so it does not print as zero: 0.0004
    // shows as 0.00040.
    if (value != 0.0 && std::fabs(value) <= 0.001)
        decimals = 5;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    // 309 integer digits at most, a sign, a point and the decimals.
    char buf[340];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const char *begin = buf;
    // A negative value that rounds to zero digits, such as -0.004 with 2 decimals giving -0.00,
    // loses its sign.
    if (buf[0] == '-') {
        bool all_zero = true;
        for (const char *p = buf + 1; p < r.ptr; ++p)
            if (*p != '0' && *p != '.') {
                all_zero = false;
                break;
            }
        if (all_zero)
            ++begin;
    }
    out.append(begin, static_cast<size_t>(r.ptr - begin));
}

std::string decimal_text(double value, int decimals)
{
    std::string s;
    append_decimal_text(s, value, decimals);
    return s;
}

std::optional<double> decimal_parse(std::string_view text)
{
    // Surrounding spaces and tabs are ignored; anything longer than 400 characters after that is
    // refused, which keeps it within buf.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 400)
        return std::nullopt;
    char buf[401];
    size_t n = 0;
    for (char c : text) {
        // A comma is read as the point, so 1,5 gives 1.5.
        if (c == ',')
            c = '.';
        // Only plain decimal notation: digits, one point, a sign, an exponent.
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
        buf[n++] = c;
    }
    const char *first = buf;
    if (n > 0 && buf[0] == '+')
        ++first;  // from_chars takes no plus sign
    double v = 0.0;
    // The whole text must be used: 1-2 parses as 1 and stops at the minus, so it is refused.
    const auto r = std::from_chars(first, buf + n, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != buf + n)
        return std::nullopt;
    return v;
}

namespace {

int32_t saturate(double v)
{
    // NaN becomes 0 and values beyond the int32 range become the nearest bound.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t round_even(double value)
{
    // Out-of-range values skip rounding and go straight to the bound; ties go to even, so 2.5
    // gives 2 and 3.5 gives 4.
    if (std::isnan(value) || std::fabs(value) >= 2147483648.0)
        return saturate(value);
    // The default rounding mode is to nearest, ties to even.
    return saturate(std::nearbyint(value));
}

// Toward zero: -1.7 gives -1.
int32_t trunc_int(double value) { return saturate(std::trunc(value)); }

}  // namespace t5::archive
