// EpsWriterTest.cpp -- TEps: byte-exact output of every command, the inactive writer after
// Cancel, escaping of texts and titles, file errors, and Ghostscript reading every file.
#include "chart/UnitEPS.h"

#include "support/Ghostscript.h"
#include "support/ScriptedDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

/// The line after the header: re-encodes a font to ISO Latin-1 under its own name.
const std::string prolog =
    "/ReEncodeISOLatin1 { dup findfont dup length 1 add dict begin "
    "{ 1 index /FID ne { def } { pop pop } ifelse } forall "
    "/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def "
    "currentdict end definefont pop } bind def";

/// A writer with a scripted save dialog, a fixed creation date and a scratch folder.
struct EpsFixture
{
    // The destructor body runs before the members are destroyed, so the folder and its files still
    // exist while they are rendered. As the first member, the folder is also the last to be
    // removed, after the writer and the scripted dialogs.
    QTemporaryDir dir;
    TScopedScriptedDialogs dialogs;
    TEps eps;
    QString path;

    explicit EpsFixture(const QString& name = "out.eps")
    {
        eps.Initialize(nullptr);
        // The creation date is the one header line that would change from run to run. A fixed text
        // in its place lets the tests compare whole files byte for byte.
        eps.CreationDate = [] { return QString("Monday, January 1, 2024 12:34:56"); };
        path = dir.filePath(name);
    }

    /// Every EPS file a test leaves behind must be readable PostScript.
    ~EpsFixture()
    {
        // Only files directly in the scratch folder are rendered, so a test that removes its file
        // or writes elsewhere is not checked here. The check uses EXPECT because googletest's
        // ASSERT macros return from the function and cannot be used in a destructor.
        for (const QString& name : QDir(dir.path()).entryList({"*.eps"}, QDir::Files)) {
            QImage image;
            QString error;
            EXPECT_TRUE(RenderEps(dir.filePath(name), image, error)) << name.toStdString() << ": " << error.toStdString();
        }
    }
    void Begin(int w = 640, int h = 480, const QString& answer = QString())
    {
        // The answer has to be queued before BeginDocument, which opens the save dialog. A null
        // answer, the default, stands for the fixture's own path, while an empty but non-null
        // string is passed on as it is.
        dialogs.Script.FileNames.push_back(answer.isNull() ? path : answer);
        eps.BeginDocument(w, h);
    }
    QByteArray Bytes() const
    {
        QFile f(path);
        // A file that cannot be opened gives empty bytes instead of stopping the test. AllLines
        // then fails on its check for the final CR LF and returns no lines.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    /// All lines; fails the test if a line does not end in CR LF.
    Lines AllLines() const
    {
        const QByteArray bytes = Bytes();
        EXPECT_TRUE(bytes.endsWith("\r\n")) << "file does not end in CR LF";
        Lines lines;
        QList<QByteArray> parts = bytes.split('\n');
        parts.removeLast(); // after the final LF
        for (const QByteArray& line : parts) {
            EXPECT_TRUE(line.endsWith('\r')) << "line without CR: " << line.toStdString();
            // The CR is cut only where there is one, so a line that lacks it is reported above and
            // still reaches the comparison with its last character intact.
            lines.push_back(line.chopped(line.endsWith('\r') ? 1 : 0).toStdString());
        }
        return lines;
    }
    /// The lines between the 7 header lines with the prolog line and the 3 trailer lines.
    Lines Body() const
    {
        const Lines all = AllLines();
        // 7 header lines, the prolog line and 3 trailer lines make 11, so a document without
        // drawing commands passes and gives an empty body. Anything shorter would put index 7 or
        // the iterator range below out of bounds.
        if (all.size() < 11)
            return {"<file too short>"};
        EXPECT_EQ(all[7], prolog);
        return Lines(all.begin() + 8, all.end() - 3);
    }
};

/// The lines a command sequence writes between header and trailer.
template <typename Draw> Lines BodyOf(Draw draw)
{
    // Each call gets a new writer, so the expected lines start from default colours and no font.
    // Body reads the file before the fixture is destroyed, and the destructor then renders it, so
    // every sequence passed through here is also run by Ghostscript.
    EpsFixture f;
    f.Begin(200, 100);
    draw(f.eps);
    f.eps.EndDocument();
    return f.Body();
}

} // namespace

