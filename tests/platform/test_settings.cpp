#include "platform/AppError.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString app = QStringLiteral("Nuvarel");

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setSettingsFolderForTests(dir.path());
    }
    void TearDown() override { setSettingsFolderForTests(QString()); }

    QString path() const { return dir.path() + QStringLiteral("/Nuvarel.ini"); }
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every call on the file, reading or writing, fails with error 75 naming it.
    void expectEveryCallRefused() const
    {
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"save", [] { SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QStringLiteral("外科")); }},
            {"delete", [] { DeleteSetting(app, QStringLiteral("病区")); }},
            {"read", [] { GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QStringLiteral("d")); }},
            {"list", [] { GetAllSettings(app, QStringLiteral("病区")); }},
        };
        for (const auto& [what, call] : calls) {
            try {
                call();
                ADD_FAILURE() << what << ": no error";
            } catch (const AppError& e) {
                EXPECT_EQ(e.Number, 75) << what;
                EXPECT_TRUE(e.Description.contains(path())) << what << ": " << e.Description.toStdString();
            }
        }
    }

    QTemporaryDir dir;
};

TEST_F(SettingsStoreTest, MissingSettingsReadAsTheirDefault)
{
    // No file at all.
    EXPECT_EQ(GetSetting(app, QStringLiteral("医嘱打印设置"), QStringLiteral("打印行数"), QStringLiteral("28")),
              QStringLiteral("28"));
    EXPECT_TRUE(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code")).isNull());
    EXPECT_TRUE(GetAllSettings(app, QStringLiteral("setting")).isEmpty());

    SaveSetting(app, QStringLiteral("setting"), QStringLiteral("InputPath"), QStringLiteral("/srv/input"));
    // Other section, other key; and a stored empty text is not missing.
    EXPECT_EQ(GetSetting(app, QStringLiteral("输液卡"), QStringLiteral("每页行数"), QStringLiteral("40")),
              QStringLiteral("40"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse"), QStringLiteral("x")),
              QStringLiteral("x"));
    SaveSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse"), QString());
    EXPECT_EQ(GetSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse"), QStringLiteral("x")), QString());
    // Read without a default, it is an empty text, not a missing (null) one.
    EXPECT_FALSE(GetSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse")).isNull());
}

TEST_F(SettingsStoreTest, NamesAreComparedWithoutCaseAndKeepTheirFirstSpelling)
{
    SaveSetting(app, QStringLiteral("setting"), QStringLiteral("PpaperHeight"), QStringLiteral("297"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("Setting"), QStringLiteral("PPaperHeight")), QStringLiteral("297"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("SETTING"), QStringLiteral("ppaperheight")), QStringLiteral("297"));

    SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PPAPERHEIGHT"), QStringLiteral("300"));
    SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppapertop"), QStringLiteral("20"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("setting"), QStringLiteral("PpaperHeight")), QStringLiteral("300"));
    EXPECT_EQ(fileBytes(), QByteArray("[setting]\nPpaperHeight=300\nPpapertop=20\n"));

    // The application name too.
    EXPECT_EQ(GetSetting(QStringLiteral("NUVAREL"), QStringLiteral("setting"), QStringLiteral("ppapertop")),
              QStringLiteral("20"));
}

TEST_F(SettingsStoreTest, ChineseNamesStayReadableInTheFile)
{
    SaveSetting(app, QStringLiteral("医嘱打印设置"), QStringLiteral("打印行数"), QStringLiteral("28"));
    SaveSetting(app, QStringLiteral("自定义单据1"), QStringLiteral("标题"), QStringLiteral("自定义I"));
    EXPECT_EQ(QString::fromUtf8(fileBytes()),
              QStringLiteral("[医嘱打印设置]\n打印行数=28\n\n[自定义单据1]\n标题=自定义I\n"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("自定义单据1"), QStringLiteral("标题")), QStringLiteral("自定义I"));
}

TEST_F(SettingsStoreTest, ValuesAndNamesRoundTripExactly)
{
    struct Case { QString section; QString key; QString value; };
    const std::vector<Case> cases = {
        {QStringLiteral("s"), QStringLiteral("backslash"), QStringLiteral("C:\\WINNT\\QXLOGIN.ini\\")},
        {QStringLiteral("s"), QStringLiteral("lines"), QStringLiteral("one\ntwo\r\nthree\\n")},
        {QStringLiteral("s"), QStringLiteral("blanks"), QStringLiteral("  padded  ")},
        {QStringLiteral("s"), QStringLiteral("equals"), QStringLiteral("=a=b=")},
        {QStringLiteral("s"), QStringLiteral("brackets"), QStringLiteral("[not a section]")},
        {QStringLiteral("s"), QStringLiteral("comment"), QStringLiteral(";#")},
        {QStringLiteral("s"), QStringLiteral("k=e[y]"), QStringLiteral("v")},
        {QStringLiteral("s"), QStringLiteral(";key"), QStringLiteral("v2")},
        {QStringLiteral("sec]tion[=;"), QStringLiteral("k"), QStringLiteral("v3")},
        {QStringLiteral("s"), QStringLiteral("k\\n"), QStringLiteral("not the line break key")},
    };
    for (const Case& c : cases)
        SaveSetting(app, c.section, c.key, c.value);
    for (const Case& c : cases)
        EXPECT_EQ(GetSetting(app, c.section, c.key, QStringLiteral("missing")), c.value) << c.key.toStdString();
    // Each setting is one line: a header, nine entries, a blank line, the
    // second header and its entry.
    EXPECT_EQ(fileBytes().count('\n'), 1 + 9 + 1 + 1 + 1);
}

// A file edited by hand reads as its lines say, whatever their ends: a
// section written twice gathers its keys, of a key written twice the first
// counts, comments, lines without '=' and lines before any section count
// for nothing, and blanks around a name or value are its own.
TEST_F(SettingsStoreTest, AHandEditedFileReadsAsItsLinesSay)
{
    writeFile(QStringLiteral("orphan=before any section\r\n"
                             "  [病区]  \r\n"
                             "Ward_Code=0301\r\n"
                             "; Ward_Code=a comment\r\n"
                             "#Bed=another\r\n"
                             "\r\n"
                             "ward_code=the second spelling\r\n"
                             "Ward_Name = 内科 \r\n"
                             "no equals sign\n"
                             "[setting]\n"
                             "a\\=b=c\\n\r\r\n"
                             "[病区]\n"
                             "Bed=01\n"
                             "[empty]")
                  .toUtf8());
    using Entries = QList<QPair<QString, QString>>;
    EXPECT_EQ(GetAllSettings(app, QStringLiteral("病区")),
              (Entries{{QStringLiteral("Ward_Code"), QStringLiteral("0301")},
                       {QStringLiteral("Ward_Name "), QStringLiteral(" 内科 ")},
                       {QStringLiteral("Bed"), QStringLiteral("01")}}));
    EXPECT_EQ(GetAllSettings(app, QStringLiteral("Setting")),
              (Entries{{QStringLiteral("a=b"), QStringLiteral("c\n\r")}}));
    EXPECT_TRUE(GetAllSettings(app, QStringLiteral("empty")).isEmpty());
    EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("orphan"), QStringLiteral("无")),
              QStringLiteral("无"));
}

// A line is a header when its first character that is no blank, of any
// kind, opens a bracket; a key is unescaped only when it holds a backslash.
TEST_F(SettingsStoreTest, HeadersAfterBlanksOfAnyKindAndKeysWithAndWithoutEscapes)
{
    writeFile(QStringLiteral(u"\u3000\t[甲]\u00A0\n"
                             u"k1=[v]\n"
                             u"\u3000k3=v\n"
                             u"\u00A0键=]\n"
                             u" x[y]=1\n"
                             u"a\\\\b\\=c=d\\\\=e\n"
                             u"plain\\=\n"
                             u"[\n"
                             u"[]\n"
                             u"e=an empty name\n"
                             u"\u2003[乙]\n"
                             u"k=2\n")
                  .toUtf8());
    using Entries = QList<QPair<QString, QString>>;
    EXPECT_EQ(GetAllSettings(app, QStringLiteral("甲")),
              (Entries{{QStringLiteral("k1"), QStringLiteral("[v]")},
                       {QStringLiteral(u"\u3000k3"), QStringLiteral("v")},
                       {QStringLiteral(u"\u00A0键"), QStringLiteral("]")},
                       {QStringLiteral(" x[y]"), QStringLiteral("1")},
                       {QStringLiteral("a\\b=c"), QStringLiteral("d\\=e")}}));
    EXPECT_EQ(GetAllSettings(app, QString()), (Entries{{QStringLiteral("e"), QStringLiteral("an empty name")}}));
    EXPECT_EQ(GetAllSettings(app, QStringLiteral("乙")), (Entries{{QStringLiteral("k"), QStringLiteral("2")}}));
}

TEST_F(SettingsStoreTest, WritesLeaveOtherSectionsAsTheyWere)
{
    const QByteArray handWritten =
        "; written by hand\n"
        "[病区]\n"
        "Ward_Code=0301\n"
        "Ward_Name=内科病区\n"
        "odd line without equals\n"
        "\n"
        "[setting]\n"
        "InputPath=/srv/input\n"
        "\n"
        "[输液卡]\n"
        "每页行数=40\n";
    writeFile(handWritten);

    SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("LsNurse"), QStringLiteral("nurse-pc"));
    SaveSetting(app, QStringLiteral("摆药科室"), QStringLiteral("摆药科室代码"), QStringLiteral("0401"));
    DeleteSetting(app, QStringLiteral("输液卡"), QStringLiteral("每页行数"));

    const QByteArray expected =
        "; written by hand\n"
        "[病区]\n"
        "Ward_Code=0301\n"
        "Ward_Name=内科病区\n"
        "odd line without equals\n"
        "\n"
        "[setting]\n"
        "InputPath=/srv/input\n"
        "LsNurse=nurse-pc\n"
        "\n"
        "[输液卡]\n"
        "\n"
        "[摆药科室]\n"
        "摆药科室代码=0401\n";
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name")), QStringLiteral("内科病区"));
}

TEST_F(SettingsStoreTest, DeletingAndListing)
{
    writeFile("[setting]\r\nWestCode=0501\r\nWestName=西药房\r\n[Setting]\r\nwestcode=duplicate\r\nChineseCode=0502\r\n");

    // Sections of one name written twice by hand read as one; the first value wins.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("WestCode"), QStringLiteral("0501")},
        {QStringLiteral("WestName"), QStringLiteral("西药房")},
        {QStringLiteral("ChineseCode"), QStringLiteral("0502")},
    };
    EXPECT_EQ(GetAllSettings(app, QStringLiteral("SETTING")), expected);

    DeleteSetting(app, QStringLiteral("setting"), QStringLiteral("westcode"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("setting"), QStringLiteral("WestCode"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    EXPECT_EQ(GetSetting(app, QStringLiteral("setting"), QStringLiteral("WestName")), QStringLiteral("西药房"));

    DeleteSetting(app, QStringLiteral("SETTING"));
    EXPECT_TRUE(GetAllSettings(app, QStringLiteral("setting")).isEmpty());
    EXPECT_TRUE(fileBytes().isEmpty());

    // Removing what is not there changes nothing and raises nothing.
    DeleteSetting(app, QStringLiteral("nothing"), QStringLiteral("here"));
    DeleteSetting(QStringLiteral("NoSuchApp"), QStringLiteral("nothing"));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/NoSuchApp.ini")));
}

TEST_F(SettingsStoreTest, BadNamesAndFolders)
{
    // An application name never leads out of the settings folder.
    for (const QString& name : {QStringLiteral("../escape"), QStringLiteral(".."), QStringLiteral("a/b\\c")}) {
        const QString file = settingsFilePath(name);
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << file.toStdString();
    }

    auto errorOf = [](auto call) {
        try {
            call();
        } catch (const AppError& e) {
            return e.Number;
        }
        return 0;
    };
    EXPECT_EQ(errorOf([] { SaveSetting(app, QString(), QStringLiteral("k"), QStringLiteral("v")); }), 5);
    EXPECT_EQ(errorOf([] { SaveSetting(app, QStringLiteral("s"), QString(), QStringLiteral("v")); }), 5);

    // A folder that cannot be created.
    setSettingsFolderForTests(QStringLiteral("/proc/self/no-such-folder"));
    EXPECT_EQ(errorOf([] { SaveSetting(app, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")); }), 75);
    EXPECT_EQ(GetSetting(app, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
}

// ---- the file's code page --------------------------------------------------

// A settings file as people bring it: written by this program (UTF-8), saved
// by Notepad (UTF-8 with a byte-order mark) or copied from the hospital's
// other files (GBK).
const QString handText = QStringLiteral("[数据库]\n连接=/srv/医院库\n\n[病区]\nWard_Code=0301\nWard_Name=内科病区\n");
const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct EncodingCase {
    const char* name;
    QByteArray file;
};

std::vector<EncodingCase> decodableFiles()
{
    return {
        {"UTF-8", handText.toUtf8()},
        {"UTF-8 with byte-order mark", bom + handText.toUtf8()},
        {"GBK", toAnsi(handText)},
        {"GBK with Windows line ends", toAnsi(QString(handText).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))},
    };
}

TEST_F(SettingsStoreTest, UtfEightAndGbkFilesReadTheSame)
{
    for (const EncodingCase& c : decodableFiles()) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        // The first key of the file too: a byte-order mark is not part of its section's name.
        EXPECT_EQ(GetSetting(app, QStringLiteral("数据库"), QStringLiteral("连接")), QStringLiteral("/srv/医院库"));
        const QList<QPair<QString, QString>> ward = {{QStringLiteral("Ward_Code"), QStringLiteral("0301")},
                                                     {QStringLiteral("Ward_Name"), QStringLiteral("内科病区")}};
        EXPECT_EQ(GetAllSettings(app, QStringLiteral("病区")), ward);
    }
}

// A workstation's file grows with its printers and forms: it is read to its
// last line whatever its length, and so is one that ends without a line break.
TEST_F(SettingsStoreTest, LongFilesAreReadToTheirLastLine)
{
    for (const bool lastLineBreak : {true, false}) {
        SCOPED_TRACE(lastLineBreak ? "last line ended" : "last line unended");
        QByteArray file("[打印机]\n");
        for (int i = 0; i < 3000; ++i)
            file += "Form" + QByteArray::number(i) + "=" + QByteArray(20, 'x') + "\n";
        file += "[病区]\nWard_Name=内科";
        if (lastLineBreak)
            file += '\n';
        writeFile(file);
        EXPECT_EQ(GetSetting(app, QStringLiteral("打印机"), QStringLiteral("Form2999"), QString()), QString(20, u'x'));
        EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QString()), QStringLiteral("内科"));
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code"), QStringLiteral("0301"));
        EXPECT_EQ(GetSetting(app, QStringLiteral("打印机"), QStringLiteral("Form0"), QString()), QString(20, u'x'));
        EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QString()), QStringLiteral("内科"));
    }
}

// A file of a few hundred thousand lines, all keys of one section or all
// sections, is read in a time in step with its size. Read by comparing each
// name with every one before it, such a file took minutes, and the test's
// time limit ends it.
TEST_F(SettingsStoreTest, ManyKeysOrManySectionsAreReadInTimeWithTheFilesSize)
{
    constexpr int lines = 300'000;
    const struct {
        const char* name;
        std::function<QByteArray(int)> line;  // the i-th line after "[s]"
        QString lastSection;
        QString lastKey;
    } cases[] = {
        {"keys of one section", [](int i) { return "Key" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\n"; },
         QStringLiteral("s"), QStringLiteral("key%1").arg(lines - 1)},
        {"sections of one key each",
         [](int i) { return "[S" + QByteArray::number(i) + "]\nKey=v" + QByteArray::number(i) + "\n"; },
         QStringLiteral("s%1").arg(lines - 1), QStringLiteral("key")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file("[s]\nFirst=1\n");
        for (int i = 0; i < lines; ++i)
            file += c.line(i);
        // Written again in other case further down: the first one counts.
        file += "[S]\nFIRST=2\n";
        writeFile(file);
        EXPECT_EQ(GetSetting(app, c.lastSection, c.lastKey), QStringLiteral("v%1").arg(lines - 1));
        EXPECT_EQ(GetSetting(app, QStringLiteral("s"), QStringLiteral("first")), QStringLiteral("1"));
    }
}

// A file of many megabytes is no settings file: named and refused, never
// read for minutes nor rewritten.
TEST_F(SettingsStoreTest, FileOfManyMegabytesIsNeverReadOrRewritten)
{
    const QByteArray head = "[病区]\nWard_Name=内科\n";
    const qint64 size = 70 * 1024 * 1024;
    writeFile(head);
    {
        QFile f(path());
        ASSERT_TRUE(f.resize(size));  // the rest reads as NUL bytes
    }
    expectEveryCallRefused();
    try {
        GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"));
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Description.contains(QStringLiteral("MB"))) << e.Description.toStdString();
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), size);
    EXPECT_EQ(f.read(head.size()), head);
}

TEST_F(SettingsStoreTest, SavingKeepsTheFilesCodePageAndEveryOtherKey)
{
    struct Case {
        const char* name;
        QByteArray file;
        QString value;      // saved as [病区] Ward_Name
        QByteArray after;   // the whole file afterwards
    };
    const QString saved = QStringLiteral("[数据库]\n连接=/srv/医院库\n\n[病区]\nWard_Code=0301\nWard_Name=%1\n");
    const std::vector<Case> cases = {
        {"UTF-8", handText.toUtf8(), QStringLiteral("外科病区"), saved.arg(QStringLiteral("外科病区")).toUtf8()},
        {"UTF-8 with byte-order mark", bom + handText.toUtf8(), QStringLiteral("外科病区"),
         bom + saved.arg(QStringLiteral("外科病区")).toUtf8()},
        {"GBK stays GBK", toAnsi(handText), QStringLiteral("外科病区"), toAnsi(saved.arg(QStringLiteral("外科病区")))},
        // A value GBK cannot hold: the whole file is written as UTF-8 rather
        // than lose a character.
        {"GBK with a value outside GBK", toAnsi(handText), QStringLiteral("外科😀病区"),
         saved.arg(QStringLiteral("外科😀病区")).toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), c.value);
        EXPECT_EQ(fileBytes(), c.after);
        EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name")), c.value);
        EXPECT_EQ(GetSetting(app, QStringLiteral("数据库"), QStringLiteral("连接")), QStringLiteral("/srv/医院库"));
        EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code")), QStringLiteral("0301"));
    }
}

TEST_F(SettingsStoreTest, FileThatIsNeitherUtfEightNorGbkIsNeverReadOrRewritten)
{
    const std::vector<EncodingCase> cases = {
        // 0xFF starts no character in either.
        {"stray byte", "[setting]\nInputPath=/srv/\xFF\n[数据库]\n"},
        // A GBK file cut off half-way through its last character.
        {"cut-off character", toAnsi(QStringLiteral("[病区]\nWard_Name=内科")) + "\xB2"},
        // The mark says UTF-8, the text after it is GBK.
        {"byte-order mark over GBK", bom + toAnsi(handText)},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        expectEveryCallRefused();
        EXPECT_EQ(fileBytes(), c.file);
    }
}

// ---- who may read the file ---------------------------------------------------

// The file may hold the store's connection string with its password: only
// its owner reads it, whether the save made it or found it readable by all.
TEST_F(SettingsStoreTest, SavedFilesAreReadableByTheirOwnerOnly)
{
    auto modeOf = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const mode_t savedUmask = ::umask(0);
    SaveSetting(app, QStringLiteral("数据库"), QStringLiteral("连接"), QStringLiteral("odbc:PWD=secret"));
    ::umask(savedUmask);
    EXPECT_EQ(modeOf(), 0600u);

    for (const auto& [what, save] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"save", [] { SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code"), QStringLiteral("0301")); }},
             {"delete", [] { DeleteSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code")); }},
         }) {
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
        save();
        EXPECT_EQ(modeOf(), 0600u) << what;
    }
    EXPECT_EQ(GetSetting(app, QStringLiteral("数据库"), QStringLiteral("连接")), QStringLiteral("odbc:PWD=secret"));
}

// A file that is there but cannot be read must not pass for no settings: the
// program would run on the demo store and the first save would replace the
// workstation's settings with that one value.
TEST_F(SettingsStoreTest, FileThatExistsButCannotBeReadIsAnErrorNamingIt)
{
    struct Case {
        const char* name;
        std::function<bool()> make;  // false: cannot be made here
    };
    const Case cases[] = {
        {"a folder in its place", [this] { return QDir().mkdir(path()); }},
        {"no read permission",
         [this] {
             // Root reads whatever the mode says.
             writeFile("[病区]\nWard_Code=0301\n");
             return ::geteuid() != 0 && ::chmod(QFile::encodeName(path()).constData(), 0200) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QDir().rmdir(path());
        if (!c.make())
            continue;
        expectEveryCallRefused();
        // Left as it was.
        if (QFileInfo(path()).isFile()) {
            ::chmod(QFile::encodeName(path()).constData(), 0600);
            EXPECT_EQ(fileBytes(), QByteArray("[病区]\nWard_Code=0301\n"));
        }
        EXPECT_TRUE(QFileInfo::exists(path()));
    }
}

// ---- reading a file once -----------------------------------------------------

// A file is read once and read again only when it changed, so every way the
// file can change between two reads must show in the second one.
class SettingsChangeTest : public SettingsStoreTest
{
protected:
    // Long unchanged, as the settings of a running ward workstation are: what
    // was read of it is trusted while it stays as it is.
    void age(const QString& path) const
    {
        const timespec times[2] = {kLongAgo, kLongAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    void replaceFile(const QString& target, const QByteArray& bytes) const
    {
        const QString temporary = dir.path() + QStringLiteral("/other-program.tmp");
        QFile f(temporary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        age(temporary);
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()), 0);
    }
    // The value, or the error a read raises.
    QString wardName() const
    {
        try {
            return GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QStringLiteral("无"));
        } catch (const AppError& e) {
            return QStringLiteral("error %1%2").arg(e.Number).arg(
                e.Description.contains(path()) ? QStringLiteral(" naming the file") : QString());
        }
    }

    static constexpr timespec kLongAgo{1'700'000'000, 0};
};

TEST_F(SettingsChangeTest, ASecondReadSeesEveryChangeMadeAfterTheFirst)
{
    const QByteArray internal = toAnsi(QStringLiteral("[病区]\nWard_Name=内科\n"));
    // Same length as the first: a changed size alone must not be what shows the change.
    const QByteArray surgical = toAnsi(QStringLiteral("[病区]\nWard_Name=外科\n"));
    struct Case {
        const char* name;
        std::optional<QByteArray> before;  // no file when missing
        bool aged;                         // last changed long before the first read
        std::function<void()> change;
        QString after;
    };
    const std::vector<Case> cases = {
        {"edited in place", internal, true, [&] { writeFile(surgical); }, QStringLiteral("外科")},
        {"edited in place within the clock tick of the first read", internal, false,
         [&] { writeFile(surgical); }, QStringLiteral("外科")},
        {"edited in place with its time put back", internal, true,
         [&] {
             writeFile(surgical);
             age(path());
         },
         QStringLiteral("外科")},
        {"replaced by another program's save that keeps the time", internal, true,
         [&] { replaceFile(path(), surgical); }, QStringLiteral("外科")},
        {"saved by this program", internal, true,
         [] { SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QStringLiteral("儿科")); },
         QStringLiteral("儿科")},
        {"deleted", internal, true, [&] { ASSERT_TRUE(QFile::remove(path())); },
         QStringLiteral("无")},
        {"replaced by a file that cannot be decoded", internal, true,
         [&] { replaceFile(path(), "[病区]\nWard_Name=\xFF\xFF\xFF\xFF\n"); },
         QStringLiteral("error 75 naming the file")},
        {"created after a read found none", std::nullopt, true,
         [&] { writeFile(surgical); }, QStringLiteral("外科")},
        {"created under the name in other case", std::nullopt, true,
         [&] { replaceFile(dir.path() + QStringLiteral("/NUVAREL.INI"), surgical); },
         QStringLiteral("外科")},
        {"deleted, a file of the name in other case beside it", internal, true,
         [&] {
             replaceFile(dir.path() + QStringLiteral("/NUVAREL.INI"), surgical);
             ASSERT_TRUE(QFile::remove(path()));
         },
         QStringLiteral("外科")},
        {"replaced by a folder of its name, a file of the name in other case beside it", internal, true,
         [&] {
             replaceFile(dir.path() + QStringLiteral("/nuvarel.ini"), surgical);
             ASSERT_TRUE(QFile::remove(path()));
             ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Nuvarel.ini")));
         },
         QStringLiteral("外科")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(dir.path() + QLatin1Char('/') + name));
        for (const QString& name : QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QDir(dir.path()).rmdir(name));
        if (c.before)
            writeFile(*c.before);
        if (c.aged) {
            if (c.before)
                age(path());
            age(dir.path());
        }
        EXPECT_EQ(wardName(), c.before ? QStringLiteral("内科") : QStringLiteral("无"));
        c.change();
        // Twice: a file that cannot be decoded raises on every read.
        EXPECT_EQ(wardName(), c.after);
        EXPECT_EQ(wardName(), c.after);
    }
}

// The file an application's settings come from, whatever else the folder
// holds beside it.
TEST_F(SettingsStoreTest, TheFileIsFoundByItsNameInAnyCaseAmongWhatTheFolderHolds)
{
    const QByteArray internal = QStringLiteral("[病区]\nWard_Name=内科\n").toUtf8();
    const QByteArray surgical = QStringLiteral("[病区]\nWard_Name=外科\n").toUtf8();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.path() + QStringLiteral("/settings.ini");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(surgical);
    }
    struct Entry {
        const char* name;
        enum { File, Folder, Link, DanglingLink } kind;
        QByteArray bytes;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        QString wardName;
        int others = 0;  // other settings files beside, so many that the folder is read in several parts
    };
    const std::vector<Case> cases = {
        {"the name in other case", {{"NUVAREL.INI", Entry::File, surgical}}, QStringLiteral("外科")},
        {"names that differ in case beside the very name: the very name",
         {{"nuvarel.INI", Entry::File, internal}, {"NUVAREL.INI", Entry::File, internal},
          {"Nuvarel.ini", Entry::File, surgical}, {"NuvareL.ini", Entry::File, internal}},
         QStringLiteral("外科")},
        {"two files whose names differ in case, neither the very name",
         {{"nuvarel.ini", Entry::File, surgical}, {"NUVAREL.ini", Entry::File, surgical}}, QStringLiteral("外科")},
        {"a folder of the name beside the file", {{"Nuvarel.ini", Entry::Folder, {}}, {"nuvarel.INI", Entry::File, internal}},
         QStringLiteral("内科")},
        {"a link to a file", {{"nuvarel.ini", Entry::Link, {}}}, QStringLiteral("外科")},
        {"a link that leads nowhere beside the file",
         {{"Nuvarel.ini", Entry::DanglingLink, {}}, {"nuvarel.ini", Entry::File, internal}}, QStringLiteral("内科")},
        {"other files only", {{"Other.ini", Entry::File, surgical}, {"Nuvarel.ini.bak", Entry::File, surgical}},
         QStringLiteral("无")},
        {"the name in other case among many other files", {{"nuvarel.Ini", Entry::File, internal}},
         QStringLiteral("内科"), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir folder(dir.path());
        for (const QFileInfo& info : folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (info.isDir() && !info.isSymLink())
                ASSERT_TRUE(QDir(info.filePath()).removeRecursively());
            else
                ASSERT_TRUE(QFile::remove(info.filePath()));
        }
        for (const Entry& e : c.entries) {
            const QString at = folder.filePath(QString::fromLatin1(e.name));
            if (e.kind == Entry::File) {
                QFile f(at);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(e.bytes);
            } else if (e.kind == Entry::Folder) {
                ASSERT_TRUE(folder.mkdir(QString::fromLatin1(e.name)));
            } else {
                const QString target = e.kind == Entry::Link ? outside : elsewhere.path() + QStringLiteral("/gone.ini");
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
            }
        }
        for (int i = 0; i < c.others; ++i) {
            QFile f(folder.filePath(QStringLiteral("另一个工作站的设置文件-%1.ini").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(surgical);
        }
        EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), QStringLiteral("无")), c.wardName);
    }
}

TEST(SettingsStoreLocation, FollowsTheXdgConfigFolder)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    setSettingsFolderForTests(QString());

    SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code"), QStringLiteral("0301"));
    const QString expected = config.path() + QStringLiteral("/Nuvarel/Nuvarel.ini");
    EXPECT_EQ(settingsFilePath(app), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(GetSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code")), QStringLiteral("0301"));

    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
