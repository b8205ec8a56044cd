// UnitWaveFunctionCsv.cpp -- the pairs with their polar and azimuthal angles.
#include "wavefunction/UnitWaveFunctionCsv.h"

#include "common/UnitCsv.h"
#include "wavefunction/UnitWaveFunction.h"

#include <algorithm>
#include <cstdint>

std::string WaveFunctionCsv(const TDatenWaveFunction& values)
{
    std::string text;
    AppendCsvRecord(text, {"alpha_deg", "theta_deg", "phi_deg", "amplitude"});
    // Index 0 is unused, so arrays of 362 elements hold 361 pairs. The cast comes before the
    // subtraction so that empty arrays give -1 instead of wrapping.
    const auto held = static_cast<std::int64_t>(std::min(values.X.size(), values.Y.size())) - 1;
    // The inner max keeps the upper bound at 0 or more, as std::clamp requires. A Count beyond the
    // arrays is cut to what they hold.
    const auto count = std::clamp<std::int64_t>(values.Count, 0, std::max<std::int64_t>(held, 0));
    for (std::int64_t i = 1; i <= count; ++i) {
        const double alpha = values.X[static_cast<std::size_t>(i)];
        AppendCsvRecord(text, {CsvNumber(alpha), CsvNumber(TWaveFunction::ThetaFromAlpha(alpha)),
                               CsvNumber(TWaveFunction::PhiFromAlpha(alpha)),
                               CsvNumber(values.Y[static_cast<std::size_t>(i)])});
    }
    return text;
}

QString ExportWaveFunctionCsv(const TDatenWaveFunction& values, const QString& fileName)
{
    return WriteCsvFile(fileName, WaveFunctionCsv(values));
}
