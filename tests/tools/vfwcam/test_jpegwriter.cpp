/*
 * Checks the JPEG encoder end to end: each test builds a QImage, encodes it with encodeJpeg or
 * writes it with writeJpegFile, then reads the result back with the decoder helpers. It then
 * checks the markers, header fields, quantisation tables and sampled colours. The scaled helper
 * recomputes the tables expected at a given quality. Because JPEG loses detail, near compares
 * colours with a per-channel tolerance. The file test also checks that a failed write leaves no
 * file behind.
 */
#include "FrameSource.h"
#include "JpegDecode.h"
#include "JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The example tables of the JPEG standard (Annex K), in natural order;
// libjpeg scales them by the quality.
constexpr unsigned kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Derives the expected table by the standard scaling. Below quality 50 the factor is 5000/quality,
// otherwise 200 - 2·quality. Each entry is scaled by that percentage, rounded to nearest and
// clamped to 1..255. At quality 90 the factor is 20, so luminance 16 becomes (16·20+50)/100 = 3;
// at quality 50 the table is unchanged.
std::array<unsigned, 64> scaled(const unsigned (&base)[64], int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<unsigned, 64> t{};
    for (int i = 0; i < 64; ++i) {
        long v = (long(base[i]) * scale + 50) / 100;
        t[i] = unsigned(std::clamp(v, 1L, 255L));
    }
    return t;
}

// True only when every channel differs by at most the tolerance, inclusive; alpha is not compared.
bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(JpegWriter, WritesBaselineJfifColourAtQualityNinety)
{
    const QImage frame = SyntheticFrameSource::pattern(QSize(640, 480), 0);
    const QByteArray bytes = encodeJpeg(frame, PhotoJpegQuality);
    ASSERT_FALSE(bytes.isEmpty());

    // SOI, the JFIF APP0 straight after it, baseline SOF0 (no progressive
    // SOF2, no arithmetic coding), then the scan.
    const std::vector<int> markers = jpegMarkers(bytes);
    ASSERT_GE(markers.size(), 3u);
    EXPECT_EQ(markers[0], 0xD8);
    EXPECT_EQ(markers[1], 0xE0);
    // The JFIF identifier starts at offset 6, after two bytes of SOI, two of the APP0 marker and
    // two of its length.
    EXPECT_EQ(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
    EXPECT_NE(std::find(markers.begin(), markers.end(), 0xC0), markers.end());
    // SOF1, SOF2, SOF3, SOF9 and SOF10 would mean extended, progressive, lossless or
    // arithmetic-coded frames.
    for (int sof : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA})
        EXPECT_EQ(std::find(markers.begin(), markers.end(), sof), markers.end()) << std::hex << sof;
    EXPECT_EQ(markers.back(), 0xDA);

    const DecodedJpeg d = decodeJpeg(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.jfif);
    EXPECT_FALSE(d.progressive);
    EXPECT_FALSE(d.arithmetic);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.components, 3);
    EXPECT_EQ(d.jpegColorSpace, 3 /* JCS_YCbCr */);
    ASSERT_EQ(d.quantTables.size(), 2u);
    // Table 0 is luminance and table 1 chrominance, both expected at quality 90.
    EXPECT_EQ(d.quantTables[0], scaled(kLuminance, 90));
    EXPECT_EQ(d.quantTables[1], scaled(kChrominance, 90));

    // Colours survive: the middle of each bar, and the grey strip.
    EXPECT_TRUE(near(d.image.pixelColor(80, 180), Qt::red));
    EXPECT_TRUE(near(d.image.pixelColor(240, 180), Qt::green));
    EXPECT_TRUE(near(d.image.pixelColor(400, 180), Qt::blue));
    EXPECT_TRUE(near(d.image.pixelColor(560, 180), Qt::white));
    EXPECT_TRUE(near(d.image.pixelColor(600, 470), QColor(128, 128, 128)));
}

TEST(JpegWriter, TakesAnyImageFormatAsRgb)
{
    // Bitmaps come back from disk in whatever format Qt chose; the channels
    // must not be swapped on the way to libjpeg.
    QImage argb(16, 16, QImage::Format_ARGB32);
    // Red 200 and blue 40 lie far apart, so swapping those channels would move each by 160, far
    // beyond the tolerance.
    argb.fill(QColor(200, 30, 40));
    const DecodedJpeg d = decodeJpeg(encodeJpeg(argb, PhotoJpegQuality));
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(near(d.image.pixelColor(8, 8), QColor(200, 30, 40)));
}

TEST(JpegWriter, NullImageIsAnErrorNotAFile)
{
    QString error;
    // A null image gives empty bytes and a message in the error out-parameter.
    EXPECT_TRUE(encodeJpeg(QImage(), PhotoJpegQuality, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(JpegWriter, ReplacesAnExistingFileAndLeavesNothingOnFailure)
{
    QTemporaryDir dir;
    // The old file holds text rather than a JPEG, so decoding it back at width 64 shows it was
    // replaced.
    const QString path = dir.filePath(QStringLiteral("7.jpg"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older patient's photo");
    }
    ASSERT_TRUE(writeJpegFile(SyntheticFrameSource::pattern(QSize(64, 48), 0), path, PhotoJpegQuality));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const DecodedJpeg d = decodeJpeg(f.readAll());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 64);

    QString error;
    // The parent folder does not exist, so the write must fail. QDir::Files lists only files, so
    // the check below shows no other file, partial or temporary, was left beside 7.jpg.
    const QString nowhere = dir.filePath(QStringLiteral("missing/8.jpg"));
    EXPECT_FALSE(writeJpegFile(SyntheticFrameSource::pattern(QSize(64, 48), 0), nowhere, PhotoJpegQuality, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("7.jpg")});
}

} // namespace
