// UnitDialogs.cpp -- the dialogs in use, the silent fallback and the scripted dialogs.
#include "common/UnitDialogs.h"

#include <QPrinter>
#include <cstdio>

namespace {

/// Used when nothing is installed: never blocks, cancels every dialog.
class TSilentDialogs : public TDialogs
{
public:
    void Error(const QString& text) override { std::fprintf(stderr, "Error: %s\n", qPrintable(text)); }
    void Message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void SystemMessage(const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool OpenFileName(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileName(const TFileDialogOptions&, QString&) override { return false; }
    bool ChooseColor(TColor&) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
    bool Print(QPrinter&) override { return false; }
    bool PrinterSetup(QPrinter&) override { return false; }
    void LineStyle(TLineStyleValues&) override {}
};

TSilentDialogs silentDialogs;
TDialogs* currentDialogs = &silentDialogs;

template <typename T> std::optional<T> takeFront(std::deque<std::optional<T>>& queue)
{
    if (queue.empty())
        return std::nullopt;
    std::optional<T> answer = queue.front();
    queue.pop_front();
    return answer;
}

} // namespace

TDialogs& Dialogs() { return *currentDialogs; }

void SetDialogs(TDialogs* dialogs) { currentDialogs = dialogs ? dialogs : &silentDialogs; }

void TScriptedDialogs::Error(const QString& text) { Messages.push_back({"error", text}); }

void TScriptedDialogs::Message(const QString& text) { Messages.push_back({"message", text}); }

void TScriptedDialogs::SystemMessage(const QString&, const QString& text)
{
    Messages.push_back({"system", text});
}

bool TScriptedDialogs::OpenFileName(const TFileDialogOptions& options, QString& fileName)
{
    FileDialogs.push_back(options);
    if (FileNames.empty() || FileNames.front().isEmpty()) {
        if (!FileNames.empty())
            FileNames.pop_front();
        return false;
    }
    fileName = FileNames.front();
    FileNames.pop_front();
    return true;
}

bool TScriptedDialogs::SaveFileName(const TFileDialogOptions& options, QString& fileName)
{
    return OpenFileName(options, fileName);
}

bool TScriptedDialogs::ChooseColor(TColor& color)
{
    const auto answer = takeFront(Colors);
    if (!answer)
        return false;
    color = *answer;
    return true;
}

bool TScriptedDialogs::ChooseFont(QFont& font)
{
    const auto answer = takeFront(Fonts);
    if (!answer)
        return false;
    font = *answer;
    return true;
}

bool TScriptedDialogs::Print(QPrinter& printer)
{
    if (PrintFiles.empty() || PrintFiles.front().isEmpty()) {
        if (!PrintFiles.empty())
            PrintFiles.pop_front();
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(PrintFiles.front());
    PrintFiles.pop_front();
    return true;
}

bool TScriptedDialogs::PrinterSetup(QPrinter&)
{
    ++PrinterSetupCalls;
    return true;
}

void TScriptedDialogs::LineStyle(TLineStyleValues& values)
{
    const auto answer = takeFront(LineStyles);
    if (answer)
        values = *answer;
}

QStringList TScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const auto& shown : Messages)
        texts << shown.Text;
    return texts;
}

bool TScriptedDialogs::Showed(const QString& text) const { return Texts().contains(text); }
