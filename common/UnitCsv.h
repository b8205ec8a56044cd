// UnitCsv.h -- comma-separated tables for spreadsheets and scripts (RFC 4180): fields
// quoted only where they must be, numbers with "." whatever the locale, lines ending in
// CR LF, and a file written whole or not at all.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

/// One field: as it is, or in double quotes (inner quotes doubled) when it holds a comma,
/// a double quote, CR or LF.
std::string CsvField(std::string_view text);

/// A number for a table cell: fixed point with six decimals and "." (FormatFixed), enough
/// for every value the program measures (frequencies in Hz, amplitudes, angles in degrees).
std::string CsvNumber(double value);

/// Appends one record: the fields (already made with CsvField / CsvNumber or empty)
/// separated by commas, then CR LF.
void AppendCsvRecord(std::string& text, const std::vector<std::string>& fields);

/// Writes `text` to `fileName` through a temporary file beside it, so an existing file is
/// replaced only when the whole text was written. Returns "" or the message for the user
/// (the file's name and the system's reason).
QString WriteCsvFile(const QString& fileName, const std::string& text);
