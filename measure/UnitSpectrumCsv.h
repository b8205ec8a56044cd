// UnitSpectrumCsv.h -- the four spectrum slots as one table: a column of frequencies and one
// column per slot that holds points.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <array>
#include <string>

/// The table: heading "frequency_Hz,spectrum_k,..." for the slots 1..4 that hold points, in
/// slot order, then one record per frequency, ascending, with an empty cell where a slot
/// has no point at that frequency. Frequencies are matched exactly; a slot that holds one
/// frequency n times gets n records there (its points in their order), so no point is
/// lost. Points without a readable frequency (NaN) come last. Every number as CsvNumber.
/// Only the heading "frequency_Hz" when no slot holds points.
std::string SpectraCsv(const std::array<TMessdaten, 5>& spectra);

/// True when some slot 1..4 holds points.
bool AnySpectrumHasPoints(const std::array<TMessdaten, 5>& spectra);

/// SpectraCsv written to `fileName` (WriteCsvFile); "" or the message for the user.
QString ExportSpectraCsv(const std::array<TMessdaten, 5>& spectra, const QString& fileName);
