#include "platform/QtPluginFolders.h"

#include "support/BuildPaths.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a start of the probe left: the folders Qt ends with (but the probe's
// own folder, which is not the question here), the platform folder it was
// left, whether the names were changed, and the lines of folders left out.
struct Start {
    std::string libraries;  // sorted, one a line
    QString platform;
    bool changed = false;
    QString leftOut;
};

// Folders of the test below a root folder that only we write, as a ward PC's
// root-owned folders are.
class PluginFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SecondUser::available())
            GTEST_SKIP() << "acting as a second user needs root";
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    }

    QString folder(const QString& name, mode_t mode = 0755, uid_t owner = 0) const
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        return path;
    }

    static Start start(const QString& pluginPath, const QString& platformPath, const QStringList& change = {})
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginPath);
        env.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), platformPath);
        probe.setProcessEnvironment(env);
        probe.start(QString::fromUtf8(BuildPaths::pluginFoldersProbe), change);
        Start s;
        QStringList libraries;
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
            ADD_FAILURE() << "the probe did not end well: " << probe.readAllStandardError().toStdString();
            return s;
        }
        const QString probeFolder = QFileInfo(QString::fromUtf8(BuildPaths::pluginFoldersProbe)).canonicalPath();
        for (const QString& line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("library ")) && line.mid(8) != probeFolder)
                libraries << line.mid(8);
            else if (line.startsWith(QLatin1String("platform ")))
                s.platform = line.mid(9);
            else if (line == QLatin1String("changed yes"))
                s.changed = true;
        }
        libraries.sort();
        s.libraries = libraries.join(QLatin1Char('\n')).toStdString();
        s.leftOut = QString::fromLocal8Bit(probe.readAllStandardError());
        return s;
    }

    // Qt's installed folder and the given ones, as the probe lists them.
    static std::string sorted(QStringList folders)
    {
        folders << QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
        folders.sort();
        return folders.join(QLatin1Char('\n')).toStdString();
    }

    static QString leftOutLine(const QString& folder, const QString& why)
    {
        return QStringLiteral("不从此目录加载Qt插件:") + folder + QStringLiteral(",因为 ") + why;
    }

    QTemporaryDir root;
};

// A plugin folder of ours below a folder that another user can write, or that
// is his: he renames ours away between the check and the application object
// and puts his own at its name. Only a sticky folder of root's, or one only
// we write, keeps him from it.
TEST_F(PluginFolders, FolderAboveAPluginFolderDecidesWhetherItIsUsed)
{
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* reason;  // empty when the folder is used
    } cases[] = {
        {"a folder all can write", 0777, 0, 0, "其他用户可写"},
        {"a folder his group can write", 0775, 0, SecondUser::kId, "其他用户可写"},
        {"a folder of his", 0755, SecondUser::kId, SecondUser::kId, "属于其他用户"},
        {"a sticky folder of root's", 01777, 0, 0, ""},
        {"a folder only we write", 0755, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(root.filePath(QStringLiteral("ww"))).removeRecursively());
        const QString ww = folder(QStringLiteral("ww"), 0777);
        const QString ours = folder(QStringLiteral("ww/plugins"));
        folder(QStringLiteral("ww/plugins/platforms"));
        const QString his = folder(QStringLiteral("ww/his"), 0755, SecondUser::kId);
        folder(QStringLiteral("ww/his/platforms"), 0755, SecondUser::kId);
        ASSERT_EQ(::chown(QFile::encodeName(ww).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ww).constData(), c.mode), 0);

        const bool used = *c.reason == '\0';
        const Start s = start(ours, QString(),
                              {QStringLiteral("swap-as-his"), ours, ww + QStringLiteral("/aside"), his});
        EXPECT_EQ(s.changed, !used);
        EXPECT_EQ(s.libraries, sorted(used ? QStringList{ours} : QStringList{})) << s.leftOut.toStdString();
        EXPECT_EQ(s.leftOut.contains(leftOutLine(ours, ww + QStringLiteral(" (") + QString::fromUtf8(c.reason)
                                                           + QLatin1Char(')'))),
                  !used)
            << s.leftOut.toStdString();
    }
}

// QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH name folders of ours through
// links. A link is trusted as the folder holding it is, and only when it is
// ours; Qt is handed the folder the link led to, so a link re-pointed after
// the check (here by us, as only we may) leads it nowhere else.
TEST_F(PluginFolders, LinksToPluginFoldersAreTrustedAsTheFolderHoldingThem)
{
    const struct {
        const char* name;
        mode_t mode;
        bool hisLinks;
        bool used;
    } cases[] = {
        {"our links in a folder all can write", 0777, false, false},
        {"his links in a sticky folder of root's", 01777, true, false},
        {"our links in a sticky folder of root's", 01777, false, true},
        {"our links in a folder only we write", 0755, false, true},
    };
    const QString plugins = folder(QStringLiteral("plugins"));
    const QString platforms = folder(QStringLiteral("platforms"));
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    folder(QStringLiteral("elsewhere/platforms"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(root.filePath(QStringLiteral("links"))).removeRecursively());
        const QString links = folder(QStringLiteral("links"), c.mode);
        const QString pluginsLink = links + QStringLiteral("/plugins");
        const QString platformsLink = links + QStringLiteral("/platforms");
        for (const auto& [target, link] : {std::pair{plugins, pluginsLink}, std::pair{platforms, platformsLink}}) {
            const QByteArray from = QFile::encodeName(target);
            const QByteArray name = QFile::encodeName(link);
            if (c.hisLinks) {
                ASSERT_TRUE(SecondUser::run([&] { return ::symlink(from.constData(), name.constData()) == 0; }));
            } else {
                ASSERT_EQ(::symlink(from.constData(), name.constData()), 0);
            }
        }

        const Start s = start(pluginsLink, platformsLink, {QStringLiteral("relink"), pluginsLink, elsewhere});
        EXPECT_TRUE(s.changed);
        if (c.used) {
            EXPECT_EQ(s.libraries, sorted({plugins})) << s.leftOut.toStdString();
            EXPECT_EQ(s.platform, platforms);
            EXPECT_TRUE(s.leftOut.isEmpty()) << s.leftOut.toStdString();
        } else {
            EXPECT_EQ(s.libraries, sorted({})) << s.leftOut.toStdString();
            EXPECT_TRUE(s.platform.isEmpty()) << s.platform.toStdString();
            const QString why = c.hisLinks ? QStringLiteral(" (符号链接属于其他用户)") : QStringLiteral(" (其他用户可写)");
            for (const QString& link : {pluginsLink, platformsLink}) {
                EXPECT_TRUE(s.leftOut.contains(leftOutLine(link, (c.hisLinks ? link : links) + why)))
                    << s.leftOut.toStdString();
            }
        }
    }
}

} // namespace
