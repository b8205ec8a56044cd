// UnitPictureFile.h -- writes a chart picture as JPEG (libjpeg, quality 100) or as a bitmap,
// chosen by the file name.
#pragma once

#include <QImage>
#include <QString>

/// True when `fileName` ends exactly in ".jpg" or ".jpeg" (case-sensitive: "PLOT.JPG" is
/// written as a bitmap).
bool IsJpegFileName(const QString& fileName);

/// Writes `image` as a JPEG of quality 100 when IsJpegFileName, otherwise as BMP whatever
/// the extension. Returns an empty text on success, else what went wrong (the file may
/// then be missing or incomplete).
QString WritePictureFile(const QImage& image, const QString& fileName);

/// The JPEG bytes of `image` at `quality` (0..100); empty with `error` set on failure.
QByteArray EncodeJpeg(const QImage& image, int quality, QString& error);
