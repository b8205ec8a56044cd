// Unit6.h -- TForm6: the version window (program name, date and a picture).
#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

class TForm6 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    /// Builds the picture and the Close button on first show: both cost more at start-up
    /// than the rest of the window together (the standard Close icon above all).
    void setVisible(bool visible) override;

    QLabel* Image1 = nullptr; ///< the 300 x 100 picture

    /// The picture, drawn by code: a resonance spectrum with three peaks on a dark field.
    static QPixmap VersionPicture();

private:
    void BuildPictureAndButtons();
    bool FPictureBuilt = false;
};

extern TForm6* Form6;
