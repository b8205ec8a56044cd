// UnitLinestyleDialog.cpp -- TLinestyleDialog: the "Line style" dialog and its preview.
#include "chart/ui/UnitLinestyleDialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

// Lets the user edit drawing attributes through public fields that serve as both input and output.
// Execute loads the fields into the controls and runs the dialog modally; showing it loads them
// again through FormShow, and only the OK handler copies the controls back. The preview is drawn
// from the controls rather than the fields, apart from the colour, so it follows edits that have
// not been accepted yet. Control positions are computed from text sizes and recomputed when the
// font changes.
TLinestyleDialog* LinestyleDialog = nullptr;

namespace {

// DrawPreview uses fixed coordinates from 10 to 110 that assume this size, so changing it means
// changing those points too.
constexpr int previewSize = 120;

QColor toQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

QPen previewPen(const QColor& color, int width)
{
    // Wide pens of the preview have round ends and joins, like the chart's own.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

/// The box from (x1, y1) to (x2, y2) with the right and bottom edge left out, so that a
/// one-pixel outline covers exactly x1..x2-1 and y1..y2-1.
QRect boxOf(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1); }

QSpinBox* makeUpDown(QWidget* parent, int maximum, int initial)
{
    // The lower limit of 1 means that no width or point size of zero can come back from the
    // dialog.
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, maximum);
    spin->setValue(initial);
    return spin;
}

} // namespace

