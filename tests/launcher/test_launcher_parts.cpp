// The launcher's platform pieces on their own: settings files read as the
// Windows private-profile functions read them, names found without regard to
// case, programs started only when trusted and never left as zombies, and the
// shared block kept private to this user.
#include "ConsolePaths.h"
#include "Gbk.h"
#include "PrivateProfile.h"
#include "ProgramStarter.h"
#include "SharedBlock.h"
#include "support/SecondUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace relvane;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "relvane-parts-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

void writeFile(const fs::path& file, const std::string& bytes, fs::perms perms = fs::perms(0644))
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(file, perms);
}

} // namespace

TEST(PrivateProfile, ReadsValuesWithTheWindowsRules)
{
    TempFolder dir;
    const fs::path ini = dir.path / "AmbrelPacs.ini";
    writeFile(ini,
              "; comment line\r\n"
              "[ProductName]\r\n"
              "AmbrelReporter = \xd3\xb0\xcf\xf1\xb1\xa8\xb8\xe6 \r\n"   // 影像报告 in GBK
              "[ambrelreporter]\r\n"
              "IDH=  \"quoted text\"  \r\n"
              "studyid=first\r\n"
              "studyid=second\r\n"
              "noequals\r\n"
              "empty=\r\n"
              "[ Reporter ]\r\n"
              "ConsoleHwnd=4194305\r\n");

    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        std::string expected;
    } cases[] = {
        {"productname", "ambrelreporter", "", "\xd3\xb0\xcf\xf1\xb1\xa8\xb8\xe6"},
        {"AmbrelReporter", "idh", "", "quoted text"},
        {"AMBRELREPORTER", "StudyId", "", "first"},
        {"AmbrelReporter", "empty", "x", ""},
        {"AmbrelReporter", "missing", " fallback ", "fallback"},
        {"reporter", "consolehwnd", "", "4194305"},
        {"NoSuchSection", "idh", "", ""},
        {"AmbrelReporter", "noequals", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readProfileString(ini, c.section, c.key, c.defaultValue), c.expected)
            << c.section << "/" << c.key;

    EXPECT_EQ(readProfileString(dir.path / "absent.ini", "a", "b", "dflt"), "dflt");
}

// Notepad saves UTF-8 with a byte-order mark: the mark must not hide the
// first section, and the file's text reaches the callers in their code page.
TEST(PrivateProfile, SkipsAUtf8ByteOrderMarkAndHandsOnGbk)
{
    TempFolder dir;
    const fs::path ini = dir.path / "AmbrelPacs.ini";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string file;
        std::string title;  // [ProductName] AmbrelReporter
    } cases[] = {
        {"mark then section", bom + "[ProductName]\r\nAmbrelReporter=影像报告\r\n", "\xd3\xb0\xcf\xf1\xb1\xa8\xb8\xe6"},
        {"mark then blank line", bom + "\r\n[ProductName]\r\nAmbrelReporter=Reporter\r\n", "Reporter"},
        // Without the mark the bytes are GBK and stand as they are.
        {"no mark", "[ProductName]\r\nAmbrelReporter=\xd3\xb0\xcf\xf1\r\n", "\xd3\xb0\xcf\xf1"},
    };
    for (const auto& c : cases) {
        writeFile(ini, c.file);
        EXPECT_EQ(readProfileString(ini, "ProductName", "AmbrelReporter"), c.title) << c.name;
    }
}

TEST(PrivateProfile, CapsValuesToTheBufferWithoutSplittingACharacter)
{
    TempFolder dir;
    const fs::path ini = dir.path / "a.ini";
    const std::string longAscii(300, 'a');
    // 253 ASCII bytes then a two-byte character: byte 254 would be its first half.
    const std::string cutGbk = std::string(253, 'b') + "\xb1\xa8" + "c";
    writeFile(ini, "[s]\nlong=" + longAscii + "\ngbk=" + cutGbk + "\n");

    EXPECT_EQ(readProfileString(ini, "s", "long"), std::string(254, 'a'));
    EXPECT_EQ(readProfileString(ini, "s", "gbk"), std::string(253, 'b'));
    EXPECT_EQ(readProfileString(ini, "s", "long", "", 11), std::string(10, 'a'));
}

