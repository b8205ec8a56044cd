// UnitPictureFile.cpp -- picture files of the polar chart.
#include "chart/UnitPictureFile.h"

#include "chart/UnitJpeg.h"

#include "common/UnitDialogs.h"
#include "common/UnitTextFile.h"

#include <QBuffer>
#include <QByteArray>
#include <string_view>

bool IsJpegFileName(const QString& fileName)
{
    return fileName.endsWith(".jpg", Qt::CaseSensitive) || fileName.endsWith(".jpeg", Qt::CaseSensitive);
}

bool WritePictureFile(const QImage& image, const QString& fileName)
{
    // Encode first, so a failure leaves an existing file alone.
    QByteArray bytes;
    if (IsJpegFileName(fileName)) {
        QString error;
        if (!EncodeJpeg(image, 100, bytes, error)) {
            Dialogs().Error(QString("Could not make the JPEG picture for \"%1\": %2").arg(fileName, error));
            return false;
        }
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "BMP")) {
            Dialogs().Error(QString("Could not make the bitmap picture for \"%1\".").arg(fileName));
            return false;
        }
    }
    // The program's one file writer: a full disk is reported with the system's reason.
    return WriteTextFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