TLinestyleDialog::TLinestyleDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Line style");
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    RadioGroup1 = new QGroupBox("Data points", this);
    auto* radioLayout = new QVBoxLayout(RadioGroup1);
    RadioButtons = new QButtonGroup(this);
    // The order matters: each index becomes the button's id, which DrawPreview compares with the
    // point style constants and Button1Click stores as Style.
    const std::array<const char*, 5> items = {"line", "emty circles", "filled circles", "squares",
                                              "filled polygon"};
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(items[static_cast<std::size_t>(i)], RadioGroup1);
        radioLayout->addWidget(button);
        RadioButtons->addButton(button, i);
    }
    // Selected before the signals are connected, so this does not trigger a preview; the
    // constructor draws the first one at its end.
    RadioButtons->button(0)->setChecked(true);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel2 = new QFrame(this);
    Bevel2->setFrameShape(QFrame::Box);
    Bevel2->setFrameShadow(QFrame::Sunken);

    Image1 = new QLabel(this);

    Label1 = new QLabel("Line width", this);
    Label2 = new QLabel("Point size", this);
    Label3 = new QLabel("Axis width", this);
    UpDown1 = makeUpDown(this, 10, 1);
    UpDown2 = makeUpDown(this, 15, 5);
    UpDown3 = makeUpDown(this, 10, 1);

    Button1 = new QPushButton("OK", this);
    Button2 = new QPushButton("Abbrechen", this);
    LayoutControls();

    // Every change of style or value, by the user or by FormShow, redraws the preview.
    connect(RadioButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Switching items in the group toggles two buttons, one off and one on. Reacting only to
        // the one switched on redraws once.
        if (checked)
            RadioGroup1Click();
    });
    for (QSpinBox* spin : {UpDown1, UpDown2, UpDown3})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) { DrawPreview(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    DrawPreview(); // FormCreate
}

void TLinestyleDialog::LayoutControls()
{
    // The design's places (for its 8 point font) are the minimum; every size grows to what
    // its text needs, and everything right of or below a grown control moves along.
    constexpr int gap = 6;
    // When every text fits, the group is 105 x 142, which puts bevelX at 16 + 105 + 6 = 127 and
    // labelX at 151. The later positions build on these values, so the order of the calculations
    // matters.
    const QSize groupHint = RadioGroup1->sizeHint();
    const int groupWidth = std::max(105, groupHint.width());
    const int groupHeight = std::max(142, groupHint.height());
    RadioGroup1->setGeometry(16, 8, groupWidth, groupHeight);

    const int bevelX = 16 + groupWidth + gap;
    const int labelX = bevelX + 24;
    int labelWidth = 0;
    int labelHeight = 0;
    for (QLabel* label : {Label1, Label2, Label3}) {
        labelWidth = std::max(labelWidth, label->sizeHint().width());
        labelHeight = std::max(labelHeight, label->sizeHint().height());
    }
    int spinWidth = 48;
    int spinHeight = 21;
    for (QSpinBox* spin : {UpDown1, UpDown2, UpDown3}) {
        spinWidth = std::max(spinWidth, spin->sizeHint().width());
        spinHeight = std::max(spinHeight, spin->sizeHint().height());
    }
    // The spin boxes share one column to the right of the widest label. At the minimum it starts
    // at 151 + 61 = 212, and it moves right once a label is wider than 55.
    const int spinX = std::max(labelX + 61, labelX + labelWidth + gap);
    const int rowStep = std::max(27, std::max(spinHeight, labelHeight) + gap);
    QLabel* labels[] = {Label1, Label2, Label3};
    QSpinBox* spins[] = {UpDown1, UpDown2, UpDown3};
    for (int row = 0; row < 3; ++row) {
        const int y = 30 + row * rowStep;
        spins[row]->setGeometry(spinX, y, spinWidth, spinHeight);
        // Centres the label on its spin box, at least 3 pixels down: a spin box 31 high with a
        // label 17 high gives an offset of 7.
        labels[row]->setGeometry(labelX, y + std::max(3, (spinHeight - labelHeight) / 2), labelWidth, labelHeight);
    }
    const int rowsBottom = 30 + 2 * rowStep + spinHeight;

    int buttonWidth = 75;
    int buttonHeight = 25;
    for (QPushButton* button : {Button1, Button2}) {
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    }
    // The bevel must hold the spin box column and be as wide as the two buttons below it. With the
    // minimum sizes the second term is 212 + 48 + 23 - 127 = 156, the same as the first.
    const int bevelWidth = std::max({156, spinX + spinWidth + 23 - bevelX, 2 * buttonWidth + gap});
    const int bevelHeight = std::max(109, rowsBottom + 15 - 11);
    Bevel1->setGeometry(bevelX, 11, bevelWidth, bevelHeight);
    // At the minimum sizes the rows end at 105, the bevel is 109 high and the buttons start at 11
    // + 109 + 6 = 126.
    const int buttonY = std::max(126, 11 + bevelHeight + gap);
    Button1->setGeometry(bevelX, buttonY, buttonWidth, buttonHeight);
    Button2->setGeometry(bevelX + buttonWidth + gap, buttonY, buttonWidth, buttonHeight);

    const int previewX = bevelX + bevelWidth + gap;
    Bevel2->setGeometry(previewX, 8, 142, 142);
    Image1->setGeometry(previewX + 9, 18, previewSize, previewSize);

    // The minimum sizes give 289 + 142 + 9 = 440 for the width, and all three height terms come to
    // 159.
    const int width = previewX + 142 + 9;
    const int height = std::max({159, 8 + groupHeight + 9, buttonY + buttonHeight + 8});
    setFixedSize(width, height);
}

void TLinestyleDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The constructor's own setFont can arrive here before any control exists. Button2 is the last
    // control created, so once it is set LayoutControls can use them all.
    if (event->type() == QEvent::FontChange && Button2 != nullptr)
        LayoutControls();
}

void TLinestyleDialog::Execute()
{
    // A value above the maximum is skipped here but clamped by FormShow: a LineWidth of 12 shows
    // as 10, and OK then writes back 10.
    if (LineWidth <= UpDown1->maximum())
        UpDown1->setValue(LineWidth);
    if (PointSize <= UpDown2->maximum())
        UpDown2->setValue(PointSize);
    if (AxisWidth <= UpDown3->maximum())
        UpDown3->setValue(AxisWidth);
    DrawPreview();
    exec(); // showEvent runs FormShow
}

void TLinestyleDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLinestyleDialog::FormShow()
{
    SelectItem(Style);
    UpDown1->setValue(LineWidth);
    UpDown2->setValue(PointSize);
    UpDown3->setValue(AxisWidth);
    // The spin boxes signal only real changes, so without this call a new Color with otherwise
    // equal values would leave the old preview standing.
    DrawPreview();
}

