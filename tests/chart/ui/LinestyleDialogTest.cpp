// LinestyleDialogTest.cpp -- TLinestyleDialog: values in and out through Execute (driven on
// the visible modal dialog by a timer), clamping, and the preview's pixels.
#include "chart/ui/UnitLinestyleDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

struct Values
{
    int style, lineWidth, pointSize, axisWidth;
    bool operator==(const Values& o) const
    {
        return style == o.style && lineWidth == o.lineWidth && pointSize == o.pointSize && axisWidth == o.axisWidth;
    }
};

std::ostream& operator<<(std::ostream& os, const Values& v)
{
    return os << "{style " << v.style << ", line " << v.lineWidth << ", point " << v.pointSize << ", axis "
              << v.axisWidth << "}";
}

Values fieldsOf(const TLinestyleDialog& d) { return {d.Style, d.LineWidth, d.PointSize, d.AxisWidth}; }

void setFields(TLinestyleDialog& d, const Values& v, TColor color = clRed)
{
    d.Style = static_cast<std::uint8_t>(v.style);
    d.LineWidth = v.lineWidth;
    d.PointSize = v.pointSize;
    d.AxisWidth = v.axisWidth;
    d.Color = color;
}

/// Runs Execute; `onShown` runs inside the modal loop on the visible dialog and must close
/// it. Fails (instead of hanging) if the dialog was not modal and visible then.
void executeWith(TLinestyleDialog& d, const std::function<void()>& onShown)
{
    bool ran = false;
    QTimer::singleShot(0, &d, [&] {
        ran = true;
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        onShown();
        if (d.isVisible())
            d.reject();
    });
    d.Execute();
    EXPECT_TRUE(ran) << "Execute returned without running its modal loop";
}

QRgb rgbOf(TColor c) { return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

} // namespace

TEST(LinestyleDialog, LayoutAndTexts)
{
    TLinestyleDialog d;
    EXPECT_EQ(d.windowTitle(), "Line style");
    // The design's 440 x 159 for its 8 point font; more where the texts need it.
    EXPECT_GE(d.width(), 440);
    EXPECT_GE(d.height(), 159);
    EXPECT_EQ(d.RadioGroup1->title(), "Data points");
    const QStringList expected = {"line", "emty circles", "filled circles", "squares", "filled polygon"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.RadioButtons->button(i)->text(), expected[i]);
    EXPECT_EQ(d.SelectedItem(), 0);
    EXPECT_EQ(d.Button1->text(), "OK");
    EXPECT_EQ(d.Button2->text(), "Abbrechen");
    EXPECT_EQ(d.Label1->text(), "Line width");
    EXPECT_EQ(d.Label2->text(), "Point size");
    EXPECT_EQ(d.Label3->text(), "Axis width");
    EXPECT_EQ(d.UpDown1->maximum(), 10);
    EXPECT_EQ(d.UpDown2->maximum(), 15);
    EXPECT_EQ(d.UpDown3->maximum(), 10);
    EXPECT_EQ(d.UpDown1->value(), 1);
    EXPECT_EQ(d.UpDown2->value(), 5);
    EXPECT_EQ(d.UpDown3->value(), 1);
    EXPECT_EQ(d.Image1->size(), QSize(120, 120));
    EXPECT_TRUE(d.Bevel2->geometry().contains(d.Image1->geometry()));
    EXPECT_EQ(d.Preview.size(), QSize(120, 120)); // drawn at creation
}

