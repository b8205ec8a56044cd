// UnitDialogs.h -- the one door to every message box and common dialog. Logic units and
// windows call Dialogs(); the program installs the Qt implementation at start, tests
// install TScriptedDialogs, which records what was shown and answers from a script.
#pragma once

#include "common/UnitDataType.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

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

/// Dialogs for tests: every text shown is recorded; answers come from queues. An empty
/// queue answers "cancel".
class TScriptedDialogs : public TDialogs
{
public:
    struct Shown
    {
        QString Kind; ///< "error", "message", "system"
        QString Text;
    };
    std::vector<Shown> Messages;     ///< everything Error/Message/SystemMessage showed
    std::vector<TFileDialogOptions> FileDialogs; ///< every file dialog opened
    std::deque<QString> FileNames;   ///< answers of Open/SaveFileName; "" = cancel
    std::deque<std::optional<TColor>> Colors;
    std::deque<std::optional<QFont>> Fonts;
    std::deque<QString> PrintFiles;  ///< Print: prints into this PDF file; "" = cancel
    int PrinterSetupCalls = 0;
    std::deque<std::optional<TLineStyleValues>> LineStyles; ///< nullopt = "Abbrechen"

    void Error(const QString& text) override;
    void Message(const QString& text) override;
    void SystemMessage(const QString& title, const QString& text) override;
    bool OpenFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool SaveFileName(const TFileDialogOptions& options, QString& fileName) override;
    bool ChooseColor(TColor& color) override;
    bool ChooseFont(QFont& font) override;
    bool Print(QPrinter& printer) override;
    bool PrinterSetup(QPrinter& printer) override;
    void LineStyle(TLineStyleValues& values) override;

    /// Texts shown so far, in order (all kinds).
    QStringList Texts() const;
    /// True if some shown text equals `text`.
    bool Showed(const QString& text) const;
};

/// Installs a TScriptedDialogs for the lifetime of the object (tests).
class TScopedScriptedDialogs
{
public:
    TScopedScriptedDialogs() { SetDialogs(&Script); }
    ~TScopedScriptedDialogs() { SetDialogs(nullptr); }
    TScopedScriptedDialogs(const TScopedScriptedDialogs&) = delete;
    TScopedScriptedDialogs& operator=(const TScopedScriptedDialogs&) = delete;
    TScriptedDialogs Script;
};
