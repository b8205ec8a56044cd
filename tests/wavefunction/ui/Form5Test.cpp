// Form5Test.cpp -- the Measure Wave Function window: controls and menus, the angle lists,
// Measure Value moving down the list, the check boxes, file commands, the colour copy rule
// and modal showing. Without audio every measurement stores 0, which is all the wiring needs.
#include "common/NumberText.h"
#include "support/ScriptedDialogs.h"
#include "wavefunction/ui/Unit5.h"
#include "support/MenuKeys.h"
#include "wavefunction/ui/UnitPolarPlot.h"
#include "wavefunction/UnitWaveFunction.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// Works the window through its widgets: clicks, check boxes and menu entries change the global
// WaveFunction, and the tests read the result back from it and from set 1 of the form's plot.
// Dialog answers are queued in dialogs.Script before the command that asks for them, and a command
// that finds no queued answer behaves as cancelled. The store outlives each form, so SetUp relies
// on showing the new form to empty it, and TearDown detaches the plot. Values and plot points are
// indexed from 1, list rows from 0.
const QChar deg(0x00B0);

class Form5Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm5>();
        form->FormShow();
    }
    // WaveFunction is global and holds a pointer to this form's plot. It has to be cleared here,
    // because the form is destroyed right after TearDown.
    void TearDown() override { WaveFunction.PolarChart = nullptr; }
    QStringList listEntries() const
    {
        QStringList entries;
        for (int i = 0; i < form->ListBox1->count(); ++i)
            entries << form->ListBox1->item(i)->text();
        return entries;
    }
    // A failed ASSERT leaves only this helper, not the calling test. The bytes go out unchanged,
    // CR LF included, since the file is not opened in text mode, and they are flushed when QFile
    // closes at the end of the scope.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Declared before the form so that it is destroyed after it: the scripted dialogs stay in
    // place for the form's whole life.
    TScopedScriptedDialogs dialogs;
    std::unique_ptr<TForm5> form;
};

