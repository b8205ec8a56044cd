// UnitLinestyleDialog.h -- TLinestyleDialog: the modal "Line style" dialog in which the user
// sets a data set's point style, line width and point size and the chart's axis width, with a
// preview drawn in the set's colour. One global instance, created at program start.
#pragma once

#include "common/UnitDataType.h"

#include <QDialog>
#include <QImage>
#include <cstdint>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TLinestyleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLinestyleDialog(QWidget* parent = nullptr);

    /// Loads the up-downs from the fields (each only when within its maximum), draws the
    /// preview and runs the dialog modally. "OK" writes the chosen values into the fields,
    /// "Abbrechen" (or Escape, or closing the window) leaves them as the caller set them;
    /// the caller sees the outcome only in the fields.
    ///
    /// Protocol: set Style, LineWidth, PointSize, AxisWidth and Color, call Execute, read
    /// back Style, LineWidth, PointSize and AxisWidth. Color is only read.
    void Execute();

    /// Redraws Preview (and Image1) from the current radio and up-down settings.
    void DrawPreview();
    /// What showing the dialog does: the controls take the fields' values (an up-down clamps
    /// a value outside its range; a Style outside 0..4 selects no item).
    void FormShow();
    void RadioGroup1Click();
    /// "OK": Style = selected item (kept when none is selected), the three widths from the
    /// up-downs, then close.
    void Button1Click();
    /// "Abbrechen": close, fields unchanged.
    void Button2Click();

    /// Selected radio item 0..4, or -1 when none is selected.
    int SelectedItem() const;
    /// Selects item 0..4; any other value clears the selection.
    void SelectItem(int item);

    // Values passed in and read back.
    std::uint8_t Style = psLine;
    std::int32_t LineWidth = 1;
    std::int32_t PointSize = 5;
    std::int32_t AxisWidth = 1;
    TColor Color = clBlack;

    /// The 120 x 120 preview as last drawn (what Image1 shows).
    QImage Preview;

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioButtons = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* UpDown1 = nullptr; ///< line width 1..10 (edit and up-down in one)
    QSpinBox* UpDown2 = nullptr; ///< point size 1..15
    QSpinBox* UpDown3 = nullptr; ///< axis width 1..10
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    /// Places the controls: the design's places and sizes (a 440 x 159 dialog) where the
    /// texts fit in them, otherwise wider and taller from the texts' own sizes, so that no
    /// label is cut whatever the font. Runs again when the font changes.
    void LayoutControls();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

extern TLinestyleDialog* LinestyleDialog;
