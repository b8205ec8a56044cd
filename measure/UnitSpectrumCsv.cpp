// UnitSpectrumCsv.cpp -- merging the spectra by frequency into one table.
#include "measure/UnitSpectrumCsv.h"

#include "common/UnitCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

/// Points of a slot that may be read: Count cut to what both X and Y hold.
std::int32_t readableCount(const TMessdaten& slot)
{
    const auto held = static_cast<std::int64_t>(std::min(slot.X.size(), slot.Y.size())) - 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(slot.Count, 0, std::max<std::int64_t>(held, 0)));
}

struct TPoint
{
    double X, Y;
    int Slot; ///< 1..4
};

/// Ascending by frequency, NaN after every number; ties keep their order (stable sort).
bool frequencyBefore(const TPoint& a, const TPoint& b)
{
    const bool aNan = std::isnan(a.X);
    const bool bNan = std::isnan(b.X);
    if (aNan || bNan)
        return !aNan && bNan;
    return a.X < b.X;
}

bool sameFrequency(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

bool AnySpectrumHasPoints(const std::array<TMessdaten, 5>& spectra)
{
    for (std::size_t k = 1; k <= 4; ++k)
        if (readableCount(spectra[k]) > 0)
            return true;
    return false;
}

std::string SpectraCsv(const std::array<TMessdaten, 5>& spectra)
{
    std::vector<int> columns; // slot numbers in column order
    std::vector<TPoint> points;
    for (int k = 1; k <= 4; ++k) {
        const TMessdaten& slot = spectra[static_cast<std::size_t>(k)];
        const std::int32_t count = readableCount(slot);
        if (count == 0)
            continue;
        columns.push_back(k);
        for (std::int32_t i = 1; i <= count; ++i)
            points.push_back({slot.X[static_cast<std::size_t>(i)], slot.Y[static_cast<std::size_t>(i)], k});
    }
    std::stable_sort(points.begin(), points.end(), frequencyBefore);

    std::string text;
    std::vector<std::string> fields{CsvField("frequency_Hz")};
    for (int k : columns)
        fields.push_back(CsvField("spectrum_" + std::to_string(k)));
    AppendCsvRecord(text, fields);

    // One group of equal frequencies at a time; within it the n-th point of each slot
    // shares the n-th record.
    std::size_t first = 0;
    while (first < points.size()) {
        std::size_t end = first;
        while (end < points.size() && sameFrequency(points[end].X, points[first].X))
            ++end;
        std::vector<std::vector<double>> perColumn(columns.size());
        std::size_t records = 0;
        for (std::size_t i = first; i < end; ++i) {
            const auto column = static_cast<std::size_t>(
                std::find(columns.begin(), columns.end(), points[i].Slot) - columns.begin());
            perColumn[column].push_back(points[i].Y);
            records = std::max(records, perColumn[column].size());
        }
        for (std::size_t r = 0; r < records; ++r) {
            fields.assign(1, CsvNumber(points[first].X));
            for (const std::vector<double>& values : perColumn)
                fields.push_back(r < values.size() ? CsvNumber(values[r]) : std::string());
            AppendCsvRecord(text, fields);
        }
        first = end;
    }
    return text;
}

QString ExportSpectraCsv(const std::array<TMessdaten, 5>& spectra, const QString& fileName)
{
    return WriteCsvFile(fileName, SpectraCsv(spectra));
}
