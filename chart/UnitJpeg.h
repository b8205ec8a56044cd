// UnitJpeg.h -- JPEG compression of chart pictures through libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

/// Compresses `image` (any format; converted to 24-bit RGB) as a baseline JPEG of the given
/// quality (0..100) into `out`. Returns false with libjpeg's message in `error` when
/// compression fails; the program never exits on a libjpeg error. An empty image fails.
bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString& error);
