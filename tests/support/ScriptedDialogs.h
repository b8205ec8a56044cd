// ScriptedDialogs.h -- the dialogs seam for tests: every text shown is recorded, every
// dialog is answered from a prepared queue, none ever blocks.
#pragma once

#include "common/UnitDialogs.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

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