TEST(PrivateProfile, ParsesIntegersAsDecimalText)
{
    struct Case {
        const char* text;
        std::int64_t expected;
    } cases[] = {
        {"42", 42},           {"   17abc", 17}, {"-5x", -5},     {"+8", 8},  {"abc", 0},
        {"", 0},              {"- 3", 0},       {"0x1F", 0},     {"007", 7}, {"\t 4194305", 4194305},
        {"99999999999999999999999", INT64_MAX}, {"-99999999999999999999999", INT64_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseProfileInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Gbk, ConvertsBothWays)
{
    const std::string utf8 = "影像报告 AB";
    const std::string gbk = utf8ToGbk(utf8);
    EXPECT_EQ(gbk, "\xd3\xb0\xcf\xf1\xb1\xa8\xb8\xe6 AB");
    EXPECT_EQ(gbkToUtf8(gbk), utf8);
    // A text cut in the middle of a character keeps what came before it.
    EXPECT_EQ(gbkToUtf8("\xb1\xa8\xb8"), "报?");
}

TEST(ConsolePaths, FindsNamesWithoutRegardToCase)
{
    TempFolder dir;
    writeFile(dir.path / "Console" / "AmbrelPacs.ini", "");
    writeFile(dir.path / "Console" / "SETUP" / "Setup.INI", "");

    EXPECT_EQ(findNoCase(dir.path, {"Console", "ambrelpacs.ini"}), dir.path / "Console" / "AmbrelPacs.ini");
    EXPECT_EQ(findNoCase(dir.path, {"console", "setup", "setup.ini"}), dir.path / "Console" / "SETUP" / "Setup.INI");
    // Missing parts keep the asked-for spelling, so messages name a sensible path.
    EXPECT_EQ(findNoCase(dir.path, {"Console", "Consoled.exe"}), dir.path / "Console" / "Consoled.exe");
    EXPECT_EQ(findNoCase(dir.path, {"Other", "x.ini"}), dir.path / "Other" / "x.ini");
}

// Paths below the limit are walked one relative step at a time, as no single
// call may take the whole path.
static void removeNested(const std::string& part, int levels)
{
    if (levels == 0 || chdir(part.c_str()) != 0)
        return;
    removeNested(part, levels - 1);
    if (chdir("..") == 0)
        rmdir(part.c_str());
}

TEST(ConsolePaths, RefusesACurrentFolderTooLongForThePaths)
{
    TempFolder dir;
    const fs::path before = fs::current_path();
    const std::string part(200, 'd');
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    int levels = 0;
    for (; levels < 21; ++levels) {
        if (mkdir(part.c_str(), 0700) != 0 || chdir(part.c_str()) != 0)
            break;
    }
    EXPECT_EQ(levels, 21);
    EXPECT_FALSE(currentFolder().has_value());

    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_EQ(currentFolder(), dir.path);
    removeNested(part, levels);
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(ProgramStarter, StartsOnlyTrustedExecutablesAndLeavesNoChild)
{
    TempFolder dir;
    const fs::path marker = dir.path / "ran";
    const std::string script = "#!/bin/sh\necho \"$0\" > '" + marker.string() + "'\n";
    struct Case {
        const char* name;
        std::string content;
        fs::perms perms;
        bool started;
    } cases[] = {
        {"ok.exe", script, fs::perms(0755), true},
        {"world-writable.exe", script, fs::perms(0757), false},
        {"group-writable.exe", script, fs::perms(0775), false},
        {"not-executable.exe", script, fs::perms(0644), false},
        {"garbage.exe", std::string("\x7f" "ELFgarbage", 11), fs::perms(0755), false},
    };
    for (const auto& c : cases) {
        fs::remove(marker);
        const fs::path program = dir.path / c.name;
        writeFile(program, c.content, c.perms);
        EXPECT_EQ(startProgram(program), c.started) << c.name;
        // The host is left with nothing to reap.
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.name;
        EXPECT_EQ(errno, ECHILD) << c.name;
        if (c.started) {
            for (int i = 0; i < 100 && !fs::exists(marker); ++i)
                usleep(20000);
            std::ifstream in(marker);
            std::string argv0;
            std::getline(in, argv0);
            // Its interpreter reads the very file that was checked, through
            // the descriptor it was started with, not the name looked up again.
            EXPECT_EQ(argv0, "/dev/fd/3");
        }
    }
    EXPECT_FALSE(startProgram(dir.path / "missing.exe"));
    EXPECT_FALSE(startProgram(dir.path));
}

namespace {

// The console program below folder, a script that notes word in marker
// when it runs.
fs::path placeConsole(const fs::path& folder, const fs::path& marker, const char* word = "ran")
{
    const fs::path program = folder / "Console.exe";
    writeFile(program, "#!/bin/sh\necho " + std::string(word) + " >> '" + marker.string() + "'\n", fs::perms(0755));
    return program;
}

void makeFolder(const fs::path& folder, fs::perms perms)
{
    fs::create_directories(folder);
    fs::permissions(folder, perms);
}

bool chownToSecondUser(const fs::path& path)
{
    return lchown(path.c_str(), SecondUser::kId, SecondUser::kId) == 0;
}

// The marker's first line once the program has written it.
std::string firstLine(const fs::path& marker)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(marker);
        std::string line;
        if (std::getline(in, line) && !in.eof())
            return line;
        usleep(20000);
    }
    return "(never written)";
}

} // namespace

// Every folder whose names lead to the program counts, as written and as
// the links on the way lead: whoever may write one can put his own program
// in its place. A sticky folder of root's lets him add names but not rename
// ours; a link there is trusted only when it is not his.
TEST(ProgramStarter, TrustsAProgramOnlyOnAWayNobodyElseCanChange)
{
    struct Case {
        const char* name;
        bool needsRoot; // his files, or a sticky folder of root's
        // Lays out the way below base; returns the program's path as the
        // host names it.
        std::function<fs::path(const fs::path& base)> lay;
        bool trusted;
    } cases[] = {
        {"our folders", false, [](const fs::path& base) { return placeConsole(base / "Console", base / "ran"); },
         true},
        {"root's sticky folder", true,
         [](const fs::path& base) {
             makeFolder(base / "Console", fs::perms(01777));
             return placeConsole(base / "Console", base / "ran");
         },
         true},
        {"folder all can write", false,
         [](const fs::path& base) {
             makeFolder(base / "Console", fs::perms(0777));
             return placeConsole(base / "Console", base / "ran");
         },
         false},
        {"folder above that its group can write", false,
         [](const fs::path& base) {
             makeFolder(base / "ward", fs::perms(0775));
             return placeConsole(base / "ward" / "Console", base / "ran");
         },
         false},
        {"his folder", true,
         [](const fs::path& base) {
             const fs::path program = placeConsole(base / "Console", base / "ran");
             EXPECT_TRUE(chownToSecondUser(base / "Console"));
             return program;
         },
         false},
        {"his sticky folder", true,
         [](const fs::path& base) {
             makeFolder(base / "Console", fs::perms(01777));
             const fs::path program = placeConsole(base / "Console", base / "ran");
             EXPECT_TRUE(chownToSecondUser(base / "Console"));
             return program;
         },
         false},
        {"our link in a sticky folder", true,
         [](const fs::path& base) {
             placeConsole(base / "Console", base / "ran");
             makeFolder(base / "drop", fs::perms(01777));
             fs::create_directory_symlink("../Console", base / "drop" / "Console");
             return base / "drop" / "Console" / "Console.exe";
         },
         true},
        {"his link in a sticky folder", true,
         [](const fs::path& base) {
             placeConsole(base / "Console", base / "ran");
             makeFolder(base / "drop", fs::perms(01777));
             fs::create_directory_symlink("../Console", base / "drop" / "Console");
             EXPECT_TRUE(chownToSecondUser(base / "drop" / "Console"));
             return base / "drop" / "Console" / "Console.exe";
         },
         false},
        {"our link into a folder all can write", false,
         [](const fs::path& base) {
             makeFolder(base / "open", fs::perms(0777));
             placeConsole(base / "open" / "Console", base / "ran");
             fs::create_directories(base / "host");
             fs::create_directory_symlink("../open/Console", base / "host" / "Console");
             return base / "host" / "Console" / "Console.exe";
         },
         false},
        // ".." after a link leaves the folder the link led to, as the system
        // reads it, not the one the link stands in.
        {"our link, then ..", false,
         [](const fs::path& base) {
             placeConsole(base / "Console", base / "ran");
             fs::create_directories(base / "deep");
             fs::create_directories(base / "host");
             fs::create_directory_symlink(base / "deep", base / "host" / "link");
             return base / "host" / "link" / ".." / "Console" / "Console.exe";
         },
         true},
        {"a FIFO at its name", false,
         [](const fs::path& base) {
             fs::create_directories(base / "Console");
             EXPECT_EQ(mkfifo((base / "Console" / "Console.exe").c_str(), 0755), 0);
             return base / "Console" / "Console.exe";
         },
         false},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !SecondUser::available()) {
            skipped = true;
            continue;
        }
        TempFolder dir;
        const fs::path program = c.lay(dir.path);
        EXPECT_EQ(isTrustedProgram(program), c.trusted);
        EXPECT_EQ(startProgram(program), c.trusted);
        if (c.trusted) {
            EXPECT_EQ(firstLine(dir.path / "ran"), "ran");
        }
    }
    if (skipped)
        GTEST_SKIP() << "the cases of his files and of root's sticky folders need root";
}

