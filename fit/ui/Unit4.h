// Unit4.h -- TForm4: the Fit window. Places peaks by clicking into the chart, sets width
// (wheel) and phase (track bar), sets the fit range and runs the fit step by step.
// Peaks, range and fit state live in Fit; this window only reads controls and shows.
#pragma once

#include "common/UnitDataType.h"
#include "fit/UnitFitErrors.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class TPlotFunction;

class TForm4 : public QMainWindow
{
    Q_OBJECT
public:
    /// Builds the window (hidden) and runs FormCreate: Fit and Marquardt are set up here.
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    /// The main window's fit command: takes the active spectrum slot and shows the window.
    void OpenWithActiveSpectrum();
    /// The same for any slot (it must outlive its use, as the spectrum slots do).
    void OpenWithSpectrum(const TMessdaten& slot);

    void FormCreate();
    void FormKeyDown(int key);
    void RadioGroup1Click();
    void CheckBox1Click();
    void ComboBox1Change();
    void ScrollBox2Resize();
    void TrackBar1Change();
    void Button1Click();
    void PeakClick(double& x, double& y);
    void PeakWheel(std::int32_t& delta);
    void ShowPeakParameters();
    void ReadRange();
    void ShowRange();

    void SaveFitFunctionExecute();
    void SaveFitParameterExecute();
    /// File > Save Fit Report...: errors of the present peaks (ComputeFitErrors) to a text file.
    void SaveFitReportExecute();
    /// Recomputes Errors for the present peaks and shows them (the fit loop, after each step).
    void UpdateFitErrors();
    /// The active peak's errors, Q and nearest mode; blank errors when Errors do not
    /// belong to the peak as it now stands (moved, widened or turned by hand since).
    void ShowFitErrors();
    void SaveAsImageExecute();
    void SaveAsEpsExecute();
    void PrinterSetupExecute();
    void PrintExecute();
    void CloseExecute();
    void ChangeFontExecute();
    void ChangeColorDataExecute();
    void ChangeColorFitExecute();
    void ChangeColorActivePeakExecute();
    void ChangeLineStyleDataExecute();
    void ChangeLineStyleFitExecute();
    void ChangeLineStyleActivePeakExecute();

    /// Selected item of RadioGroup1 (0..7), -1 when none.
    int RadioGroup1ItemIndex() const;
    /// Selects item `index`; RadioGroup1Click runs when the selection changes.
    void SetRadioGroup1ItemIndex(int index);

    // Controls, named as in the form.
    QSplitter* Splitter1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    QWidget* Panel1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label14 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Peak = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* From = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TPlotFunction* Chart = nullptr; ///< the same object as Fit.FitChart
    // Errors of the active peak beside Label5..Label8, its Q, and its nearest sphere mode.
    QLabel* LabelFrequencyError = nullptr;
    QLabel* LabelAmplitudeError = nullptr;
    QLabel* LabelWidthError = nullptr;
    QLabel* LabelPhaseError = nullptr;
    QLabel* LabelQ = nullptr;
    QLabel* LabelQValue = nullptr;
    QLabel* LabelMode = nullptr;
    /// Errors of the last fit step (or of the finished fit).
    TFitErrors Errors;
    /// The nearest mode's text for a frequency, empty for none; the program wires it to
    /// the main window's sphere mode markers. Unset: no mode is named.
    std::function<QString(double frequencyHz)> NearestModeText;

    // Actions of the main menu.
    QAction* SaveFitFunction = nullptr;
    QAction* SaveFitParameter = nullptr;
    QAction* SaveFitReport = nullptr;
    QAction* SaveAsImage = nullptr;
    QAction* SaveAsEps = nullptr;
    QAction* PrinterSetup = nullptr;
    QAction* Print = nullptr;
    QAction* Close = nullptr;
    QAction* ChangeFont = nullptr;
    QAction* ChangeColorData = nullptr;
    QAction* ChangeColorFit = nullptr;
    QAction* ChangeColorActivePeak = nullptr;
    QAction* ChangeLineStyleData = nullptr;
    QAction* ChangeLineStyleFit = nullptr;
    QAction* ChangeLineStyleActivePeak = nullptr;
    QAction* ManualHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ChangeSetColor(std::int32_t set);
    void ChangeSetLineStyle(std::int32_t set);
    bool HasFocusIn(const QWidget* control) const;
    void addErrorLabels(QWidget* parent, QGridLayout* grid);
};

extern TForm4* Form4;