TEST_F(Form5Test, ControlsMenusAndStartState)
{
    EXPECT_EQ(form->windowTitle(), "Measure Wave Function");
    EXPECT_EQ(form->Label1->text(), QString("Step size [") + deg + "]");
    ASSERT_EQ(form->ComboBox1->count(), 7);
    EXPECT_EQ(form->ComboBox1->itemText(0), QString("1") + deg);
    EXPECT_EQ(form->ComboBox1->itemText(6), QString("30") + deg);
    // Index 3 is the 10° entry, which agrees with the 19 list entries (180 / 10 + 1) and the
    // StepSize of 10 checked below.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 3);
    EXPECT_TRUE(form->ComboBox1->isEditable());
    EXPECT_EQ(form->Label2->text(), "Angle between");
    EXPECT_EQ(form->Label3->text(), "Hemispheres");
    EXPECT_EQ(form->Button1->text(), "Measure Value");
    EXPECT_EQ(form->Button2->text(), "Clear");
    EXPECT_EQ(form->CheckBox1->text(), "Lifted degeneracy");
    EXPECT_EQ(form->CheckBox2->text(), "Complete by symmetry");
    EXPECT_EQ(form->CheckBox3->text(), "Display polar grid");
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(listEntries().size(), 19);
    EXPECT_EQ(listEntries().front(), QString("0") + deg);
    EXPECT_EQ(listEntries().back(), QString("180") + deg);
    EXPECT_EQ(form->ListBox1->currentRow(), 0);
    EXPECT_EQ(WaveFunction.StepSize, 10);
    EXPECT_EQ(WaveFunction.PolarChart, static_cast<TPolarModel*>(form->PolarPlot));
    EXPECT_EQ(form->PolarPlot->parentWidget(), form->Panel2);
    // Colours keep red in the low byte and blue in the high one, so 0xFF0000 is blue.
    EXPECT_EQ(form->PolarPlot->Data[1].Color, 0xFF0000u);
    EXPECT_EQ(form->Label4->text(), "F = 1000.000 Hz");

    QStringList menus;
    // Each menu becomes one "Title: entry, entry" string with the mnemonic markers removed, so a
    // single comparison covers titles, entries and their order.
    for (QAction* top : form->MainMenu->actions()) {
        QStringList entries;
        for (QAction* entry : top->menu()->actions())
            entries << QString(entry->text()).remove('&');
        menus << QString(top->text()).remove('&') + ": " + entries.join(", ");
        MenuMnemonicsAreUnique(top);
    }
    EXPECT_EQ(menus, QStringList({"File: Save Data, Open Data, Export Data as CSV\u2026, Save as Image, Save as EPS, Pinter Setup, Print, Close",
                                  "Style: Change Font, Change Line Style, Change Color Polar Plot, "
                                  "Change Color Azimuthal Plot",
                                  "Help: Help"}));
    form->Help->trigger(); // does nothing
    form->PinterSetup->trigger();
    EXPECT_EQ(dialogs.Script.PrinterSetupCalls, 1);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST_F(Form5Test, StepSizesGiveTheirAngleLists)
{
    const int sizes[] = {1, 2, 5, 10, 15, 20, 30};
    // Both ends of 0..180 are listed, so a step gives 180 / step + 1 entries: 15° gives 12 + 1 =
    // 13.
    const int entries[] = {181, 91, 37, 19, 13, 10, 7};
    for (int item = 0; item < 7; ++item) {
        SCOPED_TRACE(item);
        form->ComboBox1->setCurrentIndex(item);
        EXPECT_EQ(WaveFunction.StepSize, sizes[item]);
        const QStringList list = listEntries();
        // Must be fatal: the next check reads list[1], which a shorter list would not have.
        ASSERT_EQ(list.size(), entries[item]);
        EXPECT_EQ(list[1], QString::number(sizes[item]) + deg);
        EXPECT_EQ(form->ListBox1->currentRow(), 0);
    }
    // The loop ended on the 30° step, so this spells out that list in full.
    EXPECT_EQ(listEntries().join(" "), QString("0%1 30%1 60%1 90%1 120%1 150%1 180%1").arg(deg));
}

TEST_F(Form5Test, MeasureValueWalksDownTheListAndStays)
{
    form->ComboBox1->setCurrentIndex(6); // 30°
    for (int i = 0; i < 7; ++i)
        form->Button1->click();
    ASSERT_EQ(WaveFunction.Values.Count, 7);
    // Values.X starts at 1, so click i stored the angle of row i - 1: X[1] is 0° and X[7] is 180°.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(WaveFunction.Values.X[static_cast<std::size_t>(i)], 30.0 * (i - 1));
    EXPECT_EQ(form->ListBox1->currentRow(), 6); // the last entry stays selected
    form->Button1->click();                     // measuring it again replaces its value
    EXPECT_EQ(WaveFunction.Values.Count, 7);
    // Seven values plus two more points; an empty store still draws those two, at the centre.
    EXPECT_EQ(form->PolarPlot->Data[1].Count, 9);

    // 10° -> 5° keeps the values; measuring at 5° adds between them.
    form->ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(WaveFunction.Values.Count, 7);
    form->ListBox1->setCurrentRow(3); // 15°
    form->Button1->click();
    ASSERT_EQ(WaveFunction.Values.Count, 8);
    // The store stays sorted by angle rather than by time of measuring: 15° lands between 0° and
    // 30°, at index 2, and the old 30° value moves to index 3.
    EXPECT_EQ(WaveFunction.Values.X[2], 15.0);
    EXPECT_EQ(form->ListBox1->currentRow(), 4);

    // Nothing selected: nothing measured.
    form->ListBox1->setCurrentRow(-1);
    form->Button1->click();
    EXPECT_EQ(WaveFunction.Values.Count, 8);

    // Clear: empty store, first entry selected.
    form->Button2->click();
    EXPECT_EQ(WaveFunction.Values.Count, 0);
    EXPECT_EQ(form->ListBox1->currentRow(), 0);
}

TEST_F(Form5Test, CheckBoxesSetTheModesAndRedraw)
{
    WaveFunction.StoreValue(0, 1);
    WaveFunction.StoreValue(180, 2);
    form->CheckBox2->setChecked(true);
    EXPECT_TRUE(WaveFunction.CompleteBySymmetry);
    // Symmetry completion with the polar reading draws 4n + 5 points; two values give 13.
    EXPECT_EQ(form->PolarPlot->Data[1].Count, 4 * 2 + 5);
    form->CheckBox1->setChecked(true);
    EXPECT_TRUE(WaveFunction.LiftedDegeneracy);
    // CheckBox2 is still checked, so both modes apply together: the azimuthal reading draws 2n + 3
    // points, here 7.
    EXPECT_EQ(form->PolarPlot->Data[1].Count, 2 * 2 + 3);
    EXPECT_EQ(form->PolarPlot->Data[1].Color, WaveFunction.AzimuthalColor);
    form->CheckBox3->setChecked(false);
    EXPECT_FALSE(form->PolarPlot->ShowGrid);
    form->CheckBox3->setChecked(true);
    EXPECT_TRUE(form->PolarPlot->ShowGrid);
}

TEST_F(Form5Test, ColourCommandsCopyDataSetOneEvenWhenCancelled)
{
    // One answer for two commands: the first takes it, and the second finds the queue empty and
    // counts as cancelled.
    dialogs.Script.Colors.push_back(TColor{0x00FFFF});
    form->ChangeColorPolarPlot->trigger();
    EXPECT_EQ(WaveFunction.PolarColor, 0x00FFFFu);
    EXPECT_EQ(form->PolarPlot->Data[1].Color, 0x00FFFFu);
    // Cancelled while the polar curve is shown: the azimuthal colour becomes the polar one.
    form->ChangeColorAzimuthalPlot->trigger();
    // The command copies the colour of set 1 into AzimuthalColor whether or not a colour was
    // picked. Set 1 still shows the polar curve, so its 0x00FFFF is what gets copied.
    EXPECT_EQ(WaveFunction.AzimuthalColor, 0x00FFFFu);
    form->CheckBox1->setChecked(true);
    EXPECT_EQ(form->PolarPlot->Data[1].Color, 0x00FFFFu);
}

TEST_F(Form5Test, StyleCommandsReachThePlot)
{
    TLineStyleValues chosen;
    chosen.Style = psSquares;
    chosen.LineWidth = 2;
    chosen.PointSize = 4;
    chosen.AxisWidth = 3;
    dialogs.Script.LineStyles.push_back(chosen);
    form->ChangeLineStyle->trigger();
    EXPECT_EQ(form->PolarPlot->Data[1].Style, psSquares);
    // AxisWidth comes from the same dialog answer but belongs to the plot as a whole, while Style
    // goes to set 1.
    EXPECT_EQ(form->PolarPlot->AxisWidth, 3);
    QFont font = form->PolarPlot->Font;
    font.setPointSize(14);
    dialogs.Script.Fonts.push_back(font);
    form->ChangeFont->trigger();
    EXPECT_EQ(form->PolarPlot->Font.pointSize(), 14);
}

TEST_F(Form5Test, FileCommands)
{
    QTemporaryDir dir;
    const QString polar = dir.filePath("polar.dat");
    const QString foreign = dir.filePath("spectrum.dat");
    writeFile(polar, "Polar dependency\r\nAlpha  Theta  Amplitude\r\n90.000 120.000 3.200\r\n");
    writeFile(foreign, "100.000 3.000\r\n");

    // Opening a polar file while "Lifted degeneracy" is checked unchecks it and redraws.
    form->CheckBox1->setChecked(true);
    form->CheckBox2->setChecked(true);
    dialogs.Script.FileNames.push_back(polar);
    form->OpenData->trigger();
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_FALSE(WaveFunction.LiftedDegeneracy);
    EXPECT_TRUE(form->CheckBox2->isChecked()); // untouched
    ASSERT_EQ(WaveFunction.Values.Count, 1);
    // One value with symmetry still on and the polar reading restored: 4 * 1 + 5 = 9 points.
    EXPECT_EQ(form->PolarPlot->Data[1].Count, 4 + 5);
    EXPECT_EQ(form->PolarPlot->Data[1].Color, WaveFunction.PolarColor);
    EXPECT_EQ(dialogs.Script.FileDialogs.back().DefaultExt, "dat");

    // A foreign file: the message, nothing changed.
    dialogs.Script.FileNames.push_back(foreign);
    form->OpenData->trigger();
    // This one message is the baseline; the later checks for size 1 prove that no further command
    // reported anything.
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    EXPECT_EQ(dialogs.Script.Messages[0].Text, "File does not countain wavefunction data!");
    EXPECT_EQ(WaveFunction.Values.Count, 1);

    // Save Data writes the store; cancelled dialogs do nothing.
    const QString saved = dir.filePath("saved.dat");
    dialogs.Script.FileNames.push_back(saved);
    form->SaveData->trigger();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the measured pair is written, although symmetry completion shows nine points on the
    // plot. The bytes match the file that was opened, so loading and saving lose nothing here.
    EXPECT_EQ(file.readAll(), QByteArray("Polar dependency\r\nAlpha  Theta  Amplitude\r\n90.000 120.000 3.200\r\n"));
    // The queue is empty from here on, so each of these five commands runs as cancelled.
    form->SaveData->trigger();
    form->OpenData->trigger();
    form->SaveAsImage->trigger();
    form->SaveAsEPS->trigger();
    form->Print->trigger();
    EXPECT_EQ(dialogs.Script.Messages.size(), 1u);

    // EPS and picture through the window's commands.
    dialogs.Script.FileNames.push_back(dir.filePath("plot.eps"));
    form->SaveAsEPS->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("plot.eps")));
    dialogs.Script.FileNames.push_back(dir.filePath("plot.jpg"));
    form->SaveAsImage->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("plot.jpg")));

    // The pairs as a table; a cancelled dialog writes nothing.
    form->ExportDataCsv->trigger();
    dialogs.Script.FileNames.push_back(dir.filePath("pairs.csv"));
    form->ExportDataCsv->trigger();
    EXPECT_EQ(dialogs.Script.FileDialogs.back().DefaultExt, "csv");
    QFile csv(dir.filePath("pairs.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Theta and phi are both derived from the stored alpha: 90 gives theta 120 but phi 90. The
    // table has six decimals where the data file has three.
    EXPECT_EQ(csv.readAll(), QByteArray("alpha_deg,theta_deg,phi_deg,amplitude\r\n90.000000,120.000000,90.000000,3.200000\r\n"));
    EXPECT_EQ(dialogs.Script.Messages.size(), 1u);
}

TEST_F(Form5Test, EveryShowingStartsEmptyWithTheCurrentFrequency)
{
    form->ComboBox1->setCurrentIndex(6);
    form->Button1->click();
    form->Button1->click();
    EXPECT_EQ(WaveFunction.Values.Count, 2);
    // Changed while the form is already set up, so Label4 can show it only if the next showing
    // reads the frequency again.
    WaveFunction.Frequency = 2345.5678;
    // Shown modally; closing ends the modal showing. The timer runs inside exec().
    bool sawEmpty = false;
    // Has to be queued before ShowModal, which does not return until the window closes. The lambda
    // checks the state from inside the modal loop and then closes the window to end it. Capturing
    // locals by reference works because they outlive that call, and sawEmpty stays false if the
    // timer does not fire.
    QTimer::singleShot(0, form.get(), [&] {
        sawEmpty = WaveFunction.Values.Count == 0 && form->ListBox1->currentRow() == 0 && form->isVisible();
        form->Close->trigger();
    });
    form->ShowModal();
    EXPECT_TRUE(sawEmpty);
    EXPECT_FALSE(form->isVisible());
    // Three decimals, rounded: 2345.5678 becomes 2345.568.
    EXPECT_EQ(form->Label4->text(), "F = 2345.568 Hz");
    EXPECT_EQ(form->PolarPlot->Data[1].Count, 2); // both points at the centre
    EXPECT_EQ(WaveFunction.StepSize, 30);          // the step size is kept
}

} // namespace
