// Unit1.cpp -- TForm1: the main window.
#include "app/Unit1.h"

#include "app/Unit6.h"
#include "app/UnitSphereModesDialog.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/ui/Unit7.h"
#include "audio/UnitMyBass.h"
#include "chart/ui/UnitPlotFunction.h"
#include "chart/ui/UnitChartFrame.h"
#include "chart/ui/UnitZoom.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "measure/UnitSpectrum.h"
#include "measure/UnitSpectrumCsv.h"
#include "fit/ui/Unit4.h"
#include "wavefunction/ui/Unit5.h"
#include "wavefunction/UnitWaveFunction.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

TForm1* Form1 = nullptr;

namespace {

const char* const MainCaption = "Orvelle controlled by Wavelore  8.1 ";
const char* const NoRecordingText =
    "No input is recording, so a sweep has nothing to measure. Switch an input on under Configure "
    "Sound Card, or wait until the sound server is back.";
const char* const NoPlaybackText = "No sound device plays, so no tone can be played at the clicked frequency.";

TFileDialogOptions spectrumFileOptions(const QString& title)
{
    // Two entries as in the program's design: the .dat files, then all files.
    return TFileDialogOptions{title, "*.dat (*.dat);;*.* (*)", "dat"};
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    OnExit = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    setWindowTitle(MainCaption);
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    resize(1000, 620);
    BuildControls();
    BuildMenus();
    // 1000 x 620 is the client area between the menu bar and the progress line, which take
    // their own heights.
    resize(1000, 620 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    FormCreate();
}

TForm1::~TForm1()
{
    if (Spectrum.MainChart == MainChart)
        Spectrum.MainChart = nullptr;
    Spectrum.OnRewind = nullptr;
    Spectrum.OnProgress = nullptr;
}

void TForm1::BuildControls()
{
    TChartFrame frame(this);
    Splitter1 = frame.Splitter;
    ScrollBox1 = frame.ControlBox;
    QWidget* left = frame.Controls;
    auto* column = new QVBoxLayout(left);

    RadioGroup1 = new QGroupBox("Active Spectrum", left);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    auto* radioLayout = new QVBoxLayout(RadioGroup1);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QString("Spectrum %1").arg(i + 1), RadioGroup1);
        RadioGroup1Items->addButton(item, i);
        radioLayout->addWidget(item);
    }
    RadioGroup1Items->button(0)->setChecked(true);
    column->addWidget(RadioGroup1);

    Label1 = new QLabel("Zoom Spectrum", left);
    ComboBox1 = new QComboBox(left);
    ComboBox1->setEditable(true);
    ComboBox1->addItems({"100%", "200%", "400%", "800%"});
    ComboBox1->setCurrentIndex(0);
    column->addWidget(Label1);
    column->addWidget(ComboBox1);

    auto addEdit = [&](QLabel*& label, QLineEdit*& edit, const char* caption, const char* text) {
        label = new QLabel(caption, left);
        edit = new QLineEdit(text, left);
        column->addWidget(label);
        column->addWidget(edit);
    };
    addEdit(Label2, Edit1, "Start Frequency [Hz]", "100");
    addEdit(Label3, Edit2, "Stop Frequency [Hz]", "10000");
    addEdit(Label4, Edit3, "Steps [Hz]", "10");
    addEdit(Label5, Edit4, "Time per Step [ms]", "50");

    LabelWarning = new QLabel("Sweep rewinded", left);
    LabelWarning->setStyleSheet("color: red;");
    // The notice keeps its line while hidden: the buttons below never jump when it shows.
    QSizePolicy warningPolicy = LabelWarning->sizePolicy();
    warningPolicy.setRetainSizeWhenHidden(true);
    LabelWarning->setSizePolicy(warningPolicy);
    LabelWarning->setVisible(false);
    column->addWidget(LabelWarning);

    Button1 = new QPushButton("Measure", left);
    Button2 = new QPushButton("Clear Spectrum", left);
    Button3 = new QPushButton("FitSpectrum", left);
    column->addWidget(Button1);
    column->addWidget(Button2);
    column->addWidget(Button3);

