// FitWindowErrorsTest.cpp -- the Fit window's errors, Q and nearest mode beside the peak
// parameters, and File > Save Fit Report...
#include "support/ScriptedDialogs.h"
#include "fit/ui/Unit4.h"

#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitDialogs.h"
#include "fit/UnitFit.h"
#include "../FitTestSupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

/// Two peaks (1000 Hz, 1040 Hz) with a little noise at 950, 951, ..., 1099 Hz.
TMessdaten noisyTwoPeaks()
{
    // With deviation 0.01 and the fixed seed 9 the same noise is drawn on every run, so the fitted
    // values and errors repeat.
    return ModelSpectrumOfParameters(TwoPeakParameters(), 950, 1, 150, 0.01, 9);
}

// Holds a Fit window with peaks 1 and 2 placed but not yet fitted. Each starts 1 Hz above its true
// frequency (1001 and 1041), near enough for the fit to converge, and peak 1 is left selected.
struct FitWindowErrors : ::testing::Test
{
    void SetUp() override
    {
        form = std::make_unique<TForm4>();
        slot = noisyTwoPeaks();
        form->OpenWithSpectrum(slot);
        double x = 1001, y = 1.0;
        form->PeakClick(x, y);
        // The radio group counts from 0 and the peaks from 1, so index 1 sends the next click to
        // peak 2.
        form->SetRadioGroup1ItemIndex(1);
        x = 1041, y = 0.6;
        form->PeakClick(x, y);
        form->SetRadioGroup1ItemIndex(0);
    }
    // Destroys the window while the scripted dialogs and the spectrum still exist.
    void TearDown() override { form.reset(); }

    TScopedScriptedDialogs dialogs;
    TMessdaten slot;
    std::unique_ptr<TForm4> form;
};

} // namespace

TEST_F(FitWindowErrors, ShownAfterAFitAndGoneWhenThePeakIsMovedByHand)
{
    EXPECT_EQ(form->LabelFrequencyError->text(), "") << "no fit yet";
    // Q needs only frequency and width, so it is shown before a fit: 1001 / 40 = 25.025, displayed
    // as 25.02.
    EXPECT_EQ(form->LabelQValue->text().toStdString(), "25.02") << "Q of the placed peak: 1001 / (2 * 20)";
    // Returns only when the fit has ended, so the errors can be read on the next line.
    form->Button1Click();
    ASSERT_TRUE(form->Errors.Valid) << form->Errors.Problem.toStdString();
    const TPeakErrors& e = form->Errors.Peaks[1];
    EXPECT_TRUE(form->LabelFrequencyError->text().startsWith(QString::fromUtf8("\u00B1 ")));
    EXPECT_EQ(form->LabelFrequencyError->text(),
              QString::fromUtf8("\u00B1 ") + QString::fromStdString(FormatSignificant(e.SigmaFrequency, 2)));
    EXPECT_FALSE(form->LabelWidthError->text().isEmpty());
    EXPECT_FALSE(form->LabelAmplitudeError->text().isEmpty());
    // A spectrum fixes the phases only up to a common one, so the first active peak serves as the
    // zero and has no phase error of its own.
    EXPECT_EQ(form->LabelPhaseError->text(), "reference");
    EXPECT_FALSE(form->LabelFrequencyError->toolTip().isEmpty());
    EXPECT_TRUE(form->LabelPhaseError->toolTip().contains("relative to the first active peak"));
    EXPECT_TRUE(form->LabelQValue->text().contains(QString::fromUtf8("\u00B1")));

    form->SetRadioGroup1ItemIndex(1);
    EXPECT_TRUE(form->LabelPhaseError->text().startsWith(QString::fromUtf8("\u00B1 ")));

    // One wheel notch changes the width of peak 2, the selected one. The parameters then no longer
    // match the fit that gave the errors.
    std::int32_t notch = 120;
    form->PeakWheel(notch);
    EXPECT_EQ(form->LabelFrequencyError->text(), "") << "the errors belong to the fitted width";
    EXPECT_EQ(form->LabelPhaseError->text(), "");
}

