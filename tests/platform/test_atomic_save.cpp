/*
 * Tests that savePrivately replaces its target only after a whole, successful write and leaves no
 * temporary file beside it, whether the writer returns false or throws, and that a missing parent
 * folder fails before the writer is called, with a message naming the path.
 */
#include "platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Reads a whole file, or the marker <missing> when it cannot be opened, so a deleted target shows
// in the comparison.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An export that fails part-way keeps the file the user had.
TEST(SavePrivately, TargetIsReplacedOnlyByAWholeWrite)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("医嘱单.pdf"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    const struct {
        const char* name;
        std::function<bool(QIODevice&)> write;
        bool saved;
        QByteArray after;
    } cases[] = {
        {"refused half-way", [](QIODevice& d) { d.write("half"); return false; }, false, "earlier export"},
        {"thrown half-way",
         [](QIODevice& d) -> bool {
             d.write("half");
             throw std::runtime_error("printer driver");
         },
         false, "earlier export"},
        {"whole", [](QIODevice& d) { return d.write("new export") == 10; }, true, "new export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error = QStringLiteral("untouched");
        bool saved = false;
        // The throwing case's exception comes out of savePrivately; it is caught so the target and
        // the folder can still be checked.
        try {
            saved = savePrivately(target, c.write, &error);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(contentOf(target), c.after);
        // No temporary file stays beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("医嘱单.pdf")});
    }
}

TEST(SavePrivately, FolderThatDoesNotExistIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/out.pdf"));
    QString error;
    bool called = false;
    // The writer sets called, so any call at all would show, although savePrivately is expected to
    // fail first.
    EXPECT_FALSE(savePrivately(path, [&](QIODevice&) { return called = true; }, &error));
    EXPECT_FALSE(called);
    // The file the nurse asked for, and why the system would not make it.
    EXPECT_EQ(error.toStdString(), QStringLiteral("不能写入文件 %1：文件或文件夹不存在").arg(path).toStdString());
}

} // namespace
