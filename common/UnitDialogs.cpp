// UnitDialogs.cpp -- the dialogs in use and the silent fallback.
#include "common/UnitDialogs.h"

#include <cstdio>

namespace {

/// Used when nothing is installed: never blocks, cancels every dialog.
class TSilentDialogs : public TDialogs
{
public:
    // Sends dialog requests through one replaceable pointer, which starts at a set that prints
    // messages to stderr and cancels the rest.
    void Error(const QString& text) override { std::fprintf(stderr, "Error: %s\n", qPrintable(text)); }
    void Message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void SystemMessage(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    // The name argument stays untouched, so callers must test the result before using it.
    bool OpenFileName(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileName(const TFileDialogOptions&, QString&) override { return false; }
    bool ChooseColor(TColor&) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
    bool Print(QPrinter&) override { return false; }
    bool PrinterSetup(QPrinter&) override { return false; }
    // Leaving the values unchanged is what a cancelled dialog does.
    void LineStyle(TLineStyleValues&) override {}
};

TSilentDialogs silentDialogs;
TDialogs* currentDialogs = &silentDialogs;

} // namespace

TDialogs& Dialogs() { return *currentDialogs; }

// An installed object must outlive its use here; pass nullptr before destroying it.
void SetDialogs(TDialogs* dialogs) { currentDialogs = dialogs ? dialogs : &silentDialogs; }
