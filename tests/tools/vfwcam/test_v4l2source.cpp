/*
 * Tests the V4L2 frame source without a camera. It checks how names found in a device folder are
 * ordered. It also points a source at a temporary folder of ordinary files, which must report no
 * devices and hand out no frames.
 */
#include "V4l2FrameSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Only "video" followed by nothing but digits is kept, sorted by number, so video10 follows
// video9. video-1, videox, video1a and other prefixes are dropped.
TEST(V4l2FrameSource, VideoNodesComeInNumericOrder)
{
    const QStringList entries{QStringLiteral("video10"), QStringLiteral("video2"), QStringLiteral("vbi0"),
                              QStringLiteral("video0"),  QStringLiteral("videox"), QStringLiteral("video-1"),
                              QStringLiteral("video1a"), QStringLiteral("media0"), QStringLiteral("video9")};
    EXPECT_EQ(V4l2FrameSource::videoNodeOrder(entries),
              (QStringList{QStringLiteral("video0"), QStringLiteral("video2"), QStringLiteral("video9"),
                           QStringLiteral("video10")}));
}

TEST(V4l2FrameSource, NodesThatCannotCaptureAreNoDevices)
{
    // Plain files where device nodes would be: they answer no capability
    // query, so there is nothing to list or connect, and nothing to grab.
    QTemporaryDir dev;
    for (const char* name : {"video0", "video1"}) {
        QFile f(dev.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The source is given the temporary folder as the place to look for nodes.
    V4l2FrameSource source(dev.path());
    EXPECT_TRUE(source.drivers().empty());
    // Connecting to index 0 fails. Afterwards every query reports the unconnected state: an empty
    // size and null frames.
    EXPECT_FALSE(source.connect(0));
    EXPECT_FALSE(source.isConnected());
    EXPECT_TRUE(source.imageSize().isEmpty());
    EXPECT_TRUE(source.grabFrame().isNull());
    EXPECT_TRUE(source.previewFrame().isNull());
}

} // namespace
