// UnitEPS.cpp -- TEps: the Encapsulated PostScript writer.
#include "chart/UnitEPS.h"

#include "common/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Size in bytes at which writeLine hands the collected lines to the file. The test comes after the
// append, so the buffer can exceed it by one line.
constexpr std::size_t flushThreshold = 64 * 1024;
// Counted in Latin-1 bytes before escaping, so a literal can be longer in the file: 255
// backslashes become 510 bytes plus the two parentheses.
constexpr int maxTextLength = 255;
/// PostScript reals are single precision: the largest finite one stands for an infinity.
constexpr double largestPostScriptReal = static_cast<double>(std::numeric_limits<float>::max());

/// Defines the procedure that re-encodes a font to ISO Latin-1 under its own name, so that
/// the degree sign, the micro sign and every other Latin-1 character of a text has its
/// glyph. The ASCII half stays as in the standard encoding ("-" is the hyphen).
const char* const latin1Prolog =
    "/ReEncodeISOLatin1 { dup findfont dup length 1 add dict begin "
    "{ 1 index /FID ne { def } { pop pop } ifelse } forall "
    "/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def "
    "currentdict end definefont pop } bind def";

bool isControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// Latin-1 bytes of `text` with every control character (line breaks included) replaced,
/// for the comment lines of the header.
QByteArray commentText(const QString& text)
{
    // Each control byte is replaced one for one, because a line break left in the text would end
    // the comment and turn the rest of it into PostScript code.
    QByteArray bytes = text.toLatin1();
    for (char& c : bytes)
        if (isControl(static_cast<unsigned char>(c)))
            c = '_';
    return bytes;
}

// Maps a colour byte 0..255 to the 0..1 that setrgbcolor expects; 128 is written as 0.50196078.
double colorPart(int byteValue) { return byteValue / 255.0; }

} // namespace

// Constructor and destructor are defined here because the header only declares QFile, and the
// unique_ptr member needs the full type to delete it.
TEps::TEps() = default;

// A document still open at this point gets its buffered lines written but no trailer; only
// EndDocument completes a file.
TEps::~TEps() { closeFile(); }

void TEps::Initialize(QWidget* owner)
{
    Owner = owner;
    SaveDialog.Title = QString();
    SaveDialog.Filter = "*.eps (*.eps)";
    SaveDialog.DefaultExt = "eps";
    // Index 0 is unused, so this gives room for corners 1..999. Before it the buffer is empty and
    // Polygon writes nothing.
    Points.assign(1000, TRealPoint{});
}

std::string TEps::Real(double value)
{
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = value > 0 ? largestPostScriptReal : -largestPostScriptReal;
    // Only NaN and the infinities were replaced above; a finite value beyond single precision is
    // written as it is.
    return FormatFixed(value, 8);
}

QByteArray TEps::PsString(const QString& text)
{
    // Cutting before escaping means the cut can never separate a backslash from the character it
    // protects.
    const QByteArray bytes = text.toLatin1().left(maxTextLength);
    QByteArray out;
    out.reserve(bytes.size() + 8);
    out += '(';
    for (char ch : bytes) {
        // Where char is signed, a degree sign (0xB0) would be negative and pass the test below for
        // control characters, hence the unsigned copy.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            // Always three digits, so that a digit following in the text is not read as part of
            // the escape: a tab (9) gives \011, and a tab followed by "5" gives \0115. The closing
            // 0 ends the C string for the append.
            char octal[5] = {'\\', static_cast<char>('0' + ((c >> 6) & 7)),
                             static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7)), 0};
            out += octal;
        } else {
            out += ch;
        }
    }
    out += ')';
    return out;
}

QByteArray TEps::TitleText(const QString& fileName) { return commentText(QFileInfo(fileName).fileName()); }

QString TEps::FormatCreationDate(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.date(), QLocale::LongFormat) + " " + when.time().toString("hh:mm:ss");
}

