/*
 * Tests TForm1, the window that previews a camera and saves a JPEG named after a patient into a
 * photo subfolder of a given folder, using a synthetic camera, a hand-set clock and a
 * RecordingDialogs that logs each box and answers questions from a queue. A save also leaves a
 * scratch 2.bmp frame beside the photo; a double press or closing saves and then calls onEnd,
 * while a failed save shows an error and, on close, asks whether to end. Further tests cover
 * layout, file modes, link refusal, GBK names, the real Qt boxes and photo folders another user
 * could change.
 */
#include "JpegDecode.h"
#include "PhotoName.h"
#include "Unit1.h"
#include "tools/ModalDialogs.h"
#include "platform/FileTrust.h"
#include "platform/QtTranslation.h"
#include "support/SecondUser.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

namespace {

using Kind = RecordingDialogs::Kind;

struct FormFixture : ::testing::Test {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    // Read by the form through the lambda given in make(), so press() can space presses by hand.
    quint32 now = 50000;
    SyntheticFrameSource* source = nullptr;
    std::unique_ptr<TForm1> form;
    // Counts onEnd calls: 1 is expected after a successful double press or close, 0 after a failed
    // save.
    int ends = 0;

    void make(const QString& name = QStringLiteral("12345"), int devices = 1,
              const QString& folder = QString())
    {
        auto s = std::make_unique<SyntheticFrameSource>(QSize(640, 480), devices);
        source = s.get();
        // A second make() replaces the form; the old one is deleted once the new one exists, and
        // source then points into the new form's camera.
        form = std::make_unique<TForm1>(name, folder.isEmpty() ? dir.path() : folder, std::move(s), dialogs,
                                        [this] { return now; });
        form->onEnd = [this] { ++ends; };
        form->show();
    }

    QString photo(const QString& name = QStringLiteral("12345")) const
    {
        // Where a save for name must land: inside the photo subfolder of the fixture's folder.
        return dir.filePath(QStringLiteral("照片文件夹/") + name + QStringLiteral(".jpg"));
    }

    // Advances the clock by after milliseconds, then presses and releases at the given position;
    // two calls close enough together make a double press.
    void press(Qt::MouseButton b, QPoint at, quint32 after)
    {
        now += after;
        QTest::mousePress(form->FCapture->Handle(), b, {}, at);
        QTest::mouseRelease(form->FCapture->Handle(), b, {}, at);
    }

