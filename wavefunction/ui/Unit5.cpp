// Unit5.cpp -- TForm5: the Measure Wave Function window.
#include "wavefunction/ui/Unit5.h"

#include "chart/ui/UnitChartFrame.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "wavefunction/UnitPatternFit.h"
#include "wavefunction/ui/UnitPolarPlot.h"
#include "wavefunction/UnitWaveFunctionCsv.h"
#include "wavefunction/UnitWaveFunction.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <array>

TForm5* Form5 = nullptr;

namespace {

/// Step sizes of the combo box items 0..6, in degrees.
constexpr std::array<int, 7> stepSizes = {1, 2, 5, 10, 15, 20, 30};

// Shared by Save Data and Open Data, so both offer the same filter and extension.
TFileDialogOptions dataFileOptions(const QString& title)
{
    TFileDialogOptions options;
    options.Title = title;
    options.Filter = "*.dat (*.dat);;*.* (*)";
    options.DefaultExt = "dat";
    return options;
}

} // namespace

// The order matters: buildMenus needs the layout and Button2 from buildControls, and FormCreate
// needs Panel2, the combo box and the angle list.
TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    buildControls();
    buildMenus();
    FormCreate();
}

void TForm5::buildControls()
{
    setWindowTitle("Measure Wave Function");
    QFont formFont = font();
    formFont.setPointSize(8);
    setFont(formFont);
    resize(763, 580);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    TChartFrame frame(this, TChartFrame::Plain);
    Splitter1 = frame.Splitter;
    formLayout->addWidget(Splitter1);

    Panel1 = frame.Controls;
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(6, 6, 6, 6);

    Label1 = new QLabel(QString("Step size [") + QChar(0x00B0) + "]", Panel1);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setEditable(true);
    // Typed text must not become a new item: ComboBox1Change uses the item index to look up
    // stepSizes, so both have to stay the same length and order.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const int step : stepSizes)
        ComboBox1->addItem(QString::number(step) + QChar(0x00B0));
    // Item 3 is 10°, the StepSize that WaveFunction.Init sets. The signal is not connected yet,
    // which is needed because ListBox1 does not exist here; FormCreate runs the handler later.
    ComboBox1->setCurrentIndex(3);

    Label2 = new QLabel("Angle between", Panel1);
    Label3 = new QLabel("Hemispheres", Panel1);
    ListBox1 = new QListWidget(Panel1);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

    Label4 = new QLabel("F = 1000.000 Hz", Panel1);
    QFont frequencyFont = Label4->font();
    frequencyFont.setPointSize(10);
    Label4->setFont(frequencyFont);

    Button1 = new QPushButton("Measure Value", Panel1);
    Button2 = new QPushButton("Clear", Panel1);
    CheckBox1 = new QCheckBox("Lifted degeneracy", Panel1);
    CheckBox2 = new QCheckBox("Complete by symmetry", Panel1);
    CheckBox3 = new QCheckBox("Display polar grid", Panel1);
    // Matches the chart's initial ShowGrid. Checked before the toggled signal is connected,
    // because CheckBox3Click uses PolarPlot, which FormCreate creates later.
    CheckBox3->setChecked(true);
    ButtonFitPattern = new QPushButton("Fit Pattern", Panel1);
    ButtonFitPattern->setToolTip("Fits a |P_l(cos theta)| (polar) or a |cos(m phi)| (azimuthal), order 0..8, "
                                 "to the stored values by least squares in the one scale a; the residual is "
                                 "the root mean square deviation.");
    LabelPattern = new QLabel(Panel1);
    LabelPattern->setWordWrap(true);

    panel1Layout->addWidget(Label1);
    panel1Layout->addWidget(ComboBox1);
    panel1Layout->addWidget(Label2);
    panel1Layout->addWidget(Label3);
    // The stretch factor gives the angle list the spare height of the panel; the other controls
    // keep their own.
    panel1Layout->addWidget(ListBox1, 1);
    panel1Layout->addWidget(Label4);
    panel1Layout->addWidget(Button1);
    panel1Layout->addWidget(Button2);
    panel1Layout->addWidget(CheckBox1);
    panel1Layout->addWidget(CheckBox2);
    panel1Layout->addWidget(CheckBox3);
    panel1Layout->addWidget(ButtonFitPattern);
    panel1Layout->addWidget(LabelPattern);

    frame.AddChart(158, 763);
    // Read only after AddChart, the call that adds the chart side to the frame.
    Panel2 = frame.ChartPanel;

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonFitPattern, &QPushButton::clicked, this, [this] { FitPatternClick(); });
    // toggled, not clicked: a box set by code (OpenDataExecute) must run its handler too.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
}

