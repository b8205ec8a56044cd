// The virtual clock and the scripted dialogs that every window test relies on.
#include "common/UnitClock.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualTimeMovesOnlyWhenSleeping)
{
    TVirtualClock clock;
    SetClock(&clock);
    EXPECT_EQ(Clock().NowMicros(), 0);
    Clock().SleepMillis(2);
    Clock().SleepMillis(-5);
    EXPECT_EQ(Clock().NowMicros(), 2000);
    SetClock(nullptr);
    EXPECT_NE(&Clock(), &clock);
}

TEST(Dialogs, ScriptAnswersAndRecords)
{
    {
        TScopedScriptedDialogs dialogs;
        dialogs.Script.FileNames = {"a.dat", ""};
        dialogs.Script.Colors = {clBlue};
        QString name;
        EXPECT_TRUE(Dialogs().SaveFileName({"Save", "*.dat", "dat"}, name));
        EXPECT_EQ(name, "a.dat");
        EXPECT_FALSE(Dialogs().OpenFileName({}, name));
        EXPECT_FALSE(Dialogs().OpenFileName({}, name)); // queue empty: cancel
        TColor c = clRed;
        EXPECT_TRUE(Dialogs().ChooseColor(c));
        EXPECT_EQ(c, clBlue);
        EXPECT_FALSE(Dialogs().ChooseColor(c));
        TLineStyleValues values;
        values.LineWidth = 3;
        Dialogs().LineStyle(values); // nothing scripted: "Abbrechen"
        EXPECT_EQ(values.LineWidth, 3);
        Dialogs().Error("Boom");
        EXPECT_TRUE(dialogs.Script.Showed("Boom"));
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    }
    // Back to the silent set: cancels without blocking.
    QString name;
    EXPECT_FALSE(Dialogs().OpenFileName({}, name));
}