TEST(EpsWriter, HeaderAndTrailerOf640x480Page)
{
    EpsFixture f("page 1.eps");
    f.Begin(640, 480);
    EXPECT_TRUE(f.eps.Active);
    f.eps.EndDocument();
    EXPECT_FALSE(f.eps.Active);

    const QByteArray expected = "%!PS-Adobe-3.0 EPSF-3.0\r\n"
                                "%%BoundingBox: 0 0 640 480\r\n"
                                "%%Creator: PlotFunction\r\n"
                                "%%Title: page 1.eps\r\n"
                                "%%CreationDate: Monday, January 1, 2024 12:34:56\r\n"
                                "gsave\r\n"
                                "0 0 640 480 rectclip\r\n" +
                                QByteArray::fromStdString(prolog) + "\r\n"
                                "grestore\r\n"
                                "showpage\r\n"
                                "%%EOF\r\n";
    EXPECT_EQ(f.Bytes().toStdString(), expected.toStdString());
    // The dialog is opened once per document. The suggested extension is given without a dot.
    ASSERT_EQ(f.dialogs.Script.FileDialogs.size(), 1u);
    EXPECT_EQ(f.dialogs.Script.FileDialogs[0].DefaultExt, "eps");
    EXPECT_TRUE(f.dialogs.Script.Messages.empty());

    QImage image;
    QString error;
    ASSERT_TRUE(RenderEps(f.path, image, error)) << error.toStdString();
    // One point of the bounding box becomes one pixel, which is what lets the drawing test further
    // down address pixels by page coordinates.
    EXPECT_EQ(image.size(), QSize(640, 480));
}

TEST(EpsWriter, CreationDateUsesLongDateOfLocaleAndTwentyFourHourTime)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(19, 8, 9));
    // The locale is passed in, so the expected text does not depend on the machine's settings. The
    // time keeps 24 hours and leading zeros even where the locale's own habit is AM and PM:
    // 19:08:09, not 7:08:09 PM.
    EXPECT_EQ(TEps::FormatCreationDate(when, QLocale(QLocale::English, QLocale::UnitedStates)),
              "Tuesday, March 5, 2024 19:08:09");
    EXPECT_EQ(TEps::FormatCreationDate(QDateTime(QDate(2024, 3, 5), QTime(7, 0, 1)), QLocale(QLocale::German, QLocale::Germany)),
              QString::fromUtf8("Dienstag, 5. März 2024 07:00:01"));

    // Without an injected source the writer uses the current time.
    EpsFixture f;
    f.eps.CreationDate = nullptr;
    f.Begin();
    f.eps.EndDocument();
    const Lines lines = f.AllLines();
    ASSERT_GE(lines.size(), 5u);
    // The exact second cannot be predicted, so only the year is looked for. The call rfind(prefix,
    // 0) can match at position 0 alone and so tests whether the line begins with the prefix.
    const std::string year = std::to_string(QDate::currentDate().year());
    EXPECT_EQ(lines[4].rfind("%%CreationDate: ", 0), 0u);
    EXPECT_NE(lines[4].find(year), std::string::npos) << lines[4];
}

TEST(EpsWriter, CircleOfRadius5At10_20)
{
    // No colour is set, so this also pins the defaults: black fill and black outline. In
    // PostScript, fill uses up the current path; the gsave and grestore around it bring the path
    // back for the stroke that follows.
    const Lines body = BodyOf([](TEps& eps) { eps.Circle(10, 20, 5); });
    const Lines expected = {"newpath",
                            "10.00000000 20.00000000 5.00000000 0 360 arc closepath",
                            "gsave",
                            "0.00000000 0.00000000 0.00000000 setrgbcolor fill",
                            "grestore",
                            "0.00000000 0.00000000 0.00000000 setrgbcolor stroke"};
    EXPECT_EQ(body, expected);
}

