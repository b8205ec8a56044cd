// Unit1.h -- TForm1: the main window. Sweep parameters, Measure/Stop, the active spectrum,
// the zoom of the main chart, the output volume and the menus that open every other window.
#pragma once

#include <QMainWindow>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QTimer;
class TPlotFunction;
struct TMeasureProgress;
class TSphereModesDialog;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    /// Creates Spectrum's slots, the main chart and starts the audio (MyBass.StartAudio):
    /// install a backend with MyBass.UseBackend before constructing this in tests.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Left column, top to bottom.
    QScrollArea* ScrollBox1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    QWidget* Panel1 = nullptr; ///< host of the main chart, sized by the zoom
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr; ///< ids 0..3 = "Spectrum 1".."Spectrum 4"
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLabel* LabelWarning = nullptr; ///< keeps its place while hidden, so nothing moves when it shows
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    /// In the status bar: how far a sweep or tone has got; empty while nothing runs.
    QLabel* LabelProgress = nullptr;

    TPlotFunction* MainChart = nullptr;

    // Actions run by the menu items (and Button3).
    QAction *SaveSpectrum = nullptr, *OpenSpectrum = nullptr, *ExportSpectraCsv = nullptr, *SaveAsImage = nullptr,
            *SaveAsEPS = nullptr,
            *PrinterSetup = nullptr, *Print = nullptr, *Beenden = nullptr;
    QAction *ChangeFont = nullptr, *ChangePenColor = nullptr, *ChangeLineWidth = nullptr;
    QAction *FitSpectrum = nullptr, *MeasureWaveFunction = nullptr, *LifeFFTofSignal = nullptr,
            *LifeImageOfSignal = nullptr;
    QAction* ConfigureSoundCard = nullptr;
    QAction* SphereModes = nullptr; ///< "Sphere Modes...": radius, temperature, mode markers
    TSphereModesDialog* SphereModesDialog = nullptr;
    QAction *ManualHelp = nullptr, *Version = nullptr;
    /// Window keys without a menu entry: F5 (Measure while idle), Esc (Stop while sweeping).
    QAction *MeasureKey = nullptr, *StopKey = nullptr;

    /// What "Exit" does: ends the process at once (no close event, no audio shutdown).
    /// Tests replace it.
    std::function<void()> OnExit;

    // Handlers.
    void Button1Click();
    void Button2Click();
    void RadioGroup1Click();
    void ComboBox1Change();
    void TrackBar1Change();
    void Timer1Timer();
    void ShowRewindWarning();
    /// Spectrum's OnProgress: "Sweep: step k of n, f Hz, m:ss left" or
    /// "Tone: f Hz, m:ss left"; empty when nothing runs.
    void ShowProgress(const TMeasureProgress& progress);
    /// The progress line's text.
    static QString ProgressText(const TMeasureProgress& progress);
    void SpectrumChartClick(double& x, double& y);
    /// Edits -> Spectrum's four sweep parameters, clamped; an unreadable edit shows its
    /// message and leaves its field as it was.
    void ReadParameters();

    void SaveSpectrumExecute();
    void OpenSpectrumExecute();
    /// All slots that hold points into one CSV table (UnitSpectrumCsv).
    void ExportSpectraCsvExecute();
    void BeendenExecute();
    void FitSpectrumExecute();
    void MeasureWaveFunctionExecute();
    void SphereModesExecute();

    /// Zoom factor 1, 2, 4 or 8 of ComboBox1's text (anything else counts as 1).
    int ZoomFactor() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildControls();
    void BuildMenus();
    void ApplyZoom();
};

extern TForm1* Form1;