int TLinestyleDialog::SelectedItem() const { return RadioButtons->checkedId(); }

void TLinestyleDialog::SelectItem(int item)
{
    if (item >= 0 && item <= 4) {
        RadioButtons->button(item)->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go.
    RadioButtons->setExclusive(false);
    for (QAbstractButton* button : RadioButtons->buttons())
        button->setChecked(false);
    RadioButtons->setExclusive(true);
    // The toggle handler ignores buttons being switched off, so clearing the selection has to
    // redraw explicitly.
    DrawPreview();
}

void TLinestyleDialog::RadioGroup1Click() { DrawPreview(); }

void TLinestyleDialog::Button1Click()
{
    const int item = SelectedItem();
    // Without a selection the id is -1, which the cast would turn into 255; the test keeps the
    // caller's Style instead.
    if (item >= 0 && item <= 4)
        Style = static_cast<std::uint8_t>(item);
    LineWidth = UpDown1->value();
    PointSize = UpDown2->value();
    AxisWidth = UpDown3->value();
    // The fields are filled before the dialog closes, because the caller reads them as soon as
    // Execute returns.
    accept();
}

void TLinestyleDialog::Button2Click() { reject(); }

void TLinestyleDialog::DrawPreview()
{
    if (Preview.isNull())
        Preview = QImage(previewSize, previewSize, QImage::Format_RGB32);
    QPainter p(&Preview);
    p.setRenderHint(QPainter::Antialiasing, false);

    p.fillRect(0, 0, previewSize, previewSize, Qt::white);

    const int axisWidth = UpDown3->value();
    // The frame stands for the chart's axes, so it takes the axis width and stays black whatever
    // the set's colour.
    p.setPen(previewPen(Qt::black, axisWidth));
    p.setBrush(Qt::white);
    // The first corner is repeated because a polyline does not close itself.
    const QPoint frame[] = {{10, 10}, {110, 10}, {110, 110}, {10, 110}, {10, 10}};
    p.drawPolyline(frame, 5);

    const QColor color = toQColor(Color);
    const int lineWidth = UpDown1->value();
    const int s = UpDown2->value();
    const QPoint samples[] = {{20, 100}, {40, 40}, {70, 70}, {100, 20}};

    switch (SelectedItem()) {
    case psLine:
        p.setPen(previewPen(color, lineWidth));
        p.drawPolyline(samples, 4);
        break;
    case psEmptyCircles:
    case psFilledCircles:
        p.setBrush(SelectedItem() == psEmptyCircles ? QColor(Qt::white) : color);
        p.setPen(previewPen(color, lineWidth));
        // The point size is a half-width: with s = 5 the sample at (40, 40) gets a box from 35 to
        // 45, and a one-pixel outline covers 35 to 44.
        for (const QPoint& pt : samples)
            p.drawEllipse(boxOf(pt.x() - s, pt.y() - s, pt.x() + s, pt.y() + s));
        break;
    case psSquares:
        p.setBrush(color);
        p.setPen(previewPen(color, lineWidth));
        for (const QPoint& pt : samples)
            p.drawRect(boxOf(pt.x() - s, pt.y() - s, pt.x() + s, pt.y() + s));
        break;
    case psFilledPolygon: {
        p.setBrush(color);
        // This style is outlined with the axis width, so the line width setting has no effect on
        // its preview.
        p.setPen(previewPen(color, axisWidth));
        // The four sample points are extended down to y = 110, the frame's lower edge, so the area
        // under the curve is filled.
        const QPoint area[] = {{20, 110}, {20, 100}, {40, 40}, {70, 70}, {100, 20}, {100, 110}};
        p.drawPolygon(area, 6);
        break;
    }
    default:
        break; // no item selected: frame only
    }
    // Painting ends before the finished image is converted for the label.
    p.end();
    if (Image1)
        Image1->setPixmap(QPixmap::fromImage(Preview));
}