void TForm5::buildMenus()
{
    // Creates an action owned by the form and ties it to a member function. The lambda captures
    // the handler by value because the connection outlives this call.
    const auto makeAction = [this](const QString& caption, void (TForm5::*handler)()) {
        auto* action = new QAction(caption, this);
        if (handler != nullptr)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    SaveData = makeAction("&Save Data", &TForm5::SaveDataExecute);
    OpenData = makeAction("&Open Data", &TForm5::OpenDataExecute);
    ExportDataCsv = makeAction("Export Data as &CSV\u2026", &TForm5::ExportDataCsvExecute);
    SaveAsImage = makeAction("Save as &Image", &TForm5::SaveAsImageExecute);
    SaveAsEPS = makeAction("Save as &EPS", &TForm5::SaveAsEPSExecute);
    PinterSetup = makeAction("Pinter Se&tup", &TForm5::PinterSetupExecute);
    Print = makeAction("&Print", &TForm5::PrintExecute);
    Close = makeAction("C&lose", &TForm5::CloseExecute);
    ChangeFont = makeAction("Change &Font", &TForm5::ChangeFontExecute);
    ChangeLineStyle = makeAction("Change Line &Style", &TForm5::ChangeLineStyleExecute);
    ChangeColorPolarPlot = makeAction("Change Color &Polar Plot", &TForm5::ChangeColorPolarPlotExecute);
    ChangeColorAzimuthalPlot = makeAction("Change Color &Azimuthal Plot", &TForm5::ChangeColorAzimuthalPlotExecute);
    Help = makeAction("&Help", nullptr); // has no handler: the entry does nothing
    Clear = makeAction("Clear", &TForm5::ClearExecute);
    // The button triggers the action instead of calling ClearExecute itself, so disabling the
    // action would also stop the button. The action is in none of the menus below.
    connect(Button2, &QPushButton::clicked, Clear, &QAction::trigger);

    MainMenu = new QMenuBar(this);
    QMenu* fileMenu = MainMenu->addMenu("&File");
    fileMenu->addAction(SaveData);
    fileMenu->addAction(OpenData);
    fileMenu->addAction(ExportDataCsv);
    fileMenu->addAction(SaveAsImage);
    fileMenu->addAction(SaveAsEPS);
    fileMenu->addAction(PinterSetup);
    fileMenu->addAction(Print);
    fileMenu->addAction(Close);
    QMenu* styleMenu = MainMenu->addMenu("&Style");
    styleMenu->addAction(ChangeFont);
    styleMenu->addAction(ChangeLineStyle);
    styleMenu->addAction(ChangeColorPolarPlot);
    styleMenu->addAction(ChangeColorAzimuthalPlot);
    QMenu* helpMenu = MainMenu->addMenu("&Help");
    helpMenu->addAction(Help);
    // A QDialog has no menu bar of its own; the layout places this one above its contents. It
    // relies on the layout that buildControls installed.
    layout()->setMenuBar(MainMenu);
}

void TForm5::FormCreate()
{
    // Init sizes the store and sets mode and colours but leaves PolarChart alone, so the chart is
    // attached separately below.
    WaveFunction.Init();
    PolarPlot = new TPolarPlot(Panel2);
    // From here on UpdatePlot draws into this plot; without the pointer it returns at once.
    // WaveFunction does not own the plot, so the pointer must not be used after the plot is
    // destroyed.
    WaveFunction.PolarChart = PolarPlot;
    PolarPlot->Initialize(Panel2);
    PolarPlot->CreatePopupMenu();
    // Room for the points 1..360 in both sets. UpdatePlot enlarges set 1 by itself when a
    // completed curve needs more.
    PolarPlot->SetCapacity(361);
    PolarPlot->Data[1].Color = clBlue;
    // Called by hand because the default item was chosen before the signal was connected; this
    // fills the angle list for the first time.
    ComboBox1Change();
    ListBox1->setCurrentRow(0);
}

// Blocks in a nested event loop until the window is closed.
void TForm5::ShowModal() { exec(); }

void TForm5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow for those would wipe the measured values.
    if (!event->spontaneous())
        FormShow();
}

