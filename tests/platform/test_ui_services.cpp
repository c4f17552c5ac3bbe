/*
 * Tests the message-box, input-box and common-dialog services in two modes. While a UiRecorder is
 * in scope, each call is recorded and answered from a queue, or with a default when the queue is
 * empty. Without one, real Qt dialogs are shown, and ShownModally drivers act on them while they
 * are modal. The recorder tests fix how the vb button, icon and default-button flags split into
 * the recorded set, and what an unanswered box returns. The Qt tests check the Chinese captions,
 * the default and Escape buttons, the box sitting on its window, whole titles and paths, and long
 * text that scrolls inside the screen.
 */
#include "platform/AppError.h"
#include "platform/QtTranslation.h"
#include "platform/UiServices.h"
#include "support/KeyPresses.h"
#include "support/ProgramFonts.h"
#include "support/ShownModally.h"
#include "support/TextShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// One row of the parameterised test. buttons is the whole flag sum passed to MsgBox; set, icon and
// defaultButton are the parts the recorder is expected to split it into.
struct MsgCase {
    const char* name;
    int buttons;
    QString title;
    QString shownTitle;
    int set;
    int icon;
    int defaultButton;
    int unansweredResult; // what an empty queue answers: the default button
};

class MsgBoxRecording : public ::testing::TestWithParam<MsgCase> {};

// Traced for YesNoSecondDefaultIsNo: vbYesNo + vbQuestion + vbDefaultButton2 is recorded as set
// vbYesNo, icon vbQuestion and default vbDefaultButton2, and with nothing queued MsgBox returns
// vbNo.
TEST_P(MsgBoxRecording, RecordsTheBoxAndAnswersItsDefaultButton)
{
    const MsgCase& c = GetParam();
    UiRecorder ui;
    EXPECT_EQ(MsgBox(QStringLiteral("床号不对"), c.buttons, c.title), c.unansweredResult);

    ASSERT_EQ(ui.shown.size(), 1u);
    const UiRecorder::Shown& s = ui.shown.front();
    EXPECT_EQ(s.kind, UiRecorder::Shown::Message);
    EXPECT_EQ(s.text, QStringLiteral("床号不对"));
    EXPECT_EQ(s.title, c.shownTitle);
    EXPECT_EQ(s.buttons, c.set);
    EXPECT_EQ(s.icon, c.icon);
    EXPECT_EQ(s.defaultButton, c.defaultButton);
}

// A null title. The cases that pass it expect the program's own title to be recorded in its place.
const QString kNoTitle;
const QString kError = QStringLiteral("错误");

// The name generator gives each instance its case's name field instead of an index, so a failure
// names the case.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MsgBoxRecording,
    ::testing::Values(
        MsgCase{"PlainNoTitleShowsProgramTitle", vbOKOnly, kNoTitle, QStringLiteral("Nuvarel"), vbOKOnly, 0, 0, vbOK},
        MsgCase{"CriticalWithTitle", vbCritical, kError, kError, vbOKOnly, vbCritical, 0, vbOK},
        MsgCase{"YesNoQuestion", vbYesNo + vbQuestion, kNoTitle, QStringLiteral("Nuvarel"), vbYesNo, vbQuestion, 0, vbYes},
        MsgCase{"YesNoSecondDefaultIsNo", vbYesNo + vbQuestion + vbDefaultButton2, QStringLiteral("提示"),
                QStringLiteral("提示"), vbYesNo, vbQuestion, vbDefaultButton2, vbNo},
        MsgCase{"OkCancelSecondDefaultIsCancel", vbOKCancel + vbExclamation + vbDefaultButton2, kNoTitle,
                QStringLiteral("Nuvarel"), vbOKCancel, vbExclamation, vbDefaultButton2, vbCancel},
        MsgCase{"YesNoCancelThirdDefaultIsCancel", vbYesNoCancel + vbDefaultButton3, kNoTitle,
                QStringLiteral("Nuvarel"), vbYesNoCancel, 0, vbDefaultButton3, vbCancel},
        MsgCase{"AbortRetryIgnoreSecondIsRetry", vbAbortRetryIgnore + vbCritical + vbDefaultButton2, kNoTitle,
                QStringLiteral("Nuvarel"), vbAbortRetryIgnore, vbCritical, vbDefaultButton2, vbRetry},
        MsgCase{"RetryCancelFirstIsRetry", vbRetryCancel, kNoTitle, QStringLiteral("Nuvarel"), vbRetryCancel, 0, 0, vbRetry},
        // A default past the last button falls back to the first, as on the
        // platform the windows were written for.
        MsgCase{"DefaultPastTheSetIsFirst", vbOKCancel + vbDefaultButton3, kNoTitle, QStringLiteral("Nuvarel"),
                vbOKCancel, 0, vbDefaultButton3, vbOK},
        MsgCase{"InformationSystemModal", vbInformation + vbSystemModal, kNoTitle, QStringLiteral("Nuvarel"),
                vbOKOnly, vbInformation, 0, vbOK}),
    [](const ::testing::TestParamInfo<MsgCase>& info) { return std::string(info.param.name); });

