/*
 * Lists the video-capture nodes of a device folder and reads RGB24 frames from one of them through
 * libv4l2. drivers() probes each videoN entry in numeric order and records the paths of the nodes
 * that capture; connect(index) opens the path at that index, so drivers() must have filled m_nodes
 * first, or connect runs it itself. connect sets the frame size, row stride and buffer that every
 * later read depends on. previewFrame takes whatever frame is ready, while grabFrame first drains
 * queued frames and then waits up to two seconds for a fresh one.
 */
#include "V4l2FrameSource.h"

#include "platform/ScopedFd.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kTextLimit = 80;   // the device list keeps at most this much of each text
constexpr int kGrabTimeoutMs = 2000;

// Probes with a plain open, without libv4l2, and closes the descriptor through ScopedFd on every
// return path.
bool queryCapture(const QString& path, v4l2_capability& cap)
{
    const ScopedFd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    std::memset(&cap, 0, sizeof cap);
    if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &cap) != 0)
        return false;
    // When the device reports per-node caps, those describe this node alone, so a non-capture node
    // of a capturing device is left out.
    const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

} // namespace

V4l2FrameSource::V4l2FrameSource(QString deviceFolder) : m_deviceFolder(std::move(deviceFolder)) {}

QStringList V4l2FrameSource::videoNodeOrder(const QStringList& entries)
{
    // Numeric order: video10 comes after video9, not after video1.
    static const QRegularExpression name(QStringLiteral("^video(\\d{1,9})$"));
    std::vector<std::pair<int, QString>> found;
    for (const QString& entry : entries) {
        const auto m = name.match(entry);
        if (m.hasMatch())
            found.emplace_back(m.captured(1).toInt(), entry);
    }
    // Pairs sort by number, then by name: video10, video2, video9 come out as video2, video9,
    // video10.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& [number, entry] : found)
        names << entry;
    return names;
}

V4l2FrameSource::~V4l2FrameSource()
{
    disconnect();
}

void V4l2FrameSource::disconnect()
{
    if (m_fd >= 0)
        v4l2_close(m_fd);
    m_fd = -1;
    m_width = m_height = m_bytesPerLine = 0;
}

std::vector<DriverInfo> V4l2FrameSource::drivers()
{
    m_nodes.clear();
    std::vector<DriverInfo> list;
    const QDir folder(m_deviceFolder);
    const QStringList entries = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : videoNodeOrder(entries)) {
        const QString path = folder.filePath(entry);
        v4l2_capability cap;
        if (!queryCapture(path, cap))
            continue;
        const char* card = reinterpret_cast<const char*>(cap.card);
        QString description = QString::fromUtf8(card, int(strnlen(card, sizeof cap.card)));
        // Unpacks one byte per field; for example, 0x050F02 becomes "Version: 5.15.2".
        QString version = QStringLiteral("Version: %1.%2.%3")
                              .arg((cap.version >> 16) & 0xFF)
                              .arg((cap.version >> 8) & 0xFF)
                              .arg(cap.version & 0xFF);
        // m_nodes and the returned list grow together, so a list index is the index that connect
        // expects.
        m_nodes << path;
        list.push_back({description.left(kTextLimit), version.left(kTextLimit)});
    }
    return list;
}

bool V4l2FrameSource::connect(int index)
{
    disconnect();
    if (m_nodes.isEmpty())
        drivers();
    if (index < 0 || index >= m_nodes.size())
        return false;
    const int fd = v4l2_open(QFile::encodeName(m_nodes[index]).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2_ioctl(fd, VIDIOC_G_FMT, &fmt) != 0) {
        v4l2_close(fd);
        return false;
    }
    // Keep the camera's own size; only ask libv4l2 for RGB.
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (v4l2_ioctl(fd, VIDIOC_S_FMT, &fmt) != 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24
        || fmt.fmt.pix.width == 0 || fmt.fmt.pix.height == 0) {
        v4l2_close(fd);
        return false;
    }
    m_fd = fd;
    m_width = int(fmt.fmt.pix.width);
    m_height = int(fmt.fmt.pix.height);
    // Some drivers report a stride of zero; 640 pixels wide still gives at least 1920 bytes per
    // row.
    m_bytesPerLine = std::max(int(fmt.fmt.pix.bytesperline), m_width * 3);
    // The buffer always holds at least stride × height; for example, 1920 × 480 = 921600 bytes.
    m_buffer.resize(qsizetype(std::max<quint32>(fmt.fmt.pix.sizeimage, quint32(m_bytesPerLine) * quint32(m_height))));
    return true;
}

QSize V4l2FrameSource::imageSize() const
{
    return m_fd >= 0 ? QSize(m_width, m_height) : QSize();
}

QImage V4l2FrameSource::readFrame()
{
    if (m_fd < 0)
        return {};
    const ssize_t n = v4l2_read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
    // A failed read returns -1, and a short read also gives a null image.
    if (n < qsizetype(m_bytesPerLine) * m_height)
        return {};
    QImage view(reinterpret_cast<const uchar*>(m_buffer.constData()), m_width, m_height, m_bytesPerLine,
                QImage::Format_RGB888);
    // The view borrows m_buffer, which the next read overwrites, so a copy is returned.
    return view.copy();
}

QImage V4l2FrameSource::previewFrame()
{
    return readFrame();
}

QImage V4l2FrameSource::grabFrame()
{
    if (m_fd < 0)
        return {};
    // Frames already queued were taken before the save was asked for: drop
    // them and wait for one taken now.
    for (int i = 0; i < 8 && !readFrame().isNull(); ++i) {
    }
    // Twenty waits of 100 ms make up kGrabTimeoutMs; a timeout or an EINTR just tries another
    // read.
    for (int waited = 0; waited < kGrabTimeoutMs; waited += 100) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 100) < 0 && errno != EINTR)
            return {};
        QImage frame = readFrame();
        if (!frame.isNull())
            return frame;
    }
    return {};
}