// Each opening starts with an empty store, while the mode, symmetry and grid boxes keep their
// state. The label is rewritten because Frequency is public and may have changed since the last
// time.
void TForm5::FormShow()
{
    ClearExecute();
    Label4->setText("F = " + FormatFixedQ(WaveFunction.Frequency, 3) + " Hz");
}

void TForm5::ComboBox1Change()
{
    const int item = ComboBox1->currentIndex();
    // An index of -1 means no item is current; the previous step size and list then stay in force.
    if (item < 0 || item >= static_cast<int>(stepSizes.size()))
        return;
    // Set before the list is rebuilt because the loop uses it. Button1Click multiplies the row by
    // the same value, so step size and list must always change together.
    WaveFunction.StepSize = stepSizes[static_cast<std::size_t>(item)];
    ListBox1->clear();
    // Row r stands for r * StepSize. Every entry of stepSizes divides 180, so the list always ends
    // at 180°: a step of 30 gives the seven rows 0, 30, ... 180. Values already stored are kept,
    // so one curve can mix several step sizes.
    for (int angle = 0; angle <= 180; angle += WaveFunction.StepSize)
        ListBox1->addItem(QString::number(angle) + QChar(0x00B0));
    ListBox1->setCurrentRow(0);
}

void TForm5::Button1Click()
{
    const int row = ListBox1->currentRow();
    // Nothing selected (the user can deselect with Ctrl+click): there is no angle to measure.
    if (row < 0)
        return;
    // Row 4 at a step of 10 means 40°. Angle has to be set before MeasureValue, which reads it for
    // the measurement and as the key of the stored pair.
    WaveFunction.Angle = row * WaveFunction.StepSize;
    WaveFunction.MeasureValue();
    // Read the selection afresh: handlers that ran during the tone may have moved it.
    const int current = ListBox1->currentRow();
    // Moves on to the next angle so that repeated clicks walk through the list. The last row stays
    // selected, and a further click there measures 180° again and replaces its amplitude.
    if (current >= 0 && current < ListBox1->count() - 1)
        ListBox1->setCurrentRow(current + 1);
}

void TForm5::ClearExecute()
{
    // Empties the store, hides the fitted curve and redraws. The text of the fit is known only to
    // this window, so it is cleared separately.
    WaveFunction.Clear();
    LabelPattern->clear();
    ListBox1->setCurrentRow(0);
}

void TForm5::FitPatternClick()
{
    // The text and the curve are both made from this one result, so they describe the same fit.
    const TPatternFitResult result = FitStoredPattern(WaveFunction);
    LabelPattern->setText(PatternFitText(result));
    ShowPatternCurve(*PolarPlot, result);
}

void TForm5::CheckBox1Click()
{
    // The mode must be switched before UpdatePlot, which chooses by it between theta and phi, the
    // way of mirroring and the colour. The stored pairs hold only alpha and amplitude and need no
    // conversion.
    WaveFunction.LiftedDegeneracy = CheckBox1->isChecked();
    HidePatternCurve(*PolarPlot); // fitted in the other mode
    WaveFunction.UpdatePlot();
}

