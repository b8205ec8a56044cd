// UnitJpeg.cpp -- libjpeg compression into memory, with errors returned instead of
// libjpeg's default of ending the process.
#include "chart/UnitJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

struct TJpegError
{
    jpeg_error_mgr Manager; // first member: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

/// Only trivially destructible objects live in this frame, so the longjmp back to
/// setjmp skips no destructor. `rgb` is width * height * 3 bytes.
bool compress(const unsigned char* rgb, int width, int height, int quality, unsigned char** buffer,
              unsigned long* size, char* message)
{
    jpeg_compress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = jpegErrorExit;
    error.Message[0] = '\0';
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.Message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString& error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        error = QStringLiteral("the picture is empty");
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // Rows of a QImage are padded to 4 bytes; libjpeg wants them packed.
    QByteArray packed(static_cast<qsizetype>(width) * height * 3, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.constScanLine(y), static_cast<std::size_t>(width) * 3,
                    packed.data() + static_cast<qsizetype>(y) * width * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(reinterpret_cast<const unsigned char*>(packed.constData()), width, height, quality,
                             &buffer, &size, message);
    if (ok)
        out = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    else
        error = QString::fromLocal8Bit(message);
    std::free(buffer);
    return ok;
}
