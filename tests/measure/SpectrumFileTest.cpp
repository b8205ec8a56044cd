// SpectrumFileTest.cpp -- writing and reading spectrum files.
#include "MeasureFixture.h"

#include "common/UnitTextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <sys/stat.h>

namespace {

// Drives saving and opening of spectrum files through the global Spectrum, on real files in a
// temporary directory. Typically a test fills a slot or writes raw bytes, calls SaveSpectrum or
// OpenSpectrum, then compares the file, the slot, the chart's data set of the same number and the
// messages caught by the scripted dialogs. Both calls work on the slot chosen by ActiveSpectrum,
// which is slot 1 unless a test changes it. Points count from 1, so element 0 of X and Y is never
// a point.
class SpectrumFileTest : public MeasureFixture
{
protected:
    QString Path(const char* name) const { return QDir(dir.path()).filePath(name); }

    // An ASSERT here leaves only this helper, not the calling test. The QFile closes when the
    // helper returns, so the bytes are on file before the test opens the path again. WriteOnly
    // truncates, which lets the loops below reuse one path for texts of different length.
    void WriteFile(const QString& path, const std::string& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    // Returns the raw bytes: without QIODevice::Text no line end is translated, so CR LF can be
    // checked. EXPECT is used because ASSERT needs a function returning void.
    std::string ReadFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }

