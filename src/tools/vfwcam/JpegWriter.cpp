/*
 * Compresses an image to JPEG in memory with libjpeg, using an error handler that jumps back into
 * the encoder instead of ending the process. encodeJpeg converts the image to RGB888, runs the
 * compression, then copies out and frees libjpeg's buffer. The two writers encode first and hand
 * the finished bytes to the atomic-save helpers, so nothing is written when encoding fails.
 */
#include "JpegWriter.h"

#include "platform/AtomicSave.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg's default error handler ends the process; ours jumps back out.
struct ErrorManager {
    // pub must stay the first member: libjpeg is given its address, and the handler casts that
    // pointer back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Filled by format_message just before the jump.
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Does not return; execution resumes at setjmp in compress, which then returns 1.
    std::longjmp(err->jump, 1);
}

// Runs the compression; kept free of objects with destructors because of the
// longjmp. Returns false with the message filled in on failure.
bool compress(const QImage& rgb, int quality, unsigned char** out, unsigned long* outSize, char* message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.message[0] = 0;
    // setjmp returns 0 on the first pass and nonzero only after onJpegError jumps here.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        // The caller's buffer must hold JMSG_LENGTH_MAX bytes.
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With *out null, libjpeg allocates the buffer itself; encodeJpeg releases it with free.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    // Three components match RGB888's three bytes per pixel; libjpeg reads only width*3 bytes of
    // each scanline, ignoring Qt's row padding.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);   // TRUE keeps the tables baseline
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is non-const, but it only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QByteArray encodeJpeg(const QImage& image, int quality, QString* error)
{
    // A null image is turned away before libjpeg sees zero dimensions.
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("没有图像");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(rgb, quality, &buffer, &size, message);
    QByteArray bytes;
    // The bytes are copied out before the libjpeg buffer is freed below.
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    else if (error)
        *error = QString::fromLocal8Bit(message);
    // Runs on both paths; free on the initial null pointer does nothing.
    std::free(buffer);
    return bytes;
}

bool writeJpegFile(const QImage& image, const QString& path, int quality, QString* error)
{
    const QByteArray bytes = encodeJpeg(image, quality, error);
    if (bytes.isEmpty())
        return false;
    // The callback reports a short write as failure.
    return savePrivately(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

bool writeJpegFileAt(const QImage& image, int folder, const QString& name, const QString& shown, int quality,
                     QString* error)
{
    const QByteArray bytes = encodeJpeg(image, quality, error);
    if (bytes.isEmpty())
        return false;
    return savePrivatelyAt(folder, name, shown, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); },
                           error);
}
