// TextFileTest.cpp -- the text-file reader's size limit for a file that grows while it is read.
#include "common/UnitDialogs.h"
#include "common/UnitTextFile.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextFileReader, StopsAtTheSizeLimitWhenTheFileGrowsWhileRead)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString name = dir.filePath("growing.dat");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("1 2\n"), 4);
    file.flush();

    TTextFileReader reader(name);
    ASSERT_TRUE(reader.Open());
    // Zero bytes are blanks, so only the limit ends the search for the next number.
    ASSERT_TRUE(file.resize(TextFileMaxBytes + 100));
    double value = 0;
    EXPECT_TRUE(reader.ReadNumber(value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(reader.ReadNumber(value));
    EXPECT_FALSE(reader.ReadNumber(value));
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Text, "Cannot read file \"" + name + "\". The file is larger than 32 MiB.");
}
