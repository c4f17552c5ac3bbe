#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <vector>

// What a JPEG file says about itself, read back with libjpeg.
struct DecodedJpeg {
    bool ok = false;
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    bool progressive = false;
    bool arithmetic = false;
    int jpegColorSpace = 0;   // J_COLOR_SPACE
    std::vector<std::array<unsigned, 64>> quantTables;   // natural order
    QImage image;   // RGB888
};

DecodedJpeg decodeJpeg(const QByteArray& bytes);

// The marker codes (the byte after 0xFF) in file order up to the scan.
std::vector<int> jpegMarkers(const QByteArray& bytes);
