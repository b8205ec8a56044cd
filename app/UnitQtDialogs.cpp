// UnitQtDialogs.cpp -- the dialogs seam on Qt widgets.
#include "app/UnitQtDialogs.h"

#include "chart/ui/UnitLinestyleDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>

// Serves the program's dialog requests by running Qt dialogs and handing their answers back
// through reference parameters. For files, colours and fonts, the caller's value changes only when
// the user accepts, and the bool result tells which case occurred. The last folder and last colour
// are kept in the object, so they live exactly as long as it does. The settings redirection has to
// come before the first dialog, because Qt's own dialogs load their stored state from there.
void KeepNoSettingsBetweenRuns()
{
    // A path below /dev/null can never be created: the store's writes fail quietly and its
    // reads find nothing, so a stale file from elsewhere is not read either.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// Looked up anew for each dialog, so it belongs to the window in use at that moment; null when no
// window of the application is active, which leaves the dialog without a parent.
QWidget* TQtDialogs::owner() { return QApplication::activeWindow(); }

void TQtDialogs::Error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, owner());
    box.exec();
}

void TQtDialogs::Message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, owner());
    box.exec();
}

void TQtDialogs::SystemMessage(const QString& title, const QString& text)
{
    // The null parent makes this box independent of the program's windows, so it can be shown when
    // none exists.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, nullptr);
    box.exec();
}

namespace {

// Shared by opening and saving. On cancel or an empty name both fileName and lastFolder keep their
// old values.
bool runFileDialog(QWidget* parent, const TFileDialogOptions& options, QFileDialog::AcceptMode mode,
                   QString& lastFolder, QString& fileName)
{
    QFileDialog dialog(parent, options.Title, lastFolder);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!options.Filter.isEmpty())
        dialog.setNameFilter(options.Filter);
    // Applies only when the typed name has no suffix: with "dat", "run1" becomes "run1.dat".
    if (!options.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(options.DefaultExt);
    // QFileDialog asks before overwriting unless DontConfirmOverwrite is set.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    if (fileName.isEmpty())
        return false;
    // Open and save share this folder: after "/data/a/run1.dat" the next dialog of either kind
    // starts in "/data/a".
    lastFolder = QFileInfo(fileName).absolutePath();
    return true;
}

} // namespace

bool TQtDialogs::OpenFileName(const TFileDialogOptions& options, QString& fileName)
{
    return runFileDialog(owner(), options, QFileDialog::AcceptOpen, lastFolder_, fileName);
}

bool TQtDialogs::SaveFileName(const TFileDialogOptions& options, QString& fileName)
{
    return runFileDialog(owner(), options, QFileDialog::AcceptSave, lastFolder_, fileName);
}

bool TQtDialogs::ChooseColor(TColor& color)
{
    const QColor chosen = QColorDialog::getColor(lastColor_, owner());
    // A cancelled colour dialog returns an invalid colour, so neither the remembered colour nor
    // the caller's is touched.
    if (!chosen.isValid())
        return false;
    lastColor_ = chosen;
    color = MakeColor(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

bool TQtDialogs::ChooseFont(QFont& font)
{
    bool ok = false;
    // Cancelling returns the initial font, so only ok tells a cancel from accepting the same font
    // again.
    const QFont chosen = QFontDialog::getFont(&ok, font, owner());
    if (ok)
        font = chosen;
    return ok;
}

bool TQtDialogs::Print(QPrinter& printer)
{
    // The dialog stores the user's choices in printer; true only permits printing, and the drawing
    // is left to the caller.
    QPrintDialog dialog(&printer, owner());
    return dialog.exec() == QDialog::Accepted;
}

bool TQtDialogs::PrinterSetup(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, owner());
    return dialog.exec() == QDialog::Accepted;
}

void TQtDialogs::LineStyle(TLineStyleValues& values)
{
    if (!LinestyleDialog)
        return;
    // The dialog object is reused between calls, so its fields are loaded first to replace what
    // the previous call left. The copy back is unconditional: the caller receives whatever the
    // fields hold once Execute returns.
    LinestyleDialog->Style = values.Style;
    LinestyleDialog->LineWidth = values.LineWidth;
    LinestyleDialog->PointSize = values.PointSize;
    LinestyleDialog->AxisWidth = values.AxisWidth;
    LinestyleDialog->Color = values.Color;
    LinestyleDialog->Execute();
    values.Style = LinestyleDialog->Style;
    values.LineWidth = LinestyleDialog->LineWidth;
    values.PointSize = LinestyleDialog->PointSize;
    values.AxisWidth = LinestyleDialog->AxisWidth;
}
