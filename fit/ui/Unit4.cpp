// Unit4.cpp -- TForm4: the Fit window.
#include "fit/ui/Unit4.h"

#include "chart/ui/UnitChartFrame.h"
#include "chart/ui/UnitPlotFunction.h"
#include "chart/ui/UnitZoom.h"
#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "common/UnitDialogs.h"
#include "fit/UnitFit.h"
#include "fit/UnitMarquardt.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

// Runs the window in which the user places resonance peaks on a spectrum, starts and stops the
// fit, and reads or saves its results. The peaks, the fit range and the fit state live in the
// global Fit object; the handlers change them there, then redraw the chart with Fit.UpdatePlot and
// the labels with ShowPeakParameters. OpenWithSpectrum loads a measurement and shows the window.
// Button1Click runs the fit step by step on the GUI thread and processes events between steps, so
// other handlers can run in the middle of a fit.
TForm4* Form4 = nullptr;

namespace {

/// The save dialog of the Fit window's file commands; false when cancelled.
bool AskSaveName(const char* title, const char* filter, const char* defaultExt, QString& fileName)
{
    TFileDialogOptions options;
    options.Title = title;
    options.Filter = filter;
    options.DefaultExt = defaultExt;
    return Dialogs().SaveFileName(options, fileName);
}

// label->font() gives a copy, so the underline takes effect only through setFont.
QLabel* underlinedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

// Peaks is indexed from 1. The clamp keeps the reference valid whatever Fit.ActivePeak holds; 0,
// for example, gives peak 1.
TPeak& activePeak()
{
    return Fit.Peaks[static_cast<std::size_t>(std::clamp(Fit.ActivePeak, 1, PeakCount))];
}

} // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Fit Window");
    QFont font("Tahoma");
    font.setPointSize(8);
    setFont(font);
    // The controls must exist before FormCreate, which puts the chart into Panel1 and fills the
    // labels through ShowPeakParameters.
    BuildControls();
    BuildMenus();
    resize(911, 583);
    FormCreate();
    // Keys are seen here before the focused control gets them ("key preview").
    qApp->installEventFilter(this);
}

// The chart goes away with this window, so Fit must not keep pointing to it. The pointer is
// cleared only if it still refers to this window's chart; one registered by somebody else stays.
TForm4::~TForm4()
{
    qApp->removeEventFilter(this);
    if (Fit.FitChart == Chart)
        Fit.FitChart = nullptr;
}

