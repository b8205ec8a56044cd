// Ghostscript.cpp -- EPS rendering through the gs command for tests.
#include "Ghostscript.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

/// Starts gs with `args` and waits for it (at most a minute); false with the reason when it
/// could not start or did not finish, the process then killed.
bool RunGhostscript(QProcess& gs, const QStringList& args, QString& error)
{
    gs.start("gs", args);
    if (!gs.waitForStarted(10000)) {
        error = "Ghostscript (gs) could not be started: " + gs.errorString();
        return false;
    }
    if (!gs.waitForFinished(60000)) {
        gs.kill();
        gs.waitForFinished(5000);
        error = "Ghostscript did not finish within 60 s";
        return false;
    }
    return true;
}

} // namespace

bool RenderEps(const QString& epsPath, QImage& image, QString& error)
{
    image = QImage();
    error.clear();
    if (!QFileInfo(epsPath).isFile()) {
        error = QString("No such EPS file: %1").arg(epsPath);
        return false;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        error = "Cannot create a temporary folder for the rendered page";
        return false;
    }
    const QString pagePath = dir.filePath("page.png");

    QProcess gs;
    // -dSAFER: the file may read or write nothing but the output page.
    const QStringList args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72",
                              "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-sDEVICE=png16m",
                              "-sOutputFile=" + pagePath, epsPath};
    if (!RunGhostscript(gs, args, error))
        return false;
    const QString messages = QString::fromLocal8Bit(gs.readAllStandardOutput() + gs.readAllStandardError()).trimmed();
    error = messages;
    if (gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) {
        error = QString("Ghostscript failed (exit code %1): %2").arg(gs.exitCode()).arg(messages);
        return false;
    }
    // Ghostscript reports some PostScript errors on its output and still exits with 0.
    if (messages.contains("Error", Qt::CaseInsensitive)) {
        error = "Ghostscript reported an error: " + messages;
        return false;
    }
    QImage page(pagePath);
    if (page.isNull()) {
        error = QString("Ghostscript wrote no readable page (%1)").arg(messages);
        return false;
    }
    image = page.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool ShownGlyphs(const QString& epsPath, QStringList& shows, QString& error)
{
    shows.clear();
    error.clear();
    if (!QFileInfo(epsPath).isFile()) {
        error = QString("No such EPS file: %1").arg(epsPath);
        return false;
    }
    // Each show prints a marker line, then one "code glyph" line per character.
    const QString redefinition =
        "/show { (@SHOW\\n) print currentfont /Encoding get exch "
        "{ 2 copy get exch =only ( ) print =only (\\n) print } forall pop } bind def";
    QProcess gs;
    if (!RunGhostscript(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-c", redefinition, "-f", epsPath},
                        error))
        return false;
    const QString output = QString::fromLatin1(gs.readAllStandardOutput());
    const QString messages = QString::fromLocal8Bit(gs.readAllStandardError()).trimmed();
    if (gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0 || output.contains("Error")) {
        error = QString("Ghostscript failed (exit code %1): %2 %3").arg(gs.exitCode()).arg(messages, output);
        return false;
    }
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        if (line == "@SHOW") {
            shows << QString();
            continue;
        }
        const QStringList parts = line.split(' ');
        if (shows.isEmpty() || parts.size() != 2)
            continue; // a message of Ghostscript's own (font substitution)
        QString& entry = shows.last();
        if (!entry.isEmpty())
            entry += ' ';
        entry += parts[0] + ':' + parts[1];
    }
    return true;
}
