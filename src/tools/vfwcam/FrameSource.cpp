/*
 * Builds test-pattern frames for the synthetic source, and picks the program's frame source from
 * the environment.
 */
#include "FrameSource.h"

#include "V4l2FrameSource.h"

#include <QPainter>

SyntheticFrameSource::SyntheticFrameSource(QSize size, int deviceCount)
    : m_size(size), m_deviceCount(deviceCount)
{
}

std::vector<DriverInfo> SyntheticFrameSource::drivers()
{
    std::vector<DriverInfo> list;
    // A device count of zero gives an empty list; entries are numbered from 0.
    for (int i = 0; i < m_deviceCount; ++i)
        list.push_back({QStringLiteral("Synthetic camera %1").arg(i), QStringLiteral("Version: 1.0")});
    return list;
}

bool SyntheticFrameSource::connect(int index)
{
    // An out-of-range index also drops an earlier connection and resets the index to -1.
    m_connected = index >= 0 && index < m_deviceCount;
    m_index = m_connected ? index : -1;
    return m_connected;
}

QSize SyntheticFrameSource::imageSize() const
{
    return m_connected ? m_size : QSize();
}

QImage SyntheticFrameSource::previewFrame()
{
    // No frame is made here, so the frame counter does not advance.
    if (!m_connected || m_failing)
        return {};
    return pattern(m_size, m_frame++);
}

QImage SyntheticFrameSource::grabFrame()
{
    // Grabs share the preview counter, so a grab also moves the square.
    return previewFrame();
}

QImage SyntheticFrameSource::pattern(QSize size, int frameNumber)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    // For example, a height of 480 gives bars 360 rows tall.
    const int barsHeight = size.height() * 3 / 4;
    const QColor bars[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int i = 0; i < 4; ++i) {
        // Integer edges cover the full width even when it is not divisible by 4: a width of 642
        // gives edges at 0, 160, 321, 481 and 642.
        const int x0 = size.width() * i / 4;
        const int x1 = size.width() * (i + 1) / 4;
        p.fillRect(x0, 0, x1 - x0, barsHeight, bars[i]);
    }
    // At 640x480 the strip is 120 rows, so the square's side is 60, placed at rows 390 to 450.
    const int side = std::max(1, (size.height() - barsHeight) / 2);
    const int travel = std::max(1, size.width() - side);
    // The square moves 8 pixels per frame and wraps: with a travel of 580, frame 73 sits at 584 %
    // 580 = 4.
    p.fillRect((frameNumber * 8) % travel, barsHeight + side / 2, side, side, Qt::black);
    return image;
}

std::unique_ptr<FrameSource> makeFrameSource()
{
    const QByteArray kind = qgetenv("VFWCAM_FRAME_SOURCE");
    // Any other value, including unset, gives the V4L2 source.
    if (kind == "synthetic")
        return std::make_unique<SyntheticFrameSource>();
    if (kind == "none")
        return std::make_unique<SyntheticFrameSource>(QSize(640, 480), 0);
    return std::make_unique<V4l2FrameSource>();
}
