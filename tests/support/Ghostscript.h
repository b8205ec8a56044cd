// Ghostscript.h -- renders an EPS file with Ghostscript (`gs`) for tests: the page cropped
// to the file's bounding box at 72 dpi, so one point of the file is one pixel of the image
// and a W x H bounding box gives a W x H image. Antialiasing is off, so colours are exact.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

/// Renders `epsPath`. True with `image` set (RGB32, row 0 at the top of the page) when
/// Ghostscript ran without any error; otherwise false and `error` holds what went wrong
/// (Ghostscript not found or timed out, its exit code and its messages, or an unreadable
/// page). `error` also gets Ghostscript's messages on success when it printed any.
bool RenderEps(const QString& epsPath, QImage& image, QString& error);

/// What each `show` of `epsPath` puts on the page, as Ghostscript itself sees it: `show` is
/// redefined to look every character code up in the current font's Encoding. One entry per
/// show, "code:glyph" pairs separated by blanks ("48:zero 176:degree"). False with `error`
/// set when Ghostscript could not run the file.
bool ShownGlyphs(const QString& epsPath, QStringList& shows, QString& error);
