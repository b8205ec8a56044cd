// FuzzNumberText.cpp -- the number reader and writer on any text. Checked: no sanitizer
// report; ParseNumber accepts exactly what the plain state machine in FuzzSupport.h accepts,
// with strtod's value; every number it reads, written with 0 to 12 decimals, reads back to
// the nearest value of those decimals.
#include "FuzzSupport.h"

#include "common/NumberText.h"

#include <cerrno>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = -12345.0;
    const bool ok = ParseNumber(text, value);
    double want = -12345.0;
    const bool wantOk = text.find('\0') == std::string_view::npos && reference::Number(text, want);
    FUZZ_CHECK(ok == wantOk);
    FUZZ_CHECK(value == want || (std::isnan(value) && std::isnan(want)));
    if (!ok) {
        FUZZ_CHECK(value == -12345.0); // left alone
        return 0;
    }
    FUZZ_CHECK(std::isfinite(value));
    for (int decimals = 0; decimals <= 12; ++decimals) {
        const std::string written = FormatFixed(value, decimals);
        double back = 0;
        FUZZ_CHECK(ParseNumber(written, back));
        // The text is correctly rounded, so reading it gives the double nearest to it, and
        // printf's rounding of the same value must give the same text.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        FUZZ_CHECK(written == buffer);
        FUZZ_CHECK(back == std::strtod(buffer, nullptr));
    }
    const double rounded = RoundHalfEven(value);
    FUZZ_CHECK(rounded == std::nearbyint(value));
    return 0;
}
