// SphereModesWindowTest.cpp -- the main window's "Sphere Modes..." command: its window,
// the markers it puts on the main chart, refused entries, and markers off again.
#include "support/ScriptedDialogs.h"
#include "support/SimulatedRig.h"
#include "app/Unit1.h"
#include "app/UnitSphereModesDialog.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitDialogs.h"
#include "fit/ui/Unit4.h"
#include "measure/UnitModeMarkers.h"
#include "measure/UnitSpectrum.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the main window's sphere mode command from the menu entry to the markers on the chart.
// The dialog writes its accepted entries to the global ModeMarkers, and the chart shows markers
// only while that state is visible. The last test goes further: it sweeps the simulated resonator,
// fits one peak and has ModeMarkers name the nearest mode. The rig must run before the form is
// built and outlive it, and ModeMarkers is reset on both sides of a test so that no setting leaks
// into the next.
class SphereModesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseSimulatedRig(clock);
        form = std::make_unique<TForm1>();
        form->Timer1->stop();
        ModeMarkers = TModeMarkers{};
    }
    void TearDown() override
    {
        // The form goes first, while the engine it was built on is still running.
        form.reset();
        ModeMarkers = TModeMarkers{};
        StopSimulatedRig();
    }
    // Finds a command by its visible texts. The '&' that marks a keyboard shortcut is removed
    // before comparing, so "&Windows" matches "Windows". The result is null when no entry matches,
    // which callers must check before triggering it.
    QAction* menuEntry(const QString& menu, const QString& text) const
    {
        for (QAction* m : form->menuBar()->actions())
            if (QString(m->text()).remove(QLatin1Char('&')) == menu)
                for (QAction* a : m->menu()->actions())
                    if (QString(a->text()).remove(QLatin1Char('&')) == text)
                        return a;
        return nullptr;
    }

    TScopedScriptedDialogs dialogs;
    TVirtualClock clock;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(SphereModesWindow, OkPutsTheMarkersOnTheMainChart)
{
    // The entry ends in the single ellipsis character, so three dots would not match.
    QAction* entry = menuEntry("Windows", QString::fromUtf8("Sphere Modes\u2026"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    TSphereModesDialog* dialog = form->SphereModesDialog;
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->EditRadius->text(), "5.00");
    EXPECT_EQ(dialog->EditTemperature->text(), "20.0");
    EXPECT_EQ(dialog->LabelSpeed->text(), "343.2 m/s");
    EXPECT_FALSE(dialog->CheckShow->isChecked());
    EXPECT_TRUE(form->MainChart->Markers.empty());

    dialog->CheckShow->setChecked(true);
    dialog->ButtonOk->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    const std::vector<TChartMarker>& markers = form->MainChart->Markers;
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.front().Label, "l=1 n=1");
    // The frequency is factor * speed / (2 * pi * radius in metres). For 5 cm and 343.2146 m/s
    // that is 714.43 / 0.314159, about 2274 Hz.
    EXPECT_NEAR(markers.front().X, 2.08158 * 343.2146 / (2 * 3.14159265 * 0.05), 0.1);
    // 22050 Hz is half the sample rate of 44100, the highest frequency a spectrum can show.
    for (const TChartMarker& m : markers)
        EXPECT_LE(m.X, 22050);

    // A larger sphere at 0 degrees: lower modes.
    entry->trigger();
    // The box is not ticked again: the markers stay switched on from the first OK. Twice the
    // radius and a lower speed of sound bring the first mode down to about 1098 Hz.
    dialog->EditRadius->setText("10");
    dialog->EditTemperature->setText("0");
    EXPECT_EQ(dialog->LabelSpeed->text(), "331.3 m/s");
    dialog->ButtonOk->click();
    EXPECT_NEAR(form->MainChart->Markers.front().X, 2.08158 * 331.3 / (2 * 3.14159265 * 0.10), 0.1);

    entry->trigger();
    dialog->CheckShow->setChecked(false);
    dialog->ButtonOk->click();
    EXPECT_TRUE(form->MainChart->Markers.empty());
    EXPECT_FALSE(ModeMarkers.Visible);
}