    // Overwrites the slot from element 1 and leaves Count at the number of points. The arrays are
    // not resized, so they must already be long enough, and elements past the new Count keep their
    // old values.
    void Fill(std::int32_t slot, std::initializer_list<std::pair<double, double>> points)
    {
        TMessdaten& s = Spectrum.Spectra[static_cast<std::size_t>(slot)];
        s.Count = 0;
        for (const auto& p : points) {
            ++s.Count;
            s.X[s.Count] = p.first;
            s.Y[s.Count] = p.second;
        }
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty directory, which
    // is deleted with its files afterwards.
    QTemporaryDir dir;
};

TEST_F(SpectrumFileTest, RoundTripToThreeDecimals)
{
    // The values probe rounding to three decimals: 120.00049 drops to 120.000, -2.0006 goes to
    // -2.001, and 99999.9996 carries over into another digit as 100000.000.
    Fill(1, {{110, 12.345}, {120.00049, 0.0004}, {130.5, -2.0006}, {99999.9996, 1234567.8916}});
    const QString path = Path("round.dat");
    ASSERT_TRUE(Spectrum.SaveSpectrum(path));
    EXPECT_EQ(ReadFile(path), "110.000 12.345\r\n"
                              "120.000 0.000\r\n"
                              "130.500 -2.001\r\n"
                              "100000.000 1234567.892\r\n");

    // Reading into another slot than the one saved proves that the values come from the file: slot
    // 1 still holds the unrounded 120.00049, while slot 3 must hold 120.0.
    Spectrum.ActiveSpectrum = 3;
    ASSERT_TRUE(Spectrum.OpenSpectrum(path));
    const TMessdaten& s = Spectrum.Spectra[3];
    ASSERT_EQ(s.Count, 4);
    EXPECT_EQ(s.X[2], 120.0);
    EXPECT_EQ(s.Y[3], -2.001);
    EXPECT_EQ(s.X[4], 100000.0);
    EXPECT_EQ(s.Y[4], 1234567.892);
    // Shown in data set 3 of the main chart.
    EXPECT_TRUE(chart->Data[3].Visible);
    EXPECT_EQ(chart->Data[3].Count, 4);
    EXPECT_EQ(chart->Data[3].Y[1], 12.345);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

// A file without any text still yields one point, because missing numbers count as 0. Saving an
// empty slot and opening the file again therefore changes Count from 0 to 1.
TEST_F(SpectrumFileTest, EmptySlotGivesEmptyFileWhichReadsAsOnePointAtZero)
{
    Spectrum.Spectra[1].Count = 0;
    const QString path = Path("empty.dat");
    ASSERT_TRUE(Spectrum.SaveSpectrum(path));
    EXPECT_EQ(ReadFile(path), "");
    ASSERT_TRUE(Spectrum.OpenSpectrum(path));
    EXPECT_EQ(Spectrum.Spectra[1].Count, 1);
    EXPECT_EQ(Spectrum.Spectra[1].X[1], 0.0);
    EXPECT_EQ(Spectrum.Spectra[1].Y[1], 0.0);
}

TEST_F(SpectrumFileTest, ReaderRules)
{
    // Each text is paired with the points it must give. A line end after the last point adds
    // nothing, but one more empty line does. In "100\r\n200 6\r\n" the search for the second
    // number crosses the line end and takes 200; the 6 is then skipped as the rest of that line,
    // leaving the single point (100, 200).
    struct Case { const char* name; std::string text; std::vector<std::pair<double, double>> points; };
    const Case cases[] = {
        {"short numbers", "100 5\r\n", {{100, 5}}},
        {"LF line ends, tabs, leading blanks", "  100\t5\n200 6\n", {{100, 5}, {200, 6}}},
        {"trailing empty line adds (0, 0)", "100 5\r\n\r\n", {{100, 5}, {0, 0}}},
        {"no final line end", "100 5\r\n200 6", {{100, 5}, {200, 6}}},
        {"third item skipped", "100 5 junk,1\r\n200 6\r\n", {{100, 5}, {200, 6}}},
        {"second number taken from the next line", "100\r\n200 6\r\n", {{100, 200}}},
        {"number syntax", "+1e3 -.5\r\n1E-2 7.\r\n", {{1000, -0.5}, {0.01, 7}}},
        {"missing second number at the end", "100", {{100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("rules.dat");
        WriteFile(path, c.text);
        ASSERT_TRUE(Spectrum.OpenSpectrum(path));
        const TMessdaten& s = Spectrum.Spectra[1];
        ASSERT_EQ(s.Count, static_cast<std::int32_t>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(s.X[i + 1], c.points[i].first) << "point " << i + 1;
            EXPECT_EQ(s.Y[i + 1], c.points[i].second) << "point " << i + 1;
        }
    }
    // The chart may remark on its labels; the reader itself reports nothing.
    for (const auto& shown : dialogs.Script.Messages)
        EXPECT_NE(shown.Kind, "error") << shown.Text.toStdString();
}

// A token that is not a finite number makes the whole open fail with one error naming line and
// token. Slot and chart must stay as they were, even when good lines came before it.
TEST_F(SpectrumFileTest, BadTokenStopsReadingAndKeepsCount)
{
    // The %1 in each message stands for the path, filled in at the comparison. 1e999 is well
    // formed but exceeds the range of a double, so it is refused like a word.
    struct Case { const char* name; std::string text; const char* message; };
    const Case cases[] = {
        {"comma as decimal separator", "100 5\r\n200,5 6\r\n", "Line 2 of %1: \"200,5\" is not a number."},
        {"NaN", "100 nan\r\n", "Line 1 of %1: \"nan\" is not a number."},
        {"infinity", "inf 5\r\n", "Line 1 of %1: \"inf\" is not a number."},
        {"out of range", "1e999 5\r\n", "Line 1 of %1: \"1e999\" is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(1, {{1, 2}, {3, 4}, {5, 6}});
        Spectrum.ShowSpectrum();
        const QString path = Path("bad.dat");
        WriteFile(path, c.text);
        // Cleared after ShowSpectrum, since the chart may post remarks of its own; the count of
        // one below then covers OpenSpectrum alone.
        dialogs.Script.Messages.clear();
        EXPECT_FALSE(Spectrum.OpenSpectrum(path));
        EXPECT_EQ(Spectrum.Spectra[1].Count, 3);
        EXPECT_EQ(chart->Data[1].Count, 3);
        EXPECT_EQ(chart->Data[1].X[1], 1.0); // not redrawn from the overwritten slot
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
        EXPECT_EQ(dialogs.Script.Messages[0].Text, QString(c.message).arg(path));
    }
    // The lines ahead of the bad token are read into a scratch buffer: the slot keeps
    // every point it had.
    WriteFile(Path("bad.dat"), "100 5\r\n200 6\r\n300 7\r\n400 8\r\n500,5 6\r\n");
    // The file has four good lines before the bad one, so a reader storing straight into the slot
    // would put 400 here. Checking only up to Count, which is 3, would miss that.
    Spectrum.Spectra[1].X[4] = -7.0; // past Count, yet part of the slot
    EXPECT_FALSE(Spectrum.OpenSpectrum(Path("bad.dat")));
    const TMessdaten& s = Spectrum.Spectra[1];
    EXPECT_EQ(s.Count, 3);
    for (std::size_t i = 1; i <= 3; ++i) {
        // Fill stored (1, 2), (3, 4), (5, 6), so point i is (2i - 1, 2i); for i = 3 that is (5,
        // 6).
        EXPECT_EQ(s.X[i], 2.0 * static_cast<double>(i) - 1) << "point " << i;
        EXPECT_EQ(s.Y[i], 2.0 * static_cast<double>(i)) << "point " << i;
    }
    EXPECT_EQ(s.X[4], -7.0);
}

TEST_F(SpectrumFileTest, MissingFileAndUnwritableFileShowTheSystemText)
{
    Fill(1, {{1, 2}});
    EXPECT_FALSE(Spectrum.OpenSpectrum(Path("nowhere.dat")));
    // The parent directories do not exist, so creating the file fails with the same system text as
    // opening a missing one. The messages are checked in call order: open first, then save.
    EXPECT_FALSE(Spectrum.SaveSpectrum(Path("no/such/dir.dat")));
    ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("No such file or directory"));
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("nowhere.dat"));
    EXPECT_TRUE(dialogs.Script.Messages[1].Text.contains("No such file or directory"));
    EXPECT_EQ(Spectrum.Spectra[1].Count, 1);
}

TEST_F(SpectrumFileTest, OpeningIntoSpectrum2LeavesTheOtherSlotsAlone)
{
    for (std::int32_t k : {1, 3, 4}) {
        // ShowSpectrum draws the active slot, so ActiveSpectrum must be set before it for data set
        // k to receive slot k. The frequencies scale with k (slot 3 holds 30 and 60), so a mix-up
        // between slots would show.
        Spectrum.ActiveSpectrum = k;
        Fill(k, {{10.0 * k, 1}, {20.0 * k, 2}});
        Spectrum.ShowSpectrum();
    }
    const QString path = Path("two.dat");
    WriteFile(path, "500 1\r\n600 2\r\n700 3\r\n");
    Spectrum.ActiveSpectrum = 2;
    ASSERT_TRUE(Spectrum.OpenSpectrum(path));
    EXPECT_EQ(Spectrum.Spectra[2].Count, 3);
    EXPECT_EQ(chart->Data[2].Count, 3);
    for (std::int32_t k : {1, 3, 4}) {
        SCOPED_TRACE(k);
        const auto i = static_cast<std::size_t>(k);
        EXPECT_EQ(Spectrum.Spectra[i].Count, 2);
        EXPECT_EQ(Spectrum.Spectra[i].X[1], 10.0 * k);
        EXPECT_EQ(chart->Data[i].Count, 2);
        EXPECT_EQ(chart->Data[i].X[2], 20.0 * k);
        EXPECT_TRUE(chart->Data[i].Visible);
    }
}

TEST_F(SpectrumFileTest, MoreThan99999PointsReadsTheFirst99999)
{
    std::string text;
    // The longest line, "100002 92.500" with CR LF, takes 15 bytes, so 16 per line spares any
    // reallocation.
    text.reserve(100002 * 16);
    for (int i = 1; i <= 100002; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 97) + ".500\r\n";
    const QString path = Path("long.dat");
    WriteFile(path, text);
    ASSERT_TRUE(Spectrum.OpenSpectrum(path));
    const TMessdaten& s = Spectrum.Spectra[1];
    EXPECT_EQ(s.Count, 99999);
    EXPECT_EQ(s.X[99999], 99999.0);
    EXPECT_EQ(s.X[100000], 0.0); // the slot's last element stays unused
    EXPECT_EQ(chart->Data[1].Count, 99999);
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u) << dialogs.Script.Texts().join("|").toStdString();
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "message");
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("3 were left out")) << dialogs.Script.Messages[0].Text.toStdString();

    // Exactly 99999 points: no message.
    dialogs.Script.Messages.clear();
    text.resize(text.find("100000 "));
    WriteFile(path, text);
    ASSERT_TRUE(Spectrum.OpenSpectrum(path));
    EXPECT_EQ(s.Count, 99999);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

// The kind and size of a file must be checked before its contents are read: opening a pipe for
// reading normally blocks until a writer appears, and /dev/zero never ends. Without the check this
// test would hang rather than fail.
TEST_F(SpectrumFileTest, FilesThatAreNoSpectrumFilesAreRefusedBeforeReading)
{
    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = Path("huge.dat");
    {
        // Sparse: past the size limit without filling the disk.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(TextFileMaxBytes + 1));
    }
    struct Case { const char* name; QString path; QString reason; };
    const Case cases[] = {
        {"a directory", dir.path(), "Is a directory"},
        {"an endless device", "/dev/zero", "It is not a regular file"},
        {"a pipe nobody writes to", fifo, "It is not a regular file"},
        {"a file past the size limit", huge, "The file is larger than 32 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(1, {{1, 2}, {3, 4}});
        Spectrum.ShowSpectrum();
        dialogs.Script.Messages.clear();
        EXPECT_FALSE(Spectrum.OpenSpectrum(c.path));
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
        // Only the size refusal has a reason starting with "The file", and it is reported as a
        // failure to read; the other three are failures to open.
        const QString action = c.reason.startsWith("The file") ? "read" : "open";
        EXPECT_EQ(dialogs.Script.Messages[0].Text, QString("Cannot %1 file \"%2\". %3.").arg(action, c.path, c.reason));
        const TMessdaten& s = Spectrum.Spectra[1];
        EXPECT_EQ(s.Count, 2);
        EXPECT_EQ(s.X[1], 1.0);
        EXPECT_EQ(s.Y[1], 2.0);
        EXPECT_EQ(chart->Data[1].Count, 2);
    }
}

TEST_F(SpectrumFileTest, LineEndsAndLongWordsInMessages)
{
    struct Case { const char* name; std::string text; QString shown; };
    // 50 sevens, an x and 100000 nines. The x keeps it from being a number, and the message must
    // show just the first 40 characters followed by an ellipsis (U+2026).
    const std::string longWord = std::string(50, '7') + "x" + std::string(100000, '9');
    const Case cases[] = {
        {"lone CR counts a line", "1 2\r3 4\rx 5\r", "Line 3 of %1: \"x\" is not a number."},
        {"CR LF counts once", "1 2\r\n3 4\r\nx 5\r\n", "Line 3 of %1: \"x\" is not a number."},
        {"CR then CR LF are two", "1 2\r\r\nx 5\r\n", "Line 3 of %1: \"x\" is not a number."},
        {"a 100,000-character word is cut", "1 2\n" + longWord + " 5\n",
         "Line 2 of %1: \"" + QString(40, '7') + QChar(0x2026) + "\" is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("ends.dat");
        WriteFile(path, c.text);
        dialogs.Script.Messages.clear();
        EXPECT_FALSE(Spectrum.OpenSpectrum(path));
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Text, c.shown.arg(path));
    }
}

// On Linux /dev/full can be opened but refuses each write for lack of space. With two short lines
// a buffered writer may meet the error only when flushing, so success can't be reported before
// that.
TEST_F(SpectrumFileTest, FullDiskGivesTheSystemsReason)
{
    Fill(1, {{1, 2}, {3, 4}});
    EXPECT_FALSE(Spectrum.SaveSpectrum("/dev/full"));
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Text, "Cannot write file \"/dev/full\". No space left on device.");
}

} // namespace
