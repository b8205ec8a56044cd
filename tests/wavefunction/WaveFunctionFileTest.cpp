// WaveFunctionFileTest.cpp -- the wave function file: exact bytes written, the reading
// rule (do ... until end of file), foreign files, unreadable lines and overlong files.
#include "support/ScriptedDialogs.h"
#include "common/UnitTextFile.h"
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
// instead of the helper stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper; the caller
// goes on with whatever file is there.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Each test gets a folder, a store and a chart of its own, and the dialogs are scripted, so error
// messages are collected for checking instead of waiting for a user.
class WaveFunctionFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store.Init();
        chart.SetCapacity(361);
        store.PolarChart = &chart;
    }
    QString path(const char* name) const { return dir.filePath(name); }
    /// Writes `bytes` and opens them.
    std::int32_t open(const QByteArray& bytes)
    {
        // Each call overwrites the same file, which is why the expected messages name in.dat.
        const QString name = path("in.dat");
        writeAll(name, bytes);
        return store.OpenData(name);
    }

    QTemporaryDir dir;
    TWaveFunction store;
    TPolarModel chart;
    TScopedScriptedDialogs dialogs;
};

TEST_F(WaveFunctionFile, SavesExactBytesInBothModes)
{
    // Stored out of order on purpose: the file lists the pairs by rising alpha.
    store.StoreValue(90, 3.2);
    // Three decimals are written, so 0.0004 appears as 0.000 and its small value is lost in the
    // file.
    store.StoreValue(0, 0.0004);
    store.StoreValue(180, -1.25);
    ASSERT_TRUE(store.SaveData(path("polar.dat")));
    EXPECT_EQ(readAll(path("polar.dat")), QByteArray("Polar dependency\r\n"
                                                     "Alpha  Theta  Amplitude\r\n"
                                                     "0.000 90.000 0.000\r\n"
                                                     "90.000 120.000 3.200\r\n"
                                                     "180.000 180.000 -1.250\r\n"));
    // The stored pairs stay the same; the mode alone changes both heading lines and the middle
    // column, for instance 120.000 (theta) to 90.000 (phi) at alpha 90.
    store.LiftedDegeneracy = true;
    ASSERT_TRUE(store.SaveData(path("polar.dat"))); // replaces the file
    EXPECT_EQ(readAll(path("polar.dat")), QByteArray("Azimuthal dependency\r\n"
                                                     "Alpha  Phi  Amplitude\r\n"
                                                     "0.000 0.000 0.000\r\n"
                                                     "90.000 90.000 3.200\r\n"
                                                     "180.000 180.000 -1.250\r\n"));
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST_F(WaveFunctionFile, RoundTripRecomputesTheMiddleColumnAndSetsTheMode)
{
    EXPECT_EQ(open("Azimuthal dependency\r\nAlpha  Phi  Amplitude\r\n"
                   "30.000 999.000 1.500\r\n10.000 -5 2.5\r\n"),
              OpenDataOk);
    // The store started as polar, so the mode comes from the first line of the file.
    EXPECT_TRUE(store.LiftedDegeneracy);
    ASSERT_EQ(store.Values.Count, 2);
    // File order is kept, not sorted.
    EXPECT_EQ(store.Values.X[1], 30.0);
    EXPECT_EQ(store.Values.Y[1], 1.5);
    EXPECT_EQ(store.Values.X[2], 10.0);
    EXPECT_EQ(store.Values.Y[2], 2.5);
    // Redrawn: azimuthal, not completed.
    EXPECT_EQ(chart.Data[1].Count, 4);
    // Point 1 is the centre, so the first pair is point 2; with the centre again at the end, two
    // pairs make 4 points.
    EXPECT_EQ(chart.Data[1].X[2], 30.0);
    EXPECT_EQ(chart.MaxAmplitude, 2.5);
    // Saving shows that 999.000 and -5 were read past and not kept: phi is worked out from alpha
    // again, as 30 and 10.
    ASSERT_TRUE(store.SaveData(path("out.dat")));
    EXPECT_EQ(readAll(path("out.dat")), QByteArray("Azimuthal dependency\r\nAlpha  Phi  Amplitude\r\n"
                                                   "30.000 30.000 1.500\r\n10.000 10.000 2.500\r\n"));

    // LF-only line ends, a polar file, and more than three numbers on a line.
    EXPECT_EQ(open("Polar dependency\nAlpha  Theta  Amplitude\n90 0 3.2 extra words\n"), OpenDataOk);
    // The mode goes back to polar, and the pairs of the azimuthal file are replaced, not added to.
    EXPECT_FALSE(store.LiftedDegeneracy);
    ASSERT_EQ(store.Values.Count, 1);
    EXPECT_EQ(store.Values.Y[1], 3.2);
    ASSERT_TRUE(store.SaveData(path("out.dat")));
    EXPECT_EQ(readAll(path("out.dat")),
              QByteArray("Polar dependency\r\nAlpha  Theta  Amplitude\r\n90.000 120.000 3.200\r\n"));
}

TEST_F(WaveFunctionFile, ReadingRuleEdgeCases)
{
    // The expected pairs hold the first and third number of a line; the second is dropped.
    struct Case
    {
        const char* name;
        QByteArray text;
        std::vector<std::pair<double, double>> pairs;
    };
    // A pair is read before the end of the file is tested, and a missing number counts as 0. So
    // headings alone give the pair 0, 0, an empty last line adds another one, and a lone 5 gives
    // 5, 0. With "1 2" and "3 99" on two lines, 3 is the amplitude and 99 is skipped.
    const std::vector<Case> cases = {
        {"headings only", "Polar dependency\r\nAlpha  Theta  Amplitude\r\n", {{0, 0}}},
        {"heading line alone", "Polar dependency", {{0, 0}}},
        {"empty line after the data", "Polar dependency\r\nx\r\n1 2 3\r\n\r\n", {{1, 3}, {0, 0}}},
        {"no line end at the end", "Polar dependency\r\nx\r\n1 2 3\r\n4 5 6", {{1, 3}, {4, 6}}},
        // Line ends count as blanks: the third number comes from the next line, whose rest is skipped.
        {"numbers across lines", "Polar dependency\r\nx\r\n1 2\r\n3 99\r\n7 8 9\r\n", {{1, 3}, {7, 9}}},
        {"file ends inside a line", "Polar dependency\r\nx\r\n5", {{5, 0}}},
        {"exponent and sign", "Polar dependency\r\nx\r\n+1e1 0 -2.5E-1\r\n", {{10, -0.25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open(c.text), OpenDataOk);
        ASSERT_EQ(store.Values.Count, static_cast<std::int32_t>(c.pairs.size()));
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            // The store counts its pairs from 1, the expected list from 0.
            EXPECT_EQ(store.Values.X[i + 1], c.pairs[i].first) << "pair " << i + 1;
            EXPECT_EQ(store.Values.Y[i + 1], c.pairs[i].second) << "pair " << i + 1;
        }
    }
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST_F(WaveFunctionFile, ForeignFilesAreRefusedAndChangeNothing)
{
    // One pair and the azimuthal mode, both unlike a fresh store, so that a refused file that
    // reset either would show.
    store.StoreValue(10, 1.0);
    store.LiftedDegeneracy = true;
    // The first four texts miss a valid heading by one detail: a blank at the end, a small letter,
    // a blank in front, a doubled blank. The last two have no heading at all, and an empty file is
    // refused too, not read as an empty list.
    for (const char* text : {"Polar dependency \r\n1 2 3\r\n", "polar dependency\r\n", " Polar dependency\r\n",
                             "Azimuthal  dependency\r\n", "100.000 3.000\r\n", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(open(text), OpenDataNotWaveFunction);
        EXPECT_EQ(store.Values.Count, 1);
        EXPECT_EQ(store.Values.X[1], 10.0);
        EXPECT_TRUE(store.LiftedDegeneracy);
    }
    EXPECT_TRUE(dialogs.Script.Messages.empty()); // the window shows the message
}

TEST_F(WaveFunctionFile, UnreadableLineLeavesTheStoreAsItWas)
{
    store.StoreValue(10, 1.0);
    store.StoreValue(20, 2.0);
    EXPECT_EQ(open("Azimuthal dependency\r\nAlpha  Phi  Amplitude\r\n"
                   "30.000 30.000 1.500\r\n40,0 40.000 2.000\r\n"),
              OpenDataFailed);
    EXPECT_FALSE(store.LiftedDegeneracy);
    ASSERT_EQ(store.Values.Count, 2);
    EXPECT_EQ(store.Values.X[1], 10.0);
    EXPECT_EQ(store.Values.Y[2], 2.0);
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    // Lines are counted from 1 with the two headings included, and a decimal comma is no number.
    EXPECT_EQ(dialogs.Script.Messages[0].Text, "Line 4 of " + path("in.dat") + ": \"40,0\" is not a number.");
}

TEST_F(WaveFunctionFile, MoreThan361PairsKeepsTheFirst361AndSaysSo)
{
    QByteArray text = "Polar dependency\r\nAlpha  Theta  Amplitude\r\n";
    // Each amplitude is twice its alpha, so pair 361 can be told by 722, and 365 lines leave 4
    // over.
    for (int i = 1; i <= 365; ++i)
        text += QByteArray::number(i) + " 0 " + QByteArray::number(i * 2) + "\r\n";
    // An overlong file still counts as read; the message only tells what was left out.
    ASSERT_EQ(open(text), OpenDataOk);
    ASSERT_EQ(store.Values.Count, 361);
    EXPECT_EQ(store.Values.X[361], 361.0);
    EXPECT_EQ(store.Values.Y[361], 722.0);
    // Index 0 is unused, so 361 pairs need 362 elements, and the surplus lines must not make the
    // arrays grow.
    EXPECT_EQ(store.Values.X.size(), 362u);
    EXPECT_TRUE(dialogs.Script.Showed(path("in.dat") + " holds more than 361 values: the first 361 were read, 4 were left out."));
}

TEST_F(WaveFunctionFile, IoErrorsAreReportedNotThrown)
{
    store.StoreValue(10, 1.0);
    // A missing file gives OpenDataFailed, not OpenDataNotWaveFunction, which is kept for files
    // that were read but have the wrong heading.
    EXPECT_EQ(store.OpenData(path("missing.dat")), OpenDataFailed);
    EXPECT_EQ(store.Values.Count, 1);
    EXPECT_FALSE(store.SaveData(dir.filePath("no/such/folder/x.dat")));
    // One message for each failure, in the order of the calls: reading first, then writing.
    ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.startsWith("Cannot open "));
    EXPECT_TRUE(dialogs.Script.Messages[1].Text.startsWith("Cannot create "));
}

TEST_F(WaveFunctionFile, FilesThatCannotBeWaveFunctionsAreRefusedBeforeReading)
{
    const QString fifo = path("fifo");
    // A plain open of a pipe for reading waits until somebody opens it for writing, and nobody
    // does here. The kind of file must be tested first, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = path("huge.dat");
    {
        // The block closes the file, so its full size is on disk before the store looks at it.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("Polar dependency\r\n") > 0);
        // One byte past the limit. The heading above is valid, so the size alone can be the reason
        // for the refusal.
        ASSERT_TRUE(f.resize(TextFileMaxBytes + 1));
    }
    struct Case { const char* name; QString file; QString message; };
    const Case cases[] = {
        {"a directory", dir.path(), "Cannot open file \"%1\". Is a directory."},
        {"an endless device", "/dev/zero", "Cannot open file \"%1\". It is not a regular file."},
        {"a pipe nobody writes to", fifo, "Cannot open file \"%1\". It is not a regular file."},
        {"a file past the size limit", huge, "Cannot read file \"%1\". The file is larger than 32 MiB."},
    };
    store.StoreValue(10, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of 1 below belongs to this file alone.
        dialogs.Script.Messages.clear();
        EXPECT_EQ(store.OpenData(c.file), OpenDataFailed);
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Text, QString(c.message).arg(c.file));
        ASSERT_EQ(store.Values.Count, 1);
        EXPECT_EQ(store.Values.X[1], 10.0);
    }
}

TEST_F(WaveFunctionFile, LineEndsNonFiniteAnglesAndLongWords)
{
    // CR-only line ends read like CR LF.
    ASSERT_EQ(open("Azimuthal dependency\rAlpha  Phi  Amplitude\r10 10 1.5\r20 20 2.5\r"), OpenDataOk);
    // These two pairs and the azimuthal mode are what each refused file below must leave in place.
    ASSERT_EQ(store.Values.Count, 2);
    EXPECT_EQ(store.Values.X[2], 20.0);
    EXPECT_EQ(store.Values.Y[2], 2.5);
    EXPECT_TRUE(store.LiftedDegeneracy);

    struct Case { const char* name; QByteArray text; QString shown; };
    // The run of 45 equal letters is longer than the 40 characters shown, so the expected text
    // needs no b. The cut keeps the message short however long the word is.
    const QByteArray longWord = QByteArray(45, 'a') + QByteArray(100000, 'b');
    // -6e307 is still a finite double, but times pi it is about -1.9e308, beyond the largest one
    // of about 1.8e308. The angle is refused in azimuthal files as well. When the numbers of a
    // pair stand on different lines, the message names the line of the angle: 3, not 4.
    const Case cases[] = {
        {"alpha whose theta overflows", "Polar dependency\r\nx\r\n10 0 1\r\n-6e307 0 1\r\n",
         "Line 4 of %1: the angle -6e+307 gives no finite theta."},
        {"the same in an azimuthal file (the mode can change later)",
         "Azimuthal dependency\rx\r10 0 1\r-1e308 0 1\r", "Line 4 of %1: the angle -1e+308 gives no finite theta."},
        {"alpha on its own line", "Polar dependency\nx\n-6e307\n0 1\n", "Line 3 of %1: the angle -6e+307 gives no finite theta."},
        {"a 100,000-character word is cut", "Polar dependency\nx\n1 2 " + longWord + "\n",
         "Line 3 of %1: \"" + QString(40, 'a') + QChar(0x2026) + "\" is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Script.Messages.clear();
        EXPECT_EQ(open(c.text), OpenDataFailed);
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Text, c.shown.arg(path("in.dat")));
        // Two of the files have a good pair before the bad one, and that pair must not get in
        // either.
        ASSERT_EQ(store.Values.Count, 2);
        EXPECT_EQ(store.Values.X[1], 10.0);
        EXPECT_TRUE(store.LiftedDegeneracy);
    }
    // Whatever the program reads, it can write and read back.
    ASSERT_TRUE(store.SaveData(path("back.dat")));
    // The store has been through the refused files by now, so this also shows that they left
    // nothing in it that cannot be saved.
    EXPECT_EQ(store.OpenData(path("back.dat")), OpenDataOk);
}

TEST_F(WaveFunctionFile, FullDiskGivesTheSystemsReason)
{
    store.StoreValue(10, 1.0);
    // This Linux device can be opened for writing, but each write to it fails for lack of space.
    // The failure thus comes after the open, and SaveData must still notice it and return false.
    EXPECT_FALSE(store.SaveData("/dev/full"));
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Text, "Cannot write file \"/dev/full\". No space left on device.");
}

} // namespace
