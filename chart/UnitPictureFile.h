// UnitPictureFile.h -- writes the polar chart's picture as JPEG (quality 100, through the
// chart layer's libjpeg encoder) or as a bitmap, chosen by the file name.
#pragma once

#include <QImage>
#include <QString>

/// True when `fileName` ends exactly in ".jpg" or ".jpeg" (case-sensitive: "PLOT.JPG" is
/// written as a bitmap).
bool IsJpegFileName(const QString& fileName);

/// Writes `image` as a JPEG of quality 100 when IsJpegFileName, otherwise as BMP whatever
/// the extension, replacing the file. False after a failure, which is reported through
/// Dialogs() with the system's reason (the file may then be missing or incomplete).
bool WritePictureFile(const QImage& image, const QString& fileName);
