// Form5PatternTest.cpp -- "Fit Pattern" in the Measure Wave Function window: the result
// text, the curve as the polar plot's set 2, and what removes it.
#include "support/ScriptedDialogs.h"
#include "common/UnitMath.h"
#include "common/UnitDialogs.h"
#include "wavefunction/ui/Unit5.h"
#include "wavefunction/UnitPatternFit.h"
#include "wavefunction/ui/UnitPolarPlot.h"
#include "wavefunction/UnitWaveFunction.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Drives the pattern fit through the window itself: values go into the global WaveFunction store,
// a click on the button fits them, and the outcome is read from LabelPattern and plot set 2. Set 1
// holds the measured curve and must keep its count and colour through the fit. SetUp shows a new
// form for each test, which also empties the store.
class Form5Pattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm5>();
        form->FormShow();
    }
    // Runs before the fixture's members are destroyed, so the global pointer is cleared while the
    // form and its plot still exist.
    void TearDown() override { WaveFunction.PolarChart = nullptr; }
    /// Stores |P_2(cos theta)| at alpha = 0, 10, ..., 180.
    void storeP2()
    {
        for (int alpha = 0; alpha <= 180; alpha += 10) {
            // Example: alpha 90 gives theta 120, so c = -0.5 and the stored value is |(0.75 - 1) /
            // 2| = 0.125.
            const double c = std::cos(TWaveFunction::ThetaFromAlpha(alpha) * Pi / 180);
            WaveFunction.StoreValue(alpha, std::fabs((3 * c * c - 1) / 2));
        }
        WaveFunction.UpdatePlot();
    }

    TScopedScriptedDialogs dialogs;
    std::unique_ptr<TForm5> form;
};

} // namespace

TEST_F(Form5Pattern, NamesTheOrderAndDrawsTheCurve)
{
    EXPECT_EQ(form->ButtonFitPattern->text(), "Fit Pattern");
    storeP2();
    // A copy, not a reference: after the click, a reference would only compare the live set with
    // itself.
    const TData measured = form->PolarPlot->Data[1];
    form->ButtonFitPattern->click();
    EXPECT_TRUE(form->LabelPattern->text().startsWith("Best l=2 (residual 0.000), next l="))
        << form->LabelPattern->text().toStdString();
    const TData& curve = form->PolarPlot->Data[2];
    EXPECT_TRUE(curve.Visible);
    EXPECT_EQ(curve.Count, 361);
    EXPECT_EQ(curve.Color, PatternCurveColor);
    EXPECT_EQ(form->PolarPlot->Data[1].Count, measured.Count);
    EXPECT_EQ(form->PolarPlot->Data[1].Color, measured.Color);

    // Azimuthal reading of the same values: the curve of the polar reading goes.
    form->CheckBox1->setChecked(true);
    EXPECT_FALSE(form->PolarPlot->Data[2].Visible);
    form->ButtonFitPattern->click();
    EXPECT_TRUE(form->LabelPattern->text().startsWith("Best m=")) << form->LabelPattern->text().toStdString();
    EXPECT_TRUE(form->PolarPlot->Data[2].Visible);

    form->Button2->click(); // Clear
    EXPECT_FALSE(form->PolarPlot->Data[2].Visible);
    EXPECT_EQ(form->LabelPattern->text(), "");
}

TEST_F(Form5Pattern, TooFewValuesAskForMore)
{
    WaveFunction.StoreValue(0, 1);
    WaveFunction.StoreValue(10, 1);
    form->ButtonFitPattern->click();
    EXPECT_EQ(form->LabelPattern->text(), "Fit Pattern needs at least 3 stored values (2 stored).");
    EXPECT_FALSE(form->PolarPlot->Data[2].Visible);
    // The request for more values appears in the label alone; no message box opens.
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}
