/*
 * Checks the example document that showExampleDocument opens in a print preview: its pages against
 * a stored golden rendering, and, on a real X server, that the window shows the document legibly
 * in a Chinese font. The X check runs in a child copy of this test binary, started through
 * BuildPaths::runOnDisplay under Xvfb, and saves a screenshot beside the binary for the parent to
 * find.
 */
#include "PrintTestSupport.h"
#include "support/BuildPaths.h"

#include "platform/AppPaths.h"
#include "platform/Fonts.h"
#include "platform/UiServices.h"
#include "printing/ExampleDocument.h"
#include "support/GoldenPages.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QTest>

namespace {

// Beside the test binary, so the parent and the child it starts write and read the same file.
QString screenshotPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/example_document.png");
}

TEST(ExampleDocument, HasTwoPagesWithTheTableRunningOn)
{
    UiRecorder ui;
    QTemporaryDir dir;
    setProgramFolderForTests(dir.path());
    auto w = showExampleDocument();
    const PrintSurface& p = w->vsPrint();
    EXPECT_EQ(p.PageCount(), 2);
    bool tableOnPage2 = false;
    // A table operation with row 1 or later on page 2 shows the table running on past the page
    // break.
    for (const PrintOp& op : p.page(2).ops)
        tableOnPage2 = tableOnPage2 || (op.table >= 0 && op.row >= 1);
    EXPECT_TRUE(tableOnPage2);
    EXPECT_TRUE(p.page(1).texts().contains(QStringLiteral("长期医嘱单")));
    EXPECT_TRUE(p.page(2).texts().contains(QStringLiteral("第2页 (共2页)")));
    // The footer carries the day it was printed, which the stored form
    // cannot know.
    std::vector<PrintPage> pages = p.pages();
    // Today's date is replaced by a fixed mark, so the golden comparison holds on any day.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (PrintPage& page : pages)
        for (PrintOp& op : page.ops)
            op.text.replace(today, QStringLiteral("YYYY-MM-DD"));
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("example_document")));
    EXPECT_TRUE(ui.shown.empty());
    setProgramFolderForTests(QString());
}

// Runs under a real X server only (the outer test below starts it there):
// the example in the preview window, grabbed from the screen.
TEST(ExampleDocumentOnX, WindowShowsTheDocumentInACjkFont)
{
    // Skipped on other platforms; the test below runs it in a child under xcb.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    installFontSubstitutions();
    UiRecorder ui;
    auto w = showExampleDocument();
    w->resize(900, 700);
    w->vsPrint().setZoom(100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(300);
    const QPixmap shot = w->screen()->grabWindow(w->winId());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath()));

    // Not blank: a white page with dark text on a grey background.
    const QImage img = shot.toImage();
    QSet<QRgb> colours;
    int dark = 0;
    // Samples every second pixel each way; more than 10 colours and over 200 pixels darker than
    // grey 96 rule out a blank or single-colour window.
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            colours.insert(c);
            dark += qGray(c) < 96 ? 1 : 0;
        }
    }
    EXPECT_GT(colours.size(), 10);
    EXPECT_GT(dark, 200);

    // The Song face the page text is drawn in is a Chinese one.
    const QFont song(substituteFontFamily(QStringLiteral("宋体")));
    const QString family = QFontInfo(song).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
        << family.toStdString();
}

TEST(ExampleDocumentOnX, ScreenshotUnderXvfb)
{
    // Skipped when already on xcb, so the child never starts itself again.
    if (QGuiApplication::platformName() == QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb not installed";
    // Removed first, so a screenshot left by an earlier run cannot pass the check below.
    QFile::remove(screenshotPath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromUtf8(BuildPaths::runOnDisplay),
                {QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=ExampleDocumentOnX.WindowShowsTheDocumentInACjkFont")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped child test would also exit 0, so the summary must show one test passed.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(screenshotPath()));
}

}  // namespace
