// NumberText.cpp -- fixed-point output and the strict number reader.
#include "common/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

// Converts doubles to text and back without depending on the locale, and rounds them to integers.
// Formatting funnels through this function: the display variant only strips a meaningless minus
// sign, and the Q variants only change the string type. Reading works in two passes, a
// hand-written syntax scan and then from_chars for the value, with isUnderflow deciding what an
// out-of-range result means. Ties go to the even digit, so 2.5 with no decimals gives "2".
std::string FormatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (decimals < 0)
        decimals = 0;
    // 1e308 with 30 decimals fits in 400 characters.
    std::array<char, 512> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer.data(), result.ptr);
}

QString FormatFixedQ(double value, int decimals)
{
    return QString::fromStdString(FormatFixed(value, decimals));
}

std::string FormatDisplay(double value, int decimals)
{
    // Testing the finished text catches every rounding case: -0.04 with one decimal is "-0.0" and
    // becomes "0.0", while "-0.1" and "-inf" contain other characters and keep their sign.
    std::string text = FormatFixed(value, decimals);
    // "-" followed by nothing but zeros and the point is a value that rounded to zero.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

QString FormatDisplayQ(double value, int decimals)
{
    return QString::fromStdString(FormatDisplay(value, decimals));
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// For a number of the checked syntax that from_chars found out of range: true when it is
/// too small (its first significant digit stands below the decimal point), false when too
/// large.
bool isUnderflow(std::string_view number)
{
    // Indexing without bounds checks relies on the scan in ParseNumber: there is at least one
    // mantissa digit, and a digit follows any exponent mark and sign.
    std::size_t i = 0;
    if (number[i] == '+' || number[i] == '-')
        ++i;
    // Decimal exponent of the first non-zero digit of the mantissa.
    std::int64_t position = 0;
    bool found = false, afterPoint = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (!found && number[i] != '0') {
            found = true;
            // Before the point the count starts at 0 and grows with each further integer digit, so
            // 123 ends at 2. After the point it falls with each leading zero, so 0.05 ends at -2.
            position = afterPoint ? position - 1 : 0;
        } else if (!found && afterPoint) {
            --position;
        } else if (found && !afterPoint) {
            ++position;
        }
    }
    std::int64_t exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (number[i] == '+' || number[i] == '-')
            negative = number[i++] == '-';
        // The cap keeps a long run of exponent digits from overflowing; 2^40 is still far outside
        // the double range.
        for (; i < number.size(); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), std::int64_t{1} << 40);
    }
    // For 0.05e-400 the sum is -2 - 400 = -402, too small; for 12e400 it is 1 + 400 = 401, too
    // large.
    return position + (negative ? -exponent : exponent) < 0;
}

} // namespace

bool ParseNumber(std::string_view text, double& value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // This also refuses "inf" and "nan", which from_chars would accept.
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;

    // from_chars takes no leading '+'.
    std::size_t from = start;
    if (text[from] == '+')
        ++from;
    double parsed = 0.0;
    const char* first = text.data() + from;
    const char* last = text.data() + text.size();
    auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // from_chars reports the same error for too large and too small, so the digits themselves must
    // tell which it was. Only the too-small case is a readable number, and it keeps its sign as
    // -0.0 or 0.0.
    if (result.ec == std::errc::result_out_of_range && result.ptr == last && isUnderflow(text.substr(start))) {
        // Closer to zero than the smallest double: the nearest double is zero.
        value = text[start] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseNumber(const QString& text, double& value)
{
    const QByteArray bytes = text.toLatin1();
    return ParseNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

std::int32_t RoundToInt(double value)
{
    const double r = std::nearbyint(value);
    if (std::isnan(r))
        return 0;
    // Clamping comes before the cast because converting a double outside the target's range is
    // undefined behaviour. Both limits are exact as doubles.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}