// Escape answers Cancel where the set has Cancel, No for Yes/No and OK for OK only.
// Abort/Retry/Ignore has no Escape answer, and the Qt test below shows that box ignoring Escape.
TEST(MsgBoxRules, EscapeAnswersCancelOrNoWhereTheSetHasOne)
{
    struct Case { int buttons; std::optional<int> escape; };
    const Case cases[] = {
        {vbOKOnly, vbOK},
        {vbOKCancel + vbDefaultButton1, vbCancel},
        {vbYesNoCancel, vbCancel},
        {vbRetryCancel, vbCancel},
        {vbYesNo + vbDefaultButton1, vbNo},
        {vbAbortRetryIgnore, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgBoxEscapeAnswer(c.buttons), c.escape) << "buttons " << c.buttons;
}

// Queued answers are used first in, first out, one per MsgBox whatever its set. The third box
// finds the queue empty and gets its default, Yes. texts() lists every message shown, answered or
// not.
TEST(UiRecorderTest, QueuedAnswersAreTakenInOrderThenDefaultsApply)
{
    UiRecorder ui;
    ui.queueAnswer(vbNo);
    ui.queueAnswer(vbCancel);
    EXPECT_EQ(MsgBox(QStringLiteral("a"), vbYesNo), vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("b"), vbYesNoCancel), vbCancel);
    EXPECT_EQ(MsgBox(QStringLiteral("c"), vbYesNo), vbYes);
    EXPECT_EQ(ui.texts(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ui.lastText(), QStringLiteral("c"));
}

// Input answers have their own queue, in which std::nullopt stands for Cancel. The third call
// finds that queue empty and gets its own default text back.
TEST(UiRecorderTest, InputBoxAnswersQueueThenDefaultText)
{
    UiRecorder ui;
    ui.queueInput(QStringLiteral("12"));
    ui.queueInput(std::nullopt);

    EXPECT_EQ(InputBox(QStringLiteral("请输入病人床号"), QStringLiteral("床号"), QStringLiteral("3")),
              std::optional<QString>(QStringLiteral("12")));
    EXPECT_EQ(InputBox(QStringLiteral("p")), std::nullopt);
    EXPECT_EQ(InputBox(QStringLiteral("p"), QString(), QStringLiteral("dflt")),
              std::optional<QString>(QStringLiteral("dflt")));

    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::Input);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("床号"));
    EXPECT_EQ(ui.shown[0].extra, QStringLiteral("3"));
    // The second box was given no title, so the program's title is what is recorded.
    EXPECT_EQ(ui.shown[1].title, programTitle());
    // Input boxes are not message boxes.
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.lastText().isEmpty());
}