// Builds the left pane from top to bottom and then the chart area. Signals are connected after the
// initial values are set, so no handler runs while the widgets it uses are still missing.
void TForm4::BuildControls()
{
    TChartFrame frame(this);
    Splitter1 = frame.Splitter;
    ScrollBox1 = frame.ControlBox;
    QWidget* left = frame.Controls;
    auto* column = new QVBoxLayout(left);

    RadioGroup1 = new QGroupBox("Active Peak", left);
    auto* radioGrid = new QGridLayout(RadioGroup1);
    RadioGroup1Buttons = new QButtonGroup(RadioGroup1);
    RadioGroup1Buttons->setExclusive(true);
    for (int i = 0; i < PeakCount; ++i) {
        auto* button = new QRadioButton(QStringLiteral("Peak %1").arg(i + 1), RadioGroup1);
        // The button id is the peak number minus 1: id 0 stands for Peak 1.
        RadioGroup1Buttons->addButton(button, i);
        radioGrid->addWidget(button, i % 4, i / 4); // two columns, filled top to bottom
    }
    RadioGroup1Buttons->button(0)->setChecked(true);
    // A change of selection toggles two buttons, the old one off and the new one on. The test for
    // checked makes RadioGroup1Click run once per change.
    connect(RadioGroup1Buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    column->addWidget(RadioGroup1);

    CheckBox1 = new QCheckBox("Display active peak", left);
    // clicked reports user actions only; a setChecked from code would not run the handler.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    column->addWidget(CheckBox1);

    Label14 = new QLabel("Zoom", left);
    ComboBox1 = new QComboBox(left);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({"100%", "200%", "400%", "800%"});
    ComboBox1->setCurrentIndex(0);
    // The box is editable, so this fires for typed text too, at each keystroke. It is connected
    // after setCurrentIndex because the handler needs ScrollBox2 and Panel1, which are set at the
    // end of this method.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
    column->addWidget(Label14);
    column->addWidget(ComboBox1);

    Peak = underlinedLabel("Peak Parameter:", left);
    column->addWidget(Peak);
    auto* peakGrid = new QGridLayout;
    Label1 = new QLabel("Frequency [Hz]:", left);
    Label2 = new QLabel("Amplitude [a.u.]:", left);
    Label3 = new QLabel("Width [Hz]:", left);
    Label4 = new QLabel("Phase [degrees]:", left);
    Label5 = new QLabel(left);
    Label6 = new QLabel(left);
    Label7 = new QLabel(left);
    Label8 = new QLabel(left);
    QLabel* names[] = {Label1, Label2, Label3, Label4};
    QLabel* values[] = {Label5, Label6, Label7, Label8};
    // Values take the even grid rows 0 to 6. The odd rows are left free for the error labels that
    // addErrorLabels puts under them.
    for (int row = 0; row < 4; ++row) {
        peakGrid->addWidget(names[row], 2 * row, 0);
        peakGrid->addWidget(values[row], 2 * row, 1);
    }
    // This call also creates LabelMode, so it has to come before the line that adds LabelMode to
    // the column.
    addErrorLabels(left, peakGrid);
    column->addLayout(peakGrid);
    column->addWidget(LabelMode);

    auto* phaseRow = new QHBoxLayout;
    Label9 = new QLabel("-180\xC2\xB0", left);
    Label11 = new QLabel("Phase", left);
    Label10 = new QLabel("180\xC2\xB0", left);
    phaseRow->addWidget(Label9);
    phaseRow->addStretch();
    phaseRow->addWidget(Label11);
    phaseRow->addStretch();
    phaseRow->addWidget(Label10);
    column->addLayout(phaseRow);
    TrackBar1 = new QSlider(Qt::Horizontal, left);
    TrackBar1->setRange(-180, 180);
    TrackBar1->setTickInterval(15);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    column->addWidget(TrackBar1);

    Label12 = underlinedLabel("Fit Range:", left);
    column->addWidget(Label12);
    From = new QLabel("Min Freq [Hz]:", left);
    Edit1 = new QLineEdit(left);
    Label13 = new QLabel("Max Freq [Hz]:", left);
    Edit2 = new QLineEdit(left);
    column->addWidget(From);
    column->addWidget(Edit1);
    column->addWidget(Label13);
    column->addWidget(Edit2);

    Button1 = new QPushButton("Start Fit", left);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    column->addWidget(Button1);
    ProgressBar1 = new QProgressBar(left);
    // The bar counts fit steps, not a share of the work; a fit of more than 50 steps leaves it
    // full.
    ProgressBar1->setRange(0, 50);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    column->addWidget(ProgressBar1);
    column->addStretch();
    ScrollBox1->setMinimumWidth(187);
    frame.AddChart(187, 911);
    ScrollBox2 = frame.ChartBox;
    Panel1 = frame.ChartPanel;
}

// Creates the error, Q and mode labels. The four errors go to rows 1, 3, 5 and 7 and Q to row 8,
// below the value rows set up by BuildControls; LabelMode is left for the caller to place.
void TForm4::addErrorLabels(QWidget* parent, QGridLayout* grid)
{
    const QString how = QStringLiteral(
        "Standard errors: the covariance matrix of the fit (its curvature matrix at these peaks, inverted) "
        "scaled by chi-square / (N - M), N points in the fit range, M fitted parameters.\n"
        "Only |sum of all peaks| is measured, so one common phase of all peaks is free: it is not counted "
        "in M, and a phase error is the error of the phase relative to the first active peak (which has none).\n"
        "Q = F / (2 W). File > Save Fit Report... writes them all.");
    LabelFrequencyError = new QLabel(parent);
    LabelAmplitudeError = new QLabel(parent);
    LabelWidthError = new QLabel(parent);
    LabelPhaseError = new QLabel(parent);
    LabelQ = new QLabel("Q:", parent);
    LabelQValue = new QLabel(parent);
    LabelMode = new QLabel(parent);
    LabelMode->setWordWrap(true);
    QLabel* errors[] = {LabelFrequencyError, LabelAmplitudeError, LabelWidthError, LabelPhaseError};
    // Each error under its value: beside it the column would not fit the left pane.
    for (int row = 0; row < 4; ++row) {
        errors[row]->setToolTip(how);
        grid->addWidget(errors[row], 2 * row + 1, 1);
    }
    LabelQ->setToolTip(how);
    LabelQValue->setToolTip(how);
    grid->addWidget(LabelQ, 8, 0);
    grid->addWidget(LabelQValue, 8, 1);
}

void TForm4::BuildMenus()
{
    // Adds a menu entry and connects it to a member function of this window; a null handler leaves
    // the entry without effect. The action is returned so that it can be kept in its member.
    const auto action = [this](QMenu* menu, const QString& caption, void (TForm4::*handler)()) {
        QAction* a = menu->addAction(caption);
        if (handler != nullptr)
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    SaveFitFunction = action(file, "Save Fit &Function", &TForm4::SaveFitFunctionExecute);
    SaveFitParameter = action(file, "Save Fit &Parameter", &TForm4::SaveFitParameterExecute);
    SaveFitReport = action(file, "&Save Fit Report\u2026", &TForm4::SaveFitReportExecute);
    SaveAsImage = action(file, "Save as &Image", &TForm4::SaveAsImageExecute);
    SaveAsEps = action(file, "Save as &Eps", &TForm4::SaveAsEpsExecute);
    PrinterSetup = action(file, "Printer Se&tup", &TForm4::PrinterSetupExecute);
    Print = action(file, "P&rint", &TForm4::PrintExecute);
    Close = action(file, "&Close", &TForm4::CloseExecute);
    QMenu* style = menuBar()->addMenu("&Style");
    ChangeFont = action(style, "Change &Font", &TForm4::ChangeFontExecute);
    ChangeColorData = action(style, "Change Color &Data", &TForm4::ChangeColorDataExecute);
    ChangeColorFit = action(style, "Change Color F&it", &TForm4::ChangeColorFitExecute);
    ChangeColorActivePeak = action(style, "Change Color &Active Peak", &TForm4::ChangeColorActivePeakExecute);
    ChangeLineStyleData = action(style, "Change &Line-Style Data", &TForm4::ChangeLineStyleDataExecute);
    ChangeLineStyleFit = action(style, "Change Line-St&yle Fit", &TForm4::ChangeLineStyleFitExecute);
    ChangeLineStyleActivePeak =
        action(style, "Change Line-Style Active &Peak", &TForm4::ChangeLineStyleActivePeakExecute);
    QMenu* help = menuBar()->addMenu("&Help");
    ManualHelp = action(help, "&Manual and Help", nullptr); // no handler: does nothing
}

void TForm4::FormCreate()
{
    Fit.Init();
    Marquardt = TMarquardt{};

    Chart = new TPlotFunction(Panel1);
    Fit.FitChart = Chart;
    Chart->Initialize(Panel1);
    Chart->CreatePopupMenu();
    Chart->SetCapacity(100000);
    if (Chart->focusPolicy() == Qt::NoFocus)
        Chart->setFocusPolicy(Qt::ClickFocus); // keys cycle peaks only once it has the focus
    // The chart reports clicks and wheel turns through these callbacks. They capture this window,
    // so they are valid only as long as it exists.
    Chart->OnPlotClick = [this](double& x, double& y) { PeakClick(x, y); };
    Chart->OnPlotWheel = [this](std::int32_t& delta) { PeakWheel(delta); };
    // Set 1 is the measured data, set 2 the active peak and set 3 the fit; the Style menu handlers
    // use the same numbers.
    Chart->Data[1].Color = 0x000000FF;
    Chart->Data[2].Color = 0x00AFAFAF;
    Chart->Data[3].Color = 0x00FF0000;
    ShowPeakParameters();
}

// Starts over with a new measurement: the old peaks are dropped, the points are copied into Fit,
// and the default range is set from there and shown. The message about surplus points comes last,
// when the window is already visible.
void TForm4::OpenWithSpectrum(const TMessdaten& slot)
{
    Fit.ResetPeaks();
    const bool complete = Fit.SetMeasurement(slot);
    Fit.UpdatePlot();
    Fit.SetDefaultRange();
    ShowRange();
    SetRadioGroup1ItemIndex(0);
    // Needed even after the selection call above: if Peak 1 was already selected, nothing toggles
    // and the labels would keep the values of the dropped peaks.
    ShowPeakParameters();
    show();
    if (!complete)
        Dialogs().Message(QStringLiteral("The spectrum has %1 points; the Fit window takes the first %2.")
                              .arg(slot.Count)
                              .arg(MaxMeasurementPoints));
}

// Counts from 0, while Fit.ActivePeak counts from 1. Without a checked button the result is -1.
int TForm4::RadioGroup1ItemIndex() const { return RadioGroup1Buttons->checkedId(); }

void TForm4::SetRadioGroup1ItemIndex(int index)
{
    // An index without a button gives null and is ignored.
    if (QAbstractButton* button = RadioGroup1Buttons->button(index))
        button->setChecked(true); // toggles, and so runs RadioGroup1Click, only on a change
}

// Children count as well, because an editable combo box gives the focus to its inner line edit
// rather than keeping it.
bool TForm4::HasFocusIn(const QWidget* control) const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && control != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Installed on the application, so it sees the events of all its objects and has to pick out its
// own. Besides the keys it catches resizes of the chart's viewport, to which the zoomed panel must
// be refitted. Handled events are still passed on, so the focused control gets its key too.
bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // A key travels from the focus widget up through its parents; act on its first
        // delivery only, and only for keys meant for this window.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget == QApplication::focusWidget() && widget->window() == this)
            FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    } else if (event->type() == QEvent::Resize && ScrollBox2 != nullptr && watched == ScrollBox2->viewport()) {
        ScrollBox2Resize();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Delete removes the active peak, and another key pressed while the chart has the focus selects
// the next peak. Delete is left alone in the zoom box and the two range fields, where it edits
// text.
void TForm4::FormKeyDown(int key)
{
    if (key == Qt::Key_Delete && !HasFocusIn(ComboBox1) && !HasFocusIn(Edit1) && !HasFocusIn(Edit2)) {
        TPeak& peak = activePeak();
        // Frequency and Width keep their values; a later click on the chart sets Frequency and
        // Amplitude and makes the peak active again.
        peak.Amplitude = 0;
        peak.Phase = 0;
        peak.Active = false;
        // The errors were those of the fitted model with this peak in it; without it they
        // hold for none of the remaining peaks until the next fit.
        Errors = TFitErrors{};
        Fit.UpdatePlot();
        ShowPeakParameters();
    }
    if (HasFocusIn(Chart) && key != Qt::Key_Delete) {
        // The remainder wraps from the last peak to the first: with 8 peaks, index 7 gives (7 + 1)
        // % 8 = 0.
        const int next = (RadioGroup1ItemIndex() + 1) % PeakCount;
        SetRadioGroup1ItemIndex(next);
    }
}

void TForm4::RadioGroup1Click()
{
    Fit.ActivePeak = RadioGroup1ItemIndex() + 1;
    // The selection matters to the plot only while the active peak is drawn separately.
    if (CheckBox1->isChecked())
        Fit.UpdatePlot();
    ShowPeakParameters();
}

void TForm4::CheckBox1Click()
{
    Fit.ShowActivePeak = CheckBox1->isChecked();
    Fit.UpdatePlot();
}

void TForm4::ComboBox1Change() { ScrollBox2Resize(); }

// Shared by the zoom box and the viewport's resize event, since the panel size depends on both the
// zoom factor and the visible area.
void TForm4::ScrollBox2Resize()
{
    ZoomChartPanel(ScrollBox2, Panel1, ChartZoomFactor(ComboBox1->currentText()));
    ShowPeakParameters();
}

void TForm4::TrackBar1Change()
{
    // Without the focus the change did not come from the user working the slider, so it must not
    // alter the phase.
    if (!TrackBar1->hasFocus())
        return;
    // The slider works in whole degrees and Phase is in radians: 90 is stored as about 1.5708.
    activePeak().Phase = DegToRad(TrackBar1->value());
    Fit.UpdatePlot();
    ShowPeakParameters();
}

// Places the active peak at the clicked point, x as frequency and y as amplitude, and marks it
// active. Width and Phase are kept.
void TForm4::PeakClick(double& x, double& y)
{
    TPeak& peak = activePeak();
    peak.Frequency = x;
    peak.Amplitude = y;
    peak.Active = true;
    Fit.UpdatePlot();
    ShowPeakParameters();
}

void TForm4::PeakWheel(std::int32_t& delta)
{
    TPeak& peak = activePeak();
    // A delta of 120 widens the peak by 0.24 Hz. From a width of 0.1, a delta of -120 would give
    // -0.14, which the limit below turns into 0.002.
    peak.Width += delta * 0.002;
    // The width must stay above 0: the resonance term has the width as a factor, so at 0 the peak
    // would vanish from the model.
    if (peak.Width < 0.002)
        peak.Width = 0.002;
    Fit.UpdatePlot();
    ShowPeakParameters();
}

// Brings the labels and the slider in line with the active peak. Handlers that change a peak or
// the selection call it last, after Fit holds the new values.
void TForm4::ShowPeakParameters()
{
    const TPeak& peak = activePeak();
    const double degrees = RadToDeg(peak.Phase);
    Label5->setText(FormatDisplayQ(peak.Frequency, 3));
    Label6->setText(FormatDisplayQ(peak.Amplitude, 4));
    Label7->setText(FormatDisplayQ(peak.Width, 3));
    Label8->setText(FormatDisplayQ(degrees, 1));
    // A position set here is display only: it must not come back as a phase, even
    // while the track bar has the focus (that would round the phase to whole degrees).
    const QSignalBlocker blocker(TrackBar1);
    TrackBar1->setValue(RoundToInt(degrees));
    ShowFitErrors();
}

// Recomputes the errors from the present state of Fit. ShowFitErrors alone only redisplays what is
// stored in Errors, for instance after another peak was selected.
void TForm4::UpdateFitErrors()
{
    Errors = ComputeFitErrors(Fit);
    ShowFitErrors();
}

void TForm4::ShowFitErrors()
{
    const int index = std::clamp(Fit.ActivePeak, 1, PeakCount);
    const TPeak& peak = activePeak();
    const TPeakErrors& e = Errors.Peaks[static_cast<std::size_t>(index)];
    // Errors are shown only if they are valid and still belong to this peak as it is now;
    // otherwise plusMinus returns empty texts and the labels go blank.
    const bool show = Errors.Valid && Errors.AppliesTo(peak, index);
    const auto plusMinus = [show](double sigma) {
        return show ? QStringLiteral("\u00B1 ") + QString::fromStdString(FormatSignificant(sigma, 2)) : QString();
    };
    LabelFrequencyError->setText(plusMinus(e.SigmaFrequency));
    LabelAmplitudeError->setText(plusMinus(e.SigmaAmplitude));
    LabelWidthError->setText(plusMinus(e.SigmaWidth));
    // The reference peak has no phase error of its own, as the others are measured against it.
    // SigmaPhase is in radians and is shown in degrees.
    LabelPhaseError->setText(index == Errors.ReferencePeak && show ? QStringLiteral("reference")
                                                                   : plusMinus(e.SigmaPhase * 180 / Pi));
    // A frequency of 1000 with a width of 2 gives Q = 250. A width of 0 gives 0 instead of a
    // division by zero.
    const double q = peak.Width != 0 ? peak.Frequency / (2 * peak.Width) : 0;
    LabelQValue->setText(peak.Active ? FormatFixedQ(q, 2) + (show ? QStringLiteral("\n") + plusMinus(e.SigmaQ) : QString())
                                     : QString());
    // NearestModeText is optional; while it is unset the label stays empty.
    LabelMode->setText(peak.Active && NearestModeText ? NearestModeText(peak.Frequency) : QString());
}

// Takes the range from the two fields. A field that cannot be parsed leaves the earlier limit in
// place. The messages only inform: nothing is returned, and Button1Click goes on to PrepareFit,
// whose result decides whether the fit runs.
void TForm4::ReadRange()
{
    double value = 0;
    if (ParseNumber(Edit1->text(), value))
        Fit.RangeMin = value;
    else
        Dialogs().Error("Range: min frequency can not be read!");
    if (ParseNumber(Edit2->text(), value))
        Fit.RangeMax = value;
    else
        Dialogs().Error("Range: max frequency can not be read!");
    if (Fit.RangeMax < Fit.RangeMin)
        Dialogs().Error("Range: max frequency smaller than min Frequency!");
    if (Fit.RangeMax == Fit.RangeMin)
        Dialogs().Error("Range: min and max frequency are set equal!");
}

// ReadRange parses these texts again when a fit starts, so the limits used are the ones displayed
// here, including their rounding.
void TForm4::ShowRange()
{
    Edit1->setText(FormatDisplayQ(Fit.RangeMin, 1));
    Edit2->setText(FormatDisplayQ(Fit.RangeMax, 1));
}

// Starts the fit, or stops it when pressed again. Fit.FitState steers this: 1 is idle, 2
// preparing, 0 running and 3 stopping. A second click arrives through processEvents inside the
// loop, so this method then runs nested in itself; the inner call sets 3 and returns, and the
// outer loop sees it.
void TForm4::Button1Click()
{
    if (Fit.FitState == 0) {
        // Pressed while the loop below runs: it ends after the step in progress.
        Fit.FitState = 3;
        Button1->setText("Start Fit");
        return;
    }
    // In states 2 and 3 a fit is being prepared or wound up, so the click is ignored rather than
    // starting a second one.
    if (Fit.FitState != 1)
        return;

    ReadRange();
    Fit.FitState = 2;
    Button1->setText("Stop");
    // 0 means ready, 1 too few points in the range, and a higher value that no peak is active. On
    // failure the state and the caption must go back to idle, or the button would stay dead.
    const std::int32_t prepared = Fit.PrepareFit();
    if (prepared > 0) {
        if (prepared == 1)
            Dialogs().Error("Not enough data points in the fit-range!");
        else
            Dialogs().Error("At least one peak need to be activated by clicking into the spectrum!");
        Fit.FitState = 1;
        Button1->setText("Start Fit");
        return;
    }
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    Fit.FitState = 0;
    do {
        if (!Fit.FitStep()) {
            Dialogs().Error("The fit cannot start: the model has no finite value for these peaks "
                            "in the fit-range!");
            break;
        }
        // The new parameters must reach the peaks first, because the plot and the errors are
        // computed from them.
        Fit.ParametersToPeaks();
        Fit.UpdatePlot();
        UpdateFitErrors();
        ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
        // Lets the window repaint and the Stop click through; without it the state could not
        // become 3 during the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (!Fit.FitDone() && Fit.FitState != 3);

    // Reached after convergence, a stop or a failed step alike, so the progress bar, the state and
    // the caption are restored in each case.
    Fit.FitState = 3;
    Fit.ParametersToPeaks();
    ProgressBar1->setVisible(false);
    Fit.FitState = 1;
    Button1->setText("Start Fit");
    Fit.UpdatePlot();
    // The errors are set before ShowPeakParameters, which displays them together with the final
    // peak values.
    Errors = ComputeFitErrors(Fit);
    ShowPeakParameters();
}

void TForm4::SaveFitFunctionExecute()
{
    QString fileName;
    if (AskSaveName("Save Fit Function", "*.dat (*.dat);;*.* (*)", "", fileName))
        Fit.SaveFitFunction(fileName);
}

void TForm4::SaveFitParameterExecute()
{
    QString fileName;
    if (AskSaveName("Save Fit Parameter", "*.par (*.par);;*.* (*)", "par", fileName))
        Fit.SaveFitParameter(fileName);
}

void TForm4::SaveFitReportExecute()
{
    QString fileName;
    // The errors are computed afresh, so the report describes the peaks as they are now, even
    // after Delete has emptied Errors. The :: is needed because the menu action SaveFitReport
    // hides the free function of that name.
    if (AskSaveName("Save Fit Report", "*.txt (*.txt);;*.* (*)", "txt", fileName))
        ::SaveFitReport(ComputeFitErrors(Fit), fileName);
}

void TForm4::SaveAsImageExecute() { Chart->SaveAsImage(); }
void TForm4::SaveAsEpsExecute() { Chart->SaveAsEps(); }
void TForm4::PrinterSetupExecute() { Chart->PrinterSetup(); }
void TForm4::PrintExecute() { Chart->Print(); }
// Hides the window without destroying it, so the peaks and the chart stay until OpenWithSpectrum
// shows it again.
void TForm4::CloseExecute() { hide(); }

void TForm4::ChangeFontExecute()
{
    Chart->ChangeFont();
    Chart->Paint();
}

// ChangeColor takes no set number and works on the active set, so SetActiveSet has to come first.
// ChangeSetLineStyle follows the same order.
void TForm4::ChangeSetColor(std::int32_t set)
{
    Chart->SetActiveSet(set);
    Chart->ChangeColor();
    Chart->Paint();
}

void TForm4::ChangeSetLineStyle(std::int32_t set)
{
    Chart->SetActiveSet(set);
    Chart->ChangeLineStyle();
    Chart->Paint();
}

void TForm4::ChangeColorDataExecute() { ChangeSetColor(1); }
void TForm4::ChangeColorFitExecute() { ChangeSetColor(3); }
void TForm4::ChangeColorActivePeakExecute() { ChangeSetColor(2); }
void TForm4::ChangeLineStyleDataExecute() { ChangeSetLineStyle(1); }
void TForm4::ChangeLineStyleFitExecute() { ChangeSetLineStyle(3); }
void TForm4::ChangeLineStyleActivePeakExecute() { ChangeSetLineStyle(2); }
