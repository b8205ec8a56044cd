// UnitSpectrumFile.cpp -- TSpectrum::SaveSpectrum / OpenSpectrum: spectra as text files,
// one "frequency amplitude" line per point, three decimals, CR LF.
#include "measure/UnitSpectrum.h"

#include "common/NumberText.h"
#include "common/UnitDialogs.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Reads a text file byte by byte through a buffer, counting lines for messages.
class TTextReader
{
public:
    explicit TTextReader(std::FILE* file) : file_(file) {}

    /// Next byte without consuming it, or -1 at the end of the file (or on a read error,
    /// which ReadFailed then reports).
    int Peek()
    {
        if (pos_ == len_ && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    void Skip()
    {
        if (Peek() < 0)
            return;
        if (buffer_[pos_] == '\n')
            ++line_;
        ++pos_;
    }
    bool AtEnd() { return Peek() < 0; }
    bool ReadFailed() const { return std::ferror(file_) != 0; }
    int Line() const { return line_; }

private:
    bool fill()
    {
        len_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        pos_ = 0;
        return len_ > 0;
    }

    std::FILE* file_;
    char buffer_[65536];
    std::size_t pos_ = 0, len_ = 0;
    int line_ = 1;
};

bool isSeparator(int c) { return c >= 0 && c <= ' '; }
bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

enum class TTokenResult { Number, EndOfFile, NotANumber };

/// The "next number" of a spectrum file: skips blanks, tabs and line ends (any control
/// character), takes everything up to the next blank or control character and reads it
/// with the program's number syntax. At the end of the file it gives 0 and no error.
TTokenResult nextNumber(TTextReader& reader, double& value, std::string& token, int& line)
{
    while (isSeparator(reader.Peek()))
        reader.Skip();
    line = reader.Line();
    token.clear();
    for (int c = reader.Peek(); c >= 0 && !isSeparator(c); c = reader.Peek()) {
        token.push_back(static_cast<char>(c));
        reader.Skip();
    }
    if (token.empty()) {
        value = 0.0;
        return TTokenResult::EndOfFile;
    }
    // ParseNumber refuses NaN, infinities and numbers beyond the double range.
    return ParseNumber(token, value) ? TTokenResult::Number : TTokenResult::NotANumber;
}

/// Drops the rest of the current line, its line end included (CR LF, LF or a lone CR).
void skipRestOfLine(TTextReader& reader)
{
    while (reader.Peek() >= 0 && !isLineEnd(reader.Peek()))
        reader.Skip();
    if (reader.Peek() == '\r') {
        reader.Skip();
        if (reader.Peek() == '\n')
            reader.Skip();
    } else if (reader.Peek() == '\n') {
        reader.Skip();
    }
}

struct TFileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

} // namespace

bool TSpectrum::SaveSpectrum(const QString& fileName)
{
    TMessdaten& slot = ActiveSlot();
    const QByteArray path = QFile::encodeName(fileName);
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (!file) {
        Dialogs().Error(QString("Cannot create file \"%1\". %2.").arg(fileName, systemText(errno)));
        return false;
    }
    const std::int32_t count = std::min<std::int32_t>(slot.Count, static_cast<std::int32_t>(slot.X.size()) - 1);
    std::string line;
    bool ok = true;
    for (std::int32_t i = 1; i <= count && ok; ++i) {
        line = FormatFixed(slot.X[i], 3);
        line += ' ';
        line += FormatFixed(slot.Y[i], 3);
        line += "\r\n";
        ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    int error = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        Dialogs().Error(QString("Cannot write file \"%1\". %2.").arg(fileName, systemText(error)));
        return false;
    }
    return true;
}

bool TSpectrum::OpenSpectrum(const QString& fileName)
{
    TMessdaten& slot = ActiveSlot();
    const QByteArray path = QFile::encodeName(fileName);
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.constData(), "rb"));
    if (!file) {
        Dialogs().Error(QString("Cannot open file \"%1\". %2.").arg(fileName, systemText(errno)));
        return false;
    }
    TTextReader reader(file.get());

    // The reading loop is a do-until: even an empty file gives one point, (0, 0), and a
    // trailing empty line adds a last (0, 0). Points past SpectrumMaxPoints are still
    // read (so a bad token anywhere is reported the same way) but not stored.
    std::int32_t points = 0;
    std::int64_t leftOut = 0;
    std::string token;
    do {
        double x = 0.0, y = 0.0;
        for (double* target : {&x, &y}) {
            int line = 0;
            if (nextNumber(reader, *target, token, line) == TTokenResult::NotANumber) {
                Dialogs().Error(QString("Line %1 of %2: \"%3\" is not a number.")
                                    .arg(line)
                                    .arg(fileName, QString::fromLatin1(token.data(), static_cast<int>(token.size()))));
                return false;
            }
        }
        skipRestOfLine(reader);
        if (points < SpectrumMaxPoints) {
            ++points;
            slot.X[points] = x;
            slot.Y[points] = y;
        } else {
            ++leftOut;
        }
    } while (!reader.AtEnd());

    if (reader.ReadFailed()) {
        Dialogs().Error(QString("Cannot read file \"%1\". %2.").arg(fileName, systemText(EIO)));
        return false;
    }
    file.reset();
    slot.Count = points;
    if (leftOut > 0)
        Dialogs().Message(QString("%1 holds more than %2 points: the first %2 were read, %3 were left out.")
                              .arg(fileName)
                              .arg(SpectrumMaxPoints)
                              .arg(leftOut));
    ShowSpectrum();
    return true;
}