// With nothing queued, each common dialog answers as cancelled: an empty path, no colour, and
// false from printerSetup. Every call adds one entry to shown. The four calls here and the three
// after queueing make seven, and entry 2 is the first colour request, with the start colour's name
// as its extra.
TEST(UiRecorderTest, CommonDialogsCancelWhenNothingIsQueued)
{
    UiRecorder ui;
    UiServices& s = UiServices::instance();
    QPrinter printer;

    EXPECT_TRUE(s.openFileName(QStringLiteral("打开"), QStringLiteral("/tmp"), QStringLiteral("Bitmap (*.bmp)")).isEmpty());
    EXPECT_TRUE(s.saveFileName(QStringLiteral("保存"), QString(), QString()).isEmpty());
    EXPECT_EQ(s.chooseColor(Qt::red, QString()), std::nullopt);
    EXPECT_FALSE(s.printerSetup(printer, QString()));

    ui.queueFile(QStringLiteral("/tmp/a.bmp"));
    ui.queueColor(QColor(Qt::blue));
    ui.queuePrinterSetup(true);
    EXPECT_EQ(s.saveFileName(QString(), QString(), QString()), QStringLiteral("/tmp/a.bmp"));
    EXPECT_EQ(s.chooseColor(Qt::red, QString()), std::optional<QColor>(QColor(Qt::blue)));
    EXPECT_TRUE(s.printerSetup(printer, QString()));

    ASSERT_EQ(ui.shown.size(), 7u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::OpenFile);
    EXPECT_EQ(ui.shown[0].extra, QStringLiteral("/tmp"));
    EXPECT_EQ(ui.shown[0].filter, QStringLiteral("Bitmap (*.bmp)"));
    EXPECT_EQ(ui.shown[2].kind, UiRecorder::Shown::Color);
    EXPECT_EQ(ui.shown[2].extra, QColor(Qt::red).name());
    EXPECT_EQ(ui.shown[3].kind, UiRecorder::Shown::PrinterSetup);
}

// A recorder takes over recording while it lives and hands back the previous one when it is
// destroyed. The outer recorder therefore sees only the message shown after the inner one ends.
TEST(UiRecorderTest, NestedRecordersHandBackTheOuterOne)
{
    UiRecorder outer;
    {
        UiRecorder inner;
        MsgBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.shown.size(), 1u);
    }
    MsgBox(QStringLiteral("outer"));
    ASSERT_EQ(outer.shown.size(), 1u);
    EXPECT_EQ(outer.lastText(), QStringLiteral("outer"));
}

// Each WaitCursor raises waitDepth when built and lowers it when destroyed. The exception unwinds
// both guards, so waitDepth is back to 0 inside the catch, while waitMaxDepth keeps the highest
// level reached, 2.
TEST(WaitCursorTest, NestedGuardsCountAndRestoreOnEveryPath)
{
    UiRecorder ui;
    try {
        WaitCursor outer;
        {
            WaitCursor inner;
            EXPECT_EQ(ui.waitDepth, 2);
        }
        EXPECT_EQ(ui.waitDepth, 1);
        throw AppError(ErrNo::SqlError, QStringLiteral("Tarvello.SQLExcute"), QStringLiteral("boom"));
    } catch (const AppError&) {
        EXPECT_EQ(ui.waitDepth, 0);
    }
    EXPECT_EQ(ui.waitMaxDepth, 2);
}

// restore() lowers the depth once and marks the guard as done. A second call and the destructor
// then leave the depth at 1, which is the outer guard's level.
TEST(WaitCursorTest, EarlyRestoreIsNotRepeatedByTheDestructor)
{
    UiRecorder ui;
    WaitCursor outer;
    {
        WaitCursor handler;
        handler.restore();
        EXPECT_EQ(ui.waitDepth, 1);
        // A message box half-way: the pointer of the handler is already back.
        MsgBox(QStringLiteral("x"));
        handler.restore();
        EXPECT_EQ(ui.waitDepth, 1);
    }
    EXPECT_EQ(ui.waitDepth, 1);
}