    static QByteArray read(const QString& path)
    {
        // A missing or unreadable file yields an empty array rather than an error, leaving the
        // check to the caller.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FormFixture, ListsEveryDeviceSelectsTheFirstAndConnectsIt)
{
    make(QStringLiteral("12345"), 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VFW摄像头测试程序"));
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("视频驱动设备"));
    ASSERT_EQ(form->FDriverBox->count(), 3);
    EXPECT_EQ(form->FDriverBox->currentIndex(), 0);
    EXPECT_FALSE(form->FDriverBox->isEditable());
    // Changing the selection afterwards does not reconnect: the source stays on device 0.
    form->FDriverBox->setCurrentIndex(2);
    EXPECT_EQ(source->connectedIndex(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form->FCapture->Scale());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(FormFixture, NoDeviceSaysSoAndStillOpens)
{
    make(QStringLiteral("12345"), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Message);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("貌似你没装摄像头耶-_-!"));
    // The box is owned by the form, and the window still opens with an empty device list.
    EXPECT_EQ(dialogs.shown[0].owner, form.get());
    EXPECT_EQ(form->FDriverBox->count(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormFixture, WindowIsSizedFromTheImageAndThePictureFillsThePanel)
{
    make();
    form->showNormal();
    // The outer size is the image plus fixed margins: 8 pixels across, and the status bar plus 54
    // down, e.g. 480 + 22 + 54 = 556 with a 22-pixel bar.
    EXPECT_EQ(form->width(), 640 + 8);
    EXPECT_EQ(form->height(), 480 + form->StatusBar1->height() + 54);
    form->resize(900, 700);
    // The camera window follows the panel only once the resize is laid out, hence QTRY_COMPARE
    // polling the event loop.
    QTRY_COMPARE(form->FCapture->Handle()->size(), form->Panel1->size());
    // The device box keeps an 83-pixel margin: a width of 900 gives 817.
    EXPECT_EQ(form->FDriverBox->width(), 900 - 83);
}

TEST_F(FormFixture, SinglePressShowsThePositionAndSavesNothing)
{
    make();
    press(Qt::LeftButton, QPoint(12, 34), 0);
    // A single press only shows L or R and the position in the title; the second press comes 1000
    // ms later, too late to pair.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("双击保存图像 L(12,34)"));
    press(Qt::RightButton, QPoint(5, 6), 1000);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("双击保存图像 R(5,6)"));
    EXPECT_FALSE(QFile::exists(photo()));
    EXPECT_EQ(ends, 0);
}

TEST_F(FormFixture, DoublePressSavesThePhotoAndEnds)
{
    make();
    press(Qt::LeftButton, QPoint(10, 10), 0);
    press(Qt::LeftButton, QPoint(10, 10), 200);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("照片文件夹/2.bmp"))));
    const DecodedJpeg d = decodeJpeg(read(photo()));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    // Above 230 rather than exactly 255 because JPEG compression shifts the red of the pattern.
    EXPECT_GT(d.image.pixelColor(80, 100).red(), 230);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FormFixture, ExistingPhotoIsReplacedWithoutAsking)
{
    QDir(dir.path()).mkpath(QStringLiteral("照片文件夹"));
    {
        QFile old(photo());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    make();
    // The old three-byte file is overwritten with no question asked.
    EXPECT_TRUE(form->SaveBMPClick());
    EXPECT_TRUE(decodeJpeg(read(photo())).ok);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The photo is of a patient and named by him, a name anyone can foresee:
// the folder, the photo and the frame it is made from are the user's alone
// whatever the umask, and a link planted at the photo's name is refused, not
// written through.
TEST_F(FormFixture, PhotoIsTheUsersAloneAndALinkAtItsNameIsRefused)
{
    // lstat, so a link is reported as itself and not as its target; 0 when nothing is there.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : mode_t(0);
    };
    // Umask 002 would leave new files group-writable, yet the modes below must be 0700 and 0600.
    // The umask is restored before any ASSERT can return early and leave it set for later tests.
    const mode_t umaskBefore = ::umask(002);
    make();
    const bool saved = form->SaveBMPClick();
    ::umask(umaskBefore);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("照片文件夹"))) & 07777, mode_t(0700));
    EXPECT_EQ(modeOf(photo()) & 07777, mode_t(0600));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("照片文件夹/2.bmp"))) & 07777, mode_t(0600));

    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the link's target");
    }
    ASSERT_TRUE(QFile::remove(photo()));
    // The photo's name now points to another file; the save must fail, leave that file and the
    // link as they are, and report one error.
    ASSERT_TRUE(QFile::link(target, photo()));
    EXPECT_FALSE(form->SaveBMPClick());
    EXPECT_EQ(read(target), QByteArray("the link's target"));
    EXPECT_TRUE(S_ISLNK(modeOf(photo())));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("符号链接"))) << dialogs.shown[0].text.toStdString();
}

TEST_F(FormFixture, ClosingSavesAndEnds)
{
    make();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(decodeJpeg(read(photo())).ok);
}

TEST_F(FormFixture, FolderThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    // A file stands where the program folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The folder argument is a regular file, so creating the photo folder under it fails; the
    // error names the full path with a trailing slash.
    make(QStringLiteral("12345"), 1, blocker);
    EXPECT_FALSE(form->SaveBMPClick());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("不能创建目录：") + blocker + QStringLiteral("/照片文件夹/"));
    EXPECT_EQ(ends, 0);
}

TEST_F(FormFixture, FailedGrabNeverConvertsAnEarlierPicture)
{
    // The scratch bitmap of the previous patient is still there.
    QDir(dir.path()).mkpath(QStringLiteral("照片文件夹"));
    const QString scratch = dir.filePath(QStringLiteral("照片文件夹/2.bmp"));
    ASSERT_TRUE(SyntheticFrameSource::pattern(QSize(64, 48), 0).save(scratch, "BMP"));
    make();
    source->setFailing(true);
    press(Qt::LeftButton, QPoint(1, 1), 0);
    // With the grab failing, the double press must not convert the stale 2.bmp; that frame is
    // removed and exactly one error is shown.
    press(Qt::LeftButton, QPoint(1, 1), 100);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QFile::exists(photo()));
    EXPECT_FALSE(QFile::exists(scratch));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("没有取得摄像头的图像，照片没有保存。"));
}

