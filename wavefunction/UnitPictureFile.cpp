// UnitPictureFile.cpp -- JPEG through libjpeg, bitmaps through QImage.
#include "wavefunction/UnitPictureFile.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

/// libjpeg's default error handler calls exit(); ours jumps back to the caller instead.
struct TJpegErrorManager
{
    // Must stay the first member: libjpeg knows only the address of Base, and jpegErrorExit casts
    // that address back to the whole manager to reach Jump and Message.
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<TJpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    // libjpeg does not expect error_exit to return. The jump resumes at the setjmp in compress
    // with the value 1 and runs no destructors on the way.
    std::longjmp(manager->Jump, 1);
}

/// Everything that must survive the longjmp lives here, in plain (trivially destructible)
/// storage owned by the caller.
struct TJpegJob
{
    jpeg_compress_struct Info;
    TJpegErrorManager Error;
    // Null on entry makes jpeg_mem_dest allocate its own buffer, and std::free accepts the null if
    // nothing was ever allocated.
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
};

bool compress(TJpegJob& job, const QImage& rgb, int quality)
{
    // jpeg_std_error fills every handler in Base, so our error_exit has to be set after it or it
    // would be overwritten.
    job.Info.err = jpeg_std_error(&job.Error.Base);
    job.Error.Base.error_exit = jpegErrorExit;
    job.Error.Message[0] = '\0';
    // Armed before the first libjpeg call that can fail; an error raised earlier would jump
    // through an unset Jump.
    if (setjmp(job.Error.Jump)) {
        jpeg_destroy_compress(&job.Info);
        return false;
    }
    jpeg_create_compress(&job.Info);
    jpeg_mem_dest(&job.Info, &job.Buffer, &job.Size);
    job.Info.image_width = static_cast<JDIMENSION>(rgb.width());
    job.Info.image_height = static_cast<JDIMENSION>(rgb.height());
    job.Info.input_components = 3;
    job.Info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, which must therefore be set already. It also
    // resets the quality, so jpeg_set_quality comes after it.
    jpeg_set_defaults(&job.Info);
    jpeg_set_quality(&job.Info, quality, TRUE);
    jpeg_start_compress(&job.Info, TRUE);
    // jpeg_write_scanlines advances next_scanline. Rows are fetched one by one because QImage pads
    // each to a multiple of 4 bytes: 5 pixels take 15 bytes but occupy 16.
    while (job.Info.next_scanline < job.Info.image_height) {
        // libjpeg reads the row only; the const_cast is for its C interface.
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(static_cast<int>(job.Info.next_scanline)));
        jpeg_write_scanlines(&job.Info, &row, 1);
    }
    // Flushes the remaining data and sets the final Buffer and Size, so it has to precede the
    // destroy call.
    jpeg_finish_compress(&job.Info);
    jpeg_destroy_compress(&job.Info);
    return true;
}

} // namespace

bool IsJpegFileName(const QString& fileName)
{
    return fileName.endsWith(".jpg", Qt::CaseSensitive) || fileName.endsWith(".jpeg", Qt::CaseSensitive);
}

QByteArray EncodeJpeg(const QImage& image, int quality, QString& error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        error = "empty picture";
        return {};
    }
    // Three bytes per pixel in the order R, G, B, as input_components and JCS_RGB in compress
    // expect.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TJpegJob job;
    const bool ok = compress(job, rgb, quality);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char*>(job.Buffer), static_cast<qsizetype>(job.Size));
    else
        error = QString::fromLocal8Bit(job.Error.Message);
    std::free(job.Buffer); // jpeg_mem_dest allocates with malloc and leaves freeing to us
    return bytes;
}

QString WritePictureFile(const QImage& image, const QString& fileName)
{
    if (!IsJpegFileName(fileName)) {
        if (!image.save(fileName, "BMP"))
            return QString("Cannot write %1").arg(fileName);
        return {};
    }
    QString error;
    const QByteArray bytes = EncodeJpeg(image, 100, error);
    // Encoding comes before the file is opened, so a picture that cannot be encoded leaves an
    // existing file untouched.
    if (bytes.isEmpty())
        return QString("Cannot write %1: %2").arg(fileName, error);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString("Cannot create %1: %2").arg(fileName, file.errorString());
    // write may only fill QFile's buffer; flush brings out an error such as a full disk while it
    // can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return QString("Cannot write %1: %2").arg(fileName, file.errorString());
    return {};
}
