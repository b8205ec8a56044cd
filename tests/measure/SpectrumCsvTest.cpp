// SpectrumCsvTest.cpp -- the spectra table and the CSV rules, read back by python3's csv
// module (a reader apart from ours).
#include "common/UnitCsv.h"
#include "measure/UnitSpectrumCsv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

/// Reads `path` with python's csv module and prints "heading|heading|..." then one line per
/// non-empty cell beyond the first column: "column row-frequency value", the numbers as
/// python's float() reads them.
bool readWithPython(const QString& path, QStringList& headings, std::vector<std::tuple<QString, double, double>>& cells)
{
    const char* script = R"PY(
import csv, sys
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f, strict=True))
print('|'.join(rows[0]))
for row in rows[1:]:
    assert len(row) == len(rows[0]), row
    for name, cell in zip(rows[0][1:], row[1:]):
        if cell != '':
            print(name, repr(float(row[0])), repr(float(cell)))
)PY";
    QProcess python;
    python.start("python3", {"-c", script, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return false;
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    headings = lines[0].split('|');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(' ');
        cells.emplace_back(parts[0], parts[1].toDouble(), parts[2].toDouble());
    }
    return true;
}

void setSlot(TMessdaten& slot, const std::vector<std::pair<double, double>>& points)
{
    slot.X.assign(points.size() + 1, 0);
    slot.Y.assign(points.size() + 1, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        slot.X[i + 1] = points[i].first;
        slot.Y[i + 1] = points[i].second;
    }
    slot.Count = static_cast<std::int32_t>(points.size());
}

} // namespace

TEST(SpectrumCsv, ThreeSlotsReadBackByPythonGiveEveryPoint)
{
    // A German locale in both C and Qt must not bring a decimal comma.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));

    std::array<TMessdaten, 5> spectra;
    // Slot 1: a sweep of 100..1000 Hz; slot 2: empty; slot 3: another grid that meets slot
    // 1 at some frequencies, in descending order, with one frequency twice; slot 4: a
    // sweep with fractional steps and small and negative-looking values.
    std::vector<std::pair<double, double>> s1, s3, s4;
    for (int i = 0; i <= 90; ++i)
        s1.push_back({100.0 + 10 * i, 1000.0 / (1 + i) + 0.123456});
    for (int i = 40; i >= 0; --i)
        s3.push_back({100.0 + 25 * i, 3.5 * i + 0.0005});
    s3.push_back({600.0, 77.777});
    for (int i = 0; i < 60; ++i)
        s4.push_back({333.3 + 0.5 * i, i % 7 == 0 ? 0.0 : 1e-3 * i});
    setSlot(spectra[1], s1);
    setSlot(spectra[3], s3);
    setSlot(spectra[4], s4);
    spectra[2].X.assign(10, 0);
    spectra[2].Y.assign(10, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("spectra.csv");
    ASSERT_EQ(ExportSpectraCsv(spectra, path), QString());
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    QStringList headings;
    std::vector<std::tuple<QString, double, double>> cells;
    ASSERT_TRUE(readWithPython(path, headings, cells));
    EXPECT_EQ(headings, QStringList({"frequency_Hz", "spectrum_1", "spectrum_3", "spectrum_4"}));

    // Every point of every slot comes back once, to 3 decimals or better.
    std::multimap<std::pair<QString, long long>, double> read;
    for (const auto& [name, f, a] : cells)
        read.insert({{name, std::llround(f * 1000)}, a});
    const std::pair<const char*, const std::vector<std::pair<double, double>>*> expected[] = {
        {"spectrum_1", &s1}, {"spectrum_3", &s3}, {"spectrum_4", &s4}};
    std::size_t total = 0;
    for (const auto& [name, points] : expected) {
        for (const auto& [f, a] : *points) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(f));
            auto range = read.equal_range({name, std::llround(f * 1000)});
            ASSERT_NE(range.first, range.second);
            auto hit = range.first;
            while (hit != range.second && std::fabs(hit->second - a) > 5e-4)
                ++hit;
            ASSERT_NE(hit, range.second) << "value " << a;
            read.erase(hit);
            ++total;
        }
    }
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(total, s1.size() + s3.size() + s4.size());

    // Frequencies ascend and each shared frequency is one record: slot 1 and slot 3 meet at
    // 100, 150, ... ; 600 Hz has two records (slot 3 holds it twice).
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_TRUE(lines[0].endsWith('\r')); // CR LF
    EXPECT_EQ(lines[1], QByteArray("100.000000,1000.123456,0.000500,\r"));
    int at600 = 0;
    double last = -1;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const double f = lines[i].left(lines[i].indexOf(',')).toDouble();
        EXPECT_GE(f, last);
        last = f;
        at600 += lines[i].startsWith("600.000000,") ? 1 : 0;
    }
    EXPECT_EQ(at600, 2);
}

TEST(SpectrumCsv, EmptyAndDegenerateSlots)
{
    std::array<TMessdaten, 5> spectra;
    EXPECT_FALSE(AnySpectrumHasPoints(spectra));
    EXPECT_EQ(SpectraCsv(spectra), "frequency_Hz\r\n");
    // A Count beyond the arrays reads only what they hold; a NaN frequency comes last.
    spectra[2].X = {0, 5, std::nan(""), 2};
    spectra[2].Y = {0, 1, 9, 3};
    spectra[2].Count = 50;
    EXPECT_TRUE(AnySpectrumHasPoints(spectra));
    EXPECT_EQ(SpectraCsv(spectra), "frequency_Hz,spectrum_2\r\n"
                                 "2.000000,3.000000\r\n"
                                 "5.000000,1.000000\r\n"
                                 "nan,9.000000\r\n");
}

TEST(SpectrumCsv, FieldsAreQuotedOnlyWhereTheyMustBe)
{
    const std::pair<const char*, const char*> cases[] = {
        {"frequency_Hz", "frequency_Hz"}, {"", ""},           {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CsvField(in), out) << in;
    std::string record;
    AppendCsvRecord(record, {"1", "", CsvField("x,y")});
    EXPECT_EQ(record, "1,,\"x,y\"\r\n");
    EXPECT_EQ(CsvNumber(-0.0000004), "-0.000000");
    EXPECT_EQ(CsvNumber(12345.6789), "12345.678900");
}

TEST(SpectrumCsv, WriteCsvFileReplacesTheFileWholeOrTellsWhy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/dir/x.csv");
    const QString error = WriteCsvFile(missing, "a\r\n");
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    const QString kept = dir.filePath("kept.csv");
    ASSERT_EQ(WriteCsvFile(kept, "old\r\n"), QString());
    ASSERT_EQ(WriteCsvFile(kept, "new\r\n"), QString());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new\r\n"));
}
