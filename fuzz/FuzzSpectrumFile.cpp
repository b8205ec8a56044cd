// FuzzSpectrumFile.cpp -- Open Spectrum on any bytes. Checked: no sanitizer report; the
// slot is either read in full, exactly as the plain reading rule in FuzzSupport.h reads the
// bytes, or left as it was (with the same message the rule gives); a slot read in full is
// saved and read back to the same points rounded to three decimals.
#include "FuzzSupport.h"

#include "common/NumberText.h"
#include "measure/UnitSpectrum.h"

#include <algorithm>

namespace {

struct TExpected
{
    bool Ok = true;
    QString Error;
    std::vector<double> X, Y;
    std::int64_t LeftOut = 0;
};

TExpected expected(std::string_view bytes, const QString& path)
{
    TExpected e;
    reference::TText text{bytes};
    do {
        double xy[2] = {0, 0};
        for (double& v : xy) {
            std::size_t start = 0;
            const std::string_view word = text.Word(start);
            if (!word.empty() && !reference::Number(word, v)) {
                e.Ok = false;
                e.Error = reference::NotANumber(path, text.LineOf(start), word);
                return e;
            }
        }
        text.SkipLine();
        if (e.X.size() < static_cast<std::size_t>(SpectrumMaxPoints)) {
            e.X.push_back(xy[0]);
            e.Y.push_back(xy[1]);
        } else {
            ++e.LeftOut;
        }
    } while (!text.AtEnd());
    return e;
}

TFuzzDialogs dialogs;
TMessdaten before;
std::uint64_t runs = 0;

/// The slot holds 100001 points; comparing all of them on every run would take most of the
/// time. A reader that stays within its points touches at most the first `points` + 1, so
/// that much (and a margin) is checked on every run and the whole slot on every 1024th.
std::size_t checkedLength(const TMessdaten& slot, std::size_t points)
{
    if (++runs % 1024 == 0)
        return slot.X.size();
    return std::min(slot.X.size(), std::max<std::size_t>(points, static_cast<std::size_t>(before.Count)) + 64);
}

bool sameAsBefore(const TMessdaten& slot, std::size_t points)
{
    const std::size_t n = checkedLength(slot, points);
    return std::equal(slot.X.begin(), slot.X.begin() + n, before.X.begin()) &&
           std::equal(slot.Y.begin(), slot.Y.begin() + n, before.Y.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TMemoryFile file("spectrum");
    static TMemoryFile saved("saved");
    static bool once = [] {
        SetDialogs(&dialogs);
        Spectrum.ActiveSpectrum = 2;
        TMessdaten& slot = Spectrum.ActiveSlot();
        for (std::size_t i = 0; i < slot.X.size(); ++i) {
            slot.X[i] = -1.0 - static_cast<double>(i);
            slot.Y[i] = 0.5 + static_cast<double>(i);
        }
        slot.Count = 3;
        before = slot;
        return true;
    }();
    (void)once;

    TMessdaten& slot = Spectrum.ActiveSlot();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    file.Set(data, size);
    dialogs.Clear();
    const TExpected e = expected(bytes, file.Path());
    const bool ok = Spectrum.OpenSpectrum(file.Path());

    FUZZ_CHECK(ok == e.Ok);
    if (!ok) {
        FUZZ_CHECK(dialogs.Errors.size() == 1 && dialogs.Messages.empty());
        FUZZ_CHECK(dialogs.Errors[0] == e.Error);
        FUZZ_CHECK(slot.Count == before.Count && sameAsBefore(slot, e.X.size()));
        return 0;
    }
    FUZZ_CHECK(dialogs.Errors.empty());
    FUZZ_CHECK(dialogs.Messages.size() == (e.LeftOut > 0 ? 1u : 0u));
    FUZZ_CHECK(slot.Count == static_cast<std::int32_t>(e.X.size()));
    for (std::size_t i = 0; i < e.X.size(); ++i) {
        FUZZ_CHECK(slot.X[i + 1] == e.X[i]);
        FUZZ_CHECK(slot.Y[i + 1] == e.Y[i]);
    }
    // Past Count the slot keeps what it had.
    FUZZ_CHECK(std::equal(slot.X.begin() + 1 + slot.Count, slot.X.begin() + checkedLength(slot, slot.Count),
                          before.X.begin() + 1 + slot.Count));

    // What the program writes it reads back, rounded to three decimals.
    FUZZ_CHECK(Spectrum.SaveSpectrum(saved.Path()));
    const std::vector<double> xs(slot.X.begin() + 1, slot.X.begin() + 1 + slot.Count);
    const std::vector<double> ys(slot.Y.begin() + 1, slot.Y.begin() + 1 + slot.Count);
    FUZZ_CHECK(Spectrum.OpenSpectrum(saved.Path()));
    FUZZ_CHECK(dialogs.Errors.empty());
    // An empty slot saves as an empty file, which reads as one point (0, 0).
    FUZZ_CHECK(slot.Count == std::max<std::int32_t>(static_cast<std::int32_t>(xs.size()), 1));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        double x = 0, y = 0;
        FUZZ_CHECK(ParseNumber(FormatFixed(xs[i], 3), x) && ParseNumber(FormatFixed(ys[i], 3), y));
        FUZZ_CHECK(slot.X[i + 1] == x && slot.Y[i + 1] == y);
    }

    const std::size_t restore = checkedLength(slot, slot.Count);
    std::copy(before.X.begin(), before.X.begin() + restore, slot.X.begin());
    std::copy(before.Y.begin(), before.Y.begin() + restore, slot.Y.begin());
    slot.Count = before.Count;
    return 0;
}