    Label6 = new QLabel("Volume", left);
    TrackBar1 = new QSlider(Qt::Horizontal, left);
    TrackBar1->setRange(1, 100);
    TrackBar1->setValue(20);
    TrackBar1->setTickInterval(5);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    Label7 = new QLabel("min", left);
    Label8 = new QLabel("max", left);
    auto* ends = new QHBoxLayout;
    ends->addWidget(Label7);
    ends->addStretch();
    ends->addWidget(Label8);
    column->addWidget(Label6);
    column->addWidget(TrackBar1);
    column->addLayout(ends);
    column->addStretch();
    frame.AddChart(153, 1000);
    ScrollBox2 = frame.ChartBox;
    Panel1 = frame.ChartPanel;
    ScrollBox2->viewport()->installEventFilter(this);
    // Scroll bars track while dragged (the QAbstractSlider default).

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    // One line of fixed height from the start, so its texts move nothing.
    LabelProgress = new QLabel(this);
    LabelProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LabelProgress->setFixedHeight(LabelProgress->fontMetrics().height() + 4);
    statusBar()->addWidget(LabelProgress, 1);
    statusBar()->setSizeGripEnabled(false);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString&) { ComboBox1Change(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int) { TrackBar1Change(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm1::BuildMenus()
{
    auto makeAction = [this](const char* text, void (TForm1::*handler)()) {
        auto* action = new QAction(text, this);
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    auto chartCommand = [this](const char* text, void (TPlotFunction::*command)(), bool paint) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, command, paint] {
            if (!MainChart)
                return;
            // std::invoke rather than (MainChart->*command)(): GCC 12's vptr check of
            // -fsanitize=undefined reads a wrong address for the plain member pointer call.
            std::invoke(command, *MainChart);
            if (paint)
                MainChart->Paint();
        });
        return action;
    };

    // The "&" marks each entry's mnemonic (underlined, not shown as a character).
    SaveSpectrum = makeAction("&Save Spectrum", &TForm1::SaveSpectrumExecute);
    OpenSpectrum = makeAction("&Open Spectrum", &TForm1::OpenSpectrumExecute);
    ExportSpectraCsv = makeAction("Export Spectra as &CSV\u2026", &TForm1::ExportSpectraCsvExecute);
    SaveAsImage = chartCommand("Save as &Image", &TPlotFunction::SaveAsImage, false);
    SaveAsEPS = chartCommand("Save as &EPS", &TPlotFunction::SaveAsEps, false);
    PrinterSetup = chartCommand("Printer Se&tup", &TPlotFunction::PrinterSetup, false);
    Print = chartCommand("&Print", &TPlotFunction::Print, false);
    Beenden = makeAction("E&xit", &TForm1::BeendenExecute);
    SaveSpectrum->setShortcuts(QKeySequence::Save);
    OpenSpectrum->setShortcuts(QKeySequence::Open);
    Print->setShortcuts(QKeySequence::Print);
    Beenden->setShortcuts(QKeySequence::Quit);
    // Some platforms have no standard Quit key (Qt's generic one among them); Ctrl+Q is
    // what the desktops that have one use.
    if (Beenden->shortcuts().isEmpty())
        Beenden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    ChangeFont = chartCommand("Change &Font", &TPlotFunction::ChangeFont, true);
    ChangePenColor = chartCommand("Change Pen &Color", &TPlotFunction::ChangeColor, true);
    ChangeLineWidth = chartCommand("Change &Line Width", &TPlotFunction::ChangeLineStyle, true);
    FitSpectrum = makeAction("FitSpectrum", &TForm1::FitSpectrumExecute);
    MeasureWaveFunction = makeAction("&Measure Wave Function", &TForm1::MeasureWaveFunctionExecute);
    SphereModes = makeAction("S&phere Modes\u2026", &TForm1::SphereModesExecute);
    LifeFFTofSignal = new QAction("&Life FFT of Signal", this);
    connect(LifeFFTofSignal, &QAction::triggered, this, [] {
        if (Form3)
            Form3->show();
    });
    LifeImageOfSignal = new QAction("Life &Image of Signal", this);
    connect(LifeImageOfSignal, &QAction::triggered, this, [] {
        if (Form2)
            Form2->show();
    });
    ConfigureSoundCard = new QAction("Configure &Sound Card", this);
    connect(ConfigureSoundCard, &QAction::triggered, this, [] {
        if (Form7)
            Form7->show();
    });
    ManualHelp = new QAction("&Manual and Help", this);
    ManualHelp->setEnabled(false); // nothing is attached
    Version = new QAction("&Version", this);
    connect(Version, &QAction::triggered, this, [] {
        if (Form6)
            Form6->show();
    });

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(SaveSpectrum);
    file->addAction(OpenSpectrum);
    file->addAction(ExportSpectraCsv);
    file->addAction(SaveAsImage);
    file->addAction(SaveAsEPS);
    file->addAction(PrinterSetup);
    file->addAction(Print);
    file->addAction(Beenden);
    QMenu* style = menuBar()->addMenu("&Style");
    style->addAction(ChangeFont);
    style->addAction(ChangePenColor);
    style->addAction(ChangeLineWidth);
    QMenu* windows = menuBar()->addMenu("&Windows");
    // The menu item reads "Fit Spectrum"; the action's own caption ("FitSpectrum") is
    // what Button3 shows.
    auto* fitItem = new QAction("&Fit Spectrum", this);
    connect(fitItem, &QAction::triggered, FitSpectrum, &QAction::trigger);
    windows->addAction(fitItem);
    windows->addAction(MeasureWaveFunction);
    windows->addAction(LifeFFTofSignal);
    windows->addAction(LifeImageOfSignal);
    windows->addAction(SphereModes);
    QMenu* configure = menuBar()->addMenu("&Configure");
    configure->addAction(ConfigureSoundCard);
    QMenu* info = menuBar()->addMenu("&Info");
    info->addAction(ManualHelp);
    info->addAction(Version);

    connect(Button3, &QPushButton::clicked, FitSpectrum, &QAction::trigger);

    // Keys of the sweep: F5 starts one, Esc stops the running one, Enter in a sweep field
    // starts one. Each presses Button1 only in the state whose caption it stands for, so a
    // key never does the opposite of what it names.
    MeasureKey = new QAction(this);
    MeasureKey->setShortcut(Qt::Key_F5);
    connect(MeasureKey, &QAction::triggered, this, [this] {
        if (Spectrum.SweepState == SweepIdle)
            Button1->click();
    });
    addAction(MeasureKey);
    StopKey = new QAction(this);
    StopKey->setShortcut(Qt::Key_Escape);
    connect(StopKey, &QAction::triggered, this, [this] {
        if (Spectrum.SweepState == SweepRunning)
            Button1->click();
    });
    addAction(StopKey);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4})
        connect(edit, &QLineEdit::returnPressed, MeasureKey, &QAction::trigger);
}

