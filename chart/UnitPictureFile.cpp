// UnitPictureFile.cpp -- picture files of the polar chart.
#include "chart/UnitPictureFile.h"

#include "chart/UnitJpeg.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

bool IsJpegFileName(const QString& fileName)
{
    return fileName.endsWith(".jpg", Qt::CaseSensitive) || fileName.endsWith(".jpeg", Qt::CaseSensitive);
}

QString WritePictureFile(const QImage& image, const QString& fileName)
{
    // Encode first, so a failure leaves an existing file alone.
    QByteArray bytes;
    if (IsJpegFileName(fileName)) {
        QString error;
        if (!EncodeJpeg(image, 100, bytes, error))
            return QString("Could not make the JPEG picture for \"%1\": %2").arg(fileName, error);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "BMP"))
            return QString("Could not make the bitmap picture for \"%1\".").arg(fileName);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString("Could not write \"%1\": %2").arg(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return QString("Could not write \"%1\": %2").arg(fileName, file.errorString());
    return {};
}