// The production facade on Qt's override-cursor stack.
TEST(QtWaitCursorTest, RestoresOnlyItsOwnLevels)
{
    // Starts from an empty override stack and pushes a cross cursor that the test owns. Two
    // WaitCursors must then push the wait shape and pop only their own two levels.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    QApplication::setOverrideCursor(Qt::CrossCursor); // someone else's
    {
        WaitCursor a;
        WaitCursor b;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    UiServices::instance().restoreCursor(); // stray: must not pop the cross
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Pops the test's own cross, leaving the stack empty for later tests.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtMessageBoxTest, ShowsTheSetIconDefaultAndTitleAndEscapeAnswersNo)
{
    // As the program does at start: the buttons speak Qt's own Chinese.
    ASSERT_NE(installQtChineseTranslation(*qApp), nullptr);
    QStringList captions;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // While the box is modal, the driver reads its title, icon, buttons, captions and default,
    // then presses Escape. For Yes/No the Escape answer is No, so MsgBox returns vbNo.
    ShownModally<QMessageBox> driver([&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            buttons << QString::number(box->standardButton(b));
            captions << b->text();
        }
        defaultButton = box->standardButton(box->defaultButton());
        pressKey(box, Qt::Key_Escape);
    });

    const int answer = MsgBox(QStringLiteral("确定删除吗?"), vbYesNo + vbQuestion + vbDefaultButton2);
    EXPECT_TRUE(driver.shown);
    EXPECT_EQ(answer, vbNo);
    EXPECT_EQ(title, programTitle());
    EXPECT_EQ(icon, QMessageBox::Question);
    // Both lists are sorted so the check does not depend on the order buttons() returns them in.
    buttons.sort();
    QStringList expected{QString::number(QMessageBox::Yes), QString::number(QMessageBox::No)};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(defaultButton, QMessageBox::No);
    captions.sort();
    // These captions come from the translation installed above, not from MsgBox.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
}

TEST(QtMessageBoxTest, EnterTakesTheDefaultButtonAndEscapeIsHeldBackWithoutCancel)
{
    // Abort/Retry/Ignore: Esc does nothing, Enter presses the default (Retry).
    ShownModally<QMessageBox> driver([](QMessageBox* box) {
        pressKey(box, Qt::Key_Escape);
        pressKey(box, Qt::Key_Return);
    });
    // The Escape leaves the box open for the Return that follows. The second default of
    // Abort/Retry/Ignore is Retry.
    EXPECT_EQ(MsgBox(QStringLiteral("打印机未就绪"), vbAbortRetryIgnore + vbDefaultButton2, QStringLiteral("打印")),
              vbRetry);
    EXPECT_TRUE(driver.shown);
}

// A box sits on the window it is about, whole, and wide enough for its
// title: also when that window has lost the focus for a moment, and when the
// window is far from the screen's middle.
TEST(QtMessageBoxTest, SitsCentredOnItsWindowAndFitsItsTitle)
{
    // The available area excludes panels. The third window is placed 650 by 450 back from the
    // area's bottom-right corner with a 640 by 440 size, so it ends about 10 pixels short of that
    // corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect window;
        bool active;
    } cases[] = {
        {"active, top left", QRect(screen.topLeft() + QPoint(10, 10), QSize(700, 500)), true},
        {"not active, top left", QRect(screen.topLeft() + QPoint(10, 10), QSize(700, 500)), false},
        {"active, bottom right", QRect(screen.bottomRight() - QPoint(650, 450), QSize(640, 440)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setWindowTitle(QStringLiteral("计价单"));
        window.setGeometry(c.window);
        window.show();
        if (c.active) {
            QApplication::setActiveWindow(&window);
            // Activation goes through the window system, so the state is polled for up to 2000 ms
            // rather than read at once.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000));
        } else {
            QApplication::setActiveWindow(nullptr);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 2000));
        }
        QRect box;
        QWidget* parent = nullptr;
        int titleWidth = 0;
        ShownModally<QMessageBox> driver([&](QMessageBox* shown) {
            // The short wait lets pending events on the box be handled before its frame and parent
            // are read.
            QTest::qWait(20);
            box = shown->frameGeometry();
            parent = shown->parentWidget();
            titleWidth = shown->fontMetrics().horizontalAdvance(shown->windowTitle());
            shown->accept();
        });
        MsgBox(QStringLiteral("已被其他工作站删除"), vbCritical, QStringLiteral("医嘱模板维护与选择"));
        ASSERT_TRUE(driver.shown);
        EXPECT_EQ(parent, &window);
        const QRect frame = window.frameGeometry();
        EXPECT_LE(std::abs(box.center().x() - frame.center().x()), 2) << box.x() << "," << box.y();
        EXPECT_LE(std::abs(box.center().y() - frame.center().y()), 2) << box.x() << "," << box.y();
        EXPECT_TRUE(frame.contains(box));
        // The window manager's icon and buttons take their room beside it.
        EXPECT_GE(box.width(), titleWidth + 120);
    }
}

