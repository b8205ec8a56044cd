// UnitWaveFunction.cpp -- the wave function store, its curves on the polar chart and its file.
#include "wavefunction/UnitWaveFunction.h"

#include "audio/UnitMyBass.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "measure/UnitSpectrum.h"
#include "wavefunction/UnitPatternFit.h"
#include "wavefunction/UnitPolarModel.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

TWaveFunction WaveFunction;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double toneSeconds = 2.0;

const char* const azimuthalHeading = "Azimuthal dependency";
const char* const polarHeading = "Polar dependency";

struct TCurvePoint
{
    double Angle = 0;
    double Amplitude = 0;
};

/// Pascal-style reading of a text file held in memory: numbers separated by blanks and
/// line ends, a number read at the end of the file is 0, "skip the rest of the line".
class TTextReader
{
public:
    explicit TTextReader(const QByteArray& bytes) : text_(bytes.constData(), static_cast<std::size_t>(bytes.size())) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    /// The rest of the current line without its CR LF / LF; moves to the next line.
    std::string_view ReadLine()
    {
        const std::size_t start = pos_;
        const std::size_t lf = text_.find('\n', pos_);
        std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
        pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
        if (end > start && text_[end - 1] == '\r')
            --end;
        ++line_;
        return text_.substr(start, end - start);
    }

    void SkipLine() { ReadLine(); }

    /// Next number, crossing line ends; 0 at the end of the file. False when the next word
    /// is not a number; `word` and `lineNumber` then tell which and where.
    bool ReadNumber(double& value, std::string& word, std::int32_t& lineNumber)
    {
        while (pos_ < text_.size() && isBlank(text_[pos_])) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        value = 0.0;
        if (pos_ >= text_.size())
            return true;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isBlank(text_[pos_]))
            ++pos_;
        const std::string_view token = text_.substr(start, pos_ - start);
        if (ParseNumber(token, value))
            return true;
        word.assign(token);
        lineNumber = line_ + 1;
        return false;
    }

private:
    static bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::int32_t line_ = 0; ///< line ends passed so far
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
    const auto arccosDeg = [](double c) { return (pi / 2 - std::atan(c / std::sqrt(1 - c * c))) * 180 / pi; };
    if (alpha < 180)
        return arccosDeg((std::cos(alpha * pi / 180) - 1) / 2);
    if (alpha == 180)
        return 180;
    if (alpha <= 360)
        return arccosDeg((std::cos((360 - alpha) * pi / 180) - 1) / 2);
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

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Dialogs().Error(QString("Cannot create %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    const auto written = file.write(text.data(), static_cast<qint64>(text.size()));
    if (written != static_cast<qint64>(text.size()) || !file.flush()) {
        Dialogs().Error(QString("Cannot write %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    file.close();
    return true;
}

std::int32_t TWaveFunction::OpenData(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs().Error(QString("Cannot open %1: %2").arg(fileName, file.errorString()));
        return OpenDataFailed;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Dialogs().Error(QString("Cannot read %1: %2").arg(fileName, file.errorString()));
        return OpenDataFailed;
    }
    file.close();

    TTextReader reader(bytes);
    const std::string_view heading = reader.ReadLine();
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
        for (double& value : values) {
            std::string word;
            std::int32_t lineNumber = 0;
            if (!reader.ReadNumber(value, word, lineNumber)) {
                Dialogs().Error(QString("Line %1 of %2: \"%3\" is not a number.")
                                    .arg(lineNumber)
                                    .arg(QFileInfo(fileName).fileName(), QString::fromLatin1(word.c_str())));
                return OpenDataFailed;
            }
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

    Values.X = std::move(x);
    Values.Y = std::move(y);
    Values.Count = count;
    LiftedDegeneracy = azimuthal;
    forgetPatternCurve(PolarChart);
    UpdatePlot();
    if (leftOut > 0)
        Dialogs().Message(QString("%1 holds more than %2 values: the first %2 were read, %3 were left out.")
                              .arg(QFileInfo(fileName).fileName())
                              .arg(WaveFunctionMaxValues)
                              .arg(leftOut));
    return OpenDataOk;
}
