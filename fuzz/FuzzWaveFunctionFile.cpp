// FuzzWaveFunctionFile.cpp -- Open Data on any bytes. Checked: no sanitizer report; the
// store is either read in full, exactly as the plain reading rule in FuzzSupport.h reads the
// bytes, or left as it was; every store read in full is saved in both modes and read back
// (nothing the program writes is unreadable to it), and its curves are drawn.
#include "FuzzSupport.h"

#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

namespace {


// The outcome the reading rule predicts for one input. X and Y are filled row by row, so after a
// failure they may hold the rows before the bad one; the caller compares them only when Result is
// OpenDataOk.
struct TExpected
{
    std::int32_t Result = OpenDataOk;
    QString Error;
    bool Azimuthal = false;
    std::vector<double> X, Y;
    std::int64_t LeftOut = 0;
};

// Works out the result from the bytes alone, without the store. An unknown heading ends it at once
// with no error text, a bad number or angle ends it with one.
TExpected expected(std::string_view bytes, const QString& path)
{
    TExpected e;
    reference::TText text{bytes};
    const std::string_view heading = text.Line();
    if (heading != "Azimuthal dependency" && heading != "Polar dependency") {
        e.Result = OpenDataNotWaveFunction;
        return e;
    }
    e.Azimuthal = heading == "Azimuthal dependency";
    text.SkipLine();
    // The body runs before the end is tested, so a heading with nothing after it still yields one
    // row, 0 and 0.
    do {
        double values[3] = {0, 0, 0};
        std::size_t alphaStart = 0;
        for (int k = 0; k < 3; ++k) {
            std::size_t start = 0;
            const std::string_view word = text.Word(start);
            if (k == 0)
                alphaStart = start;
            // An empty word keeps the preset 0. The second value must parse too, although only the
            // first and third are stored.
            if (!word.empty() && !reference::Number(word, values[k])) {
                e.Result = OpenDataFailed;
                e.Error = reference::NotANumber(path, text.LineOf(start), word);
                return e;
            }
        }
        // The polar angle goes through cos(alpha * Pi / 180): an alpha that overflows there
        // has no angle.
        if (values[0] < 180 && !std::isfinite(values[0] * Pi)) {
            // Only large negative angles get here: -1e308 times Pi overflows, while 1e308 is not
            // below 180 and passes.
            e.Result = OpenDataFailed;
            // Path and angle go into one arg call, so a "%3" inside the path is not taken for a
            // placeholder.
            e.Error = QString("Line %1 of %2: the angle %3 gives no finite theta.")
                          .arg(text.LineOf(alphaStart))
                          .arg(path, QString::number(values[0]));
            return e;
        }
        text.SkipLine();
        if (e.X.size() < static_cast<std::size_t>(WaveFunctionMaxValues)) {
            e.X.push_back(values[0]);
            e.Y.push_back(values[2]);
        } else {
            // Rows beyond the limit are still parsed, so a bad number there fails the whole file.
            ++e.LeftOut;
        }
    } while (!text.AtEnd());
    return e;
}

TFuzzDialogs dialogs;

// Gives the store two known values and a set flag, so that a refused file that changed any of them
// shows up.
void fillStore(TWaveFunction& store)
{
    store.Init();
    store.StoreValue(10, 1.0);
    store.StoreValue(20, 2.0);
    store.LiftedDegeneracy = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TMemoryFile file("wavefunction");
    static TMemoryFile saved("saved");
    static TPolarModel chart;
    static bool once = [] {
        SetDialogs(&dialogs);
        chart.SetCapacity(361);
        return true;
    }();
    (void)once;

    TWaveFunction store;
    fillStore(store);
    store.PolarChart = &chart;
    // The byte also stays part of the file: 'A' is 65 and turns this on, 'P' is 80 and leaves it
    // off.
    store.CompleteBySymmetry = size > 0 && (data[0] & 1) != 0;
    const TWaveFunction before = store;

    file.Set(data, size);
    dialogs.Clear();
    const TExpected e = expected(std::string_view(reinterpret_cast<const char*>(data), size), file.Path());
    const std::int32_t result = store.OpenData(file.Path());

    FUZZ_CHECK(result == e.Result);
    if (result != OpenDataOk) {
        // A file that is not a wave function is refused silently; a failed one reports exactly one
        // error.
        FUZZ_CHECK(dialogs.Errors.size() == (result == OpenDataFailed ? 1u : 0u) && dialogs.Messages.empty());
        if (result == OpenDataFailed)
            FUZZ_CHECK(dialogs.Errors[0] == e.Error);
        FUZZ_CHECK(store.Values.Count == before.Values.Count && store.Values.X == before.Values.X &&
                   store.Values.Y == before.Values.Y && store.LiftedDegeneracy == before.LiftedDegeneracy);
        return 0;
    }
    FUZZ_CHECK(dialogs.Errors.empty());
    FUZZ_CHECK(dialogs.Messages.size() == (e.LeftOut > 0 ? 1u : 0u));
    FUZZ_CHECK(store.LiftedDegeneracy == e.Azimuthal);
    FUZZ_CHECK(store.Values.Count == static_cast<std::int32_t>(e.X.size()));
    // The store counts from 1, the expected rows from 0.
    for (std::size_t i = 0; i < e.X.size(); ++i)
        FUZZ_CHECK(store.Values.X[i + 1] == e.X[i] && store.Values.Y[i + 1] == e.Y[i]);

    // Saved in either mode, the store reads back, rounded to three decimals.
    for (bool azimuthal : {false, true}) {
        store.LiftedDegeneracy = azimuthal;
        // Saving and reading back work on a copy, so the second mode starts from the unrounded
        // values again.
        TWaveFunction copy = store;
        FUZZ_CHECK(copy.SaveData(saved.Path()));
        const std::string text = saved.Bytes();
        FUZZ_CHECK(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos);
        FUZZ_CHECK(copy.OpenData(saved.Path()) == OpenDataOk);
        FUZZ_CHECK(dialogs.Errors.empty());
        FUZZ_CHECK(copy.LiftedDegeneracy == azimuthal);
        // A store without values would come back as one row, by the same rule that reads a bare
        // heading as one.
        FUZZ_CHECK(copy.Values.Count == std::max(store.Values.Count, 1));
        for (std::int32_t i = 1; i <= store.Values.Count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            double x = 0, y = 0;
            // The expected value takes the same path through text, 0.1234 becoming 0.123, so exact
            // comparison holds.
            FUZZ_CHECK(ParseNumber(FormatFixed(store.Values.X[k], 3), x));
            FUZZ_CHECK(ParseNumber(FormatFixed(store.Values.Y[k], 3), y));
            FUZZ_CHECK(copy.Values.X[k] == x && copy.Values.Y[k] == y);
        }
    }
    return 0;
}
