// main.cpp -- starts Wavelore: the dialogs seam on Qt, the eight windows in their order,
// then the message loop until the main window closes.
#include "app/Unit1.h"
#include "app/Unit6.h"
#include "app/UnitQtDialogs.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/ui/Unit7.h"
#include "chart/ui/UnitLinestyleDialog.h"
#include "fit/ui/Unit4.h"
#include "wavefunction/ui/Unit5.h"
#include "audio/UnitMyBass.h"
#include "measure/UnitModeMarkers.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

/// Runs `work` once, right after `window` first showed its contents on screen.
class TAfterFirstFrame : public QObject
{
public:
    TAfterFirstFrame(QWindow* window, std::function<void()> work) : window_(window), work_(std::move(work))
    {
        window_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            // The window paints this exposure when the filter returns; the work comes after.
            QTimer::singleShot(0, this, work_);
        }
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> work_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Wavelore");
    KeepNoSettingsBetweenRuns();
    // Closing the main window ends the program (TForm1::closeEvent), whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    TQtDialogs dialogs;
    SetDialogs(&dialogs);

    // Later windows rely on Spectrum, MyBass and the running recording, which exist once
    // Form1 is created. Windows live until the process ends.
    Form1 = new TForm1;
    Form7 = new TForm7;
    LinestyleDialog = new TLinestyleDialog;
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form4 = new TForm4;
    Form4->NearestModeText = [](double frequencyHz) { return ModeMarkers.NearestModeText(frequencyHz); };
    Form5 = new TForm5;
    Form6 = new TForm6;

    Form1->show();
    // Planning the FFT takes FFTW a noticeable while: do it once the main window is there
    // rather than before (a sweep would plan before its first step anyway).
    TAfterFirstFrame planFft(Form1->windowHandle(), [] { MyBass.PrepareFFT(); });
    const int result = app.exec();
    SetDialogs(nullptr);
    return result;
}