void TForm1::FormCreate()
{
    Spectrum.OnRewind = [this] { ShowRewindWarning(); };
    Spectrum.OnProgress = [this](const TMeasureProgress& progress) { ShowProgress(progress); };
    Spectrum.Init();

    MainChart = new TPlotFunction(Panel1);
    MainChart->Initialize(Panel1);
    MainChart->CreatePopupMenu();
    MainChart->SetCapacity(100000);
    Spectrum.MainChart = MainChart;
    MainChart->OnPlotClick = [this](double& x, double& y) { SpectrumChartClick(x, y); };
    SphereModesDialog = new TSphereModesDialog(MainChart, this);

    MyBass.SampleRate = 44100;
    MyBass.StartAudio(this);
    if (MyBass.Ready) {
        // Show the output volume from the start, as Timer1Timer would, without sending it back.
        const QSignalBlocker block(TrackBar1);
        TrackBar1->setValue(RoundToInt(TrackBar1->maximum() * MyBass.GetOutputVolume()));
    }

    ApplyZoom();
    Timer1->start();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    MyBass.Shutdown();
    event->accept();
    // The other windows are only hidden when closed, so the loop would not end by itself.
    QCoreApplication::quit();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (ScrollBox2 && watched == ScrollBox2->viewport() && event->type() == QEvent::Resize)
        ApplyZoom();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Button1Click()
{
    if (Spectrum.ToneState != ToneIdle)
        return;
    if (Spectrum.SweepState == SweepRunning) {
        Spectrum.SweepState = SweepFinished;
        Spectrum.StopSweep();
        Button1->setText("Measure");
    }
    if (Spectrum.SweepState == SweepIdle) {
        if (!MyBass.Ready || !MyBass.IsRecording()) {
            // Nothing to measure with: say why and stay idle with the button as it is.
            Dialogs().Message(NoRecordingText);
            return;
        }
        Spectrum.SweepState = SweepStarting;
        ReadParameters();
        Button1->setText("Stop");
        // Returns when the sweep has ended or was stopped; the Stop click runs nested.
        Spectrum.MeasureSpectrum();
        // Idle after the call: the sweep never ran or the audio went away meanwhile; no
        // timer tick would give the button back.
        if (Spectrum.SweepState == SweepIdle)
            Button1->setText("Measure");
    }
}

void TForm1::ReadParameters()
{
    struct TParameterEdit
    {
        QLineEdit* Edit;
        double* Field;
        const char* Unreadable;
        double Low, LowReplacement; ///< values below Low (or at it, when LowInclusive) are replaced
        bool LowInclusive;
        double High;
    };
    const TParameterEdit edits[] = {
        {Edit1, &Spectrum.StartFrequency, "Start Frequency can not be read!", 0, 0, false, 30000},
        {Edit2, &Spectrum.StopFrequency, "Stop Frequency can not be read!", 0, 0, false, 30000},
        {Edit3, &Spectrum.FrequencyStep, "Steps can not be read!", 0, 1, true, 1000},
        {Edit4, &Spectrum.TimePerStep, "Time per Step can not be read!", 2, 5, false, 10000},
    };
    for (const TParameterEdit& e : edits) {
        double value = 0;
        if (!ParseNumber(e.Edit->text(), value)) {
            Dialogs().Error(e.Unreadable);
            continue;
        }
        if (value < e.Low || (e.LowInclusive && value == e.Low)) {
            value = e.LowReplacement;
            e.Edit->setText(FormatFixedQ(value, 0));
        } else if (value > e.High) {
            value = e.High;
            e.Edit->setText(FormatFixedQ(value, 0));
        }
        *e.Field = value;
    }
}

void TForm1::Button2Click()
{
    Spectrum.ActiveSlot().Count = 0;
    if (!MainChart)
        return;
    TData& set = MainChart->Data[static_cast<std::size_t>(std::clamp(Spectrum.ActiveSpectrum, 1, 4))];
    set.Count = 0;
    set.Visible = false;
    MainChart->Rescale();
    MainChart->Paint();
}

void TForm1::RadioGroup1Click()
{
    const int index = RadioGroup1Items->checkedId();
    if (index < 0)
        return;
    Spectrum.ActiveSpectrum = index + 1;
    if (!MainChart)
        return;
    MainChart->SetActiveSet(index + 1);
    MainChart->Data[static_cast<std::size_t>(index + 1)].Visible = true;
    MainChart->Draw();
    MainChart->Paint();
}

int TForm1::ZoomFactor() const { return ChartZoomFactor(ComboBox1->currentText()); }

void TForm1::ComboBox1Change() { ApplyZoom(); }

void TForm1::ApplyZoom()
{
    ZoomChartPanel(ScrollBox2, Panel1, ZoomFactor());
}

void TForm1::TrackBar1Change()
{
    if (MyBass.Ready)
        MyBass.SetOutputVolume(static_cast<double>(TrackBar1->value()) / TrackBar1->maximum());
}

void TForm1::Timer1Timer()
{
    MyBass.CheckDevice(); // a sound server that went away: one message, then reconnects
    // setValue clamps to 1..100 and runs TrackBar1Change when the position changes.
    if (MyBass.Ready)
        TrackBar1->setValue(RoundToInt(TrackBar1->maximum() * MyBass.GetOutputVolume()));
    // Also without a sound card (a server that went away): nothing plays, so a sweep or
    // tone that ended goes back to idle.
    if (MyBass.IsStopped() && Spectrum.SweepState == SweepFinished) {
        Spectrum.SweepState = SweepIdle;
        Button1->setText("Measure");
    }
    if (MyBass.IsStopped()) {
        Spectrum.ToneState = ToneIdle;
        // A tone or sweep loop held under a modal window cannot clear its line itself; once
        // nothing plays the line would tell of a measurement that has ended.
        if (Spectrum.SweepState != SweepRunning)
            ShowProgress(TMeasureProgress{});
    }
    LabelWarning->setVisible(false);
}

void TForm1::ShowRewindWarning() { LabelWarning->setVisible(true); }

QString TForm1::ProgressText(const TMeasureProgress& progress)
{
    // Whole seconds, rounded up: "0:00 left" only when nothing is left.
    const auto left = static_cast<long long>(std::ceil(std::max(progress.SecondsLeft, 0.0) - 1e-9));
    const QString time = QString("%1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QChar('0'));
    // Up to two decimals, without trailing zeros: 110 Hz, 112.5 Hz, 3456.25 Hz.
    QString hz = FormatFixedQ(progress.FrequencyHz, 2);
    while (hz.contains('.') && (hz.endsWith('0') || hz.endsWith('.')))
        hz.chop(1);
    switch (progress.Kind) {
    case TMeasureProgress::TKind::Sweep:
        return QString("Sweep: step %1 of %2, %3 Hz, %4").arg(progress.Step).arg(progress.Steps).arg(hz, time);
    case TMeasureProgress::TKind::Tone:
        return QString("Tone: %1 Hz, %2").arg(hz, time);
    case TMeasureProgress::TKind::None:
        break;
    }
    return QString();
}

void TForm1::ShowProgress(const TMeasureProgress& progress)
{
    const QString text = ProgressText(progress);
    if (LabelProgress->text() != text)
        LabelProgress->setText(text);
}

void TForm1::SpectrumChartClick(double& x, double& /*y*/)
{
    if (!MyBass.Ready) {
        Dialogs().Message(NoPlaybackText);
        return;
    }
    WaveFunction.Frequency = x;
    Spectrum.MeasureAmplitude(10, x);
}

void TForm1::SaveSpectrumExecute()
{
    QString fileName;
    if (Dialogs().SaveFileName(spectrumFileOptions("Save Spectrum"), fileName))
        Spectrum.SaveSpectrum(fileName);
}

void TForm1::OpenSpectrumExecute()
{
    QString fileName;
    if (Dialogs().OpenFileName(spectrumFileOptions("Open Spectrum"), fileName))
        Spectrum.OpenSpectrum(fileName);
}

void TForm1::ExportSpectraCsvExecute()
{
    if (!AnySpectrumHasPoints(Spectrum.Spectra)) {
        Dialogs().Message("No spectrum holds points to export.");
        return;
    }
    QString fileName;
    if (!Dialogs().SaveFileName(TFileDialogOptions{"Export Spectra as CSV", "CSV table (*.csv);;All files (*)", "csv"},
                                fileName))
        return;
    const QString error = ::ExportSpectraCsv(Spectrum.Spectra, fileName);
    if (!error.isEmpty())
        Dialogs().Error(error);
}

void TForm1::BeendenExecute()
{
    if (OnExit)
        OnExit();
}

void TForm1::FitSpectrumExecute()
{
    if (Form4)
        Form4->OpenWithActiveSpectrum();
}

void TForm1::MeasureWaveFunctionExecute()
{
    if (Form5)
        Form5->ShowModal();
}

void TForm1::SphereModesExecute()
{
    if (SphereModesDialog)
        SphereModesDialog->Open();
}
