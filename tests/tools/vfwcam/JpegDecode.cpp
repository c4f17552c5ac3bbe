/*
 * Decodes an in-memory JPEG with libjpeg into its header facts, quantization tables and an RGB
 * image, and separately lists marker codes up to the scan without decoding anything. libjpeg
 * reports fatal errors by calling error_exit, which here long-jumps back into decodeJpeg, so
 * corrupt input comes back as ok == false instead of ending the process.
 */
#include "JpegDecode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {
// pub is the first member so the jpeg_error_mgr pointer libjpeg keeps in cinfo->err can be cast
// back to the whole Err.
struct Err {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
extern "C" void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Err*>(cinfo->err)->jump, 1);
}
} // namespace

DecodedJpeg decodeJpeg(const QByteArray& bytes)
{
    DecodedJpeg out;
    jpeg_decompress_struct cinfo;
    Err err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    // setjmp returns nonzero only after onError jumps here; destroying cinfo then releases what
    // libjpeg allocated before the failure.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out.ok = false;
        return out;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    out.width = int(cinfo.image_width);
    out.height = int(cinfo.image_height);
    out.components = cinfo.num_components;
    out.jfif = cinfo.saw_JFIF_marker;
    out.progressive = cinfo.progressive_mode;
    out.arithmetic = cinfo.arith_code;
    out.jpegColorSpace = cinfo.jpeg_color_space;
    for (int i = 0; i < NUM_QUANT_TBLS; ++i) {
        if (!cinfo.quant_tbl_ptrs[i])
            continue;
        std::array<unsigned, 64> t{};
        for (int k = 0; k < 64; ++k)
            t[k] = cinfo.quant_tbl_ptrs[i]->quantval[k];
        out.quantTables.push_back(t);
    }
    // RGB output gives three bytes per pixel, the layout of Format_RGB888, so each scanline is
    // decoded straight into the image's own row.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.ok = true;
    return out;
}

std::vector<int> jpegMarkers(const QByteArray& bytes)
{
    std::vector<int> markers;
    int i = 0;
    const int n = int(bytes.size());
    if (n < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        return markers;
    markers.push_back(0xD8);
    i = 2;
    while (i + 4 <= n && uchar(bytes[i]) == 0xFF) {
        const int code = uchar(bytes[i + 1]);
        markers.push_back(code);
        if (code == 0xDA)
            break;   // entropy-coded data follows
        // The big-endian length counts its own two bytes but not the FF and code, hence the extra
        // 2: an APP0 at i = 2 with length 16 moves i to 20. A byte other than FF there, or fewer
        // than four bytes left, ends the walk.
        const int length = (uchar(bytes[i + 2]) << 8) | uchar(bytes[i + 3]);
        i += 2 + length;
    }
    return markers;
}