struct CloseCase {
    const char* name;
    bool answer;
    bool closes;
};

class CloseAfterFailedSave : public FormFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseAfterFailedSave, AsksWhetherToEndWithoutSaving)
{
    make();
    source->setFailing(true);
    // The queued answer is taken by the question that follows the failed save's error: true lets
    // the window close and end, false keeps it open.
    dialogs.answers.push_back(GetParam().answer);
    EXPECT_EQ(form->close(), GetParam().closes);
    EXPECT_EQ(ends, GetParam().closes ? 1 : 0);
    EXPECT_EQ(form->isVisible(), !GetParam().closes);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Error);
    EXPECT_EQ(dialogs.shown[1].kind, Kind::Question);
    for (const auto& box : dialogs.shown)
        EXPECT_EQ(box.owner, form.get());
    EXPECT_FALSE(QFile::exists(photo()));
}

INSTANTIATE_TEST_SUITE_P(Form1, CloseAfterFailedSave,
                         ::testing::Values(CloseCase{"yesEnds", true, true}, CloseCase{"noStaysOpen", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormFixture, TwoGbkNamesSaveTwoPhotos)
{
    // 张三 and 李四 as a host on a GBK desktop passes them.
    const QByteArray first("\xd5\xc5\xc8\xfd");
    const QByteArray second("\xc0\xee\xcb\xc4");
    for (const QByteArray& raw : {first, second}) {
        // These GBK bytes are given with UTF-8 named as the codec, yet a name must still come
        // back; refusal says why when it does not.
        const PhotoNameArgument name = photoNameFromArgument(raw, "UTF-8");
        ASSERT_TRUE(name.name) << name.refusal.toStdString();
        // Each make() builds a new form on the same folder, so both photos share one photo folder
        // and one scratch frame.
        make(*name.name);
        ASSERT_TRUE(form->SaveBMPClick());
    }
    EXPECT_TRUE(decodeJpeg(read(photo(QStringLiteral("张三")))).ok);
    EXPECT_TRUE(decodeJpeg(read(photo(QStringLiteral("李四")))).ok);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("照片文件夹"))).entryList(QDir::Files).size(), 3); // and 2.bmp
}

// The real boxes, answered as a person would: under a window manager a box
// that is not the stay-on-top window's own, and on top as it is, opens
// behind it and the program looks frozen.
TEST(Form1Boxes, BelongToTheWindowStayAboveItAndSpeakChinese)
{
    QTemporaryDir dir;
    MessageBoxDialogs dialogs;
    // What main() does at start; the translator goes when the test ends.
    const std::unique_ptr<QTranslator> chinese(installQtChineseTranslation(*qApp));
    ASSERT_NE(chinese, nullptr) << "Qt's Chinese translation (qt6-translations-l10n) is missing";
    // The answerer presses OK and Yes on every box it meets and records its text, owner, flags,
    // modality and button labels.
    ModalDialogAnswerer person([](QWidget* box) {
        ModalDialogAnswerer::click(box, QMessageBox::Ok);
        ModalDialogAnswerer::click(box, QMessageBox::Yes);
    });

    // No camera: the message at start, then closing fails to save and asks.
    TForm1 form(QStringLiteral("12345"), dir.path(), std::make_unique<SyntheticFrameSource>(QSize(64, 48), 0),
                dialogs);
    form.show();
    // Closing with no camera fails to save, shows the error, asks, and the Yes answer lets the
    // close go through.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.ended());

    ASSERT_EQ(person.seen.size(), 3u);
    EXPECT_EQ(person.seen[0].text, TForm1::noDeviceText());
    EXPECT_EQ(person.seen[1].text, QStringLiteral("没有取得摄像头的图像，照片没有保存。"));
    EXPECT_EQ(person.seen[2].text, QStringLiteral("照片没有保存。不保存就退出吗？"));
    for (const SeenDialog& box : person.seen) {
        EXPECT_EQ(box.parent, &form) << box.text.toStdString();
        EXPECT_TRUE(box.flags.testFlag(Qt::WindowStaysOnTopHint)) << box.text.toStdString();
        EXPECT_EQ(box.flags & Qt::WindowType_Mask, Qt::Dialog) << box.text.toStdString();
        EXPECT_TRUE(box.modal) << box.text.toStdString();
    }
    EXPECT_EQ(person.seen[0].buttons, QStringList{QStringLiteral("确定")});
    EXPECT_EQ(person.seen[1].buttons, QStringList{QStringLiteral("确定")});
    // Sorted, so only which labels appear is compared and not the order the style lays them out
    // in.
    QStringList answers = person.seen[2].buttons;
    answers.sort();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
}