TEST(EpsWriter, RectangleAndPolygonFillThenOutline)
{
    const Lines rect = BodyOf([](TEps& eps) {
        // The two setters act differently. SetStrokeColor writes its setrgbcolor line at once,
        // which is the first line expected below, while SetFillColor writes nothing until a shape
        // is filled. Colours hold red in the lowest byte, so 0x0000FF fills in red and 0xFF0000
        // strokes in blue.
        eps.SetFillColor(0x0000FF);
        eps.SetStrokeColor(0xFF0000);
        // The arguments are two opposite corners, not a corner with width and height: (1, 2) and
        // (3.5, -4) give the four corners in the lines below. The second corner may lie below the
        // first.
        eps.Rectangle(1, 2, 3.5, -4);
    });
    const Lines expectedRect = {"0.00000000 0.00000000 1.00000000 setrgbcolor",
                                "newpath",
                                "1.00000000 2.00000000 moveto",
                                "1.00000000 -4.00000000 lineto",
                                "3.50000000 -4.00000000 lineto",
                                "3.50000000 2.00000000 lineto",
                                "closepath",
                                "gsave",
                                "1.00000000 0.00000000 0.00000000 setrgbcolor fill",
                                "grestore",
                                "0.00000000 0.00000000 1.00000000 setrgbcolor stroke"};
    EXPECT_EQ(rect, expectedRect);

    const Lines tail = {"closepath", "gsave", "0.00000000 0.00000000 0.00000000 setrgbcolor fill", "grestore",
                        "0.00000000 0.00000000 0.00000000 setrgbcolor stroke"};
    const Lines three = BodyOf([](TEps& eps) {
        // Corners are counted from 1, so Points[0] is never written to the file. The first corner
        // becomes the moveto and the others become lineto lines.
        eps.SetPointCount(3);
        eps.Points[1] = {1, 1};
        eps.Points[2] = {2, 5};
        eps.Points[3] = {3, 1};
        eps.Polygon();
    });
    Lines expectedThree = {"newpath", "1.00000000 1.00000000 moveto", "2.00000000 5.00000000 lineto",
                           "3.00000000 1.00000000 lineto"};
    expectedThree.insert(expectedThree.end(), tail.begin(), tail.end());
    EXPECT_EQ(three, expectedThree);

    // One corner: moved to, no lineto.
    const Lines one = BodyOf([](TEps& eps) {
        eps.SetPointCount(1);
        eps.Points[1] = {7, 8};
        eps.Polygon();
    });
    Lines expectedOne = {"newpath", "7.00000000 8.00000000 moveto"};
    expectedOne.insert(expectedOne.end(), tail.begin(), tail.end());
    EXPECT_EQ(one, expectedOne);

    // A PointCount beyond a buffer the caller shrank itself reads only what is there.
    const Lines clamped = BodyOf([](TEps& eps) {
        eps.SetPointCount(5);
        // Three elements leave the indices 0 to 2, so of the five corners announced only 1 and 2
        // can be written.
        eps.Points.resize(3);
        eps.Points[1] = {1, 1};
        eps.Points[2] = {2, 2};
        eps.Polygon();
    });
    Lines expectedClamped = {"newpath", "1.00000000 1.00000000 moveto", "2.00000000 2.00000000 lineto"};
    expectedClamped.insert(expectedClamped.end(), tail.begin(), tail.end());
    EXPECT_EQ(clamped, expectedClamped);
}

TEST(EpsWriter, LinesPathsClipAndWidth)
{
    const Lines body = BodyOf([](TEps& eps) {
        eps.SetLineWidth(2);
        eps.ClipRect(10, 20.5, 100, 50);
        eps.MoveTo(-3.25, 0);
        // 1/255 is 0.0039215686..., which rounds to 0.00392157 at the eight decimals used for
        // every real number.
        eps.LineTo(12.5, 1.0 / 255);
        eps.Stroke();
        eps.ResetClip();
    });
    const Lines expected = {"2.00000000 setlinewidth", "10.00000000 20.50000000 100.00000000 50.00000000 rectclip",
                            "-3.25000000 0.00000000 moveto", "12.50000000 0.00392157 lineto", "stroke",
                            "initclip"};
    EXPECT_EQ(body, expected);
}

