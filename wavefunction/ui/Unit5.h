// Unit5.h -- TForm5: the Measure Wave Function window. Angle list, Measure Value, the mode
// switches of the wave function store, its polar plot, and the file, picture, EPS and
// print commands. The values and modes live in WaveFunction.
#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;
class QSplitter;
class QWidget;
class TPolarPlot;

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    /// Runs FormCreate: initialises WaveFunction and gives it this window's polar plot.
    explicit TForm5(QWidget* parent = nullptr);

    /// Shows the window modally and returns when it is closed. Each showing starts with an
    /// empty store and the first angle selected (FormShow).
    void ShowModal();

    void FormCreate();
    /// What every showing does (tests call it instead of ShowModal): clears the store,
    /// selects the first angle and shows the frequency.
    void FormShow();
    void ComboBox1Change();
    void Button1Click();
    void ClearExecute();
    /// "Fit Pattern": fits the stored values (UnitPatternFit), shows the best order and the
    /// runner-up in LabelPattern and draws the best curve as the polar plot's set 2.
    void FitPatternClick();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void ChangeColorPolarPlotExecute();
    void ChangeColorAzimuthalPlotExecute();
    void ChangeFontExecute();
    void ChangeLineStyleExecute();
    void SaveDataExecute();
    void OpenDataExecute();
    /// The stored pairs with both angles as a CSV table (UnitWaveFunctionCsv).
    void ExportDataCsvExecute();
    void SaveAsImageExecute();
    void SaveAsEPSExecute();
    void PinterSetupExecute();
    void PrintExecute();
    void CloseExecute();

    QMenuBar* MainMenu = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* ButtonFitPattern = nullptr;
    QLabel* LabelPattern = nullptr; ///< result of the last Fit Pattern
    TPolarPlot* PolarPlot = nullptr;

    // Actions; the menu entries of the same captions run them.
    QAction* SaveData = nullptr;
    QAction* OpenData = nullptr;
    QAction* ExportDataCsv = nullptr;
    QAction* SaveAsImage = nullptr;
    QAction* SaveAsEPS = nullptr;
    QAction* PinterSetup = nullptr;
    QAction* Print = nullptr;
    QAction* Close = nullptr;
    QAction* ChangeFont = nullptr;
    QAction* ChangeLineStyle = nullptr;
    QAction* ChangeColorPolarPlot = nullptr;
    QAction* ChangeColorAzimuthalPlot = nullptr;
    QAction* Help = nullptr;
    QAction* Clear = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
};

extern TForm5* Form5;
