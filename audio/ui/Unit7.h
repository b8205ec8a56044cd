// Unit7.h -- TForm7: the Configure Soundcard window (recording input, input sensitivity,
// output volume, input kind and output device name).
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class TForm7 : public QDialog
{
    Q_OBJECT
public:
    /// Lists the inputs (MyBass.ListInputs) and refreshes: MyBass must have been started.
    explicit TForm7(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label3 = nullptr; ///< the input's kind
    QLabel* Label2 = nullptr;
    QSlider* TrackBar1 = nullptr; ///< input sensitivity of the selected input
    QLabel* Label4 = nullptr;
    QSlider* TrackBar2 = nullptr; ///< output volume
    QLabel* Label5 = nullptr;     ///< "Device: " and the output device's name
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

    /// Reads every value shown back from the sound card. Moving a bar here runs its
    /// change handler, which writes the value back (rounded to hundredths).
    void RefreshDisplay();
    void ComboBox1Change();
    void TrackBar1Change();
    void TrackBar2Change();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TForm7* Form7;