void TEps::BeginDocument(std::int32_t width, std::int32_t height)
{
    // Done before the dialog opens, so the earlier document gets its trailer even when the user
    // then cancels.
    if (Active)
        EndDocument();
    Active = true;
    QString chosen;
    Active = Dialogs().SaveFileName(SaveDialog, chosen);
    if (!Active)
        return;

    FileName = chosen;
    buffer_.clear();
    OutFile = std::make_unique<QFile>(chosen);
    // Unbuffered, so a write error shows up in the result of write in flushBuffer, where it is
    // reported, and not later at close.
    if (!OutFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(QString("Cannot create \"%1\": %2").arg(chosen, OutFile->errorString()));
        return;
    }

    const QString date =
        CreationDate ? CreationDate() : FormatCreationDate(QDateTime::currentDateTime(), QLocale::system());
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    writeLine(std::string("%!PS-Adobe-3.0 EPSF-3.0"));
    writeLine("%%BoundingBox: 0 0 " + w + " " + h);
    writeLine(std::string("%%Creator: PlotFunction"));
    writeLine(QByteArray("%%Title: ") + TitleText(chosen));
    writeLine(QByteArray("%%CreationDate: ") + commentText(date));
    // Matched by the grestore that EndDocument writes.
    writeLine(std::string("gsave"));
    writeLine("0 0 " + w + " " + h + " rectclip");
    writeLine(std::string(latin1Prolog));
    // Each file carries its own font definitions. Names kept from the previous document would make
    // SetFont skip the re-encoding line in this one.
    reencoded_.clear();
}

void TEps::EndDocument()
{
    if (!Active)
        return;
    writeLine(std::string("grestore"));
    writeLine(std::string("showpage"));
    writeLine(std::string("%%EOF"));
    // Flushed here and not left to closeFile, which ignores the result of its write; this way a
    // failure on the last block still reaches the user.
    flushBuffer();
    if (!Active)
        return; // the flush failed and was reported
    closeFile();
    Active = false;
}

void TEps::SetFillColor(TColor color)
{
    // A colour set while inactive is dropped, not remembered for the next document.
    if (!Active)
        return;
    FillRed = colorPart(ColorRed(color));
    FillGreen = colorPart(ColorGreen(color));
    FillBlue = colorPart(ColorBlue(color));
}

void TEps::SetStrokeColor(TColor color)
{
    if (!Active)
        return;
    // Kept as well as written, because writeFillAndStroke changes the current colour and has to
    // state the stroke colour again.
    StrokeRed = colorPart(ColorRed(color));
    StrokeGreen = colorPart(ColorGreen(color));
    StrokeBlue = colorPart(ColorBlue(color));
    writeLine(Real(StrokeRed) + " " + Real(StrokeGreen) + " " + Real(StrokeBlue) + " setrgbcolor");
}

void TEps::SetLineWidth(double width)
{
    if (!Active)
        return;
    writeLine(Real(width) + " setlinewidth");
}

void TEps::MoveTo(double x, double y)
{
    if (!Active)
        return;
    writeLine(Real(x) + " " + Real(y) + " moveto");
}

void TEps::LineTo(double x, double y)
{
    if (!Active)
        return;
    writeLine(Real(x) + " " + Real(y) + " lineto");
}

void TEps::Stroke()
{
    if (!Active)
        return;
    writeLine(std::string("stroke"));
}

// Paints the current path twice. fill consumes the path, so it runs between gsave and grestore,
// which bring the path back for the outline. The stroke colour stays current afterwards, so later
// Stroke calls use it.
void TEps::writeFillAndStroke()
{
    writeLine(std::string("gsave"));
    writeLine(Real(FillRed) + " " + Real(FillGreen) + " " + Real(FillBlue) + " setrgbcolor fill");
    writeLine(std::string("grestore"));
    writeLine(Real(StrokeRed) + " " + Real(StrokeGreen) + " " + Real(StrokeBlue) + " setrgbcolor stroke");
}

