// Unit6.cpp -- TForm6: the version window.
#include "app/Unit6.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Sets up a small fixed-size dialog in two stages: the constructor lays out the text rows and an
// empty picture label, and the first call that makes the window visible paints the picture and
// adds the button row. A flag shared by both stages keeps the second from running twice. The
// picture is computed from a formula, so no image file is needed.
TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Version");
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Version:", this), 0, 0);
    grid->addWidget(new QLabel("Wavelore 8.1", this), 0, 1);
    grid->addWidget(new QLabel("Date:", this), 1, 0);
    grid->addWidget(new QLabel("February 13, 2016", this), 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    // The label takes its full size while still empty, so the picture set later fits without
    // moving the layout.
    Image1 = new QLabel(this);
    Image1->setFixedSize(300, 100);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);

    setFixedSize(333, 230);
    // Needs the fixed size set just above, since rect() supplies the half-size: 333 x 230 gives an
    // offset of (166, 114).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm6::setVisible(bool visible)
{
    // show() and exec() both arrive here. Building before the base call means the window first
    // appears complete.
    if (visible && !FPictureBuilt)
        BuildPictureAndButtons();
    QDialog::setVisible(visible);
}

void TForm6::BuildPictureAndButtons()
{
    FPictureBuilt = true;
    Image1->setPixmap(VersionPicture());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    layout()->addWidget(buttons);
}

QPixmap TForm6::VersionPicture()
{
    QPixmap picture(300, 100);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 100);
    background.setColorAt(0, QColor(20, 30, 70));
    background.setColorAt(1, QColor(5, 10, 25));
    painter.fillRect(picture.rect(), background);

    // Three driven-oscillator peaks over the width of the picture.
    struct Peak { double Centre, Width, Height; };
    const Peak peaks[] = {{70, 6, 0.8}, {160, 9, 0.55}, {235, 5, 0.95}};
    QPainterPath curve;
    for (int x = 0; x < 300; ++x) {
        double y = 0.03;
        // A peak adds its full Height at Centre and half of it one Width away: the first gives 0.8
        // at x = 70 and 0.4 at x = 76.
        for (const Peak& p : peaks)
            y += p.Height / (1.0 + std::pow((x - p.Centre) / p.Width, 2));
        // Pixel rows grow downwards, so y = 0 lands on row 92 and y = 1 on row 12; the cap keeps
        // overlapping peaks from rising above that.
        const double py = 92 - 80 * std::min(y, 1.0);
        if (x == 0)
            curve.moveTo(x, py);
        else
            curve.lineTo(x, py);
    }
    painter.setPen(QPen(QColor(255, 200, 60), 2));
    painter.drawPath(curve);

    QFont font = painter.font();
    font.setPointSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 4, 200, 30), Qt::AlignLeft | Qt::AlignTop, "Wavelore");
    return picture;
}
