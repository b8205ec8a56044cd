// Number text: fixed-point output in any locale and the strict reader.
#include "common/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>

// Pins down how numbers become text and text becomes numbers, mostly by running tables of inputs
// and expected results through the formatting, parsing and rounding functions. Formatting is
// checked for exact strings, parsing for both its verdict and the value left behind. The locale
// test changes process-wide settings and puts them back at its end.
TEST(NumberText, FixedPointOutput)
{
    struct Case { double value; int decimals; const char* text; };
    // Exact binary ties go to the even digit: 2.5 gives "2", 3.5 gives "4" and 0.125 gives "0.12".
    // A negative value that rounds to zero keeps its minus sign here.
    const Case cases[] = {
        {0.0, 1, "0.0"},         {1234.5678, 3, "1234.568"}, {-3.25, 8, "-3.25000000"},
        {-0.0001, 3, "-0.000"},  {2.5, 0, "2"},              {3.5, 0, "4"},
        {1e6, 2, "1000000.00"},  {0.125, 2, "0.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text);
    }
}

TEST(NumberText, OutputIgnoresTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German));
    // Returns null if the system lacks this locale; the C library's setting then stays unchanged
    // and only Qt's default is German.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatFixed(1.5, 2), "1.50");
    double v = 0;
    EXPECT_TRUE(ParseNumber("1.5", v));
    EXPECT_EQ(v, 1.5);
    if (old)
        std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(NumberText, StrictReader)
{
    struct Case { const char* text; bool ok; double value; };
    // Leading blanks pass, trailing ones do not. Range is judged on the whole number, not the
    // exponent alone: 0.001e311 is 1e308 and fits, 100000e304 is 1e309 and is refused.
    const Case cases[] = {
        {"100", true, 100},   {"  12.5", true, 12.5}, {"+3", true, 3},      {".5", true, 0.5},
        {"5.", true, 5},      {"1e3", true, 1000},    {"-2E-2", true, -0.02}, {"\t7", true, 7},
        {"1,5", false, 0},    {"12 ", false, 0},      {"", false, 0},       {"-", false, 0},
        {".", false, 0},      {"e5", false, 0},       {"1e", false, 0},     {"nan", false, 0},
        {"inf", false, 0},    {"1e999", false, 0},    {"0x10", false, 0},   {"1 2", false, 0},
        // Below the smallest double: the nearest double, never "not a number".
        {"1e-400", true, 0},  {"-0.00001e-320", true, 0}, {"0.000000000000000000001e-310", true, 0},
        {"2.5e-324", true, 4.9406564584124654e-324}, {"1000000000e-1000", true, 0},
        {"0.001e311", true, 1e308}, {"100000e304", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker no case expects as a parsed value, so a refused text must leave the caller's
        // variable untouched.
        double v = -123.0;
        EXPECT_EQ(ParseNumber(std::string_view(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -123.0);
    }
}

TEST(NumberText, RoundingHalvesToEven)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0.0);
    EXPECT_EQ(RoundHalfEven(1.5), 2.0);
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
    EXPECT_EQ(RoundToInt(45.5), 46);
    // Out-of-range values clamp to the largest int, and NaN becomes 0.
    EXPECT_EQ(RoundToInt(1e20), 2147483647);
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
    EXPECT_EQ(Halved(7), 3);
    // Halving truncates toward zero; rounding down would give -4.
    EXPECT_EQ(Halved(-7), -3);
}

TEST(NumberText, DisplayTextDropsTheSignOfARoundedZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // The sign goes only if all shown digits are zero: -0.04 at one decimal gives "0.0", but
    // -0.05000001 gives "-0.1".
    const Case cases[] = {
        {-8.5e-14, 1, "0.0"}, {-0.04, 1, "0.0"}, {-0.05000001, 1, "-0.1"}, {-0.4, 0, "0"}, {-0.5, 0, "0"},
        {-0.0, 3, "0.000"}, {-1e-9, 4, "0.0000"}, {-0.00005001, 4, "-0.0001"}, {-3.25, 2, "-3.25"},
        {0.0, 2, "0.00"}, {12.5, 0, "12"}, {-100, 0, "-100"}, {-1e-300, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDisplay(c.value, c.decimals), c.text);
        EXPECT_EQ(FormatDisplayQ(c.value, c.decimals), QString(c.text));
    }
    // Files keep the sign.
    EXPECT_EQ(FormatFixed(-1e-9, 4), "-0.0000");
}