// The two points may be any pair of opposite corners, in either order.
void TEps::Rectangle(double x1, double y1, double x2, double y2)
{
    if (!Active)
        return;
    writeLine(std::string("newpath"));
    writeLine(Real(x1) + " " + Real(y1) + " moveto");
    writeLine(Real(x1) + " " + Real(y2) + " lineto");
    writeLine(Real(x2) + " " + Real(y2) + " lineto");
    writeLine(Real(x2) + " " + Real(y1) + " lineto");
    writeLine(std::string("closepath"));
    writeFillAndStroke();
}

void TEps::Circle(double x, double y, double r)
{
    if (!Active)
        return;
    // Without newpath, arc would join a leftover current point to the start of the circle with a
    // line.
    writeLine(std::string("newpath"));
    writeLine(Real(x) + " " + Real(y) + " " + Real(r) + " 0 360 arc closepath");
    writeFillAndStroke();
}

void TEps::Polygon()
{
    if (!Active || Points.size() < 2)
        return;
    // PointCount may claim more corners than the buffer holds when a caller resized Points
    // itself; never read past the buffer.
    const std::int64_t available = static_cast<std::int64_t>(Points.size()) - 1;
    // With 1000 entries in Points and a PointCount of 1200, the last corner read is 999.
    const std::int64_t last = std::min<std::int64_t>(PointCount, available);
    writeLine(std::string("newpath"));
    writeLine(Real(Points[1].X) + " " + Real(Points[1].Y) + " moveto");
    for (std::int64_t i = 2; i <= last; ++i) {
        const TRealPoint& p = Points[static_cast<std::size_t>(i)];
        writeLine(Real(p.X) + " " + Real(p.Y) + " lineto");
    }
    writeLine(std::string("closepath"));
    writeFillAndStroke();
}

void TEps::SetPointCount(std::int32_t n)
{
    if (n < 0)
        n = 0;
    // The extra entry makes index n valid: 999 keeps 1000 entries, 1000 gives 1001. Corners that
    // still fit keep their values and new ones are (0, 0).
    const std::size_t size = n < 1000 ? 1000 : static_cast<std::size_t>(n) + 1;
    Points.resize(size);
    PointCount = n;
}

void TEps::ClipRect(double x, double y, double w, double h)
{
    if (!Active)
        return;
    writeLine(Real(x) + " " + Real(y) + " " + Real(w) + " " + Real(h) + " rectclip");
}

void TEps::ResetClip()
{
    if (!Active)
        return;
    writeLine(std::string("initclip"));
}

void TEps::SetFont(const QString& name, bool bold, bool italic, double size)
{
    if (!Active)
        return;
    // A PostScript name ends at white space and at the delimiters ()<>[]{}/%; leaving those
    // out keeps a font name from turning into further PostScript.
    QByteArray fontName;
    for (char ch : name.toLatin1()) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || QByteArray("()<>[]{}/%").contains(ch))
            continue;
        fontName += ch;
    }
    // The style suffix belongs to the name: "Times New Roman" in bold and italic becomes
    // /TimesNewRoman-BoldOblique.
    QByteArray line = "/" + fontName;
    if (bold || italic)
        line += "-";
    if (bold)
        line += "Bold";
    if (italic)
        line += "Oblique";
    // insert reports true only for a name not yet in the set, so each name and style is re-encoded
    // once per document. It must precede findfont, which then finds the redefined font.
    if (reencoded_.insert(line).second)
        writeLine(line + " ReEncodeISOLatin1");
    line += " findfont";
    writeLine(line);
    writeLine(Real(size) + " scalefont");
    writeLine(std::string("setfont"));
    // Callers read this to space their labels; DrawChartMarkersEps derives its offsets from it.
    FontSize = size;
}

