// UnitLinestyleDialog.cpp -- TLinestyleDialog: the "Line style" dialog and its preview.
#include "chart/ui/UnitLinestyleDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>

TLinestyleDialog* LinestyleDialog = nullptr;

namespace {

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

QSpinBox* makeUpDown(QWidget* parent, int y, int maximum, int initial)
{
    auto* spin = new QSpinBox(parent);
    spin->setGeometry(212, y, 48, 21);
    spin->setRange(1, maximum);
    spin->setValue(initial);
    return spin;
}

} // namespace

TLinestyleDialog::TLinestyleDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Line style");
    setFixedSize(440, 159);
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    RadioGroup1 = new QGroupBox("Data points", this);
    RadioGroup1->setGeometry(16, 8, 105, 142);
    auto* radioLayout = new QVBoxLayout(RadioGroup1);
    RadioButtons = new QButtonGroup(this);
    const std::array<const char*, 5> items = {"line", "emty circles", "filled circles", "squares",
                                              "filled polygon"};
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(items[static_cast<std::size_t>(i)], RadioGroup1);
        radioLayout->addWidget(button);
        RadioButtons->addButton(button, i);
    }
    RadioButtons->button(0)->setChecked(true);

    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(127, 11, 156, 109);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel2 = new QFrame(this);
    Bevel2->setGeometry(289, 8, 142, 142);
    Bevel2->setFrameShape(QFrame::Box);
    Bevel2->setFrameShadow(QFrame::Sunken);

    Image1 = new QLabel(this);
    Image1->setGeometry(298, 18, previewSize, previewSize);

    Label1 = new QLabel("Line width", this);
    Label1->move(151, 33);
    Label2 = new QLabel("Point size", this);
    Label2->move(151, 60);
    Label3 = new QLabel("Axis width", this);
    Label3->move(151, 87);
    UpDown1 = makeUpDown(this, 30, 10, 1);
    UpDown2 = makeUpDown(this, 57, 15, 5);
    UpDown3 = makeUpDown(this, 84, 10, 1);

    Button1 = new QPushButton("OK", this);
    Button1->setGeometry(127, 126, 75, 25);
    Button2 = new QPushButton("Abbrechen", this);
    Button2->setGeometry(208, 126, 75, 25);

    // Every change of style or value, by the user or by FormShow, redraws the preview.
    connect(RadioButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    for (QSpinBox* spin : {UpDown1, UpDown2, UpDown3})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) { DrawPreview(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    DrawPreview(); // FormCreate
}

void TLinestyleDialog::Execute()
{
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
    DrawPreview();
}

void TLinestyleDialog::RadioGroup1Click() { DrawPreview(); }

void TLinestyleDialog::Button1Click()
{
    const int item = SelectedItem();
    if (item >= 0 && item <= 4)
        Style = static_cast<std::uint8_t>(item);
    LineWidth = UpDown1->value();
    PointSize = UpDown2->value();
    AxisWidth = UpDown3->value();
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
    p.setPen(previewPen(Qt::black, axisWidth));
    p.setBrush(Qt::white);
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
        p.setPen(previewPen(color, axisWidth));
        const QPoint area[] = {{20, 110}, {20, 100}, {40, 40}, {70, 70}, {100, 20}, {100, 110}};
        p.drawPolygon(area, 6);
        break;
    }
    default:
        break; // no item selected: frame only
    }
    p.end();
    if (Image1)
        Image1->setPixmap(QPixmap::fromImage(Preview));
}
