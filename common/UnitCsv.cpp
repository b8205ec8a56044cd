// UnitCsv.cpp -- the table format shared by the spectrum and wave function exports.
#include "common/UnitCsv.h"

#include "common/NumberText.h"

#include <QSaveFile>

// Builds a table as text in memory and then writes it out in one go. Cells are made first, by
// CsvField or CsvNumber, because AppendCsvRecord joins them as they are and quotes nothing. A cell
// a"b comes out as "a""b".
std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvNumber(double value) { return FormatFixed(value, 6); }

void AppendCsvRecord(std::string& text, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The comma goes before each field but the first, so empty fields keep their column.
        if (i > 0)
            text += ',';
        text += fields[i];
    }
    text += "\r\n";
}

QString WriteCsvFile(const QString& fileName, const std::string& text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write \"%1\": %2").arg(fileName, file.errorString());
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size) {
        // Save the reason first: cancelWriting replaces the file's error with its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not write \"%1\": %2").arg(fileName, reason);
    }
    if (!file.commit())
        return QStringLiteral("Could not write \"%1\": %2").arg(fileName, file.errorString());
    return QString();
}