// What is put at the program's name, or at a folder's on its way, between
// the check and the start does not run: the file that was checked does.
TEST(ProgramStarter, StartsTheFileThatWasCheckedWhateverIsPutAtItsNameSince)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& base)> swap;
    } cases[] = {
        {"another program renamed over it",
         [](const fs::path& base) {
             placeConsole(base / "other", base / "ran", "swapped");
             fs::rename(base / "other" / "Console.exe", base / "Console" / "Console.exe");
         }},
        {"its folder renamed away and another put in its place",
         [](const fs::path& base) {
             fs::rename(base / "Console", base / "old");
             placeConsole(base / "Console", base / "ran", "swapped");
         }},
    };
    struct ResetHook {
        ~ResetHook() { setProgramCheckedHookForTests({}); }
    } resetHook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path program = placeConsole(dir.path / "Console", dir.path / "ran", "checked");
        setProgramCheckedHookForTests([&] { c.swap(dir.path); });

        EXPECT_TRUE(startProgram(program));

        setProgramCheckedHookForTests({});
        EXPECT_EQ(firstLine(dir.path / "ran"), "checked");
    }
}

// A window is addressed only when its process is this user's and runs the
// expected program; a host whose real and effective users differ gets the
// same answer for its windows as for its files.
TEST(ProgramStarter, AProcessIsThisUsersByTheSameIdAsAFile)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_TRUE(processRunsProgram(getpid(), self));
    EXPECT_FALSE(processRunsProgram(getpid(), "/bin/sh"));
    EXPECT_FALSE(processRunsProgram(0, self));
    EXPECT_FALSE(processRunsProgram(getppid(), self));

    if (geteuid() != 0)
        GTEST_SKIP() << "taking on another effective user needs root";
    TempFolder dir;
    fs::permissions(dir.path, fs::perms(0755));
    const fs::path program = dir.path / "Console.exe";
    writeFile(program, "#!/bin/sh\n", fs::perms(0755));
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(program.c_str(), nobody, nobody), 0);
    {
        // Root's real id stays; what counts is the effective one.
        struct EffectiveUser {
            explicit EffectiveUser(uid_t uid) : ok(seteuid(uid) == 0)
            {
                // A process that changed its ids shows as root's in /proc
                // unless it says it may be looked at.
                prctl(PR_SET_DUMPABLE, 1);
            }
            ~EffectiveUser()
            {
                if (ok) {
                    EXPECT_EQ(seteuid(0), 0);
                }
            }
            const bool ok;
        } user(nobody);
        ASSERT_TRUE(user.ok);
        EXPECT_EQ(thisUser(), nobody);
        EXPECT_TRUE(isTrustedProgram(program));
        // The test program's own path must be open to that user to be
        // compared; a build in a folder only root may enter (mktemp -d) is not.
        if (faccessat(AT_FDCWD, self.c_str(), R_OK, AT_EACCESS) == 0) {
            EXPECT_TRUE(processRunsProgram(getpid(), self));
        }
    }
    EXPECT_EQ(thisUser(), 0u);
    EXPECT_FALSE(isTrustedProgram(program));
}

TEST(SharedBlock, CreatesAPrivateBlockThatOutlivesTheCall)
{
    const char* name = "/relvane-test-block";
    shm_unlink(name);
    {
        SharedBlock block(name);
        ASSERT_TRUE(block.isOpen());
        block.data()[0] = 'x';
        block.data()[SharedBlock::size - 1] = 'y';
    }
    const int fd = shm_open(name, O_RDONLY, 0);
    ASSERT_GE(fd, 0) << "the block must stay for the reader";
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, static_cast<off_t>(SharedBlock::size));
    close(fd);

    // A block left readable by others is tightened before any text goes in.
    shm_unlink(name);
    const int loose = shm_open(name, O_RDWR | O_CREAT, 0644);
    ASSERT_GE(loose, 0);
    fchmod(loose, 0644);
    close(loose);
    {
        SharedBlock block(name);
        ASSERT_TRUE(block.isOpen());
    }
    const int again = shm_open(name, O_RDONLY, 0);
    ASSERT_GE(again, 0);
    ASSERT_EQ(fstat(again, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, static_cast<off_t>(SharedBlock::size));
    close(again);
    shm_unlink(name);
}
