// UnitWaveFunction.cpp -- the wave function store, its curves on the polar chart and its file.
#include "wavefunction/UnitWaveFunction.h"

#include "audio/UnitMyBass.h"
#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "common/UnitDialogs.h"
#include "common/UnitTextFile.h"
#include "measure/UnitSpectrum.h"
#include "wavefunction/UnitPatternFit.h"
#include "wavefunction/UnitPolarModel.h"

#include <cmath>
#include <string>
#include <vector>

TWaveFunction WaveFunction;

namespace {

constexpr double toneSeconds = 2.0;

const char* const azimuthalHeading = "Azimuthal dependency";
const char* const polarHeading = "Polar dependency";
/// The heading is read as a line of at most this many characters.
constexpr std::size_t headingMaxChars = 255;

struct TCurvePoint
{
    double Angle = 0;
    double Amplitude = 0;
};

/// A fitted pattern curve belongs to the values it was fitted to: new values remove it.
void forgetPatternCurve(TPolarModel* chart)
{
    if (chart != nullptr)
        HidePatternCurve(*chart);
}

} // namespace

void TWaveFunction::Init()
{
    Angle = 0;
    Frequency = 1000.0;
    LiftedDegeneracy = false;
    CompleteBySymmetry = false;
    StepSize = 10;
    AzimuthalColor = clGreen;
    PolarColor = clBlue;
    Values.X.assign(WaveFunctionCapacity, 0.0);
    Values.Y.assign(WaveFunctionCapacity, 0.0);
    Values.Count = 0;
}

void TWaveFunction::MeasureValue()
{
    // The simulated resonator turns its virtual hemisphere to the angle about to be measured;
    // a real sound card ignores this.
    MyBass.SetSimulatedPolarAngle(ThetaFromAlpha(Angle));
    const double amplitude = Spectrum.MeasureAmplitude(toneSeconds, Frequency);
    StoreValue(Angle, amplitude);
    forgetPatternCurve(PolarChart);
    UpdatePlot();
}

void TWaveFunction::StoreValue(double alpha, double amplitude)
{
    // Init sizes the arrays; a store used before Init must not write past them either.
    if (Values.X.size() < static_cast<std::size_t>(WaveFunctionCapacity)) {
        Values.X.resize(WaveFunctionCapacity, 0.0);
        Values.Y.resize(WaveFunctionCapacity, 0.0);
    }
    if (Values.Count >= WaveFunctionMaxValues)
        return;
    auto& x = Values.X;
    auto& y = Values.Y;
    std::int32_t k = 1;
    while (k <= Values.Count && x[static_cast<std::size_t>(k)] < alpha)
        ++k;
    if (k <= Values.Count && x[static_cast<std::size_t>(k)] == alpha) {
        y[static_cast<std::size_t>(k)] = amplitude;
        return;
    }
    for (std::int32_t j = Values.Count; j >= k; --j) {
        x[static_cast<std::size_t>(j + 1)] = x[static_cast<std::size_t>(j)];
        y[static_cast<std::size_t>(j + 1)] = y[static_cast<std::size_t>(j)];
    }
    x[static_cast<std::size_t>(k)] = alpha;
    y[static_cast<std::size_t>(k)] = amplitude;
    ++Values.Count;
}

void TWaveFunction::Clear()
{
    Values.Count = 0;
    forgetPatternCurve(PolarChart);
    UpdatePlot();
}

double TWaveFunction::ThetaFromAlpha(double alpha)
{
    // arccos written through arctan; c = -1 (alpha = 180) would divide by zero, hence its own case.
    const auto arccosDeg = [](double c) { return RadToDeg(Pi / 2 - std::atan(c / std::sqrt(1 - c * c))); };
    if (alpha < 180)
        return arccosDeg((std::cos(DegToRad(alpha)) - 1) / 2);
    if (alpha == 180)
        return 180;
    if (alpha <= 360)
        return arccosDeg((std::cos(DegToRad(360 - alpha)) - 1) / 2);
    return 0;
}

double TWaveFunction::PhiFromAlpha(double alpha) { return alpha >= 0 && alpha <= 360 ? alpha : 0; }

