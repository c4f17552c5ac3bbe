#pragma once

#include "FrameSource.h"

#include <QByteArray>
#include <QStringList>

// The machine's video-capture nodes (/dev/videoN that can capture video), in
// numeric order. libv4l2 converts whatever the camera sends to RGB24.
class V4l2FrameSource : public FrameSource {
public:
    // `deviceFolder` is where the nodes are looked for (/dev on a real system).
    explicit V4l2FrameSource(QString deviceFolder = QStringLiteral("/dev"));
    ~V4l2FrameSource() override;
    V4l2FrameSource(const V4l2FrameSource&) = delete;
    V4l2FrameSource& operator=(const V4l2FrameSource&) = delete;

    std::vector<DriverInfo> drivers() override;
    bool connect(int index) override;
    bool isConnected() const override { return m_fd >= 0; }
    QSize imageSize() const override;
    QImage previewFrame() override;
    QImage grabFrame() override;

    // The names among `entries` that are video nodes ("videoN"), in the
    // order of N.
    static QStringList videoNodeOrder(const QStringList& entries);

private:
    QString m_deviceFolder;
    // Capture nodes found by the last drivers() call.
    QStringList m_nodes;
    int m_fd = -1;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerLine = 0;
    QByteArray m_buffer;

    void disconnect();
    // One read; null on no frame (EAGAIN) or a failed read.
    QImage readFrame();
};
