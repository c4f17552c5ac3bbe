#pragma once

#include <QImage>
#include <QString>

// The quality the photos are stored with, on libjpeg's 0..100 scale.
inline constexpr int PhotoJpegQuality = 90;

// Compresses `image` as a baseline JFIF colour JPEG (libjpeg's defaults
// otherwise). Returns an empty array and sets `error` when libjpeg refuses.
QByteArray encodeJpeg(const QImage& image, int quality, QString* error = nullptr);

// Writes the JPEG to `path`, replacing an existing file only once the new
// one is complete, so a failure never leaves half a photo behind.
bool writeJpegFile(const QImage& image, const QString& path, int quality, QString* error = nullptr);
// The same, as name in the open folder; shown names it in messages.
bool writeJpegFileAt(const QImage& image, int folder, const QString& name, const QString& shown, int quality,
                     QString* error = nullptr);