// A box's text as its label holds it, and whether the label shows it whole.
struct BoxTextSeen
{
    QString text;
    ::testing::AssertionResult fits = ::testing::AssertionFailure() << "no box shown";

    // Reads Qt's label named qt_msgbox_label. Until see runs, fits stays a failure that says no
    // box was shown.
    void see(QMessageBox* box)
    {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        text = label->text();
        fits = labelShowsWholeText(label);
    }
};

// A path has no blank to wrap at: the box shows it whole however long it
// is, the file's name and what is asked about it included, in the faces the
// program draws with (a desktop of larger text too).
TEST(QtMessageBoxTest, ShowsALongPathWhole)
{
    const QString name = QStringLiteral("long_term_order_sheet_wang_jianhua_bed01_printed_2026_12_16.pdf");
    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"folders of Han names", QStringLiteral("/home/nurse/文档/病区打印/长期医嘱单/")},
        {"a folder's name wider than the screen",
         QStringLiteral("/home/nurse/") + QString(200, QLatin1Char('x')) + QStringLiteral("/")},
    };
    // Each case runs at two point sizes, with a ProgramFonts built for each size that lives
    // through the inner loop.
    for (const int pointSize : {0, 14}) {
        const ProgramFonts fonts(pointSize);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(pointSize) + " pt");
            const QString text = QStringLiteral("%1 已存在。\n要替换它吗？").arg(c.folder + name);
            BoxTextSeen seen;
            ShownModally<QMessageBox> driver([&](QMessageBox* box) {
                seen.see(box);
                box->reject();
            });
            // vbDefaultButton2 makes No the default. The driver rejects the box, and only the text
            // it showed is checked.
            MsgBox(text, vbYesNo + vbExclamation + vbDefaultButton2, QStringLiteral("打印"));
            ASSERT_TRUE(driver.shown);
            EXPECT_TRUE(seen.fits);
            // What it shows is the text asked, with places to wrap that show nothing.
            EXPECT_EQ(seen.text.remove(QChar(0x200B)), text);
        }
    }
}

// How a box of each kind is asked for, and the dialog that shows it.
struct BoxKind
{
    const char* name;
    std::function<void(const QString& text, const QString& title)> ask;
};

// Three ways of asking: two show a QMessageBox and one shows a QInputDialog. The fitting tests run
// the same text and title through all three.
const BoxKind kBoxKinds[] = {
    {"message", [](const QString& text, const QString& title) { MsgBox(text, vbInformation, title); }},
    {"question",
     [](const QString& text, const QString& title) { MsgBox(text, vbOKCancel + vbQuestion, title); }},
    {"input box", [](const QString& text, const QString& title) { InputBox(text, title); }},
};