TEST_F(FormFixture, ClosingAfterADoublePressSavedDoesNotSaveAgain)
{
    make();
    press(Qt::LeftButton, QPoint(1, 1), 0);
    press(Qt::LeftButton, QPoint(1, 1), 100);
    ASSERT_EQ(ends, 1);
    // The save made by the double press counts for the close: a second save would now fail and
    // show boxes, and none may appear.
    source->setFailing(true);   // a second save would fail and ask
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace

namespace {

// The program folder may be one every user of the PC writes (1777): a photo
// folder another user made there first (or a link, or one others may write)
// gets neither the photo nor its frame, whose name he could then replace;
// both go to the user's own photo folder, and standard error says where.
TEST_F(FormFixture, PhotoFolderAnotherUserMayChangeIsLeftForTheUsersOwn)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    // A sticky, world-writable program folder, where any user may make the photo folder first.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString folder = dir.filePath(QStringLiteral("照片文件夹"));
    const QByteArray native = QFile::encodeName(folder);
    const QString ours = dir.filePath(QStringLiteral("ours"));
    // Each case plants something at the photo folder's name before the save, with the reason text
    // standard error must give.
    const struct {
        const char* name;
        std::function<bool()> plant;
        const char* reason;
    } cases[] = {
        {"his, that all may write", [&] { return SecondUser::makeFolder(native, 0777); }, "其他用户可写"},
        {"his, that only he writes", [&] { return SecondUser::makeFolder(native, 0755); }, "属于其他用户"},
        {"ours, that all may write",
         [&] { return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0777) == 0; },
         "其他用户可写"},
        {"a link to ours", [&] { return QDir().mkdir(ours) && QFile::link(ours, folder); }, "符号链接"},
    };
    // The user's own photo folder, where every case must put the photo instead.
    const QString own = QDir(userFolder()).filePath(QStringLiteral("照片文件夹/"));
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One form serves every case; these lines clear whatever the previous case left at both
        // names and in the user's folder.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QDir(ours).removeRecursively();
        QDir(own).removeRecursively();
        ASSERT_TRUE(c.plant());

        // Standard error is captured around the save alone, so the check reads only what the save
        // wrote.
        testing::internal::CaptureStderr();
        const bool saved = form->SaveBMPClick();
        const QString said = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());

        ASSERT_TRUE(saved) << said.toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QDir(ours).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(decodeJpeg(read(own + QStringLiteral("12345.jpg"))).ok);
        EXPECT_EQ(modeOf(own + QStringLiteral("12345.jpg")), mode_t(0600));
        EXPECT_EQ(modeOf(own), mode_t(0700));
        // The message must name the refused folder, the own folder as a whole path (followed by a
        // space or ending the line), and the case's reason.
        EXPECT_TRUE(said.contains(folder)) << said.toStdString();
        EXPECT_TRUE(said.contains(own + QStringLiteral(" "))
                    || said.endsWith(own + u'\n')) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << said.toStdString();
    }
    QDir(own).removeRecursively();
}

// The photo and its frame are made in the folder judged, whatever is put at
// its name after the judgement.
TEST_F(FormFixture, PhotoGoesToTheFolderJudged)
{
    const QString folder = dir.filePath(QStringLiteral("照片文件夹"));
    const QString aside = dir.filePath(QStringLiteral("aside"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The hook runs after a name has been checked; for the photo folder it moves the checked
    // directory aside and puts a new empty one at its name.
    setOwnFileCheckedHookForTests([&](const QString& name) {
        if (QDir::cleanPath(name) == folder) {
            ASSERT_TRUE(QDir().rename(folder, aside));
            ASSERT_TRUE(QDir().mkdir(folder));
        }
    });
    make();
    const bool saved = form->SaveBMPClick();
    // Removed before the ASSERT, so a failure does not leave the hook set for later tests.
    setOwnFileCheckedHookForTests({});
    ASSERT_TRUE(saved);
    // The photo must be in the moved directory, the one actually checked, and the new one at the
    // name must stay empty.
    EXPECT_TRUE(decodeJpeg(read(aside + QStringLiteral("/12345.jpg"))).ok);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
