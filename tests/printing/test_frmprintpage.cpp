/*
 * Checks the dialog that asks which pages of a document to print. Each test gets a shown, active
 * dialog for a five-page document. It drives the dialog with simulated keys and clicks, then reads
 * back OK, StartPage and EndPage. The fixture's UiRecorder stands in for the message boxes, so a
 * refusal is checked by its text and icon without a box appearing. A refused box keeps the focus,
 * so typeAndLeave's result tells whether an entry was accepted.
 */
#include "printing/frmPrintPage.h"
#include "platform/UiServices.h"
#include "support/MouseClicks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One test calls SetUp again for each case. Each call replaces dlg and destroys the dialog before
// it.
class PageRangeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg = std::make_unique<frmPrintPage>();
        // AllPages is set before show, so the count label and every range check see five pages.
        dlg->AllPages = 5;
        dlg->show();
        // Key clicks and focus checks need the dialog to be the active window. The assert stops
        // the test if the window system never activates it.
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    // Types the text over a box's text and tries to leave it with Tab.
    bool typeAndLeave(QLineEdit* box, const QString& text)
    {
        // Focus goes in first so that the key clicks reach this box and not whatever held focus
        // before.
        box->setFocus();
        // Ctrl+A then Delete empties the box whatever it held, so the text is typed into an empty
        // box.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        // True means Tab moved focus on, that is, the box accepted its text.
        return !box->hasFocus();
    }

    // Records the boxes shown while it lives. clear() between steps limits each check to the boxes
    // of one step.
    UiRecorder ui;
    std::unique_ptr<frmPrintPage> dlg;
};

// With Cancel focused at opening, a bare Enter dismisses the dialog with OK false instead of
// printing.
TEST_F(PageRangeDialogTest, OpensWithCountCancelFocusedAndNothingChosen)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("打印范围"));
    EXPECT_EQ(dlg->lblAllPage->text(), QStringLiteral("共5页"));
    EXPECT_TRUE(dlg->cmdCancel->hasFocus());
    EXPECT_FALSE(dlg->OptAll->isChecked());
    EXPECT_TRUE(dlg->txtStartPage->text().isEmpty());
    // Enter presses the focused Cancel.
    QTest::keyClick(dlg->cmdCancel, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
}

TEST_F(PageRangeDialogTest, EnterInABoxConfirmsNothing)
{
    // The buttons took the focus in turn before the boxes: neither may stay
    // the dialog's default for Enter typed in a box.
    dlg->cmdOK->setFocus();
    // The page typed is valid, so only Return decides. A dialog still visible with OK false shows
    // Return was not taken as a press of OK.
    for (QLineEdit* box : {dlg->txtStartPage, dlg->txtEndPage}) {
        typeIntoBox(box, QStringLiteral("2"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->OK);
    }
}

TEST_F(PageRangeDialogTest, BoxesRefuseWhatIsNoPageOfTheDocument)
{
    struct Case {
        const char* start;
        const char* end;       // nullptr: only the start box is tried
        bool startLeaves, endLeaves;
    };
    // Each row gives the start text, the end text, and whether each box lets go. For example, "6"
    // is refused past the five pages, while an empty or blank start is accepted. The end "1" after
    // start "2" is refused, and "3" after an empty start is accepted.
    const Case cases[] = {
        {"0", nullptr, false, false}, {"6", nullptr, false, false}, {"abc", nullptr, false, false},
        {"", nullptr, true, false},   {"  ", nullptr, true, false}, {"5", nullptr, true, false},
        {"2", "1", true, false},      {"2", "6", true, false},      {"2", "x", true, false},
        {"2", "2", true, true},       {"2", "5", true, true},       {"", "3", true, true},
    };
    // A refused box says which pages the document has, and selects what
    // was typed so that the next typing replaces it.
    auto refusedWithWords = [&](QLineEdit* box, const char* lowest) {
        // Exactly one box for each refusal.
        ASSERT_EQ(ui.texts().size(), 1);
        // The message names the box and the lowest page allowed. That is 1 for the start and the
        // start page for the end, so start "2" then end "6" expects "2 至 5".
        EXPECT_EQ(ui.lastText(), QStringLiteral("文档共5页，%1页请输入 %2 至 5 之间的页码。")
                                     .arg(box == dlg->txtStartPage ? QStringLiteral("起始") : QStringLiteral("结束"))
                                     .arg(QString::fromUtf8(lowest)));
        EXPECT_EQ(ui.shown[0].icon, vbExclamation);
        EXPECT_EQ(box->selectedText(), box->text());
    };
    for (const Case& c : cases) {
        // Failures are labelled with the case's start and end texts.
        SCOPED_TRACE(std::string(c.start) + "-" + (c.end ? c.end : ""));
        SetUp();
        ui.clear();
        EXPECT_EQ(typeAndLeave(dlg->txtStartPage, QString::fromUtf8(c.start)), c.startLeaves);
        if (!c.startLeaves)
            refusedWithWords(dlg->txtStartPage, "1");
        else
            EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        if (c.end && c.startLeaves) {
            ui.clear();
            EXPECT_EQ(typeAndLeave(dlg->txtEndPage, QString::fromUtf8(c.end)), c.endLeaves);
            if (!c.endLeaves)
                refusedWithWords(dlg->txtEndPage, *c.start ? c.start : "1");
            else
                EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        }
    }
    // A document without pages leaves only 全部.
    SetUp();
    // AllPages is changed after the dialog is shown; leaving the box reads the new value.
    dlg->AllPages = 0;
    ui.clear();
    EXPECT_FALSE(typeAndLeave(dlg->txtStartPage, QStringLiteral("1")));
    EXPECT_EQ(ui.lastText(), QStringLiteral("文档没有页，只能选择“全部”。"));
}

TEST_F(PageRangeDialogTest, HalvesRoundToEven)
{
    // pageNumberOf rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. Surrounding spaces are
    // ignored.
    for (auto [text, page] : {std::pair{"2.5", 2}, {"3.5", 4}, {" 4 ", 4}}) {
        EXPECT_EQ(frmPrintPage::pageNumberOf(QString::fromUtf8(text)), page) << text;
    }
    // Empty or non-numeric text gives 0.
    EXPECT_EQ(frmPrintPage::pageNumberOf(QString()), 0);
    EXPECT_EQ(frmPrintPage::pageNumberOf(QStringLiteral("abc")), 0);
}

TEST_F(PageRangeDialogTest, OkNeedsBothPagesAndReturnsTheRange)
{
    // OK with an empty box keeps the dialog open and moves focus to the first empty box: the start
    // box first, then the end box.
    dlg->cmdOK_Click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->txtStartPage->hasFocus());

    ASSERT_TRUE(typeAndLeave(dlg->txtStartPage, QStringLiteral("2")));
    dlg->cmdOK_Click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->txtEndPage->hasFocus());

    // 3.5 is accepted and comes back as page 4 after rounding.
    ASSERT_TRUE(typeAndLeave(dlg->txtEndPage, QStringLiteral("3.5")));
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(dlg->OK);
    EXPECT_EQ(dlg->StartPage, 2);
    EXPECT_EQ(dlg->EndPage, 4);
}

