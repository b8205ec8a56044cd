// UnitEPS.h -- TEps: writes one single-page Encapsulated PostScript file from a small set of
// drawing commands in PostScript coordinates (points, origin bottom left, y upwards).
// Each chart owns one writer and draws itself through it.
#pragma once

#include "common/UnitDataType.h"
#include "common/UnitDialogs.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QDateTime;
class QFile;
class QLocale;
class QWidget;

/// One corner of a polygon, in points.
struct TRealPoint
{
    double X = 0;
    double Y = 0;
};

/// Point buffer of the writer: used from index 1, index 0 carries no point.
using TRealPointArray = std::vector<TRealPoint>;

/// The writer is inactive until BeginDocument got a file name from the user. While inactive
/// every drawing command is silent, so a caller runs its whole drawing sequence without
/// checking whether a file is open (a cancelled save dialog is not an error).
///
/// Output: one statement per line, 8-bit (Latin-1) characters, CR LF line ends, reals with
/// exactly 8 decimals and "." in every locale. After the seven header lines comes one
/// prolog line that defines the ISO Latin-1 re-encoding of fonts (SetFont).
///
/// Texts are written as PostScript strings with "(", ")" and "\" escaped (control characters
/// as octal escapes), cut at 255 characters before escaping; the title comment is kept on one
/// line. So no caption and no file name can end a string or a comment early.
///
/// A file that cannot be created or written is reported once through Dialogs().Error with
/// the system's text; the writer then closes the file and turns inactive, so the rest of the
/// caller's drawing writes nothing (such a file has no trailer). The next BeginDocument
/// starts afresh.
class TEps
{
public:
    TEps();
    ~TEps();
    TEps(const TEps&) = delete;
    TEps& operator=(const TEps&) = delete;

    /// Sets up the save dialog (default extension "eps", asks before overwriting) with
    /// `owner` as its owner, and gives Points 1000 points. No output. Call once.
    void Initialize(QWidget* owner);

    /// Asks for the file name (Dialogs().SaveFileName). Cancel leaves the writer inactive and
    /// creates no file. Otherwise creates/replaces the file and writes the header: bounding
    /// box 0 0 width height, creator, title (file name without folder), creation date, gsave,
    /// and a clip to the page box. An open document is ended first.
    void BeginDocument(std::int32_t width, std::int32_t height);
    /// Writes "grestore", "showpage", "%%EOF", closes the file and turns inactive.
    void EndDocument();

    /// Colours are 0x00BBGGRR; the top byte is ignored.
    void SetFillColor(TColor color);                    ///< no output; shapes fill with it
    void SetStrokeColor(TColor color);                  ///< r g b setrgbcolor
    void SetLineWidth(double width);                    ///< w setlinewidth
    void MoveTo(double x, double y);                    ///< x y moveto
    void LineTo(double x, double y);                    ///< x y lineto
    void Stroke();                                      ///< stroke
    /// Filled (fill colour) and outlined (stroke colour, current line width) rectangle.
    void Rectangle(double x1, double y1, double x2, double y2);
    /// Filled and outlined circle of radius r centred on (x, y).
    void Circle(double x, double y, double r);
    /// Filled and outlined closed polygon through Points[1..PointCount]. The corners read are
    /// limited to the buffer; a buffer without point 1 writes nothing.
    void Polygon();
    /// Points gets 1000 points for n < 1000, else n + 1 (it may shrink); PointCount = n.
    /// Works while inactive. A negative n counts as 0.
    void SetPointCount(std::int32_t n);
    /// x y w h rectclip: lower left corner, width, height.
    void ClipRect(double x, double y, double w, double h);
    void ResetClip();                                   ///< initclip
    /// /Name[-][Bold][Oblique] findfont, size scalefont, setfont; FontSize = size.
    /// Characters that would end a PostScript name are left out of `name`. The first time a
    /// document selects a font, one line "/Name[-...] ReEncodeISOLatin1" comes before these
    /// three: the header's prolog re-encodes that font to ISO Latin-1 under its own name, so
    /// every Latin-1 character of a text (degree sign, micro sign) has its glyph.
    void SetFont(const QString& name, bool bold, bool italic, double size);
    /// Text ending at (x, y) on its baseline.
    void TextRight(const QString& text, double x, double y);
    /// Text centred horizontally on x, baseline at y.
    void TextCentered(const QString& text, double x, double y);
    /// Text turned by 90 degrees (reading upwards), centred along its length on (x, y).
    void TextVertical(const QString& text, double x, double y);

    /// Text of a real number as written to the file: every finite value exactly, with 8
    /// decimals, "." always, "-" on negative values (also -0.00000000). A value without a
    /// number has no exact text: NaN is written as 0.00000000 and an infinity as the largest
    /// real PostScript holds (single precision, 340282346638528859811704183484516925440 with
    /// its sign), so the file stays readable. Coordinates are the caller's to keep within
    /// what PostScript draws (EpsCoordinate).
    static std::string Real(double value);
    /// The string literal for `text` including its parentheses: Latin-1, at most 255
    /// characters, "(", ")" and "\" escaped, control characters as \ooo.
    static QByteArray PsString(const QString& text);
    /// `fileName` without its folder, Latin-1, control characters replaced by "_".
    static QByteArray TitleText(const QString& fileName);
    /// The creation date as the header writes it: the locale's long date format, a blank,
    /// hh:mm:ss (00-23).
    static QString FormatCreationDate(const QDateTime& when, const QLocale& locale);

    /// Text of the %%CreationDate line; empty = FormatCreationDate(now, system locale).
    /// Tests set it for byte-exact output.
    std::function<QString()> CreationDate;

    TFileDialogOptions SaveDialog;      ///< the save dialog's settings (set by Initialize)
    QWidget* Owner = nullptr;           ///< owner of the save dialog (the host panel)
    double FillRed = 0, FillGreen = 0, FillBlue = 0;       ///< 0..1
    double StrokeRed = 0, StrokeGreen = 0, StrokeBlue = 0; ///< 0..1
    bool Active = false;                ///< a document is open
    TRealPointArray Points;             ///< polygon corners at 1..PointCount
    std::int32_t PointCount = 0;
    double FontSize = 0;                ///< size given to the last SetFont while active
    QString FileName;                   ///< the file of the open (or last) document

private:
    void writeLine(const std::string& line);
    void writeLine(const QByteArray& line);
    void writeText(const QString& text, double x, double y, const char* shift);
    void writeFillAndStroke();
    void flushBuffer();
    void fail(const QString& what);
    void closeFile();

    std::unique_ptr<QFile> OutFile;
    std::string buffer_;
    std::set<QByteArray> reencoded_; ///< fonts of the open document already re-encoded
};

/// Coordinates beyond +-1e6 points make Ghostscript refuse a path (limitcheck in arc);
/// no page comes near them.
constexpr double maxEpsCoordinate = 1e6;
/// `value` limited to +-maxEpsCoordinate; NaN stays NaN.
double EpsCoordinate(double value);

/// The marker of one point for the styles psEmptyCircles (white fill), psFilledCircles and
/// psSquares (fill `color`), radius / half side `size`, stroked in the current stroke
/// colour. Other styles draw nothing here: lines and polygons are built from the points.
void DrawEpsMarker(TEps& eps, TPointStyle style, TColor color, double x, double y, double size);
