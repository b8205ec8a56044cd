// ScriptedDialogs.cpp -- the scripted dialogs of the tests.
#include "support/ScriptedDialogs.h"

#include <QPrinter>

namespace {

// An empty queue and a queued nullopt both come back as nullopt, so callers treat them alike as
// cancel; only the queued one is used up.
template <typename T> std::optional<T> takeFront(std::deque<std::optional<T>>& queue)
{
    if (queue.empty())
        return std::nullopt;
    // Copied out first, because pop_front destroys the element.
    std::optional<T> answer = queue.front();
    queue.pop_front();
    return answer;
}

} // namespace

void TScriptedDialogs::Error(const QString& text) { Messages.push_back({"error", text}); }

void TScriptedDialogs::Message(const QString& text) { Messages.push_back({"message", text}); }

void TScriptedDialogs::SystemMessage(const QString&, const QString& text)
{
    // The title is dropped, so tests can match only the text.
    Messages.push_back({"system", text});
}

bool TScriptedDialogs::OpenFileName(const TFileDialogOptions& options, QString& fileName)
{
    FileDialogs.push_back(options);
    // Cancelling leaves fileName untouched. With "" then "a.txt" queued, the first call returns
    // false and the second yields "a.txt".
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
    // Open and save share one answer queue and one record, so answers must be queued in the order
    // the dialogs appear, whichever kind they are.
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
    // Changes the caller's printer, so what it paints afterwards goes into the queued PDF file.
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
    // With no return value, a cancel shows only as unchanged values.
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

// Matches a whole text, case-sensitively; a fragment does not count.
bool TScriptedDialogs::Showed(const QString& text) const { return Texts().contains(text); }
