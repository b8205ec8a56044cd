// UnitSphereModesDialog.cpp -- TSphereModesDialog: radius, temperature, markers on or off.
#include "app/UnitSphereModesDialog.h"

#include "chart/ui/UnitPlotFunction.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "measure/UnitModeMarkers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

/// The highest frequency a sweep at 44100 samples per second can reach: markers are
/// computed at least that far, so a later sweep or zoom finds them in place.
constexpr double SweepCeilingHz = 22050;

} // namespace

// The fields stay empty here, since Open fills them from ModeMarkers before each showing. Every
// widget has this window as its parent, so Qt deletes them with it, while chart_ is only borrowed.
TSphereModesDialog::TSphereModesDialog(TPlotFunction* chart, QWidget* parent) : QDialog(parent), chart_(chart)
{
    setWindowTitle("Sphere Modes");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EditRadius = new QLineEdit(this);
    EditTemperature = new QLineEdit(this);
    LabelSpeed = new QLabel(this);
    form->addRow("Inner radius [cm]:", EditRadius);
    form->addRow(QString("Air temperature [") + QChar(0x00B0) + "C]:", EditTemperature);
    form->addRow("Speed of sound:", LabelSpeed);
    layout->addLayout(form);
    CheckShow = new QCheckBox("Show mode markers", this);
    CheckShow->setToolTip("Markers at f(l, n) = x'(l, n) c / (2 pi R) of an air-filled rigid sphere, x'(l, n) the "
                          "n-th zero of the derivative of the spherical Bessel function j_l, "
                          "c = 331.3 sqrt(1 + T / 273.15) m/s.");
    layout->addWidget(CheckShow);
    auto* buttons = new QHBoxLayout;
    ButtonOk = new QPushButton("OK", this);
    ButtonCancel = new QPushButton("Cancel", this);
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    // A refused field keeps the window open with the typed text intact, so it can be corrected and
    // OK pressed again.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            hide();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::hide);
    // textChanged fires for typing and for setText alike, so the label also follows the value Open
    // puts in.
    connect(EditTemperature, &QLineEdit::textChanged, this, [this] { ShowSpeed(); });
}

// Cancel only hides the window, so rejected text is still in the fields afterwards; reloading all
// three controls here discards it.
void TSphereModesDialog::Open()
{
    EditRadius->setText(FormatFixedQ(ModeMarkers.RadiusCm, 2));
    EditTemperature->setText(FormatFixedQ(ModeMarkers.Celsius, 1));
    CheckShow->setChecked(ModeMarkers.Visible);
    ShowSpeed();
    show();
    raise();
}

void TSphereModesDialog::ShowSpeed()
{
    // Uses the same limits as Apply, lower bound excluded and upper included, so a speed appears
    // only for a temperature that OK would accept. By the tooltip's formula, 20 gives 343.2 m/s.
    double celsius = 0;
    if (ParseNumber(EditTemperature->text(), celsius) && celsius > TModeMarkers::MinCelsius &&
        celsius <= TModeMarkers::MaxCelsius)
        LabelSpeed->setText(FormatFixedQ(SpeedOfSoundInAir(celsius), 1) + " m/s");
    else
        LabelSpeed->setText("-");
}

bool TSphereModesDialog::Apply()
{
    // Both fields are parsed into locals and checked before the first store, so a good radius
    // beside a bad temperature leaves ModeMarkers as it was.
    double radius = 0;
    double celsius = 0;
    if (!ParseNumber(EditRadius->text(), radius) || radius < TModeMarkers::MinRadiusCm ||
        radius > TModeMarkers::MaxRadiusCm) {
        Dialogs().Error(QStringLiteral("Sphere Modes: the radius must be a number from %1 to %2 cm.")
                            .arg(TModeMarkers::MinRadiusCm)
                            .arg(TModeMarkers::MaxRadiusCm));
        return false;
    }
    if (!ParseNumber(EditTemperature->text(), celsius) || celsius <= TModeMarkers::MinCelsius ||
        celsius > TModeMarkers::MaxCelsius) {
        Dialogs().Error(QStringLiteral("Sphere Modes: the temperature must be a number above %1 and up to %2 %3C.")
                            .arg(TModeMarkers::MinCelsius)
                            .arg(TModeMarkers::MaxCelsius)
                            .arg(QChar(0x00B0)));
        return false;
    }
    ModeMarkers.RadiusCm = radius;
    ModeMarkers.Celsius = celsius;
    ModeMarkers.Visible = CheckShow->isChecked();
    // An axis ending at 5000 Hz still computes up to 22050, one ending at 30000 computes up to
    // 30000, and a NaN or infinite limit is ignored.
    double upper = SweepCeilingHz;
    if (chart_ != nullptr && std::isfinite(chart_->Axis.XMax))
        upper = std::max(chart_->Axis.XMax, SweepCeilingHz);
    // Update stands first in the condition so the modes are recomputed even with the markers
    // hidden; main.cpp's NearestModeText callback reads the same ModeMarkers. Its failure does not
    // refuse the input: Apply still returns true and the window closes.
    if (!ModeMarkers.Update(upper) && ModeMarkers.Visible)
        Dialogs().Message(ModeMarkers.Note);
    if (chart_ != nullptr) {
        chart_->Markers = ModeMarkers.ChartMarkers();
        chart_->Paint();
    }
    return true;
}