void TWaveFunction::UpdatePlot()
{
    if (PolarChart == nullptr)
        return;
    const std::int32_t n = Values.Count;
    const auto idx = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    const auto angleOf = [this](std::int32_t i) {
        const double alpha = Values.X[static_cast<std::size_t>(i)];
        return LiftedDegeneracy ? PhiFromAlpha(alpha) : ThetaFromAlpha(alpha);
    };
    const auto amplitudeOf = [this](std::int32_t i) { return Values.Y[static_cast<std::size_t>(i)]; };

    std::int32_t count = 0;
    if (!CompleteBySymmetry)
        count = n + 2;
    else if (LiftedDegeneracy)
        count = 2 * n + 3;
    else
        count = 4 * n + 5;

    // Every point starts at the origin; seams and ends that do not join stay there.
    std::vector<TCurvePoint> p(idx(count) + 1);
    const auto sameAngle = [&p](std::int32_t a, std::int32_t b) {
        return p[static_cast<std::size_t>(a)].Angle == p[static_cast<std::size_t>(b)].Angle;
    };
    const auto joinSeam = [&](std::int32_t seam) {
        p[idx(seam)] = sameAngle(seam - 1, seam + 1) ? p[idx(seam - 1)] : TCurvePoint{};
    };
    const auto joinEnds = [&](std::int32_t lastData) {
        const double first = p[2].Angle;
        const double last = p[idx(lastData)].Angle;
        if (last == first || first + 360 == last) {
            p[idx(lastData + 1)] = p[2];
            p[1] = p[2];
        }
    };

    if (!CompleteBySymmetry) {
        for (std::int32_t i = 1; i <= n; ++i)
            p[idx(i + 1)] = {angleOf(i), amplitudeOf(i)};
    } else if (LiftedDegeneracy) {
        for (std::int32_t i = 1; i <= n; ++i) {
            const double phi = angleOf(i);
            p[idx(i + 1)] = {phi, amplitudeOf(i)};
            p[idx(2 * n + 3 - i)] = {360 - phi, amplitudeOf(i)};
        }
        joinSeam(n + 2);
        joinEnds(2 * n + 2);
    } else {
        for (std::int32_t i = 1; i <= n; ++i) {
            const double theta = angleOf(i);
            const double v = amplitudeOf(i);
            p[idx(n + 2 - i)] = {180 - theta, v};
            p[idx(n + 2 + i)] = {theta, v};
            p[idx(3 * n + 4 - i)] = {360 - theta, v};
            p[idx(3 * n + 4 + i)] = {180 + theta, v};
        }
        joinSeam(n + 2);
        joinSeam(2 * n + 3);
        joinSeam(3 * n + 4);
        joinEnds(4 * n + 4);
    }

    // The plot's set holds 360 points by default; a completed curve of a fine angle list
    // needs up to 4 * 361 + 5, so the set grows with the curve.
    PolarChart->EnsureCapacity(1, count);
    auto& set = PolarChart->Data[1];
    for (std::int32_t j = 1; j <= count; ++j) {
        set.X[idx(j)] = p[idx(j)].Angle;
        set.Y[idx(j)] = p[idx(j)].Amplitude;
    }
    set.Count = count;
    set.Color = LiftedDegeneracy ? AzimuthalColor : PolarColor;
    PolarChart->Rescale();
    PolarChart->Paint();
}

bool TWaveFunction::SaveData(const QString& fileName)
{
    std::string text;
    text += LiftedDegeneracy ? azimuthalHeading : polarHeading;
    text += "\r\n";
    text += LiftedDegeneracy ? "Alpha  Phi  Amplitude" : "Alpha  Theta  Amplitude";
    text += "\r\n";
    for (std::int32_t i = 1; i <= Values.Count; ++i) {
        const double alpha = Values.X[static_cast<std::size_t>(i)];
        const double angle = LiftedDegeneracy ? PhiFromAlpha(alpha) : ThetaFromAlpha(alpha);
        text += FormatFixed(alpha, 3) + ' ' + FormatFixed(angle, 3) + ' ' +
                FormatFixed(Values.Y[static_cast<std::size_t>(i)], 3) + "\r\n";
    }
    return WriteTextFile(fileName, text);
}

std::int32_t TWaveFunction::OpenData(const QString& fileName)
{
    TTextFileReader reader(fileName);
    if (!reader.Open())
        return OpenDataFailed;
    std::string heading;
    if (!reader.ReadLine(heading, headingMaxChars))
        return OpenDataFailed;
    if (heading != azimuthalHeading && heading != polarHeading)
        return OpenDataNotWaveFunction;
    const bool azimuthal = heading == azimuthalHeading;
    reader.SkipLine();

    // Read into a copy: an unreadable line must leave the store as it was.
    std::vector<double> x(WaveFunctionCapacity, 0.0);
    std::vector<double> y(WaveFunctionCapacity, 0.0);
    std::int32_t count = 0;
    std::int64_t leftOut = 0;
    do {
        double values[3] = {0, 0, 0};
        std::int32_t alphaLine = 0;
        for (double& value : values) {
            if (!reader.ReadNumber(value))
                return OpenDataFailed;
            if (alphaLine == 0)
                alphaLine = reader.WordLine();
        }
        // Either angle may be asked for later (the window switches the mode), and the store
        // must never hold an alpha whose angle the program could not write back.
        const double alpha = values[0];
        if (!std::isfinite(ThetaFromAlpha(alpha)) || !std::isfinite(PhiFromAlpha(alpha))) {
            reader.RefuseLine(alphaLine, QString("the angle %1 gives no finite theta").arg(QString::number(alpha)));
            return OpenDataFailed;
        }
        reader.SkipLine();
        if (count < WaveFunctionMaxValues) {
            ++count;
            x[static_cast<std::size_t>(count)] = values[0];
            y[static_cast<std::size_t>(count)] = values[2];
        } else {
            ++leftOut;
        }
    } while (!reader.AtEnd());
    if (reader.Failed())
        return OpenDataFailed;

    Values.X = std::move(x);
    Values.Y = std::move(y);
    Values.Count = count;
    LiftedDegeneracy = azimuthal;
    forgetPatternCurve(PolarChart);
    UpdatePlot();
    if (leftOut > 0)
        Dialogs().Message(QString("%1 holds more than %2 values: the first %2 were read, %3 were left out.")
                              .arg(fileName)
                              .arg(WaveFunctionMaxValues)
                              .arg(leftOut));
    return OpenDataOk;
}
