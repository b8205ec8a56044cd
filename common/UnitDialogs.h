// UnitDialogs.h -- the one door to every message box and common dialog. Logic units and
// windows call Dialogs(); the program installs the Qt implementation at start, tests
// install scripted dialogs (tests/support/ScriptedDialogs.h) that record what was shown and
// answer from a script.
#pragma once

#include "common/UnitDataType.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPrinter;

/// What a file dialog shows. Filter is a Qt filter string ("Data files (*.dat);;All files (*)").
struct TFileDialogOptions
{
    QString Title;
    QString Filter;
    QString DefaultExt; ///< without the dot: "dat", "jpg", "eps"; appended when the name has none
};

/// The values the line style dialog edits; Color only feeds its preview.
struct TLineStyleValues
{
    std::uint8_t Style = psLine;
    std::int32_t LineWidth = 1;
    std::int32_t PointSize = 5;
    std::int32_t AxisWidth = 1;
    TColor Color = clRed;
};

class TDialogs
{
public:
    virtual ~TDialogs() = default;
    /// Error dialog: error icon, one OK button.
    virtual void Error(const QString& text) = 0;
    /// Plain message: one OK button, no icon.
    virtual void Message(const QString& text) = 0;
    /// System message box without owner window (used once, before the program ends).
    virtual void SystemMessage(const QString& title, const QString& text) = 0;
    /// Open dialog; true and the chosen name, or false when cancelled.
    virtual bool OpenFileName(const TFileDialogOptions& options, QString& fileName) = 0;
    /// Save dialog that asks before overwriting; true and the chosen name, or false.
    virtual bool SaveFileName(const TFileDialogOptions& options, QString& fileName) = 0;
    /// Colour dialog; it shows the colour it returned last, not the caller's.
    virtual bool ChooseColor(TColor& color) = 0;
    /// Font dialog on `font`; on OK `font` holds the choice.
    virtual bool ChooseFont(QFont& font) = 0;
    /// Print dialog for `printer`; true when the user wants to print.
    virtual bool Print(QPrinter& printer) = 0;
    /// Printer setup dialog for `printer`.
    virtual bool PrinterSetup(QPrinter& printer) = 0;
    /// Line style dialog. OK writes the new values back, "Abbrechen" leaves them as passed in.
    virtual void LineStyle(TLineStyleValues& values) = 0;
};

/// The dialogs in use. Without SetDialogs: a silent set that cancels every dialog and
/// writes messages to stderr, so nothing ever blocks.
TDialogs& Dialogs();
/// Installs `dialogs` (not owned; nullptr goes back to the silent set).
void SetDialogs(TDialogs* dialogs);
