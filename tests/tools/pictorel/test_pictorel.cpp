/*
 * Tests for the Pictorel picture editor. The pure helpers are called directly: zoom steps and
 * sizes, the bitmap save path, the colour and command tool tables, file-dialog filters and
 * clipboard format encoding. The Form2 window is driven through the PictorelForm fixture. The
 * fixture puts a picture, or none, on the system clipboard and builds Form2 over RecordingDialogs,
 * which answers each file, colour and message dialog from queued answers and records it. It then
 * runs runTestActions scripts of "tool:" and "drag:" steps. The last test uses the real Qt
 * dialogs, answered by ModalDialogAnswerer, to check their owner, flags and translated texts.
 */
#include "ClipboardKeeper.h"
#include "Form2.h"
#include "PictorelDialogs.h"
#include "PictorelTools.h"
#include "TestActions.h"
#include "tools/ModalDialogs.h"
#include "platform/QtTranslation.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace pictorel;

namespace {

// A picture whose single-pixel detail does not survive resampling to a tenth.
QImage checkerboard(int w, int h)
{
    // (x + y) % 2 alternates green and white at every pixel, for example (0,0) green and (1,0)
    // white, so shrinking to a tenth blends neighbours and the detail cannot come back on zooming
    // in again.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 128, 0));
    return img;
}

// One colour, white unless given, so any pixel a drawing changes stands out against a known
// background.
QImage plain(int w, int h, QColor c = Qt::white)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Both sides are converted to RGB32 first, because QImage equality also needs the formats to
// match, and an image from the clipboard or a file may come back in another format with the same
// pixels.
bool sameImage(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// dialogs is declared before form, so form is destroyed first and never outlives the
// RecordingDialogs it was built with.
class PictorelForm : public ::testing::Test {
protected:
    // The clipboard is cleared first, so a null image means Form2 finds nothing there. A second
    // call replaces and destroys the previous form, while dialogs keeps its queued answers and
    // records across calls.
    void start(const QImage& onClipboard)
    {
        QClipboard* cb = QGuiApplication::clipboard();
        cb->clear();
        if (!onClipboard.isNull())
            cb->setImage(onClipboard);
        form = std::make_unique<Form2>(dialogs);
        form->show();
        QCoreApplication::processEvents();
    }
    // The script goes into the failure message so a failing step shows its script. The ASSERT only
    // returns from this helper, so the test goes on after it.
    void run(const QString& script) { ASSERT_TRUE(runTestActions(*form, script)) << script.toStdString(); }
    // The alpha byte is masked off, so expected colours are masked with 0xFFFFFF too. Coordinates
    // are those of the shown, zoomed image.
    QRgb pixel(int x, int y) const { return form->P1->image().pixel(x, y) & 0xFFFFFF; }

    // Queued answers are used in order by the form's dialog calls, and each ask and message is
    // recorded for the assertions.
    RecordingDialogs dialogs;
    std::unique_ptr<Form2> form;
};

} // namespace

// zoomStep gives the next step, or nullopt when the step would pass a limit: 12 + 1 gives 13, 13 +
// 1 gives nothing, and 1 - 1 gives nothing.
TEST(PictorelZoom, StepsStopAtTheirLimits)
{
    struct Case {
        int from;
        int direction;
        std::optional<int> to;
    };
    const Case cases[] = {
        {12, +1, 13}, {13, +1, std::nullopt}, {2, -1, 1}, {1, -1, std::nullopt}, {6, +1, 7}, {6, -1, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomStep(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

// widths[step - 1] is the width of a 100 x 50 picture at that step, so step 6 is actual size
// (100), step 1 a tenth (10) and step 13 four times (400). Height follows the same rate, always
// half the width here.
TEST(PictorelZoom, SizesFollowTheRatesOfTheUneditedPicture)
{
    const int widths[] = {10, 20, 40, 50, 80, 100, 120, 140, 200, 250, 300, 350, 400};
    // A 3 x 4 picture at a tenth would be 0.3 x 0.4; the final check wants it held at 1 x 1.
    for (int step = kMinZoom; step <= kMaxZoom; ++step)
        EXPECT_EQ(zoomedSize(QSize(100, 50), step), QSize(widths[step - 1], widths[step - 1] / 2)) << step;
    // A tiny picture never shrinks to nothing.
    EXPECT_EQ(zoomedSize(QSize(3, 4), 1), QSize(1, 1));
}

// The cases pin a test on the last three letters alone, in any case. "/tmp/xbmp" has no dot yet is
// kept, "bm" gets ".bmp" added, and "picture.jpg" keeps its own extension in front of the added
// one.
TEST(PictorelSave, ExtensionRule)
{
    struct Case {
        const char* chosen;
        const char* saved;
    };
    const Case cases[] = {
        {"/tmp/picture.jpg", "/tmp/picture.jpg.bmp"},
        {"/tmp/picture.BMP", "/tmp/picture.BMP"},
        {"/tmp/picture.bmp", "/tmp/picture.bmp"},
        {"/tmp/xbmp", "/tmp/xbmp"},
        {"/tmp/picture.Bmp", "/tmp/picture.Bmp"},
        {"/tmp/picture", "/tmp/picture.bmp"},
        {"bm", "bm.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmapSavePath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved)) << c.chosen;
}

// The table pins each colour tool's colour as colourOfValue gives it, including the three names
// that all give black: Automatic, Black and Gray50.
TEST(PictorelTools, ColourTable)
{
    struct Case {
        const char* name;
        QRgb rgb;
    };
    const Case cases[] = {
        {"miClrAutomatic", qRgb(0, 0, 0)},       {"miClrBlack", qRgb(0, 0, 0)},
        {"miClrGray50", qRgb(0, 0, 0)},          {"miClrDarkRed", qRgb(0x80, 0, 0)},
        {"miClrDarkYellow", qRgb(0x80, 0x80, 0)}, {"miClrGreen", qRgb(0, 0x80, 0)},
        {"miClrTeal", qRgb(0, 0x80, 0x80)},      {"miClrDarkBlue", qRgb(0, 0, 0x80)},
        {"miClrViolet", qRgb(0x80, 0, 0x80)},    {"miClrWhite", qRgb(255, 255, 255)},
        {"miClrGray25", qRgb(0xE0, 0xE0, 0xE0)}, {"miClrRed", qRgb(255, 0, 0)},
        {"miClrYellow", qRgb(255, 255, 0x80)},   {"miClrBrightGreen", qRgb(0, 255, 0)},
        {"miClrTurquoise", qRgb(0, 255, 255)},   {"miClrBlue", qRgb(0, 0, 255)},
        {"miClrPink", qRgb(255, 0, 255)},
    };
    // The count is checked before the lookups, so a colour tool added without a case here fails
    // instead of going unchecked.
    ASSERT_EQ(colourTools().size(), std::size(cases));
    for (const Case& c : cases) {
        const Tool* t = findTool(QString::fromLatin1(c.name));
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->Category, QStringLiteral("Color"));
        EXPECT_EQ(colourOfValue(t->Value).rgb() & 0xFFFFFF, c.rgb & 0xFFFFFF) << c.name;
    }
}

// Order and separators are compared as whole lists, so a moved or renamed tool fails with both
// lists shown. Every command tool must also be in "Band2".
TEST(PictorelTools, CommandBandOrderAndSeparators)
{
    QStringList order;
    QStringList separatedAfter;
    for (const Tool& t : commandTools()) {
        order << t.Name;
        if (t.SeparatorAfter)
            separatedAfter << t.Name;
        EXPECT_EQ(t.Category, QStringLiteral("Band2"));
    }
    EXPECT_EQ(order, (QStringList{"Open", "Save", "Clear", "Line", "Draw", "Rect", "Circle", "Small", "Actsize",
                                  "Big", "Exit", "Cancel"}));
    EXPECT_EQ(separatedAfter, (QStringList{"Save", "Circle", "Big"}));
}

// qtNameFilter keeps the description as it is and appends its patterns in parentheses, with blanks
// in place of semicolons: "*.bmp;*.gif" becomes "(*.bmp *.gif)".
TEST(PictorelDialogsText, QtFiltersListEachPatternSeparately)
{
    // Qt splits patterns on blanks only: "*.bmp;*.jpg" would match no file.
    EXPECT_EQ(qtNameFilter(openFilter()), QStringLiteral("图片文件(*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif)"));
    EXPECT_EQ(qtNameFilter(saveFilter()), QStringLiteral("图片文件(*.bmp) (*.bmp)"));
}

TEST(PictorelKeeper, FormatsSurviveThePipeAndDamagedInputIsRefused)
{
    // The PNG data holds a zero byte, hence the explicit length of 9. The BMP data is 70000 bytes,
    // more than a two-byte length could count.
    const ClipboardFormats formats = {{"image/png", QByteArray("\x89PNG\0data", 9)},
                                      {"image/bmp", QByteArray(70000, 'b')}};
    const QByteArray bytes = encodeFormats(formats);
    ClipboardFormats back;
    ASSERT_TRUE(decodeFormats(bytes, &back));
    EXPECT_EQ(back, formats);
    // Three damaged inputs must be refused: one byte short, one byte extra, and a short run of
    // 0xff bytes.
    EXPECT_FALSE(decodeFormats(bytes.left(bytes.size() - 1), &back));
    EXPECT_FALSE(decodeFormats(bytes + "x", &back));
    EXPECT_FALSE(decodeFormats(QByteArray("\xff\xff\xff\xff", 4), &back));
}

// With a picture on the clipboard, the shown picture (P1) and the unedited one (P2) both equal it.
// Zoom step 6 is actual size and the mode is Draw. Text1's base colour is the swatch of the red
// drawing colour, and no message is given.
TEST_F(PictorelForm, StartsWithTheClipboardPictureAtActualSizeAndRed)
{
    const QImage pic = checkerboard(30, 20);
    start(pic);
    EXPECT_TRUE(sameImage(form->P1->image(), pic));
    EXPECT_TRUE(sameImage(form->P2, pic));
    EXPECT_EQ(form->ii_Zoom, 6);
    EXPECT_EQ(form->is_Mode, QStringLiteral("Draw"));
    EXPECT_EQ(form->drawingColour(), QColor(Qt::red));
    EXPECT_EQ(form->Text1->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_TRUE(form->toolAction("Draw")->isChecked());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// With no picture, exactly one non-critical "Pictorel" message owned by the form must appear, and
// the blank canvas must not be null, with P2 the same size.
TEST_F(PictorelForm, NoPictureOnTheClipboardSaysSoAndGivesAnEmptyCanvas)
{
    start(QImage());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_FALSE(dialogs.Messages[0].Critical);
    EXPECT_EQ(dialogs.Messages[0].Caption, QStringLiteral("Pictorel"));
    EXPECT_EQ(dialogs.Messages[0].Owner, form.get());
    EXPECT_FALSE(form->P1->image().isNull());
    EXPECT_EQ(form->P2.size(), form->P1->image().size());
    // The canvas takes drawing like any picture.
    run("drag:5,5,20,5");
    EXPECT_EQ(pixel(10, 5), qRgb(255, 0, 0) & 0xFFFFFF);
}

TEST_F(PictorelForm, DrawingToolsPressOnlyTheChosenOne)
{
    start(plain(40, 40));
    // Each step sets is_Mode to the tool's name and checks exactly one of the four drawing
    // actions. Rect comes twice, so choosing a tool again after others is covered.
    for (const char* name : {"Line", "Rect", "Circle", "Draw", "Rect"}) {
        run(QStringLiteral("tool:") + QLatin1String(name));
        EXPECT_EQ(form->is_Mode, QLatin1String(name));
        for (const char* other : {"Line", "Draw", "Rect", "Circle"})
            EXPECT_EQ(form->toolAction(other)->isChecked(), std::strcmp(name, other) == 0) << name << " " << other;
    }
    // Colour and zoom tools leave the drawing tool alone.
    run("tool:miClrBlue;tool:Big");
    // Rect was the last drawing tool chosen in the loop, and the colour and zoom tools after it
    // did not replace it.
    EXPECT_EQ(form->is_Mode, QStringLiteral("Rect"));
}

TEST_F(PictorelForm, ColourToolsAndTheColourDialogSetTheSwatch)
{
    start(plain(40, 40));
    run("tool:miClrBlue");
    EXPECT_EQ(form->drawingColour(), QColor(0, 0, 255));
    // Gray50 gives black, as the colour table pins, and the swatch follows it.
    run("tool:miClrGray50");
    EXPECT_EQ(form->drawingColour(), QColor(0, 0, 0));
    EXPECT_EQ(form->Text1->palette().color(QPalette::Base), QColor(0, 0, 0));

    // The first double-click takes 1,2,3. The second gets nullopt, which stands for a cancelled
    // dialog, and ColourAsks counts both.
    dialogs.ColourAnswers = {QColor(1, 2, 3), std::nullopt};
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The event goes straight to Text1, so its own double-click handling opens the colour dialog
    // without a real pointer.
    QCoreApplication::sendEvent(form->Text1, &dbl);
    EXPECT_EQ(form->drawingColour(), QColor(1, 2, 3));
    // Cancelling the dialog keeps the colour.
    QCoreApplication::sendEvent(form->Text1, &dbl);
    EXPECT_EQ(form->drawingColour(), QColor(1, 2, 3));
    EXPECT_EQ(dialogs.ColourAsks, 2);
}

TEST_F(PictorelForm, ShapesAreDrawnBetweenPressAndReleaseWhicheverWayDragged)
{
    start(plain(60, 60));
    // Up and to the left of the press point: the box spans both points.
    run("tool:miClrBlue;tool:Rect;drag:40,40,10,20");
    const QRgb blue = qRgb(0, 0, 255) & 0xFFFFFF;
    const QRgb white = 0xFFFFFF;
    EXPECT_EQ(pixel(10, 20), blue);
    EXPECT_EQ(pixel(40, 40), blue);
    EXPECT_EQ(pixel(25, 30), blue);
    EXPECT_EQ(pixel(9, 20), white);
    EXPECT_EQ(pixel(41, 40), white);
    EXPECT_EQ(pixel(10, 19), white);
    EXPECT_FALSE(form->P1->Shape1.Visible);
    EXPECT_FALSE(form->ib_Drawing);

    // The line is one pixel thick: the row above it stays white.
    run("tool:miClrGreen;tool:Line;drag:0,55,59,55");
    EXPECT_EQ(pixel(30, 55), qRgb(0, 0x80, 0) & 0xFFFFFF);
    EXPECT_EQ(pixel(30, 54), white);

    // The ellipse in the box from 0,0 to 20,10 is filled, so its centre (10,5) is red.
    run("tool:miClrRed;tool:Circle;drag:0,0,20,10");
    EXPECT_EQ(pixel(10, 5), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(pixel(0, 0), white); // corners of the box lie outside the ellipse
    EXPECT_EQ(pixel(20, 10), white);

    // A flat ellipse box cannot fail: it draws as the line its rubber band showed.
    run("tool:Circle;drag:50,0,50,12");
    // The box is zero wide at x 50, so the drawn line runs down that column and its midpoint
    // (50,6) is red.
    EXPECT_EQ(pixel(50, 6), qRgb(255, 0, 0) & 0xFFFFFF);
}

TEST_F(PictorelForm, RubberBandsFollowThePointerUntilRelease)
{
    start(plain(60, 60));
    run("tool:Rect");
    // The press point is rounded into Shape1.Tag as "x:y": 30.4 and 30.6 give "30:31".
    form->P1_MouseDown(Qt::LeftButton, QPointF(30.4, 30.6));
    EXPECT_EQ(form->P1->Shape1.Tag, QStringLiteral("30:31"));
    form->P1_MouseMove(QPointF(12, 45));
    EXPECT_TRUE(form->P1->Shape1.Visible);
    // The box spans the press point (30,31) and the pointer (12,45): x from 12, width 30 - 12 =
    // 18; y from 31, height 45 - 31 = 14.
    EXPECT_EQ(form->P1->Shape1.Box, QRect(12, 31, 18, 14));
    // Nothing reaches the picture before the release.
    EXPECT_EQ(pixel(20, 40), 0xFFFFFFu);
    form->P1_MouseUp(Qt::LeftButton, QPointF(12, 45));
    EXPECT_NE(pixel(20, 40), 0xFFFFFFu);

    run("tool:Line");
    // The right button draws a line too. Only Line1 follows the pointer, and the release hides it.
    form->P1_MouseDown(Qt::RightButton, QPointF(1, 1));
    form->P1_MouseMove(QPointF(8, 9));
    EXPECT_TRUE(form->P1->Line1.Visible);
    EXPECT_FALSE(form->P1->Shape1.Visible);
    EXPECT_EQ(form->P1->Line1.To, QPoint(8, 9));
    form->P1_MouseUp(Qt::RightButton, QPointF(8, 9));
    EXPECT_FALSE(form->P1->Line1.Visible);
    // Moving without a pressed button draws nothing.
    run("tool:Draw");
    // Draw mode with no button pressed: moving from 50,50 to 55,55 leaves 52,52 white.
    form->P1_MouseMove(QPointF(50, 50));
    form->P1_MouseMove(QPointF(55, 55));
    EXPECT_EQ(pixel(52, 52), 0xFFFFFFu);
}

TEST_F(PictorelForm, ZoomLimitsRedrawNothing)
{
    start(plain(40, 20));
    // From step 6, six Big steps reach 12 and one more reaches 13, where 40 x 20 at four times is
    // 160 x 80.
    for (int i = 0; i < 6; ++i)
        run("tool:Big");
    EXPECT_EQ(form->ii_Zoom, 12);
    run("tool:Big");
    EXPECT_EQ(form->ii_Zoom, 13);
    EXPECT_EQ(form->P1->image().size(), QSize(160, 80));
    // A drawing not yet part of the picture shows whether a redraw happened.
    run("drag:0,0,10,0");
    const QImage before = form->P1->picture();
    run("tool:Big");
    EXPECT_EQ(form->ii_Zoom, 13);
    EXPECT_TRUE(sameImage(form->P1->picture(), before));

    // Twenty Small steps are more than the twelve from 13 to 1. The extra ones stop at 1, where 40
    // x 20 at a tenth is 4 x 2.
    for (int i = 0; i < 20; ++i)
        run("tool:Small");
    EXPECT_EQ(form->ii_Zoom, 1);
    EXPECT_EQ(form->P1->image().size(), QSize(4, 2));
}

TEST_F(PictorelForm, ZoomingOutAndBackLosesDetailButKeepsTheSize)
{
    const QImage pic = checkerboard(100, 60);
    start(pic);
    // Five Small steps take 100 x 60 from step 6 to step 1, where it is 10 x 6. Five Big steps
    // return to step 6 and 100 x 60, but the pixels are no longer the checkerboard.
    for (int i = 0; i < 5; ++i)
        run("tool:Small");
    EXPECT_EQ(form->P1->image().size(), QSize(10, 6));
    for (int i = 0; i < 5; ++i)
        run("tool:Big");
    EXPECT_EQ(form->ii_Zoom, 6);
    EXPECT_EQ(form->P1->image().size(), pic.size());
    EXPECT_FALSE(sameImage(form->P1->image(), pic));
}

TEST_F(PictorelForm, ActualSizeAndClear)
{
    const QImage pic = checkerboard(50, 40);
    start(pic);
    // At step 6 actual size changes nothing, not even the drawing's state.
    run("tool:Rect;drag:5,5,15,15;tool:Actsize");
    EXPECT_TRUE(sameImage(form->P1->picture(), pic));

    run("tool:Big;tool:Big");
    // Two Big steps reach step 8, 140%: 50 x 40 becomes 70 x 56.
    EXPECT_EQ(form->P1->image().size(), QSize(70, 56));
    run("tool:Actsize");
    EXPECT_EQ(form->ii_Zoom, 6);
    EXPECT_EQ(form->P1->image().size(), pic.size());
    // Redrawn from the working picture, so the drawing stays in it.
    EXPECT_EQ(form->P1->image().pixel(10, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFFu);

    // Two Big steps reach 8. Clear then shows the unedited checkerboard at 50 x 40 but leaves
    // ii_Zoom at 8. The next Big goes to 9 (200%) and sizes from the unedited picture: 100 x 80.
    run("tool:Big;tool:Big;tool:Clear");
    EXPECT_EQ(form->ii_Zoom, 8);
    EXPECT_TRUE(sameImage(form->P1->image(), pic));
    run("tool:Big");
    EXPECT_EQ(form->ii_Zoom, 9);
    EXPECT_EQ(form->P1->image().size(), QSize(100, 80));
}

TEST_F(PictorelForm, ScrollBarsShowForThePartsThatDoNotFit)
{
    start(plain(10, 10));
    const int w = form->PicBack->width();
    const int h = form->PicBack->height();
    ASSERT_GT(w, 50);
    ASSERT_GT(h, 50);
    struct Case {
        QSize picture;
        bool horizontal;
        bool vertical;
    };
    // Sizes are taken relative to PicBack: 30 wider and 40 taller needs both bars, with maxima 30
    // and 40. An axis that fits, equal size included, shows no bar. Scrolling moves P1 to minus
    // the bar's value.
    const Case cases[] = {
        {{w + 30, h + 40}, true, true},
        {{w + 30, 10}, true, false},
        {{10, h + 40}, false, true},
        {{w, h}, false, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each case overwrites the same file with a plain picture of its size and queues its path
        // for the Open tool's file dialog.
        const QString path = dir.filePath("p.png");
        ASSERT_TRUE(plain(c.picture.width(), c.picture.height()).save(path));
        dialogs.FileAnswers = {path};
        run("tool:Open");
        EXPECT_EQ(form->H1->isVisible(), c.horizontal) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(form->V1->isVisible(), c.vertical) << c.picture.width() << "x" << c.picture.height();
        if (c.horizontal) {
            EXPECT_EQ(form->H1->maximum(), 30);
            form->H1->setValue(30);
            EXPECT_EQ(form->P1->x(), -30);
        }
        if (c.vertical) {
            EXPECT_EQ(form->V1->maximum(), 40);
            form->V1->setValue(25);
            EXPECT_EQ(form->P1->y(), -25);
        }
    }
    EXPECT_GT(form->Text1->y(), form->PicBack->geometry().bottom());
}

TEST_F(PictorelForm, OpenAsksForAnExistingPictureAndMakesItTheUneditedOne)
{
    start(plain(20, 20));
    QTemporaryDir dir;
    const QString jpg = dir.filePath("photo.jpg");
    // The picture is opened from step 7. It becomes both the shown and the unedited picture at 33
    // x 22, and the zoom goes back to 6.
    ASSERT_TRUE(plain(33, 22, Qt::blue).save(jpg, "JPG"));
    const QString broken = dir.filePath("broken.bmp");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    run("tool:Big");
    // These are used by three Opens in turn: the JPG, an empty string taken as cancel, and a file
    // that is no picture.
    dialogs.FileAnswers = {jpg, QString(), broken};

    run("tool:Open");
    ASSERT_EQ(dialogs.FileAsks.size(), 1u);
    const auto& ask = dialogs.FileAsks[0];
    EXPECT_FALSE(ask.Save);
    EXPECT_TRUE(ask.Owned);
    EXPECT_EQ(ask.Title, QStringLiteral("打开文件"));
    EXPECT_EQ(ask.Filter.Description, QStringLiteral("图片文件(*.bmp;*.jpg;*.gif)"));
    EXPECT_EQ(ask.Filter.Pattern, QStringLiteral("*.bmp;*.jpg;*.gif"));
    EXPECT_EQ(ask.InitialFolder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(form->P1->image().size(), QSize(33, 22));
    EXPECT_EQ(form->P2.size(), QSize(33, 22));
    EXPECT_EQ(form->ii_Zoom, 6);

    run("tool:Open"); // cancelled
    EXPECT_EQ(form->P1->image().size(), QSize(33, 22));
    EXPECT_TRUE(dialogs.Messages.empty());

    // After a red drag, the broken file gives one critical message naming it. The form keeps its
    // working picture with the drawing and stays open.
    run("drag:1,1,5,5;tool:Open"); // a file that is no picture
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Critical);
    EXPECT_EQ(dialogs.Messages[0].Caption, QStringLiteral("Pictorel"));
    EXPECT_TRUE(dialogs.Messages[0].Text.contains(broken));
    EXPECT_EQ(dialogs.Messages[0].Owner, form.get());
    EXPECT_EQ(pixel(3, 3), qRgb(255, 0, 0) & 0xFFFFFF); // working picture kept with its drawing
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PictorelForm, SaveWritesTheZoomedPictureWithItsDrawingAsABitmap)
{
    start(plain(40, 30));
    QTemporaryDir dir;
    const QString chosen = dir.filePath("picture.jpg");
    const QString written = chosen + ".bmp";
    {
        QFile old(written);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    // Step 7 (120%) makes 40 x 30 into 48 x 36. The drag runs at y 10 across the full zoomed
    // width.
    run("tool:Big;drag:0,10,47,10");
    dialogs.FileAnswers = {chosen, QString()};
    run("tool:Save");

    ASSERT_EQ(dialogs.FileAsks.size(), 1u);
    const auto& ask = dialogs.FileAsks[0];
    EXPECT_TRUE(ask.Save);
    EXPECT_FALSE(ask.Owned);
    EXPECT_EQ(ask.Title, QStringLiteral("保存图片"));
    EXPECT_EQ(ask.Filter.Description, QStringLiteral("图片文件(*.bmp)"));
    EXPECT_EQ(ask.Filter.Pattern, QStringLiteral("*.bmp"));
    EXPECT_TRUE(ask.InitialFolder.isEmpty());

    // The chosen ".jpg" name got ".bmp" added, per bitmapSavePath. The old file at that name is
    // replaced by a real bitmap, and nothing is written at the chosen name itself.
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(48, 36));
    EXPECT_EQ(saved.pixel(20, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_FALSE(QFile::exists(chosen));

    // The second queued answer is empty, which cancels the save.
    run("tool:Save"); // cancelled: nothing asked beyond the dialog
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(PictorelForm, SaveFailureIsReportedAndTheWindowStays)
{
    start(plain(10, 10));
    // The path's folder does not exist, so the write fails: one critical message, the window
    // stays, and nothing is handed back.
    dialogs.FileAnswers = {QStringLiteral("/nonexistent-folder/x.bmp")};
    run("tool:Save");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Critical);
    EXPECT_EQ(dialogs.Messages[0].Caption, QStringLiteral("Pictorel"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->handBack(), Form2::HandBack::None);
}

// The picture may be a patient's: the file is its owner's alone whatever the
// umask, and a link at the chosen name is refused, its target left as it was.
TEST_F(PictorelForm, SavedPictureIsTheOwnersAloneAndALinkAtTheNameIsRefused)
{
    start(plain(10, 10));
    QTemporaryDir dir;
    const QString written = dir.filePath("picture.bmp");
    const QString linked = dir.filePath("linked.bmp");
    const QString target = dir.filePath("elsewhere");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the link's target");
    }
    ASSERT_TRUE(QFile::link(target, linked));
    dialogs.FileAnswers = {written, linked};
    // A umask of 002 would leave a default-mode file group-writable, yet the file must come out
    // 0600. The umask is restored before the ASSERTs, so a failure cannot leave it changed.
    const mode_t umaskBefore = ::umask(002);
    run("tool:Save");
    run("tool:Save");
    ::umask(umaskBefore);
    struct stat st {};
    // lstat looks at the name itself and not at any link target.
    ASSERT_EQ(::lstat(QFile::encodeName(written).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the link's target"));
    // Only the second save, aimed at the link, gives a message, and its text must contain "符号链接".
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Critical);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("符号链接"))) << dialogs.Messages[0].Text.toStdString();
}

// A disk that fills during the save: this process may write no file beyond
// a few bytes while it lasts (the write fails as on a full disk, the signal
// such a write raises is ignored).
class FullDisk {
public:
    // RLIMIT_FSIZE caps the size any file this process writes may reach. A write past it fails and
    // raises SIGXFSZ, whose default action ends the process, so the signal is ignored while the
    // cap holds. Only the soft limit is lowered, so the destructor can raise it back.
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Copies are deleted so that the limit and the handler are restored exactly once.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit before_{};
    void (*oldHandler_)(int) = nullptr;
};

// The disk fills half-way through the picture: the earlier file stays as it
// was, no half picture and no temporary file is left, and the failure is told.
TEST_F(PictorelForm, SaveOnAFullDiskKeepsTheEarlierFileWhole)
{
    // A 200 x 200 bitmap is tens of kilobytes even at one byte per pixel, so the 4096-byte cap
    // stops it part-way.
    start(plain(200, 200));
    QTemporaryDir dir;
    const QString written = dir.filePath("picture.bmp");
    {
        QFile old(written);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    dialogs.FileAnswers = {written};
    {
        // The cap holds only inside this block, so the checks below read and list files normally.
        FullDisk full(4096);
        run("tool:Save");
    }
    QFile after(written);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("old content"));
    // Hidden files are listed too, so a left-over temporary of any name would show beside
    // picture.bmp.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("picture.bmp")});
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Critical);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains(written)) << dialogs.Messages[0].Text.toStdString();
}

TEST_F(PictorelForm, OkHandsBackTheZoomedDrawingAndCancelTheLoadedPicture)
{
    struct Case {
        const char* script;
        Form2::HandBack handBack;
        QSize size;
        bool drawn;
    };
    // Exit after one Big hands back the zoomed drawing, 48 x 24 (120% of 40 x 20), with its red
    // line. Cancel hands back the loaded 40 x 20 picture without the line. Exit at step 6 keeps 40
    // x 20 with the line.
    const Case cases[] = {
        {"tool:Big;drag:0,5,40,5;tool:Exit", Form2::HandBack::Edited, QSize(48, 24), true},
        {"tool:Big;drag:0,5,40,5;tool:Cancel", Form2::HandBack::Unedited, QSize(40, 20), false},
        {"drag:0,5,30,5;tool:Exit", Form2::HandBack::Edited, QSize(40, 20), true},
    };
    for (const Case& c : cases) {
        // Each case starts a fresh form and clipboard, so the cases share no picture or zoom.
        start(plain(40, 20));
        run(QString::fromLatin1(c.script));
        EXPECT_EQ(form->handBack(), c.handBack) << c.script;
        EXPECT_FALSE(form->isVisible()) << c.script;
        const QImage back = QGuiApplication::clipboard()->image();
        ASSERT_FALSE(back.isNull()) << c.script;
        EXPECT_EQ(back.size(), c.size) << c.script;
        EXPECT_EQ((back.pixel(10, 5) & 0xFFFFFF) == (qRgb(255, 0, 0) & 0xFFFFFF), c.drawn) << c.script;
        EXPECT_TRUE(sameImage(back, form->handedBackImage())) << c.script;
    }
}

TEST_F(PictorelForm, CancelHandsBackTheLastOpenedPicture)
{
    start(plain(20, 20));
    QTemporaryDir dir;
    const QString path = dir.filePath("opened.png");
    ASSERT_TRUE(plain(25, 15, Qt::green).save(path));
    dialogs.FileAnswers = {path};
    // Open makes the 25 x 15 green file the unedited picture. Cancel hands that back and drops the
    // later drawing and zoom, not the 20 x 20 start picture.
    run("tool:Open;drag:0,0,20,0;tool:Big;tool:Cancel");
    const QImage back = QGuiApplication::clipboard()->image();
    EXPECT_TRUE(sameImage(back, plain(25, 15, Qt::green)));
}

TEST_F(PictorelForm, ClosingTheWindowLeavesTheClipboardAlone)
{
    start(plain(20, 20));
    run("drag:0,0,10,10");
    // The text is set after the drawing. Closing the window, unlike Exit or Cancel, must neither
    // hand anything back nor replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("host text"));
    form->close();
    EXPECT_EQ(form->handBack(), Form2::HandBack::None);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("host text"));
}

TEST_F(PictorelForm, TestScriptsRejectUnknownSteps)
{
    start(plain(20, 20));
    // Each must be refused: an unknown tool name, a drag with three numbers, and an unknown step
    // kind.
    EXPECT_FALSE(runTestActions(*form, "tool:Nothing"));
    EXPECT_FALSE(runTestActions(*form, "drag:1,2,3"));
    EXPECT_FALSE(runTestActions(*form, "click:1,2"));
}

// The real dialogs, answered as a person would: each belongs to the window,
// so a window manager keeps it above the window that waits for it, and Qt's
// own texts are Chinese after the start-up step main() runs.
TEST(PictorelQtDialogs, BelongToTheWindowAndSpeakChinese)
{
    // The unique_ptr deletes the translator at the end of the test. A null result means the
    // translation could not be installed.
    const std::unique_ptr<QTranslator> chinese(installQtChineseTranslation(*qApp));
    ASSERT_NE(chinese, nullptr) << "Qt's Chinese translation (qt6-translations-l10n) is missing";
    QGuiApplication::clipboard()->clear();
    QtPictorelDialogs dialogs;
    // The answerer looks for the active modal widget every 5 ms while each dialog's own loop runs.
    // It clicks OK on message boxes and rejects any other dialog left open, so the file and colour
    // dialogs end cancelled.
    ModalDialogAnswerer person([](QWidget* dialog) { ModalDialogAnswerer::click(dialog, QMessageBox::Ok); });

    // The clipboard was cleared, so the constructor gives the first message. The four dialogs seen
    // then come in order: that message, Open's file dialog, the colour dialog of the double-click,
    // and the direct critical call.
    Form2 form(dialogs); // no picture on the clipboard: says so
    form.show();
    form.ActiveBar21_ToolClick(QStringLiteral("Open"));
    form.Text1_DblClick();
    dialogs.critical(&form, QStringLiteral("Pictorel"), QStringLiteral("无法打开图片文件：x"));

    ASSERT_EQ(person.seen.size(), 4u);
    EXPECT_EQ(person.seen[0].className, QStringLiteral("QMessageBox"));
    EXPECT_EQ(person.seen[0].text, QStringLiteral("剪贴板中没有图片，将从空白画布开始。"));
    EXPECT_EQ(person.seen[1].className, QStringLiteral("QFileDialog"));
    EXPECT_EQ(person.seen[2].className, QStringLiteral("QColorDialog"));
    EXPECT_EQ(person.seen[3].className, QStringLiteral("QMessageBox"));
    for (const SeenDialog& d : person.seen) {
        EXPECT_EQ(d.parent, &form) << d.className.toStdString();
        // WindowType_Mask keeps only the window type, so other flags do not affect the comparison
        // with Qt::Dialog.
        EXPECT_EQ(d.flags & Qt::WindowType_Mask, Qt::Dialog) << d.className.toStdString();
        // The window is a plain one: its dialogs must not float over other programs.
        EXPECT_FALSE(d.flags.testFlag(Qt::WindowStaysOnTopHint)) << d.className.toStdString();
        EXPECT_TRUE(d.modal) << d.className.toStdString();
    }
    // The button texts come from Qt's own translation, so "确定" and "取消" show that the Chinese
    // translator is in use.
    EXPECT_EQ(person.seen[0].buttons, QStringList{QStringLiteral("确定")});
    EXPECT_TRUE(person.seen[1].buttons.contains(QStringLiteral("取消"))) << person.seen[1].buttons.join(u' ').toStdString();
    EXPECT_TRUE(person.seen[2].buttons.contains(QStringLiteral("确定"))) << person.seen[2].buttons.join(u' ').toStdString();
    EXPECT_EQ(person.seen[3].buttons, QStringList{QStringLiteral("确定")});
}
