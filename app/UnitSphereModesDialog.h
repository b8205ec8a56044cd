// UnitSphereModesDialog.h -- TSphereModesDialog: the main window's "Sphere Modes..." window.
// Sets the sphere's inner radius and the air temperature and switches the mode markers of
// the main chart on or off. Not modal: OK applies and hides, Cancel only hides.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPlotFunction;

class TSphereModesDialog : public QDialog
{
    Q_OBJECT
public:
    /// `chart` receives the markers; it must outlive this window (or be null).
    explicit TSphereModesDialog(TPlotFunction* chart, QWidget* parent = nullptr);

    /// Fills the fields from ModeMarkers and shows the window.
    void Open();
    /// Reads the fields into ModeMarkers (an unreadable or out-of-range field shows its
    /// message and changes nothing), recomputes the modes up to the chart's upper limit
    /// and puts the markers on the chart. Returns false when a field was refused.
    bool Apply();

    QLineEdit* EditRadius = nullptr;      ///< cm
    QLineEdit* EditTemperature = nullptr; ///< degrees Celsius
    QLabel* LabelSpeed = nullptr;         ///< the speed of sound the temperature gives
    QCheckBox* CheckShow = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void ShowSpeed();
    TPlotFunction* chart_ = nullptr;
};
