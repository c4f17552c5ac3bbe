#include "platform/ProgramStyle.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"

#include "support/DisguisedTexts.h"
#include "platform/ShownText.h"
#include "support/KeyPresses.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <memory>

// A stored text whose format controls would turn or hide part of it (a dose
// shown reversed) reaches the nurse with its controls as markers, wherever
// the program shows it: a grid's cells, a message box, a printed page, a
// text box; and none can be typed or pasted into a box.

namespace {

TEST(DisguisedTexts, GridCellsShowThemInStoredOrderOnScreenAndPrinted)
{
    const std::vector<DisguisedText> texts = disguisedTexts();
    FlexGrid grid;
    grid.setCols(2);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setRowSource(1, std::make_shared<TypedRows<DisguisedText>>(
                             texts, [](const DisguisedText& t, int col) { return col == 0 ? t.stored : QString(); }));
    // A cell written as a cell, not a record, shows so too.
    grid.setTextMatrix(0, 1, texts[0].stored);
    const FlexGridPicture picture = grid.picture();
    for (int i = 0; i < int(texts.size()); ++i) {
        const int r = i + 1;
        EXPECT_EQ(grid.TextMatrix(r, 0), texts[size_t(i)].stored) << "the record's text stays as stored";
        EXPECT_EQ(grid.displayText(r, 0), texts[size_t(i)].shown);
        EXPECT_EQ(grid.model()->index(r, 0).data().toString(), texts[size_t(i)].shown);
        EXPECT_EQ(picture.cells[size_t(r)][0].text, texts[size_t(i)].shown);
    }
    EXPECT_EQ(grid.displayText(0, 1), texts[0].shown);
}

TEST(DisguisedTexts, MessageBoxesShowThemInStoredOrder)
{
    UiRecorder ui;
    for (const DisguisedText& t : disguisedTexts()) {
        ui.clear();
        MsgBox(QStringLiteral("确实要停止医嘱“%1”吗？").arg(t.stored), vbYesNo, t.stored);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("确实要停止医嘱“%1”吗？").arg(t.shown));
        EXPECT_EQ(ui.shown[0].title, t.shown);
        InputBox(t.stored, t.stored);
        EXPECT_EQ(ui.shown[1].text, t.shown);
        EXPECT_EQ(ui.shown[1].title, t.shown);
    }
}

TEST(DisguisedTexts, PrintedPagesShowThemInStoredOrder)
{
    for (const DisguisedText& t : disguisedTexts()) {
        PrintSurface s;
        s.StartDoc();
        s.setHeader(QStringLiteral("|") + t.stored + QStringLiteral("|"));
        s.Paragraph(t.stored);
        s.StartTable();
        s.AddTable(QStringLiteral("3000|+1500"), QStringLiteral("医嘱|") + t.stored,
                   TableRows{{t.stored, t.stored}});
        s.EndTable();
        FlexGrid grid;
        grid.setCols(1);
        grid.setFixedRows(0);
        grid.setFixedCols(0);
        grid.setRows(1);
        grid.setTextMatrix(0, 0, t.stored);
        s.RenderControl(grid);
        s.EndDoc();
        const QStringList texts = s.page(1).texts();
        // The header, the paragraph, the header cell and the two body cells
        // (the wrapping one perhaps in lines), the grid's cell.
        EXPECT_EQ(texts.join(QString()).count(QStringLiteral("<U+")),
                  6 * t.shown.count(QStringLiteral("<U+")))
            << texts.join(QStringLiteral(" / ")).toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(hasFormatControls(text)) << text.toStdString();
        EXPECT_TRUE(texts.contains(t.shown)) << texts.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(tableCellLines(t.stored, PrintFont(), 20000), QStringList{t.shown});
    }
}

// A list's items, a list box's choice and a label are drawn by the program's
// style: each draws a stored text as it draws the text with its markers.
TEST(DisguisedTexts, ItemsChoicesAndLabelsShowThemInStoredOrder)
{
    const QString styleName = QApplication::style()->name();
    installProgramStyle();
    const auto plainStyleAgain = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(styleName)); });
    const auto picture = [](const QString& text) {
        QWidget window;
        window.resize(600, 200);
        auto* tree = new QTreeWidget(&window);
        tree->setGeometry(0, 0, 600, 80);
        tree->setHeaderHidden(true);
        tree->setColumnWidth(0, 580);
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        auto* combo = new QComboBox(&window);
        combo->setGeometry(0, 90, 600, 30);
        combo->addItem(text);
        auto* label = new QLabel(text, &window);
        label->setGeometry(0, 130, 600, 30);
        window.show();
        return window.grab().toImage();
    };
    for (const DisguisedText& t : disguisedTexts())
        EXPECT_TRUE(picture(t.stored) == picture(t.shown)) << t.shown.toStdString();
}

class GuardedBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guardTextBoxes();
        box = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }

    QWidget window;
    QLineEdit* box = nullptr;
};

TEST_F(GuardedBoxTest, ABoxShowsAStoredTextInStoredOrder)
{
    for (const DisguisedText& t : disguisedTexts()) {
        box->setText(t.stored);
        EXPECT_EQ(box->text(), t.shown);
        EXPECT_EQ(box->displayText(), t.shown);
    }
    // Set before the box was first readied to show, too.
    QWidget other;
    auto* early = new QLineEdit(&other);
    early->setText(disguisedTexts()[0].stored);
    other.show();
    EXPECT_EQ(early->text(), disguisedTexts()[0].shown);
}

// Each character as a key that types it, as an input method sends it.
void typeKeys(QWidget* box, const QString& text)
{
    for (const QChar c : text)
        pressKey(box, 0, QString(c));
}

TEST_F(GuardedBoxTest, AControlTypedOrPastedIsRefused)
{
    typeKeys(box, QStringLiteral("青霉素 "));
    typeKeys(box, QStringLiteral("\u202E"));
    typeKeys(box, QStringLiteral("gm"));
    EXPECT_EQ(box->text(), QStringLiteral("青霉素 gm"));

    QApplication::clipboard()->setText(QStringLiteral(" \u2067005\u2069"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("青霉素 gm"));
    QApplication::clipboard()->setText(QStringLiteral(" 005"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("青霉素 gm 005"));
    // What was typed before stays the nurse's to undo.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("青霉素 gm"));
}

} // namespace
