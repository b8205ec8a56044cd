// NumberText.h -- numbers as text: fixed point with "." in any locale, the strict
// syntax for numbers read from the user and from files, and rounding halves to even.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

/// Fixed-point text with `decimals` digits after ".", "-" for negatives (also "-0.000"
/// when a negative value rounds to zero), no grouping, no blanks. NaN and infinities
/// come out as "nan" / "inf" / "-inf"; callers that write files keep them out.
std::string FormatFixed(double value, int decimals);
QString FormatFixedQ(double value, int decimals);

/// FormatFixed for texts the user reads on screen (tick labels, read-outs, fields): a
/// value that rounds to zero shows without a sign ("0.0", never "-0.0"). Files keep
/// FormatFixed, whose "-0.000" is part of their format.
std::string FormatDisplay(double value, int decimals);
QString FormatDisplayQ(double value, int decimals);

/// Reads a number of the form [blanks][+|-]digits[.digits][(e|E)[+|-]digits], at least
/// one digit in the mantissa (".5" and "5." are numbers). Leading blanks and tabs are
/// skipped; anything after the number (a trailing blank, a comma) makes it unreadable.
/// NaN, infinity and values beyond the double range are refused; values closer to zero
/// than the smallest double read as the nearest double (0 or a subnormal). Returns false and
/// leaves `value` alone when the text is not a number.
bool ParseNumber(std::string_view text, double& value);
bool ParseNumber(const QString& text, double& value);
inline bool ParseNumber(const char* text, double& value) { return ParseNumber(std::string_view(text), value); }

/// Nearest integer, halves to even (the default rounding mode), as a double.
double RoundHalfEven(double value);

/// RoundHalfEven, converted to a 32-bit integer; values beyond its range are clamped.
std::int32_t RoundToInt(double value);

/// Integer division by 2, cut toward zero ("halved").
constexpr std::int32_t Halved(std::int32_t value) { return value / 2; }