TEST(LinestyleDialog, ControlsAreSizedFromTheirTexts)
{
    // With any font every text fits its control: no radio label is cut, and no control
    // runs into its neighbour or out of the dialog.
    for (const int points : {8, 12, 18}) {
        SCOPED_TRACE(points);
        TLinestyleDialog d;
        QFont font("DejaVu Serif");
        font.setPointSize(points);
        d.setFont(font);
        d.show(); // the group's layout places the buttons
        QApplication::processEvents();
        const QRect dialog(QPoint(0, 0), d.size());
        const QRect group = d.RadioGroup1->geometry();
        EXPECT_TRUE(dialog.contains(group));
        for (QAbstractButton* button : d.RadioButtons->buttons()) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_GE(button->height(), button->sizeHint().height());
            EXPECT_TRUE(QRect(QPoint(0, 0), group.size()).contains(button->geometry()));
        }
        for (QWidget* w : std::initializer_list<QWidget*>{d.Label1, d.Label2, d.Label3, d.UpDown1, d.UpDown2, d.UpDown3,
                                                          d.Button1, d.Button2}) {
            EXPECT_GE(w->width(), w->sizeHint().width());
            EXPECT_GE(w->height(), w->sizeHint().height());
            EXPECT_TRUE(dialog.contains(w->geometry()));
            EXPECT_FALSE(w->geometry().intersects(group));
            EXPECT_FALSE(w->geometry().intersects(d.Bevel2->geometry()));
        }
        EXPECT_FALSE(d.Label1->geometry().intersects(d.UpDown1->geometry()));
        EXPECT_FALSE(d.Button1->geometry().intersects(d.Button2->geometry()));
        EXPECT_TRUE(dialog.contains(d.Bevel2->geometry()));
        EXPECT_EQ(d.Image1->size(), QSize(120, 120));
        d.hide();
    }
}

TEST(LinestyleDialog, CancelAndUnchangedOkReturnTheValuesPassedIn)
{
    TLinestyleDialog d;
    const Values passed{psSquares, 3, 7, 2};

    // "Abbrechen" after changing everything.
    setFields(d, passed);
    executeWith(d, [&] {
        EXPECT_EQ(d.SelectedItem(), psSquares);
        EXPECT_EQ(d.UpDown1->value(), 3);
        EXPECT_EQ(d.UpDown2->value(), 7);
        EXPECT_EQ(d.UpDown3->value(), 2);
        d.RadioButtons->button(psFilledPolygon)->click();
        d.UpDown1->setValue(9);
        d.UpDown2->setValue(1);
        d.UpDown3->setValue(10);
        d.Button2->click();
    });
    EXPECT_EQ(fieldsOf(d), passed);

    // Escape / closing the window is a cancel too.
    executeWith(d, [&] {
        d.UpDown1->setValue(8);
        d.reject();
    });
    EXPECT_EQ(fieldsOf(d), passed);

    // "OK" without changes: the controls show the passed values again (not the ones left
    // from the cancelled run) and come back unchanged.
    executeWith(d, [&] { d.Button1->click(); });
    EXPECT_EQ(fieldsOf(d), passed);
    EXPECT_EQ(d.Color, clRed);
}

TEST(LinestyleDialog, OkTakesTheChosenValues)
{
    TLinestyleDialog d;
    setFields(d, {psLine, 1, 5, 1});
    executeWith(d, [&] {
        d.RadioButtons->button(psEmptyCircles)->click();
        d.UpDown1->setValue(4);
        d.UpDown2->setValue(15);
        d.UpDown3->setValue(6);
        d.Button1->click();
    });
    EXPECT_EQ(fieldsOf(d), (Values{psEmptyCircles, 4, 15, 6}));

    // The next use starts from the caller's values, whatever the dialog kept.
    setFields(d, {psFilledPolygon, 2, 3, 4});
    executeWith(d, [&] { d.Button1->click(); });
    EXPECT_EQ(fieldsOf(d), (Values{psFilledPolygon, 2, 3, 4}));
}

TEST(LinestyleDialog, ValuesOutsideTheRangesComeBackClampedOnOk)
{
    TLinestyleDialog d;
    // A style beyond 0..4 selects nothing and survives OK; widths are clamped by the
    // up-downs, so OK hands back values the charts can draw.
    setFields(d, {7, 20, 0, 11});
    executeWith(d, [&] {
        EXPECT_EQ(d.SelectedItem(), -1);
        d.Button1->click();
    });
    EXPECT_EQ(fieldsOf(d), (Values{7, 10, 1, 10}));

    // Cancel still returns them untouched.
    setFields(d, {7, 20, 0, 11});
    executeWith(d, [&] { d.Button2->click(); });
    EXPECT_EQ(fieldsOf(d), (Values{7, 20, 0, 11}));
}