// Acts on the box of whichever kind shows, as ShownModally does.
struct AnyBoxShown
{
    ShownModally<QMessageBox> message;
    ShownModally<QInputDialog> input;

    // Each driver is given a wrapper that finds the dialog's label: by Qt's object name in a
    // message box, and as the first QLabel child in an input dialog.
    explicit AnyBoxShown(const std::function<void(QDialog*, QLabel*)>& action)
        : message([action](QMessageBox* box) {
              action(box, box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
          }),
          input([action](QInputDialog* box) { action(box, box->findChild<QLabel*>()); })
    {
    }
    bool shown() const { return message.shown || input.shown; }
};

// A box as wide as its title asks, a short one, is still as wide as its text
// needs: also when the window manager hands it back a narrower size of its
// own before its next layout pass, as it does now and then on a ward's
// desktop.
TEST(QtBoxFittingTest, IsNeverNarrowerThanItsText)
{
    const QString question = QStringLiteral("确定要冲红此计价单项目？");
    for (const int pointSize : {0, 14}) {
        const ProgramFonts fonts(pointSize);
        for (const BoxKind& kind : kBoxKinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(pointSize) + " pt");
            ::testing::AssertionResult whole = ::testing::AssertionFailure() << "not seen";
            ::testing::AssertionResult wholeAfterHandedBack = ::testing::AssertionSuccess();
            // Every kind has its label checked once. Only a message box is then halved in width
            // through its window handle, as a window manager might do, and given a layout pass
            // before its label is checked again. Input boxes leave wholeAfterHandedBack at its
            // initial success.
            AnyBoxShown driver([&](QDialog* box, QLabel* label) {
                ASSERT_NE(label, nullptr);
                whole = labelShowsWholeText(label);
                if (qobject_cast<QMessageBox*>(box)) {
                    const int narrower = box->width() / 2;
                    box->windowHandle()->resize(narrower, box->height());
                    // The resize goes through the window system, so the test waits until the
                    // widget reports the new width.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return box->width() == narrower; }, 2000));
                    QEvent layoutPass(QEvent::LayoutRequest);
                    QCoreApplication::sendEvent(box, &layoutPass);
                    wholeAfterHandedBack = labelShowsWholeText(label);
                }
                box->reject();
            });
            kind.ask(question, QStringLiteral("计价单"));
            ASSERT_TRUE(driver.shown());
            EXPECT_TRUE(whole);
            EXPECT_TRUE(wholeAfterHandedBack);
        }
    }
}

// A message of some two hundred lines, each wider than a box is made: the
// box stays inside the screen's free area with its buttons on it, and its
// text, wrapped, scrolls.
TEST(QtBoxFittingTest, ALongTextScrollsInsideTheScreen)
{
    // Two hundred numbered lines, each longer than a box is wide, joined with new lines.
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("第%1条：床号 %1 的长期医嘱已停止，请核对医嘱单、执行单和输液卡，并告知主管医生。").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const BoxKind& kind : kBoxKinds) {
        SCOPED_TRACE(kind.name);
        QRect frame;
        QList<QRect> buttons;
        int scrollRange = 0;
        int textHeight = 0;  // of the text in sight
        ::testing::AssertionResult whole = ::testing::AssertionFailure() << "not seen";
        AnyBoxShown driver([&](QDialog* box, QLabel* label) {
            // As a later layout pass leaves it, the box's own sizing run again.
            QEvent layoutPass(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(box, &layoutPass);
            ASSERT_NE(label, nullptr);
            whole = labelShowsWholeText(label);
            frame = box->frameGeometry();
            // Visible buttons are mapped into box coordinates and shifted by the box's position,
            // so they compare with the frame and the screen in global coordinates.
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                if (button->isVisible())
                    buttons << QRect(button->mapTo(box, QPoint()), button->size()).translated(box->geometry().topLeft());
            }
            // The largest range and the tallest viewport among the visible scroll areas are taken
            // as the box's text area.
            for (QScrollArea* area : box->findChildren<QScrollArea*>()) {
                if (area->isVisible()) {
                    scrollRange = std::max(scrollRange, area->verticalScrollBar()->maximum());
                    textHeight = std::max(textHeight, area->viewport()->height());
                }
            }
            box->reject();
        });
        kind.ask(text, QStringLiteral("医嘱"));
        ASSERT_TRUE(driver.shown());
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        EXPECT_FALSE(buttons.isEmpty());
        for (const QRect& button : buttons) {
            EXPECT_TRUE(frame.contains(button));
            EXPECT_TRUE(screen.contains(button));
        }
        EXPECT_GT(scrollRange, 0);
        EXPECT_TRUE(whole);
        // The text takes the room the screen leaves.
        EXPECT_GT(textHeight, screen.height() / 2);
    }
}