TEST(EpsWriter, RealNumberText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Two results here look odd but are intended. A tiny negative value rounds to zero and keeps
    // its sign, and 1e23 has no exact double, so the digits are those of the nearest one,
    // 99999999999999991611392.
    const Case cases[] = {
        {12.5, "12.50000000"},
        {0, "0.00000000"},
        {1.0 / 255, "0.00392157"},
        {-3.25, "-3.25000000"},
        {-0.000000001, "-0.00000000"},
        {123456.123456789, "123456.12345679"},
        {std::nan(""), "0.00000000"},          // a degenerate range must not put "nan" into PostScript
        // Finite values are written exactly, however large.
        {1e12, "1000000000000.00000000"},
        {-2.5e20, "-250000000000000000000.00000000"},
        {1e23, "99999999999999991611392.00000000"},
        // Infinities become the largest real PostScript holds.
        {HUGE_VAL, "340282346638528859811704183484516925440.00000000"},
        {-HUGE_VAL, "-340282346638528859811704183484516925440.00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TEps::Real(c.value), c.text);
    }
    // The largest double: all 309 digits, then the 8 decimals.
    const std::string largest = TEps::Real(std::numeric_limits<double>::max());
    // The largest double is about 1.8e308 and so has 309 digits before the point; the point and
    // eight decimals add 9. Only the leading 17 digits and the decimals are compared.
    EXPECT_EQ(largest.size(), 309u + 9u);
    EXPECT_EQ(largest.rfind("17976931348623157", 0), 0u);
    EXPECT_EQ(largest.substr(309), ".00000000");
    // An infinity still gives a file Ghostscript reads (the fixture renders it).
    EpsFixture f;
    f.Begin(100, 100);
    f.eps.MoveTo(HUGE_VAL, -HUGE_VAL);
    f.eps.LineTo(10, 10);
    f.eps.Stroke();
    f.eps.EndDocument();
}

TEST(EpsWriter, StrokeColourFromBgrBytes)
{
    struct Case
    {
        TColor color;
        const char* line;
    };
    // The bytes from the lowest up are red, green and blue, each divided by 255. For 0xAB010203
    // that is red 3, green 2 and blue 1: 3/255 = 0.01176471, 2/255 = 0.00784314 and 1/255 =
    // 0.00392157.
    const Case cases[] = {
        {0x00FF0000, "0.00000000 0.00000000 1.00000000 setrgbcolor"},
        {0x000000FF, "1.00000000 0.00000000 0.00000000 setrgbcolor"},
        {0x00008000, "0.00000000 0.50196078 0.00000000 setrgbcolor"},
        {0xAB010203, "0.01176471 0.00784314 0.00392157 setrgbcolor"}, // top byte ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Lines body = BodyOf([&](TEps& eps) { eps.SetStrokeColor(c.color); });
        EXPECT_EQ(body, Lines{c.line});
    }
}

TEST(EpsWriter, SetPointCountSizesTheBuffer)
{
    TEps eps; // never initialised, never active: SetPointCount works anyway
    // The buffer holds the larger of 1000 and the count plus one, the extra element being the
    // unused index 0. So 1200 gives 1201, 999 still fits in 1000, and 1000 needs 1001. It also
    // shrinks again with a smaller count, and a negative count is taken as 0.
    eps.SetPointCount(1200);
    EXPECT_EQ(eps.Points.size(), 1201u);
    EXPECT_EQ(eps.PointCount, 1200);
    eps.SetPointCount(10);
    EXPECT_EQ(eps.Points.size(), 1000u);
    EXPECT_EQ(eps.PointCount, 10);
    eps.SetPointCount(999);
    EXPECT_EQ(eps.Points.size(), 1000u);
    eps.SetPointCount(1000);
    EXPECT_EQ(eps.Points.size(), 1001u);
    eps.SetPointCount(-4);
    EXPECT_EQ(eps.Points.size(), 1000u);
    EXPECT_EQ(eps.PointCount, 0);

    TEps initialised;
    initialised.Initialize(nullptr);
    EXPECT_EQ(initialised.Points.size(), 1000u);
    EXPECT_FALSE(initialised.Active);
}

TEST(EpsWriter, FontSelection)
{
    struct Case
    {
        bool bold, italic;
        const char* findfont;
    };
    const Case cases[] = {
        {false, false, "/Helvetica findfont"},
        {true, false, "/Helvetica-Bold findfont"},
        {false, true, "/Helvetica-Oblique findfont"},
        {true, true, "/Helvetica-BoldOblique findfont"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.findfont);
        double size = 0;
        const Lines body = BodyOf([&](TEps& eps) {
            eps.SetFont("Helvetica", c.bold, c.italic, 12);
            // The writer lives only inside BodyOf, so its font size has to be copied out while the
            // lambda runs.
            size = eps.FontSize;
        });
        const std::string name = std::string(c.findfont).substr(0, std::string(c.findfont).find(' '));
        EXPECT_EQ(body, (Lines{name + " ReEncodeISOLatin1", c.findfont, "12.00000000 scalefont", "setfont"}));
        EXPECT_EQ(size, 12);
    }
    // A font name cannot carry PostScript of its own.
    const Lines hostile = BodyOf([](TEps& eps) { eps.SetFont("Helv etica) show (x", false, false, 9); });
    // Blanks and parentheses are dropped from the name and the letters stay, so what was meant as
    // a separate show command ends up as part of one harmless literal name.
    EXPECT_EQ(hostile, (Lines{"/Helveticashowx ReEncodeISOLatin1", "/Helveticashowx findfont", "9.00000000 scalefont",
                              "setfont"}));
    // A font is re-encoded once per document.
    const Lines twice = BodyOf([](TEps& eps) {
        eps.SetFont("Helvetica", false, false, 9);
        eps.SetFont("Helvetica", true, false, 9);
        eps.SetFont("Helvetica", false, false, 10);
    });
    // The bold face is a font of its own and gets its own re-encoding. Going back to the plain
    // face needs only findfont, but scalefont and setfont are written on each call because the
    // size may differ.
    EXPECT_EQ(twice, (Lines{"/Helvetica ReEncodeISOLatin1", "/Helvetica findfont", "9.00000000 scalefont", "setfont",
                            "/Helvetica-Bold ReEncodeISOLatin1", "/Helvetica-Bold findfont", "9.00000000 scalefont",
                            "setfont", "/Helvetica findfont", "10.00000000 scalefont", "setfont"}));
}

TEST(EpsWriter, EveryLatin1CharacterHasItsGlyph)
{
    // Ghostscript itself tells which glyph each character of a shown text maps to in the
    // font as the file sets it up.
    EpsFixture f("glyphs.eps");
    f.Begin(300, 100);
    QString latin1;
    // These 96 codes are the upper half of Latin-1, the part where a font's standard encoding and
    // ISO Latin-1 disagree, so a font left without re-encoding would show up here.
    for (int code = 0xA0; code <= 0xFF; ++code)
        latin1 += QChar(code);
    for (const bool bold : {false, true}) {
        // The first pass uses the oblique face and the second the bold one, so two separately
        // re-encoded fonts are tested. Three texts in each give the 6 shows expected below, in the
        // order of the calls.
        f.eps.SetFont("Helvetica", bold, !bold, 10);
        f.eps.TextCentered(QString::fromUtf8("0° 30° 5 µs -1"), 100, 50);
        f.eps.TextRight(latin1, 280, 20);
        f.eps.TextVertical(QString::fromUtf8("Winkel [°]"), 20, 50);
    }
    f.eps.EndDocument();

    QStringList shows;
    QString error;
    ASSERT_TRUE(ShownGlyphs(f.path, shows, error)) << error.toStdString();
    ASSERT_EQ(shows.size(), 6);
    for (const QString& show : shows) {
        SCOPED_TRACE(show.toStdString());
        EXPECT_FALSE(show.contains(":.notdef"));
        // Each pair is a decimal character code and a glyph name: 176 is 0xB0 and 181 is 0xB5.
        // Code 45 is checked because PostScript's ISOLatin1Encoding has the minus glyph there, and
        // the prolog puts the hyphen back.
        for (const QString& pair : show.split(' ')) {
            if (pair.startsWith("176:")) {
                EXPECT_EQ(pair.toStdString(), "176:degree");
            }
            if (pair.startsWith("181:")) {
                EXPECT_EQ(pair.toStdString(), "181:mu");
            }
            if (pair.startsWith("45:")) {
                EXPECT_EQ(pair.toStdString(), "45:hyphen"); // the minus of labels keeps its look
            }
        }
    }
    EXPECT_EQ(shows[0], "48:zero 176:degree 32:space 51:three 48:zero 176:degree 32:space 53:five 32:space "
                        "181:mu 115:s 32:space 45:hyphen 49:one");
    EXPECT_TRUE(shows[1].contains("176:degree 177:plusminus"));
    EXPECT_TRUE(shows[1].contains("228:adieresis"));
    EXPECT_TRUE(shows[2].contains("176:degree"));
}

TEST(EpsWriter, TextCommands)
{
    // Alignment is left to the interpreter, which alone knows the width of the text. After
    // stringwidth the stack holds wx wy; "exch neg exch" turns this into -wx wy, and rmoveto steps
    // back by the full width. For centred text "2 div" halves the step. The trailing blanks of the
    // first text count towards its width.
    const Lines body = BodyOf([](TEps& eps) {
        eps.SetFont("Helvetica", false, false, 10);
        eps.TextRight("0.5  ", 40, -2.5);
        eps.TextCentered("Frequency [KHz]", 100, 6);
        // After "90 rotate" a point (u, v) lands on the page at (-v, u). The position (15, 50) is
        // therefore written as 50 -15, and "-90 rotate" afterwards puts the axes back for later
        // commands.
        eps.TextVertical("Amplitude [a.u.]", 15, 50);
    });
    const Lines expected = {"/Helvetica ReEncodeISOLatin1", "/Helvetica findfont", "10.00000000 scalefont", "setfont",
                            "40.00000000 -2.50000000 moveto", "(0.5  ) stringwidth", "exch neg exch rmoveto",
                            "(0.5  ) show",
                            "100.00000000 6.00000000 moveto", "(Frequency [KHz]) stringwidth",
                            "exch neg 2 div exch rmoveto", "(Frequency [KHz]) show",
                            "90 rotate", "50.00000000 -15.00000000 moveto", "(Amplitude [a.u.]) stringwidth",
                            "exch neg 2 div exch rmoveto", "(Amplitude [a.u.]) show", "-90 rotate"};
    EXPECT_EQ(body, expected);
}

TEST(EpsWriter, TextsAreEscapedLatin1AndCut)
{
    EXPECT_EQ(TEps::PsString("a(b)c\\d").toStdString(), "(a\\(b\\)c\\\\d)");
    // A caption trying to close the string and run its own code stays one string.
    EXPECT_EQ(TEps::PsString(") show quit (").toStdString(), "(\\) show quit \\()");
    // Control characters are written as three-digit octal codes, 015 for CR, 012 for LF and 011
    // for tab. A line break in a caption therefore cannot break the file's own line structure.
    EXPECT_EQ(TEps::PsString("a\r\nb\tc").toStdString(), "(a\\015\\012b\\011c)");
    // The degree and micro signs go out as their single Latin-1 bytes.
    EXPECT_EQ(TEps::PsString(QString::fromUtf8("90° µs")), QByteArray("(90\xB0 \xB5s)"));
    // At most 255 characters, cut before escaping.
    const QByteArray cut = TEps::PsString(QString(300, 'x'));
    EXPECT_EQ(cut, "(" + QByteArray(255, 'x') + ")");
    // The text has 256 characters, so the closing parenthesis is cut off and the opening one
    // stays. Escaped, that one takes two bytes: 1 + 254 + 2 + 1 = 258. Cutting after escaping
    // could split a backslash from the character it protects.
    EXPECT_EQ(TEps::PsString(QString(254, 'x') + "()").size(), 1 + 254 + 2 + 1);

    // Ghostscript reads a file full of such texts without error.
    BodyOf([](TEps& eps) {
        eps.SetFont("Helvetica", true, true, 10);
        eps.TextCentered(") show quit (", 100, 50);
        eps.TextRight("a\\b(c\r\nd", 100, 30);
        eps.TextVertical(QString::fromUtf8("Winkel [°]"), 10, 50);
    });
}

TEST(EpsWriter, TitleStaysOneCommentLine)
{
    EXPECT_EQ(TEps::TitleText("/tmp/some dir/plot.eps"), "plot.eps");
    // The CR, the LF and the DEL character each become one underscore. A bare line break would end
    // the comment and leave "showpage" as a command on its own line.
    EXPECT_EQ(TEps::TitleText(QString::fromUtf8("a\r\nshowpage\x7f.eps")), "a__showpage_.eps");

    EpsFixture f(QString::fromUtf8("evil\nquit\r.eps"));
    f.Begin(100, 100);
    f.eps.EndDocument();
    const Lines lines = f.AllLines();
    // Exactly 11 lines shows that the line breaks in the file name added none; otherwise "quit"
    // would stand on a line of its own and be executed.
    ASSERT_EQ(lines.size(), 11u); // header, prolog, trailer
    EXPECT_EQ(lines[3], "%%Title: evil_quit_.eps");
}

TEST(EpsWriter, CancelledDialogLeavesWriterSilent)
{
    EpsFixture f;
    // One document first, so there are values to keep.
    f.Begin(100, 100);
    f.eps.SetFillColor(0x00FF0000);
    f.eps.SetFont("Helvetica", false, false, 12);
    f.eps.EndDocument();
    // With the first file gone, the folder is empty, so any file found at the end must come from
    // the cancelled document.
    ASSERT_TRUE(QFile::remove(f.path));

    f.dialogs.Script.FileNames.push_back(""); // Cancel
    f.eps.BeginDocument(640, 480);
    EXPECT_FALSE(f.eps.Active);
    f.eps.SetFillColor(0x000000FF);
    f.eps.SetStrokeColor(0x000000FF);
    f.eps.SetFont("Times", true, false, 30);
    f.eps.SetLineWidth(3);
    f.eps.MoveTo(1, 2);
    f.eps.LineTo(3, 4);
    f.eps.Stroke();
    f.eps.Circle(1, 1, 1);
    f.eps.Rectangle(1, 1, 2, 2);
    f.eps.SetPointCount(2);
    f.eps.Polygon();
    f.eps.ClipRect(0, 0, 1, 1);
    f.eps.ResetClip();
    f.eps.TextRight("x", 1, 1);
    f.eps.TextCentered("x", 1, 1);
    f.eps.TextVertical("x", 1, 1);
    f.eps.EndDocument();

    EXPECT_FALSE(f.eps.Active);
    EXPECT_TRUE(QDir(f.dir.path()).entryList(QDir::Files).isEmpty()) << "a cancelled dialog created a file";
    EXPECT_TRUE(f.dialogs.Script.Messages.empty());
    // The fill is still the blue of the first document, the stroke still the default black and the
    // font size still 12, not 30. The setters called while inactive changed neither the file nor
    // the stored values.
    EXPECT_EQ(f.eps.FillRed, 0.0);
    EXPECT_EQ(f.eps.FillBlue, 1.0);
    EXPECT_EQ(f.eps.StrokeRed, 0.0);
    EXPECT_EQ(f.eps.FontSize, 12.0);
    EXPECT_EQ(f.eps.PointCount, 2); // SetPointCount works while inactive
}

TEST(EpsWriter, StateCarriesOverToTheNextDocument)
{
    EpsFixture f;
    f.Begin(100, 100);
    f.eps.SetFillColor(0x0000FF);
    f.eps.SetStrokeColor(0x00FF00);
    f.eps.EndDocument();

    // The second document sets no colours, so the red fill and green outline found in its file can
    // only come from values kept in the writer. The circle writes both itself, so the file does
    // not depend on the first one. It is read directly because Bytes only reads the fixture's own
    // path.
    const QString second = f.dir.filePath("second.eps");
    f.Begin(100, 100, second);
    f.eps.Circle(50, 50, 10);
    f.eps.EndDocument();

    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("1.00000000 0.00000000 0.00000000 setrgbcolor fill\r\n"));
    EXPECT_TRUE(bytes.contains("0.00000000 1.00000000 0.00000000 setrgbcolor stroke\r\n"));
    EXPECT_TRUE(bytes.contains("%%Title: second.eps\r\n"));
}

