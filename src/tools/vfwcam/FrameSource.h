#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

// One capture device as the device list shows it.
struct DriverInfo {
    QString description;
    QString version;
};

// Where the capture control gets its pictures from. The program uses the
// video-capture nodes of the machine; tests feed frames of their own.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Devices in the order their index names them.
    virtual std::vector<DriverInfo> drivers() = 0;
    // Opens device `index` for capture; false when it cannot be used.
    virtual bool connect(int index) = 0;
    virtual bool isConnected() const = 0;
    // Image size of the connected device; empty when nothing is connected.
    virtual QSize imageSize() const = 0;
    // The newest frame for the live picture, without waiting; null when no
    // new frame has arrived since the last call.
    virtual QImage previewFrame() = 0;
    // A frame captured now, waiting for the device if it must; null when the
    // device gives none.
    virtual QImage grabFrame() = 0;
};

// Frames of a fixed test pattern: four vertical bars (red, green, blue,
// white) over the top three quarters, and below them a grey strip with a
// black square that moves with each frame so the picture visibly lives.
class SyntheticFrameSource : public FrameSource {
public:
    explicit SyntheticFrameSource(QSize size = QSize(640, 480), int deviceCount = 1);

    std::vector<DriverInfo> drivers() override;
    bool connect(int index) override;
    bool isConnected() const override { return m_connected; }
    QSize imageSize() const override;
    QImage previewFrame() override;
    QImage grabFrame() override;

    // Makes the next grabs fail, as an unplugged camera does.
    void setFailing(bool failing) { m_failing = failing; }
    int connectedIndex() const { return m_index; }

    static QImage pattern(QSize size, int frameNumber);

private:
    QSize m_size;
    int m_deviceCount;
    bool m_connected = false;
    bool m_failing = false;
    int m_index = -1;
    int m_frame = 0;
};

// The source the program runs with. VFWCAM_FRAME_SOURCE=synthetic gives one
// synthetic device, =none no device at all; unset (the normal case), the
// machine's video-capture nodes.
std::unique_ptr<FrameSource> makeFrameSource();
