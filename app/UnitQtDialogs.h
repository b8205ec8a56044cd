// UnitQtDialogs.h -- TQtDialogs: the program's dialogs seam on Qt message boxes and common
// dialogs. main() installs one instance with SetDialogs; tests never do.
#pragma once

#include "common/UnitDialogs.h"

#include <QColor>
#include <QString>

class QWidget;

/// Qt's common dialogs keep state between runs (the file dialog's last folder and history,
/// the colour dialog's custom colours) in the user's QtProject.conf, and read it back.
/// Wavelore keeps nothing between runs: this points the user's settings store at a place
/// that can hold no file, so nothing is written there or read from there. Call once in
/// main, before any dialog exists.
void KeepNoSettingsBetweenRuns();

class TQtDialogs : public TDialogs
{
public:
    void Error(const QString& text) override;
    void Message(const QString& text) override;
    void SystemMessage(const QString& title, const QString& text) override;
    bool OpenFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool ChooseColor(TColor& color) override;
    bool ChooseFont(QFont& font) override;
    bool Print(QPrinter& printer) override;
    bool PrinterSetup(QPrinter& printer) override;
    /// Runs the global LinestyleDialog: values in, Execute, Style/LineWidth/PointSize/
    /// AxisWidth back (never Color). Leaves `values` alone when the dialog does not exist.
    void LineStyle(TLineStyleValues& values) override;

private:
    static QWidget* owner();
    QColor lastColor_ = Qt::black; ///< the colour dialog opens on its own last answer
    QString lastFolder_;           ///< every file dialog opens where the last one was answered
};