TEST(EpsWriter, BeginWhileOpenFinishesTheFirstDocument)
{
    EpsFixture f;
    f.Begin(100, 100);
    f.eps.MoveTo(1, 1);
    // There is no EndDocument before this second start, so BeginDocument itself has to write the
    // trailer and close the first file. Bytes reads that first file below, and the fixture renders
    // both.
    f.Begin(50, 50, f.dir.filePath("b.eps"));
    EXPECT_TRUE(f.eps.Active);
    f.eps.EndDocument();
    EXPECT_TRUE(f.Bytes().endsWith("1.00000000 1.00000000 moveto\r\ngrestore\r\nshowpage\r\n%%EOF\r\n"));
}

TEST(EpsWriter, FileErrorsAreReportedAndSilenceTheWriter)
{
    {
        EpsFixture f;
        const QString missing = f.dir.filePath("no such folder/x.eps");
        f.Begin(100, 100, missing);
        EXPECT_FALSE(f.eps.Active);
        // These calls come before the messages are counted, so the count of one also shows that
        // drawing and ending after a failed start report nothing more.
        f.eps.MoveTo(1, 1);
        f.eps.EndDocument();
        EXPECT_FALSE(QFile::exists(missing));
        ASSERT_EQ(f.dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(f.dialogs.Script.Messages[0].Kind, "error");
        // Only the beginning is compared, since the reason that follows comes from the system and
        // may vary.
        EXPECT_TRUE(f.dialogs.Script.Messages[0].Text.startsWith("Cannot create \"" + missing + "\""))
            << f.dialogs.Script.Messages[0].Text.toStdString();

        // The writer recovers: the next document is written in full.
        f.Begin(100, 100);
        EXPECT_TRUE(f.eps.Active);
        f.eps.EndDocument();
        EXPECT_TRUE(f.Bytes().endsWith("%%EOF\r\n"));
    }
    // This Linux device can be opened, but every write to it fails for lack of space. Systems
    // without it skip this part.
    if (QFile::exists("/dev/full")) {
        // A full disk: the write fails, is reported once, and the rest is silent.
        EpsFixture f;
        f.Begin(100, 100, "/dev/full");
        // Each line takes at least 30 bytes, 150000 in all, so there are many points at which the
        // failure can be met before EndDocument. Still only one message may appear.
        for (int i = 0; i < 5000; ++i)
            f.eps.LineTo(i, i);
        f.eps.EndDocument();
        EXPECT_FALSE(f.eps.Active);
        ASSERT_EQ(f.dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(f.dialogs.Script.Messages[0].Text, "Cannot write \"/dev/full\": No space left on device")
            << f.dialogs.Script.Messages[0].Text.toStdString();
    }
}

TEST(EpsWriter, GhostscriptDrawsShapesWhereTheyWereAsked)
{
    // y runs upwards in the file and downwards in the image: image row = 100 - y.
    EpsFixture f;
    // Each shape has the same fill and outline colour, and the pixels checked below lie well
    // inside or outside the edges, so neither line width nor edge smoothing affects the exact
    // colour comparison.
    f.Begin(200, 100);
    f.eps.SetLineWidth(1);
    f.eps.SetFillColor(0x0000FF);   // red
    f.eps.SetStrokeColor(0x0000FF);
    f.eps.Rectangle(20, 10, 60, 40);
    f.eps.SetFillColor(0xFF0000);   // blue
    f.eps.SetStrokeColor(0xFF0000);
    f.eps.Circle(150, 70, 10);
    f.eps.ClipRect(0, 0, 100, 100);
    f.eps.SetFillColor(0x008000);
    f.eps.SetStrokeColor(0x008000);
    f.eps.Rectangle(90, 80, 130, 95);  // right part clipped away
    f.eps.ResetClip();
    f.eps.EndDocument();

    QImage image;
    QString error;
    ASSERT_TRUE(RenderEps(f.path, image, error)) << error.toStdString();
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixel(40, 75), qRgb(255, 0, 0));   // inside the rectangle (y 25)
    EXPECT_EQ(image.pixel(40, 55), qRgb(255, 255, 255)); // above it (y 45)
    EXPECT_EQ(image.pixel(150, 30), qRgb(0, 0, 255));  // circle centre (y 70)
    // Row 15 is y 85, above the circle's top at 70 + 10 = 80, so the page is still white there.
    EXPECT_EQ(image.pixel(150, 15), qRgb(255, 255, 255));
    // Row 12 is y 88, within the rectangle's 80 to 95. The clip ends at x 100, so x 95 is painted
    // and x 110, although inside the rectangle, is not.
    EXPECT_EQ(image.pixel(95, 12), qRgb(0, 128, 0));   // inside the clip
    EXPECT_EQ(image.pixel(110, 12), qRgb(255, 255, 255)); // clipped
}

TEST(EpsWriter, GhostscriptCheckCatchesBrokenPostScript)
{
    // The rendering check of the other tests is only worth something if it fails on bad files.
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.eps");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header is well formed, so the failure must come from the body: the string is already
    // closed, and a lone closing parenthesis is a syntax error in PostScript.
    file.write("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 100 100\r\n(unbalanced) ) show\r\nshowpage\r\n");
    file.close();
    QImage image;
    QString error;
    EXPECT_FALSE(RenderEps(path, image, error));
    EXPECT_FALSE(error.isEmpty());
    // A file that does not exist must fail too, or a test whose writer produced nothing could pass
    // its rendering check.
    EXPECT_FALSE(RenderEps(dir.filePath("missing.eps"), image, error));
}