void TForm5::CheckBox2Click()
{
    // Changes only what is drawn, not the store: 19 pairs in polar mode give 4 * 19 + 5 = 81 curve
    // points when completed and 19 + 2 = 21 otherwise.
    WaveFunction.CompleteBySymmetry = CheckBox2->isChecked();
    WaveFunction.UpdatePlot();
}

void TForm5::CheckBox3Click()
{
    PolarPlot->ShowGrid = CheckBox3->isChecked();
    // The grid does not depend on the data; UpdatePlot is used here for the Rescale and Paint at
    // its end.
    WaveFunction.UpdatePlot();
}

void TForm5::ChangeColorPolarPlotExecute()
{
    // Works on the chart's own set, whose colour UpdatePlot overwrites from PolarColor or
    // AzimuthalColor at every redraw. The choice lasts only because it is copied back before the
    // redraw.
    PolarPlot->ChangeColor();
    // Copied whether or not the dialog was confirmed.
    WaveFunction.PolarColor = PolarPlot->Data[1].Color;
    WaveFunction.UpdatePlot();
}

void TForm5::ChangeColorAzimuthalPlotExecute()
{
    PolarPlot->ChangeColor();
    // UpdatePlot applies this colour only in azimuthal mode; in polar mode the curve is drawn in
    // PolarColor again and the new colour appears after the mode is switched.
    WaveFunction.AzimuthalColor = PolarPlot->Data[1].Color;
    WaveFunction.UpdatePlot();
}

void TForm5::ChangeFontExecute()
{
    PolarPlot->ChangeFont();
    // Repainting is enough, as the font touches neither the curve points nor the scale.
    PolarPlot->Paint();
}

void TForm5::ChangeLineStyleExecute()
{
    PolarPlot->ChangeLineStyle();
    PolarPlot->Paint();
}

void TForm5::SaveDataExecute()
{
    QString fileName;
    // False means no file name was chosen. The result of SaveData is not needed here because it
    // reports its own I/O errors.
    if (Dialogs().SaveFileName(dataFileOptions("Save Data"), fileName))
        WaveFunction.SaveData(fileName);
}

void TForm5::ExportDataCsvExecute()
{
    QString fileName;
    if (!Dialogs().SaveFileName(TFileDialogOptions{"Export Data as CSV", "CSV table (*.csv);;All files (*)", "csv"},
                                fileName))
        return;
    // Exports the stored pairs, not the mirrored curve. Unlike SaveData, the export returns its
    // message instead of showing it, so it is shown here.
    const QString error = ExportWaveFunctionCsv(WaveFunction.Values, fileName);
    if (!error.isEmpty())
        Dialogs().Error(error);
}

void TForm5::OpenDataExecute()
{
    QString fileName;
    if (!Dialogs().OpenFileName(dataFileOptions("Open Data"), fileName))
        return;
    // On success the store, the mode and the plot are already up to date, so nothing is missed
    // when the box below has the right state and toggled does not fire.
    const std::int32_t result = WaveFunction.OpenData(fileName);
    if (result == OpenDataNotWaveFunction) {
        // The one failure that OpenData does not report itself; the store and the plot are
        // unchanged.
        Dialogs().Error("File does not countain wavefunction data!");
        return;
    }
    if (result != OpenDataOk)
        return; // OpenData has shown what went wrong
    // Runs CheckBox1Click when this changes the box.
    CheckBox1->setChecked(WaveFunction.LiftedDegeneracy);
}

void TForm5::SaveAsImageExecute() { PolarPlot->SaveAsImage(); }

void TForm5::SaveAsEPSExecute() { PolarPlot->SaveAsEps(); }

void TForm5::PinterSetupExecute() { PolarPlot->PrinterSetup(); }

void TForm5::PrintExecute() { PolarPlot->Print(); }

// Ends the event loop started by ShowModal. The stored values remain until the next opening clears
// them in FormShow.
void TForm5::CloseExecute() { close(); }