// Rejecting gives std::nullopt even though a default text was given. Accepting after appending "1"
// to the default "5" gives "51", and a null title shows programTitle().
TEST(QtInputBoxTest, CancelGivesNothingAndOkTheText)
{
    {
        ShownModally<QInputDialog> driver([](QInputDialog* dialog) { dialog->reject(); });
        EXPECT_EQ(InputBox(QStringLiteral("床号"), QString(), QStringLiteral("5")), std::nullopt);
    }
    {
        QString shownTitle;
        ShownModally<QInputDialog> driver([&](QInputDialog* dialog) {
            shownTitle = dialog->windowTitle();
            dialog->setTextValue(dialog->textValue() + QStringLiteral("1"));
            dialog->accept();
        });
        EXPECT_EQ(InputBox(QStringLiteral("床号"), QString(), QStringLiteral("5")),
                  std::optional<QString>(QStringLiteral("51")));
        EXPECT_EQ(shownTitle, programTitle());
    }
}

} // namespace


// Printing to a file that exists, Qt's print dialog asks before it replaces
// it: its box, too, shows the file's whole path.
TEST(QtPrintDialogTest, AsksAboutReplacingAFileWithItsWholePath)
{
    // The replace question comes from Qt's own print dialog, not from MsgBox. This checks that it,
    // too, shows a path whole with the translation and program fonts in place.
    ASSERT_NE(installQtChineseTranslation(*qApp), nullptr);
    const ProgramFonts fonts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 200-character file name in a temporary folder. The file is created empty and closed at the
    // end of the block, so it exists when the dialog checks for it.
    const QString path = dir.filePath(QString(200, QLatin1Char('x')) + QStringLiteral(".pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    BoxTextSeen seen;
    // The question is answered with Escape, so the file is not replaced.
    ShownModally<QMessageBox> asked([&](QMessageBox* box) {
        seen.see(box);
        pressKey(box, Qt::Key_Escape);
    });
    ShownModally<QPrintDialog> printing([&](QPrintDialog* dialog) {
        // The last printer is Qt's own: printing to a file.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        printers->setCurrentIndex(printers->count() - 1);
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->isEnabled());
        file->setText(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // The click raises the replace question as a nested modal box. The asked driver handles it
        // before reject closes the print dialog.
        QTest::mouseClick(buttons->buttons().first(), Qt::LeftButton);
        dialog->reject();
    });
    QPrinter printer;
    // No UiRecorder is in scope, so printerSetup shows the real QPrintDialog that the printing
    // driver acts on.
    UiServices::instance().printerSetup(printer, QStringLiteral("打印设置"));
    ASSERT_TRUE(printing.shown);
    ASSERT_TRUE(asked.shown);
    EXPECT_TRUE(seen.fits);
    // The zero-width spaces the box inserts as wrap points are removed. The path is compared in
    // native separators, as the dialog shows it.
    EXPECT_TRUE(seen.text.remove(QChar(0x200B)).startsWith(QDir::toNativeSeparators(path))) << seen.text.toStdString();
}
