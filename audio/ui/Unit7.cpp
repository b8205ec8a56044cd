// Unit7.cpp -- TForm7: the Configure Soundcard window. It keeps no state: every value is
// read back from MyBass at each refresh. None of its actions looks at MyBass.Ready.
#include "audio/ui/Unit7.h"

#include "audio/UnitMyBass.h"
#include "common/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

TForm7* Form7 = nullptr;

namespace {

QSlider* makeBar(QWidget* parent)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(1, 100);
    bar->setValue(20);
    bar->setTickInterval(5);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

} // namespace

TForm7::TForm7(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Configure Soundcard");
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("Select Input Channel", this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setPlaceholderText("ComboBox1");
    Label3 = new QLabel("Current input is: ", this);
    Label2 = new QLabel("Input sensitivity", this);
    TrackBar1 = makeBar(this);
    Label4 = new QLabel("Output Volume", this);
    TrackBar2 = makeBar(this);
    Label5 = new QLabel("Device:", this);
    Button1 = new QPushButton("Close", this);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, ComboBox1, Label3, Label2, TrackBar1, Label4,
                                                      TrackBar2, Label5})
        layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(Button1, 0, Qt::AlignHCenter);

    setFixedSize(247, 327);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    // `activated` is the user's choice only; filling the list must not switch inputs.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int) { TrackBar1Change(); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this](int) { TrackBar2Change(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::hide);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    QStringList inputs;
    int selected = -1;
    MyBass.ListInputs(inputs, selected);
    ComboBox1->addItems(inputs);
    ComboBox1->setCurrentIndex(selected);
    {
        // The bars take the sound card's values; sending them straight back would only
        // disturb the recording while the window is built.
        const QSignalBlocker blockLevel(TrackBar1);
        const QSignalBlocker blockVolume(TrackBar2);
        RefreshDisplay();
    }
    Timer1->start();
}

void TForm7::RefreshDisplay()
{
    // -1 (no input selected) goes to MyBass unchanged; it answers harmlessly.
    const int index = ComboBox1->currentIndex();
    TrackBar1->setValue(RoundToInt(TrackBar1->maximum() * MyBass.GetInputLevel(index)));
    Label3->setText(QString::fromStdString(MyBass.InputKindName(index)));
    TrackBar2->setValue(RoundToInt(TrackBar2->maximum() * MyBass.GetOutputVolume()));
    Label5->setText("Device: " + QString::fromStdString(MyBass.DeviceName()));
}

void TForm7::ComboBox1Change()
{
    MyBass.SelectInput(ComboBox1->currentIndex());
    RefreshDisplay();
}

void TForm7::TrackBar1Change()
{
    MyBass.SetInputLevel(ComboBox1->currentIndex(), static_cast<double>(TrackBar1->value()) / TrackBar1->maximum());
}

void TForm7::TrackBar2Change()
{
    MyBass.SetOutputVolume(static_cast<double>(TrackBar2->value()) / TrackBar2->maximum());
}

void TForm7::Timer1Timer()
{
    if (isVisible())
        RefreshDisplay();
}

void TForm7::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshDisplay();
}