TEST_F(SphereModesWindow, RefusedEntriesChangeNothing)
{
    form->SphereModes->trigger();
    TSphereModesDialog* dialog = form->SphereModesDialog;
    dialog->CheckShow->setChecked(true);
    struct Case
    {
        const char* radius;
        const char* temperature;
    };
    // Each pair has one bad entry: text, a zero radius, a decimal comma, absolute zero itself and
    // text as temperature. The limit of -273.15 is therefore exclusive.
    for (const Case& c : {Case{"abc", "20"}, Case{"0", "20"}, Case{"5,0", "20"}, Case{"5", "-273.15"}, Case{"5", "x"}}) {
        SCOPED_TRACE(testing::Message() << c.radius << " / " << c.temperature);
        // Cleared for each case, so the count of one below belongs to this entry alone.
        dialogs.Script.Messages.clear();
        dialog->EditRadius->setText(c.radius);
        dialog->EditTemperature->setText(c.temperature);
        dialog->ButtonOk->click();
        EXPECT_TRUE(dialog->isVisible()) << "stays open for a correction";
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
        EXPECT_TRUE(dialogs.Script.Messages[0].Text.startsWith("Sphere Modes: "));
        EXPECT_FALSE(ModeMarkers.Visible);
        EXPECT_EQ(ModeMarkers.RadiusCm, 5.0);
        EXPECT_TRUE(form->MainChart->Markers.empty());
    }
    dialog->ButtonCancel->click();
    EXPECT_FALSE(dialog->isVisible());
}

// The whole way a student identifies a mode: a default sweep, the markers, a fit of one
// peak with its errors and the name of its mode. With WAVELORE_DOCS_DIR set, the two
// windows are also saved there as identifying-modes.png (the README's picture).
TEST_F(SphereModesWindow, SweepMarkersAndAFittedPeakWithItsMode)
{
    TForm4 fitWindow;
    // The fit command reaches its window through this global pointer. It points to a local object
    // here, so it is set back to null before the test ends.
    Form4 = &fitWindow;
    // The fit window gets the mode's name through this callback, which asks the same ModeMarkers
    // the dialog has just filled.
    fitWindow.NearestModeText = [](double f) { return ModeMarkers.NearestModeText(f); };
    form->show();
    form->Button1Click(); // the default sweep, 100 .. 10000 Hz, in virtual time
    form->Timer1Timer();  // the button's caption follows the finished sweep
    ASSERT_GT(Spectrum.Spectra[1].Count, 900);

    form->SphereModes->trigger();
    form->SphereModesDialog->CheckShow->setChecked(true);
    form->SphereModesDialog->ButtonOk->click();
    ASSERT_FALSE(form->MainChart->Markers.empty());

    form->FitSpectrum->trigger();
    ASSERT_TRUE(fitWindow.isVisible());
    // The l = 2, n = 1 peak near 3.65 kHz.
    const TMessdaten& slot = Spectrum.Spectra[1];
    // Measured points start at index 1, so 0 can stand for "nothing found yet". The loop keeps the
    // highest point strictly between 3550 and 3750 Hz.
    int top = 0;
    for (int i = 1; i <= slot.Count; ++i)
        if (slot.X[i] > 3550 && slot.X[i] < 3750 && (top == 0 || slot.Y[i] > slot.Y[top]))
            top = i;
    ASSERT_GT(top, 0);
    // The fit range equals the search range above, so the clicked peak is sure to lie inside it.
    fitWindow.Edit1->setText("3550");
    fitWindow.Edit2->setText("3750");
    // Copies are passed to the click handler, so the measured slot stays as it was.
    double x = slot.X[top], y = slot.Y[top];
    fitWindow.PeakClick(x, y);
    fitWindow.Button1Click();
    ASSERT_TRUE(fitWindow.Errors.Valid) << fitWindow.Errors.Problem.toStdString();
    EXPECT_FALSE(fitWindow.LabelFrequencyError->text().isEmpty());
    EXPECT_TRUE(fitWindow.LabelMode->text().startsWith("nearest mode l=2 n=1, 3651 Hz, "))
        << fitWindow.LabelMode->text().toStdString();

    const QByteArray docs = qgetenv("WAVELORE_DOCS_DIR");
    if (!docs.isEmpty()) {
        const QPixmap main = form->grab();
        const QPixmap fit = fitWindow.grab();
        // The windows are stacked: the picture is as wide as the wider one and as high as both
        // together. White fills the strip beside the narrower one.
        QPixmap both(std::max(main.width(), fit.width()), main.height() + fit.height());
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(0, main.height(), fit);
        // Painting has to be finished before the pixmap is saved.
        painter.end();
        EXPECT_TRUE(both.save(QString::fromLocal8Bit(docs) + "/identifying-modes.png"));
    }
    fitWindow.hide();
    Form4 = nullptr;
}
