// UnitSpectrumFile.cpp -- TSpectrum::SaveSpectrum / OpenSpectrum: spectra as text files,
// one "frequency amplitude" line per point, three decimals, CR LF.
#include "measure/UnitSpectrum.h"

#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "common/UnitTextFile.h"

#include <algorithm>
#include <string>
#include <vector>

bool TSpectrum::SaveSpectrum(const QString& fileName)
{
    TMessdaten& slot = ActiveSlot();
    TTextFileWriter file(fileName);
    if (!file.Open())
        return false;
    const std::int32_t count = std::min<std::int32_t>(slot.Count, static_cast<std::int32_t>(slot.X.size()) - 1);
    std::string line;
    for (std::int32_t i = 1; i <= count; ++i) {
        line = FormatFixed(slot.X[i], 3);
        line += ' ';
        line += FormatFixed(slot.Y[i], 3);
        line += "\r\n";
        if (!file.Write(line))
            break;
    }
    return file.Close();
}

bool TSpectrum::OpenSpectrum(const QString& fileName)
{
    TTextFileReader reader(fileName);
    if (!reader.Open())
        return false;

    // The reading loop is a do-until: even an empty file gives one point, (0, 0), and a
    // trailing empty line adds a last (0, 0). Points past SpectrumMaxPoints are still
    // read (so a bad token anywhere is reported the same way) but not stored. The points
    // go to a scratch buffer first, so a file that fails part-way leaves the slot as it was.
    std::vector<double> xs, ys;
    std::int64_t leftOut = 0;
    do {
        double x = 0.0, y = 0.0;
        if (!reader.ReadNumber(x) || !reader.ReadNumber(y))
            return false;
        reader.SkipLine();
        if (xs.size() < static_cast<std::size_t>(SpectrumMaxPoints)) {
            xs.push_back(x);
            ys.push_back(y);
        } else {
            ++leftOut;
        }
    } while (!reader.AtEnd());
    if (reader.Failed())
        return false;

    TMessdaten& slot = ActiveSlot();
    std::copy(xs.begin(), xs.end(), slot.X.begin() + 1);
    std::copy(ys.begin(), ys.end(), slot.Y.begin() + 1);
    slot.Count = static_cast<std::int32_t>(xs.size());
    if (leftOut > 0)
        Dialogs().Message(QString("%1 holds more than %2 points: the first %2 were read, %3 were left out.")
                              .arg(fileName)
                              .arg(SpectrumMaxPoints)
                              .arg(leftOut));
    ShowSpectrum();
    return true;
}