TEST_F(PageRangeDialogTest, StartAfterEndTypedInReverseIsRefusedAtOk)
{
    // Each box passes on its own, end 3 with no start and then start 5. Only OK catches the start
    // lying after the end, and it returns focus to the start box.
    ASSERT_TRUE(typeAndLeave(dlg->txtEndPage, QStringLiteral("3")));
    ASSERT_TRUE(typeAndLeave(dlg->txtStartPage, QStringLiteral("5")));
    ui.clear();
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
    EXPECT_TRUE(dlg->txtStartPage->hasFocus());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("起始页第5页在结束页第3页之后，请重新输入。")});
}

TEST_F(PageRangeDialogTest, AllPagesGivesZeroZeroWhateverTheBoxesHold)
{
    ASSERT_TRUE(typeAndLeave(dlg->txtStartPage, QStringLiteral("2")));
    ASSERT_TRUE(typeAndLeave(dlg->txtEndPage, QStringLiteral("4")));
    // With OptAll checked, the typed range is ignored and both pages come back as 0.
    QTest::mouseClick(dlg->OptAll, Qt::LeftButton);
    ASSERT_TRUE(dlg->OptAll->isChecked());
    QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(dlg->OK);
    EXPECT_EQ(dlg->StartPage, 0);
    EXPECT_EQ(dlg->EndPage, 0);
}

TEST_F(PageRangeDialogTest, EmptyDocumentAcceptsOnlyAll)
{
    // The dialog is built here because AllPages must be 0 before it is shown.
    dlg = std::make_unique<frmPrintPage>();
    dlg->AllPages = 0;
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    EXPECT_FALSE(typeAndLeave(dlg->txtStartPage, QStringLiteral("1")));
    // The refused text is cleared so that only 全部 is left to decide OK.
    dlg->txtStartPage->clear();
    QTest::mouseClick(dlg->OptAll, Qt::LeftButton);
    dlg->cmdOK_Click();
    EXPECT_TRUE(dlg->OK);
    EXPECT_EQ(dlg->StartPage, 0);
}

TEST_F(PageRangeDialogTest, EscapeDoesNotCancelAndTheCloseBoxLeavesOkFalse)
{
    // Escape leaves the dialog open. close() hides it with OK still false.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
}

}  // namespace