TEST(LinestyleDialog, PreviewPixels)
{
    const TColor blue = clBlue;
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    TLinestyleDialog d;
    d.Color = blue;

    struct Probe
    {
        int x, y;
        QRgb rgb;
    };
    struct Case
    {
        const char* name;
        int item, lineWidth, pointSize, axisWidth;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"frame only when nothing is selected", -1, 1, 5, 1,
         {{10, 10, black}, {60, 10, black}, {110, 60, black}, {60, 110, black}, {20, 100, white}, {60, 60, white}}},
        {"line through the sample points", psLine, 1, 5, 1,
         {{20, 100, rgbOf(blue)}, {55, 55, rgbOf(blue)}, {100, 20, rgbOf(blue)}, {60, 100, white}}},
        {"empty circles: white inside, coloured rim", psEmptyCircles, 1, 5, 1,
         {{40, 40, white}, {35, 40, rgbOf(blue)}, {40, 35, rgbOf(blue)}, {55, 55, white}}},
        {"filled circles", psFilledCircles, 1, 5, 1, {{40, 40, rgbOf(blue)}, {42, 42, rgbOf(blue)}, {47, 40, white}}},
        // Point size 15: the squares at 20 and 100 reach beyond the frame.
        {"squares of size 15 cross the frame", psSquares, 1, 15, 1,
         {{20, 100, rgbOf(blue)}, {6, 100, rgbOf(blue)}, {20, 114, rgbOf(blue)}, {100, 6, rgbOf(blue)},
          {113, 20, rgbOf(blue)}, {10, 60, black}, {4, 100, white}}},
        {"filled polygon closed along the bottom", psFilledPolygon, 1, 5, 3,
         {{30, 105, rgbOf(blue)}, {90, 60, rgbOf(blue)}, {60, 30, white}, {105, 60, white}, {60, 10, black}}},
        {"wide axis pen", -1, 1, 5, 5, {{10, 60, black}, {12, 60, black}, {8, 60, black}, {14, 60, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.UpDown1->setValue(c.lineWidth);
        d.UpDown2->setValue(c.pointSize);
        d.UpDown3->setValue(c.axisWidth);
        d.SelectItem(c.item); // the preview follows at once
        ASSERT_EQ(d.Preview.size(), QSize(120, 120));
        for (const Probe& p : c.probes) {
            EXPECT_EQ(d.Preview.pixel(p.x, p.y), p.rgb)
                << "pixel (" << p.x << ", " << p.y << ") is " << std::hex << d.Preview.pixel(p.x, p.y)
                << ", expected " << p.rgb;
        }
    }
}

TEST(LinestyleDialog, PreviewFollowsTheControlsWhileShown)
{
    TLinestyleDialog d;
    setFields(d, {psLine, 1, 5, 1}, clGreen);
    QImage atShow, afterSquares, afterSize;
    executeWith(d, [&] {
        atShow = d.Preview;
        d.RadioButtons->button(psSquares)->click();
        afterSquares = d.Preview;
        d.UpDown2->setValue(15);
        afterSize = d.Preview;
        d.Button2->click();
    });
    EXPECT_EQ(atShow.pixel(60, 100), qRgb(255, 255, 255));
    EXPECT_EQ(afterSquares.pixel(40, 40), rgbOf(clGreen));
    EXPECT_EQ(afterSquares.pixel(6, 100), qRgb(255, 255, 255));
    EXPECT_EQ(afterSize.pixel(6, 100), rgbOf(clGreen));
    EXPECT_EQ(d.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32), afterSize);
}