// Places text without knowing its width here: stringwidth leaves width and height on the
// PostScript stack, and `shift` must turn them into one relative move before show. A font has to
// be selected first.
void TEps::writeText(const QString& text, double x, double y, const char* shift)
{
    const QByteArray literal = PsString(text);
    writeLine(Real(x) + " " + Real(y) + " moveto");
    writeLine(literal + " stringwidth");
    writeLine(QByteArray(shift));
    writeLine(literal + " show");
}

void TEps::TextRight(const QString& text, double x, double y)
{
    if (!Active)
        return;
    // Turns "wx wy" into "-wx wy", so a text 40 points wide starts 40 points left of x.
    writeText(text, x, y, "exch neg exch rmoveto");
}

void TEps::TextCentered(const QString& text, double x, double y)
{
    if (!Active)
        return;
    // As in TextRight but with half the width: a 40 point text starts 20 points left of x.
    writeText(text, x, y, "exch neg 2 div exch rmoveto");
}

void TEps::TextVertical(const QString& text, double x, double y)
{
    if (!Active)
        return;
    // The rotation is undone by the opposite one below, so both lines must stay paired. A page
    // point (30, 200) is addressed as (200, -30) in between.
    writeLine(std::string("90 rotate"));
    // In the turned coordinates the point (x, y) is (y, -x).
    writeText(text, y, -x, "exch neg 2 div exch rmoveto");
    writeLine(std::string("-90 rotate"));
}

void TEps::writeLine(const std::string& line)
{
    // After a failure this drops the rest of a drawing method's lines, since those methods test
    // Active only once at their start.
    if (!Active || !OutFile)
        return;
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= flushThreshold)
        flushBuffer();
}

void TEps::writeLine(const QByteArray& line)
{
    writeLine(std::string(line.constData(), static_cast<std::size_t>(line.size())));
}

void TEps::flushBuffer()
{
    if (!OutFile || buffer_.empty())
        return;
    const qint64 size = static_cast<qint64>(buffer_.size());
    const qint64 written = OutFile->write(buffer_.data(), size);
    // Emptied before the result is checked, so a block that failed is not written again.
    buffer_.clear();
    if (written != size)
        fail(QString("Cannot write \"%1\": %2").arg(FileName, OutFile->errorString()));
}

void TEps::fail(const QString& what)
{
    // Cleared first, because closeFile would otherwise try to write the remainder to the failing
    // file. The message comes last, when the writer is already closed and inactive.
    buffer_.clear();
    closeFile();
    Active = false;
    Dialogs().Error(what);
}

// Does nothing without a file, so it may be called repeatedly. EndDocument and fail arrive with an
// empty buffer; only the destructor can leave lines to write here, and their result is not
// reported.
void TEps::closeFile()
{
    if (!OutFile)
        return;
    if (!buffer_.empty() && OutFile->isOpen())
        OutFile->write(buffer_.data(), static_cast<qint64>(buffer_.size()));
    buffer_.clear();
    OutFile->close();
    OutFile.reset();
}

double EpsCoordinate(double value)
{
    if (std::isnan(value))
        return value;
    // Infinities are limited too: minus infinity gives -1e6.
    return std::clamp(value, -maxEpsCoordinate, maxEpsCoordinate);
}

void DrawEpsMarker(TEps& eps, TPointStyle style, TColor color, double x, double y, double size)
{
    // The fill colour set here stays in the writer afterwards. For a square, size 3 at (10, 20)
    // spans (7, 17) to (13, 23).
    switch (style) {
    case psEmptyCircles:
        eps.SetFillColor(clWhite);
        eps.Circle(x, y, size);
        break;
    case psFilledCircles:
        eps.SetFillColor(color);
        eps.Circle(x, y, size);
        break;
    case psSquares:
        eps.SetFillColor(color);
        eps.Rectangle(x - size, y - size, x + size, y + size);
        break;
    default:
        break;
    }
}