TEST_F(FitWindowErrors, DeleteClearsTheErrorsOfEveryPeak)
{
    // Both peaks are fitted together, then peak 2 is deleted while it is selected.
    form->Button1Click();
    ASSERT_TRUE(form->Errors.Valid) << form->Errors.Problem.toStdString();
    form->SetRadioGroup1ItemIndex(1);
    ASSERT_FALSE(form->LabelFrequencyError->text().isEmpty());
    form->FormKeyDown(Qt::Key_Delete);
    for (QLabel* label : {form->LabelFrequencyError, form->LabelAmplitudeError, form->LabelWidthError,
                          form->LabelPhaseError, form->LabelQValue})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    // The peak left was fitted together with the deleted one: its errors are gone too.
    form->SetRadioGroup1ItemIndex(0);
    // Q is left out of this loop: peak 1 keeps its frequency and width, so its plain value stays
    // and only the error part must go.
    for (QLabel* label : {form->LabelFrequencyError, form->LabelAmplitudeError, form->LabelWidthError,
                          form->LabelPhaseError})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    EXPECT_FALSE(form->LabelQValue->text().contains(QString::fromUtf8("\u00B1")));
    // A new fit shows them again.
    form->Button1Click();
    EXPECT_FALSE(form->LabelFrequencyError->text().isEmpty());
}

TEST_F(FitWindowErrors, NamesTheNearestModeOfTheActivePeak)
{
    EXPECT_EQ(form->LabelMode->text(), "") << "nothing wired";
    // Records the frequency handed to the callback. It must be the placed 1001 Hz, not the 1000 Hz
    // named in the returned text.
    double asked = 0;
    form->NearestModeText = [&asked](double f) {
        asked = f;
        return QString("nearest mode l=2 n=1, 1000 Hz, 0.1 %");
    };
    form->ShowPeakParameters();
    EXPECT_EQ(asked, 1001);
    EXPECT_EQ(form->LabelMode->text(), "nearest mode l=2 n=1, 1000 Hz, 0.1 %");
    form->SetRadioGroup1ItemIndex(2); // an inactive peak names nothing
    EXPECT_EQ(form->LabelMode->text(), "");
}

TEST_F(FitWindowErrors, SaveFitReportWritesTheReportOfThePresentPeaks)
{
    QAction* entry = nullptr;
    QAction* previous = nullptr;
    const QList<QAction*> fileEntries = form->menuBar()->actions().first()->menu()->actions();
    // The ampersands that mark mnemonics are removed before comparing. The entry before the match
    // is kept as well, to pin the position in the menu.
    for (int i = 0; i < fileEntries.size(); ++i)
        if (QString(fileEntries[i]->text()).remove('&') == QString::fromUtf8("Save Fit Report\u2026")) {
            entry = fileEntries[i];
            previous = i > 0 ? fileEntries[i - 1] : nullptr;
        }
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(QString(previous->text()).remove('&'), "Save Fit Parameter");

    form->Button1Click();
    QTemporaryDir dir;
    const QString path = dir.filePath("fit.txt");
    // Queues the name the next file dialog answers with, so it has to be pushed before the entry
    // is triggered.
    dialogs.Script.FileNames.push_back(path);
    entry->trigger();
    ASSERT_EQ(dialogs.Script.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, "txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected text is computed anew from the global Fit, which still holds the result of the
    // click above. The file is opened without text mode, so line endings are compared as written.
    EXPECT_EQ(file.readAll().toStdString(), FitReportText(ComputeFitErrors(Fit)));

    dialogs.Script.FileNames.push_back(""); // cancelled: nothing written
    entry->trigger();
    EXPECT_EQ(dialogs.Script.FileDialogs.size(), 2u);
}
