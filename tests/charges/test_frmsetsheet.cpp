#include "charges/windows/frmsetsheet.h"

#include "ChargeTemplateStore.h"
#include "core/ChargeEntryGrid.h"
#include "core/PriceClasses.h"
#include "platform/AppPaths.h"
#include "platform/OleColor.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/TaggedList.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/PickerServices.h"
#include "support/CellEntries.h"
#include "support/GoldenPages.h"
#include "support/GridShown.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/TypedPrices.h"
#include "support/TypedQuantities.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/Utf8.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

namespace {

enum { No, Class, Name, Spec, Code, Unit, ClassCode, Price, Amount, Dept, DeptCode };
enum { DeptBox, InputBox, NameBox };

class TemplateSheetTest : public ChargeTemplateStore
{
protected:
    void SetUp() override
    {
        ChargeTemplateStore::SetUp();
        open();
    }

    void TearDown() override
    {
        sheet.reset();
        ChargeTemplateStore::TearDown();
    }

    void open()
    {
        sheet.reset();
        sheet = std::make_unique<frmsetsheet>();
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    }

    FlexGrid& grid() { return *sheet->vfgLabItems; }
    QString cell(int r, int c) { return grid().TextMatrix(r, c); }
    TaggedList& tree() { return *sheet->tvTreeView; }
    void click(int i)
    {
        tree().setCurrentRow(i);
        sheet->tvTreeView_NodeClick(i);
    }

    // Clicks a cell of the item grid, types into it and confirms with Enter;
    // true when the edit was taken.
    bool type(int row, int col, const QString& text) { return enterIntoCell(&grid(), row, col, text); }

    // Item rows added through the window until the grid has `rows`.
    void rowsTo(int rows)
    {
        while (grid().Rows() < rows)
            sheet->addItemRow(false);
    }

    // A new template with one treatment row of amount `amount`.
    void addTemplate(const QString& name, const QString& amount)
    {
        sheet->mnuAddLab_Click();
        typeIntoBox(sheet->txtLab[NameBox], name);
        typeIntoBox(sheet->txtLab[InputBox], QStringLiteral("XMB"));
        rowsTo(2);
        grid().setTextMatrix(1, ClassCode, QStringLiteral("E"));
        grid().setTextMatrix(1, Code, treatCode);
        grid().setTextMatrix(1, Name, treatName);
        grid().setTextMatrix(1, Price, QStringLiteral("12.5"));
        grid().setTextMatrix(1, Amount, amount);
        grid().setTextMatrix(1, DeptCode, QStringLiteral("0301"));
    }

    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmsetsheet> sheet;
};

TEST_F(TemplateSheetTest, OpensWithTheWardsTemplatesAndTheFirstSelectedAndShown)
{
    EXPECT_EQ(sheet->windowTitle(), u8("计价单模板设置"));
    ASSERT_EQ(tree().count(), 3);
    EXPECT_EQ(tree().text(0), u8("静脉输液"));
    EXPECT_EQ(tree().tag(0), QStringLiteral("1|0301|JMSY"));
    EXPECT_EQ(tree().currentRow(), 0);
    EXPECT_EQ(sheet->CurTempleNo, QStringLiteral("1"));
    EXPECT_EQ(sheet->txtLab[NameBox]->text(), u8("静脉输液"));
    EXPECT_EQ(sheet->txtLab[DeptBox]->text(), u8("内科一"));
    EXPECT_EQ(sheet->tag(DeptBox), QStringLiteral("0301"));
    EXPECT_EQ(sheet->txtLab[InputBox]->text(), QStringLiteral("JMSY"));
    EXPECT_EQ(grid().Rows(), 1 + int(storedItems("1").size()));
    EXPECT_EQ(sheet->EditMode, QString());
    EXPECT_FALSE(sheet->cmdSave->isVisible());

    // Layout: 序号, class code and department code hidden; the headings the
    // window gives the columns it adds.
    EXPECT_EQ(grid().Cols(), 11);
    for (int c : {No, ClassCode, DeptCode})
        EXPECT_TRUE(grid().ColHidden(c)) << c;
    EXPECT_EQ(cell(0, Price), u8("单价"));
    EXPECT_EQ(cell(0, Amount), u8("数量"));
    EXPECT_EQ(cell(0, Dept), u8("执行科室"));

    click(2);
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(cell(1, Class), u8("治疗"));
    EXPECT_EQ(cell(1, Code), treatCode);
    EXPECT_EQ(cell(1, Amount), QStringLiteral("2"));
    EXPECT_EQ(cell(1, Dept), u8("内科一"));
    EXPECT_EQ(cell(3, Price), QStringLiteral("0.0000"));  // a price with the price list's places
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // A node is an item of one column whose text the tree shows and edits;
    // its tag stays as it is.
    EXPECT_EQ(tree().model()->columnCount(), 1);
    const QString tag = tree().tag(1);
    const QModelIndex at = tree().model()->index(1, 0);
    EXPECT_TRUE(tree().model()->flags(at).testFlag(Qt::ItemIsEditable));
    ASSERT_TRUE(tree().model()->setData(at, u8("改名")));
    EXPECT_EQ(tree().text(1), u8("改名"));
    EXPECT_EQ(at.data().toString(), u8("改名"));
    EXPECT_EQ(tree().tag(1), tag);
    EXPECT_EQ(tree().text(2), u8("测试模板"));
}

// The nurse's click on a node selects it and shows its template; the first
// node's row is painted with its name.
TEST_F(TemplateSheetTest, ClickingANodeWithTheMouseShowsItsTemplate)
{
    const QModelIndex at = tree().model()->index(2, 0);
    const QRect rect = tree().visualRect(at);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(tree().currentRow(), 2);
    EXPECT_EQ(sheet->CurTempleNo, QStringLiteral("90"));
    EXPECT_EQ(sheet->txtLab[NameBox]->text(), u8("测试模板"));
    EXPECT_EQ(grid().Rows(), 4);
    EXPECT_EQ(tree().indexAt(tree().visualRect(tree().model()->index(0, 0)).center()).data().toString(),
              u8("静脉输液"));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// More templates than the tree can number is an overflow: the tree shows
// none of them rather than the first 32,767.
TEST_F(TemplateSheetTest, AWardWithMoreTemplatesThanTheTreeNumbersShowsNone)
{
    store->execute(QStringLiteral(
        "insert into hiscomm.templet_master (templeno, name, make_dept, input_code, ward_code)"
        " with recursive n(i) as (select 100 union all select i + 1 from n where i < 32867)"
        " select i, 'T' || i, '0301', 'T', '0300' from n"));
    open();
    EXPECT_EQ(tree().count(), 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.lastText().contains(u8("溢出"))) << ui.lastText().toStdString();
}

// Numbers and amounts as the store may hold them (whole, fractional, as
// text) show as their values' texts; an edit saved unchanged is no conflict.
TEST_F(TemplateSheetTest, ItemNumbersAndAmountsShowAsTheirValues)
{
    store->execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = '90'"));
    struct Case {
        QVariant no;
        QVariant amount;
        const char* noText;
        const char* amountText;
    };
    const Case cases[] = {
        {1, 2, "1", "2"},
        {12, 1.5, "12", "1.5"},
        {QStringLiteral("30"), QStringLiteral("0.25"), "30", "0.25"},
        {2.0, 100, "2", "100"},
        {-4, QVariant(), "-4", "0"},
    };
    for (const Case& c : cases)
        store->execute(QStringLiteral("insert into hiscomm.templet_detail (templeno, item_no, item_class, item_code,"
                                      " item_name, item_spec, item_unit, amount, price, performed)"
                                      " values ('90', ?, 'E', ?, ?, '', '', ?, 1, '0301')"),
                       {c.no, treatCode, treatName, c.amount});
    click(2);
    ASSERT_EQ(grid().Rows(), 1 + int(std::size(cases)));
    // Read in the order of the stored numbers.
    const int order[] = {4, 0, 3, 1, 2};
    for (int r = 1; r < grid().Rows(); ++r) {
        const Case& c = cases[order[r - 1]];
        EXPECT_EQ(cell(r, No), QString::fromLatin1(c.noText)) << r;
        EXPECT_EQ(cell(r, Amount), QString::fromLatin1(c.amountText)) << r;
    }
    sheet->mnuEditLab_Click();
    sheet->CmdSave_Click();
    // The row of no amount is left out, and said so.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), u8("模板已保存，以下行未存入模板:\n第1行 ") + treatName + u8(": 数量不大于0"));
}

TEST_F(TemplateSheetTest, TemplateWithoutItemsShowsItsOwnHeaderAndAnEmptyGrid)
{
    store->execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = '90'"));
    click(2);
    EXPECT_EQ(sheet->CurTempleNo, QStringLiteral("90"));
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(sheet->txtLab[NameBox]->text(), u8("测试模板"));
    EXPECT_EQ(sheet->txtLab[InputBox]->text(), QStringLiteral("CSMB"));
}

TEST_F(TemplateSheetTest, AddingSavesANewTemplateWithItsQualifyingRowsInTheWard)
{
    addTemplate(u8("换药"), QStringLiteral("3"));
    EXPECT_EQ(sheet->EditMode, QStringLiteral("Adding"));
    EXPECT_TRUE(sheet->cmdSave->isVisible());
    EXPECT_EQ(sheet->tag(DeptBox), QStringLiteral("0300"));
    EXPECT_EQ(sheet->CurTempleNo, QString());
    // Rows without an amount or without an item are not stored; an item
    // left out is told, by its row and why.
    rowsTo(4);
    grid().setTextMatrix(2, Code, QStringLiteral("C0001"));
    grid().setTextMatrix(2, Name, u8("血常规"));
    grid().setTextMatrix(2, Amount, QStringLiteral("0"));
    grid().setTextMatrix(3, Amount, QStringLiteral("2"));

    sheet->CmdSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), u8("模板已保存，以下行未存入模板:\n第2行 血常规: 数量不大于0"));
    EXPECT_EQ(storedTemplates().last(), u8("91|换药"));
    EXPECT_EQ(storedItems("91"), QStringList{QStringLiteral("E|") + treatCode + u8("|") + treatName
                                             + QStringLiteral("|3|12.5|0301")});
    EXPECT_EQ(sheet->EditMode, QString());
    EXPECT_FALSE(sheet->cmdSave->isVisible());
    // The tree is read again and shows the saved template, selected.
    ASSERT_EQ(tree().count(), 4);
    EXPECT_EQ(tree().currentRow(), 3);
    EXPECT_EQ(sheet->CurTempleNo, QStringLiteral("91"));
    EXPECT_EQ(grid().Rows(), 2);
}

TEST_F(TemplateSheetTest, EditingReplacesOnlyTheShownTemplatesItems)
{
    const QStringList first = storedItems("1");
    click(2);
    sheet->mnuEditLab_Click();
    EXPECT_EQ(sheet->EditMode, QStringLiteral("Editting"));
    ASSERT_TRUE(type(1, Amount, QStringLiteral("5")));
    grid().setTextMatrix(3, Amount, QString());
    typeIntoBox(sheet->txtLab[NameBox], u8("测试模板二"));
    const QString emptied = cell(3, Name);
    sheet->CmdSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), u8("模板已保存，以下行未存入模板:\n第3行 ") + emptied + u8(": 数量不大于0"));
    const QStringList items = storedItems("90");
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].contains(QStringLiteral("|5|"))) << items[0].toStdString();
    EXPECT_TRUE(storedTemplates().contains(u8("90|测试模板二")));
    EXPECT_EQ(storedItems("1"), first);
}

// A template's amount typed with keys is refused as the charge sheet
// refuses it, in the hint line and without a box, when the charge sheet
// could not bill it (too large) or would read it as another number
// ("1,000"); an amount taken is stored as typed.
TEST_F(TemplateSheetTest, ATypedAmountIsStoredAsShownOrRefusedSayingWhy)
{
    click(2);
    sheet->mnuEditLab_Click();
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    const TypedQuantityCase cases[] = {
        {"1234567890123", "数量太大"},
        {"9.5e11", "数量太大"},
        {"1,000", "数量不能用逗号分位"},
        {"1，000", "数量不能用逗号分位"},  // a comma typed with a Chinese input method
        {"abc", "数量必须是数字"},
        {"1000", nullptr},
    };
    expectTypedQuantities(&grid(), 1, Amount, sheet->labHint, ui, cases);
    sheet->CmdSave_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const QStringList items = storedItems("90");
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].contains(QStringLiteral("|1000|"))) << items[0].toStdString();
}

TEST_F(TemplateSheetTest, ASaveNeverOverwritesWhatAnotherWorkstationChanged)
{
    click(2);
    sheet->mnuEditLab_Click();
    ASSERT_TRUE(type(1, Amount, QStringLiteral("5")));
    // Meanwhile another workstation changes the template.
    store->execute(QStringLiteral("update hiscomm.templet_detail set amount = 7 where templeno = '90' and item_no = 1"));
    const QStringList theirs = storedItems("90");
    const QString shownName = sheet->txtLab[NameBox]->text();
    sheet->CmdSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    EXPECT_TRUE(ui.shown[0].text.contains(u8("已被其他工作站修改"))) << ui.shown[0].text.toStdString();
    // The template as the nurse knows it, under the program's title.
    EXPECT_TRUE(ui.shown[0].text.contains(shownName)) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(ui.shown[0].text.contains(QStringLiteral("90"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(ui.shown[0].title, programTitle());
    EXPECT_EQ(storedItems("90"), theirs);
    EXPECT_EQ(sheet->EditMode, QStringLiteral("Editting"));

    // Shown again, it saves.
    ui.clear();
    sheet->cmdCancel_Click();
    sheet->mnuEditLab_Click();
    ASSERT_TRUE(type(1, Amount, QStringLiteral("5")));
    sheet->CmdSave_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_TRUE(storedItems("90")[0].contains(QStringLiteral("|5|")));
}

TEST_F(TemplateSheetTest, SaveRefusesWhatCannotBeStoredAndSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(frmsetsheet&)> prepare;
        const char* message;
        int focusBox;  // -1: none
    };
    const Case cases[] = {
        {"no item rows",
         [this](frmsetsheet& s) {
             ui.queueAnswer(vbOK);
             s.vfgLabItems->setRow(1);
             s.deleteItemRow(false);
             ASSERT_EQ(s.vfgLabItems->Rows(), 1);
             ui.clear();
         },
         "项目里没有数据，不能保存!", -1},
        {"no name", [](frmsetsheet& s) { typeIntoBox(s.txtLab[NameBox], QString()); }, "请输入模板名称!", NameBox},
        {"no input code", [](frmsetsheet& s) { typeIntoBox(s.txtLab[InputBox], QString()); }, "请输入输入码!", InputBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ui.clear();
        addTemplate(u8("换药"), QStringLiteral("1"));
        c.prepare(*sheet);
        sheet->CmdSave_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, u8(c.message));
        EXPECT_EQ(ui.shown[0].title, u8("提示"));
        EXPECT_EQ(ui.shown[0].icon, vbInformation);
        if (c.focusBox >= 0) {
            EXPECT_TRUE(sheet->txtLab[c.focusBox]->hasFocus());
        }
        EXPECT_EQ(storedTemplates().size(), 3);
        EXPECT_EQ(sheet->EditMode, QStringLiteral("Adding"));
    }
}

TEST_F(TemplateSheetTest, AnotherTemplateCannotBeChosenWhileANewOneIsEntered)
{
    addTemplate(u8("换药"), QStringLiteral("1"));
    click(2);
    EXPECT_EQ(ui.lastText(), u8("请先保存或取消正在新增的模板"));
    EXPECT_EQ(sheet->CurTempleNo, QString());
    EXPECT_EQ(cell(1, Code), treatCode);
    EXPECT_EQ(tree().currentRow(), -1);
    // Nor can one be changed or deleted (a right click selects a node).
    for (auto command : {&frmsetsheet::mnuEditLab_Click, &frmsetsheet::mnuDeleteLab_Click}) {
        ui.clear();
        tree().setCurrentRow(2);
        (sheet.get()->*command)();
        EXPECT_EQ(ui.lastText(), u8("请先保存或取消正在新增的模板"));
        EXPECT_EQ(sheet->EditMode, QStringLiteral("Adding"));
    }
    EXPECT_EQ(storedTemplates().size(), 3);

    // Cancelling leaves the new one unsaved; nothing selected: an empty grid.
    sheet->cmdCancel_Click();
    EXPECT_EQ(sheet->EditMode, QString());
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(storedTemplates().size(), 3);
}

TEST_F(TemplateSheetTest, DeletingAsksAndRemovesTheNodeOnlyWhenTheStoreDeletedIt)
{
    click(2);
    ui.queueAnswer(vbNo);
    sheet->mnuDeleteLab_Click();
    EXPECT_EQ(ui.shown.at(0).text, u8("确要删除本模板的定义吗?"));
    EXPECT_EQ(ui.shown.at(0).title, u8("提问"));
    EXPECT_EQ(storedTemplates().size(), 3);

    ui.clear();
    ui.queueAnswer(vbYes);
    sheet->mnuDeleteLab_Click();
    EXPECT_EQ(storedTemplates(), (QStringList{u8("1|静脉输液"), u8("2|入院常规检查")}));
    EXPECT_TRUE(storedItems("90").isEmpty());
    EXPECT_EQ(tree().count(), 2);
    // The template selected next is shown.
    ASSERT_NE(tree().currentRow(), -1);
    EXPECT_EQ(sheet->txtLab[NameBox]->text(), tree().text(tree().currentRow()));

    // A failing store keeps the node and says so.
    ui.clear();
    click(0);
    store->execute(QStringLiteral("drop table hiscomm.templet_detail"));
    ui.queueAnswer(vbYes);
    sheet->mnuDeleteLab_Click();
    EXPECT_EQ(tree().count(), 2);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].icon, vbCritical);

    ui.clear();
    ServerTestHooks::setNotCreatable(QStringLiteral("Wyncote.TempleRules"), true);
    sheet->mnuDeleteLab_Click();
    EXPECT_TRUE(oneCriticalBox(ui, u8("模板设置"), u8("mnuDeleteLab_Click 不能创建对象Wyncote.TempleRules")));
}

TEST_F(TemplateSheetTest, HeaderDepartmentIsLookedUpAndTheInputCodeFollowsTheName)
{
    // While browsing the header cannot be typed into: the focus passes on.
    sheet->txtLab[NameBox]->setFocus();
    EXPECT_TRUE(sheet->vfgLabItems->hasFocus());
    EXPECT_TRUE(sheet->txtLab[NameBox]->isReadOnly());

    sheet->mnuEditLab_Click();
    QLineEdit* dept = sheet->txtLab[DeptBox];
    typeIntoBox(dept, QStringLiteral("NKY"));
    QTest::keyClick(dept, Qt::Key_Return);
    EXPECT_EQ(dept->text(), u8("内科一"));
    EXPECT_EQ(sheet->tag(DeptBox), QStringLiteral("0301"));
    EXPECT_FALSE(dept->hasFocus());

    typeIntoBox(dept, QStringLiteral("QQQQ"));
    QTest::keyClick(dept, Qt::Key_Tab);
    EXPECT_TRUE(dept->hasFocus());
    EXPECT_EQ(dept->text(), QString());
    EXPECT_EQ(sheet->tag(DeptBox), QString());
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("QQQQ"))) << ui.lastText().toStdString();

    typeIntoBox(sheet->txtLab[NameBox], u8("换药"));
    sheet->txtLab[InputBox]->setFocus();
    EXPECT_EQ(sheet->txtLab[InputBox]->text(), QStringLiteral("HY"));
}

TEST_F(TemplateSheetTest, ClassIsTakenByNumberOrNameAndARowAlwaysEndsWithOne)
{
    click(2);
    sheet->mnuEditLab_Click();
    struct Case {
        const char* typed;
        const char* className;
        const char* classCode;
        bool rowKept;
    };
    // Row 1 is a treatment (E, the fifth class).
    const Case cases[] = {
        {"5", "治疗", "E", true},     // its own class again: the item stays
        {"治疗", "治疗", "E", true},
        {"3", "检验", "C", false},    // another class empties the item
        {"", "西药", "A", false},     // nothing named: the first class
        {"不是类别", "西药", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        click(0);
        click(2);
        sheet->mnuEditLab_Click();
        EXPECT_TRUE(type(1, Class, u8(c.typed)));
        EXPECT_EQ(cell(1, Class), u8(c.className));
        EXPECT_EQ(cell(1, ClassCode), QString::fromLatin1(c.classCode));
        EXPECT_EQ(cell(1, Code), c.rowKept ? treatCode : QString());
        if (!c.rowKept) {
            EXPECT_EQ(cell(1, Price), QStringLiteral("0.0000"));
            EXPECT_EQ(cell(1, Amount), QStringLiteral("1"));
        }
    }
}

TEST_F(TemplateSheetTest, ItemByPinyinFillsTheRowAndANameWithoutClassEmptiesIt)
{
    sheet->mnuAddLab_Click();
    sheet->CmdAdd->click();
    ASSERT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(grid().Col(), Class);

    // No class yet: the name cannot be looked up and the row is emptied.
    EXPECT_TRUE(type(1, Name, QStringLiteral("XCG")));
    EXPECT_EQ(cell(1, Name), QString());
    EXPECT_EQ(cell(1, Amount), QStringLiteral("1"));

    EXPECT_TRUE(type(1, Class, QStringLiteral("3")));
    EXPECT_TRUE(type(1, Name, QStringLiteral("XCG")));
    EXPECT_EQ(cell(1, Name), u8("血常规"));
    EXPECT_EQ(cell(1, Code), QStringLiteral("C0001"));
    EXPECT_EQ(cell(1, Unit), u8("次"));
    EXPECT_EQ(cell(1, Price), QStringLiteral("20.0000"));
    EXPECT_EQ(grid().Col(), Amount);
    EXPECT_TRUE(type(1, Amount, QStringLiteral("2")));
    EXPECT_EQ(grid().Col(), Dept);
    EXPECT_TRUE(type(1, Dept, QStringLiteral("NKY")));
    EXPECT_EQ(cell(1, DeptCode), QStringLiteral("0301"));
    // Clearing the department clears its code too.
    EXPECT_TRUE(type(1, Dept, QString()));
    EXPECT_EQ(cell(1, DeptCode), QString());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(TemplateSheetTest, DrugRowsChangeOnlyTheirClassAndFixedColumnsSendTheCursorToTheAmount)
{
    click(2);
    sheet->mnuEditLab_Click();
    grid().setTextMatrix(2, ClassCode, QStringLiteral("A"));
    // A key typed into a cell opens its editor, or does not.
    const auto keyInto = [this](int row, int col) {
        clickCell(&grid(), row, col);
        typeToFocus(QStringLiteral("1"));
    };
    keyInto(2, Amount);
    EXPECT_FALSE(grid().isEditing());
    keyInto(2, Class);
    EXPECT_TRUE(grid().isEditing());
    pressKey(grid().editorWidget(), Qt::Key_Escape);

    keyInto(1, Spec);
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(grid().Col(), Amount);

    // While browsing nothing opens.
    sheet->cmdCancel_Click();
    keyInto(1, Amount);
    EXPECT_FALSE(grid().isEditing());
}

TEST_F(TemplateSheetTest, RowsAreInsertedDeletedAndDroppedByTheirKeys)
{
    click(2);
    // Browsing: the keys do nothing.
    grid().setFocus();
    grid().setRow(1);
    pressKey(&grid(), Qt::Key_Insert);
    EXPECT_EQ(grid().Rows(), 4);

    sheet->mnuEditLab_Click();
    grid().setFocus();
    grid().setRow(1);
    pressKey(&grid(), Qt::Key_Insert);
    ASSERT_EQ(grid().Rows(), 5);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(cell(2, Code), QString());
    EXPECT_EQ(cell(3, Code), QStringLiteral("GONE9"));
    EXPECT_EQ(grid().Col(), Class);

    ui.queueAnswer(vbOK);
    pressKey(&grid(), Qt::Key_Delete);
    EXPECT_EQ(ui.lastText(), u8("是否要删除！"));
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(grid().Row(), 1);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(cell(r, No), QString::number(r));

    // Esc drops the last row only while its amount is blank.
    pressKey(&grid(), Qt::Key_Escape);
    EXPECT_EQ(grid().Rows(), 4);
    grid().setTextMatrix(3, Amount, QStringLiteral(" "));
    pressKey(&grid(), Qt::Key_Escape);
    EXPECT_EQ(grid().Rows(), 3);
}

// An item row entered as a nurse enters it: Insert on the last row, then
// keys to the widget with the focus, Enter from cell to cell.
TEST_F(TemplateSheetTest, ARowIsInsertedAndFilledWithTheKeyboardAlone)
{
    click(2);
    sheet->mnuEditLab_Click();
    const auto focused = [] { return QApplication::focusWidget(); };
    const int rows = grid().Rows();
    grid().setFocus();
    grid().Select(rows - 1, Class);
    QTest::keyClick(focused(), Qt::Key_Insert);
    ASSERT_EQ(grid().Rows(), rows + 1);
    const int row = rows;
    EXPECT_EQ(grid().Row(), row);   // the new row, not the one above
    EXPECT_EQ(grid().Col(), Class);
    EXPECT_EQ(sheet->FocusRow, row);
    const QString aboveClass = cell(row - 1, Class);

    QTest::keyClick(focused(), Qt::Key_3);
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(cell(row, Class), u8("检验"));
    EXPECT_EQ(cell(row, ClassCode), QStringLiteral("C"));
    EXPECT_EQ(cell(row - 1, Class), aboveClass);
    EXPECT_EQ(grid().Col(), Name);
    typeToFocus(QStringLiteral("xcg"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(cell(row, Name), u8("血常规"));
    EXPECT_EQ(cell(row, Class), u8("检验"));
    EXPECT_EQ(grid().Col(), Amount);
    QTest::keyClick(focused(), Qt::Key_2);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(cell(row, Amount), QStringLiteral("2"));
    EXPECT_EQ(grid().Col(), Dept);
    // Tab on the grid moves on as Enter does: past the last row a new one,
    // its class cell current.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(grid().Rows(), rows + 2);
    EXPECT_EQ(grid().Row(), row + 1);
    EXPECT_EQ(grid().Col(), Class);
    EXPECT_EQ(focused(), &grid());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// The items are kept behind the grid and saved from there, as the nurse
// left them with keys and clicks after a print-out of the template: an
// amount typed over a row, a row deleted, a row inserted and filled, an
// empty one added and dropped again. A price shows and is stored with the
// places the price list keeps.
TEST_F(TemplateSheetTest, RowsEditedAddedAndDeletedAreStoredAsShown)
{
    store->execute(QStringLiteral("update hiscomm.price_list set price = 1234.5678 where item_code = 'C0001'"));
    store->execute(QStringLiteral("update hiscomm.templet_detail set price = 2.975 where templeno = '90'"
                                  " and item_no = 3"));
    click(2);
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(cell(3, Price).toStdString(), "2.9750");
    const QStringList before = storedItems("90");
    ASSERT_EQ(before.size(), 3);
    sheet->mnuEditLab_Click();
    {
        ShownModally<FrmPrintPre> preview;
        QTest::mouseClick(sheet->cmdPrint, Qt::LeftButton);
        ASSERT_TRUE(preview.shown);
    }
    const auto focused = [] { return QApplication::focusWidget(); };
    grid().setFocus();
    grid().Select(1, Amount);
    typeToFocus(QStringLiteral("4"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(cell(1, Amount), "4");

    grid().Select(2, Class);
    ui.queueAnswer(vbOK);
    QTest::keyClick(focused(), Qt::Key_Delete);
    ASSERT_EQ(grid().Rows(), 3);
    EXPECT_EQ(cell(2, Code), QStringLiteral("FREE1"));

    grid().Select(2, Class);
    QTest::keyClick(focused(), Qt::Key_Insert);
    ASSERT_EQ(grid().Rows(), 4);
    ASSERT_EQ(grid().Row(), 3);
    QTest::keyClick(focused(), Qt::Key_3);
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    typeToFocus(QStringLiteral("xcg"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(cell(3, Code), QStringLiteral("C0001"));
    EXPECT_EQ(cell(3, Price).toStdString(), "1234.5678");
    typeToFocus(QStringLiteral("2"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(grid().Col(), Dept);
    // Tab past the last row adds an empty one; Esc drops it again.
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(grid().Rows(), 5);
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_EQ(grid().Rows(), 4);

    ui.clear();
    QTest::mouseClick(sheet->cmdSave, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    QStringList first = before[0].split(u'|');
    first[3] = QStringLiteral("4");
    const QStringList expected{first.join(u'|'), before[2], u8("C|C0001|血常规|2|1234.5678|")};
    EXPECT_EQ(storedItems("90").join(u'/').toStdString(), expected.join(u'/').toStdString());
    EXPECT_EQ(before[2].section(u'|', 4, 4).toStdString(), "2.975");
    // Shown again as stored.
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(cell(3, Price).toStdString(), "1234.5678");
    EXPECT_EQ(cell(2, Price).toStdString(), "2.9750");
}

// A price typed over a row's is kept to the price list's four places, as
// every charge grid keeps a typed price; one past what the accounts hold, below
// 0 or no number as typed is refused in the hint line, the editor left open.
TEST_F(TemplateSheetTest, ATypedPriceIsKeptToFourPlacesOrRefusedSayingWhy)
{
    click(2);
    sheet->mnuEditLab_Click();
    expectTypedPrices(&grid(), 1, Price, sheet->labHint, ui);
    QTest::mouseClick(sheet->cmdSave, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedItems("90").value(0).section(u'|', 4, 4).toStdString(), kLastTypedPrice);
}

// A picked item takes the performing department the charge sheet gives a
// line it picks (the login department), so that the template's line is
// stored with one and an import charges it to that department.
TEST_F(TemplateSheetTest, APickedItemIsStoredWithThePerformingDepartmentTheChargeSheetGives)
{
    gLaunch.DeptCode = QStringLiteral("0301");
    const auto restore = qScopeGuard([] { gLaunch.DeptCode.clear(); });
    click(2);
    sheet->mnuEditLab_Click();
    const auto focused = [] { return QApplication::focusWidget(); };
    const QStringList before = storedItems("90");
    const int row = grid().Rows();
    grid().setFocus();
    grid().Select(row - 1, Class);
    QTest::keyClick(focused(), Qt::Key_Insert);
    ASSERT_EQ(grid().Rows(), row + 1);
    QTest::keyClick(focused(), Qt::Key_3);
    QTest::keyClick(focused(), Qt::Key_Return);
    typeToFocus(QStringLiteral("xcg"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(cell(row, Name), u8("血常规"));
    EXPECT_EQ(cell(row, Dept), GetDeptName(QStringLiteral("0301")));
    EXPECT_EQ(cell(row, DeptCode), QStringLiteral("0301"));
    QTest::keyClick(focused(), Qt::Key_2);
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::mouseClick(sheet->cmdSave, Qt::LeftButton);

    const QStringList stored = storedItems("90");
    ASSERT_EQ(stored.size(), before.size() + 1) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(stored.last().startsWith(QStringLiteral("C|"))) << stored.last().toStdString();
    EXPECT_EQ(stored.last().section(u'|', 5).toStdString(), "0301")
        << stored.last().toStdString();
}

// An item code that names nothing: the hint line under the grid says so,
// the editor stays open with the text selected, so that the next typing
// replaces it, and Esc or a click on another row leaves it.
TEST_F(TemplateSheetTest, AnItemCodeThatNamesNothingIsToldAndFreesTheGrid)
{
    click(2);
    sheet->mnuEditLab_Click();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto enter = [&] { QTest::keyClick(focused(), Qt::Key_Return); };
    const auto clickCell = [this](int row, int col) {
        const QRect rect = grid().visualRect(grid().model()->index(row, col));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, rect.center());
    };
    // A new last row, 3 Enter, zzz Enter: refused and told.
    const auto refuse = [&] {
        grid().setFocus();
        grid().Select(grid().Rows() - 1, Class);
        QTest::keyClick(focused(), Qt::Key_Insert);
        const int row = grid().Rows() - 1;
        typeToFocus(QStringLiteral("3"));
        enter();
        typeToFocus(QStringLiteral("zzz"));
        enter();
        EXPECT_TRUE(grid().isEditing());
        EXPECT_EQ(focused(), grid().editorWidget());
        auto* editor = qobject_cast<QLineEdit*>(grid().editorWidget());
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_EQ(editor->selectedText(), "zzz");
        }
        EXPECT_EQ(sheet->labHint->text(), u8("没有找到价表项目“zzz”，请重新输入"));
        return row;
    };
    {
        SCOPED_TRACE("typed again");
        const int row = refuse();
        typeToFocus(QStringLiteral("xcg"));
        enter();
        EXPECT_EQ(cell(row, Name), u8("血常规"));
        EXPECT_EQ(grid().Col(), Amount);
    }
    const struct {
        const char* name;
        std::function<void()> leave;
        int rowAfter;   // 0: the refused row
        int colAfter;
    } ways[] = {
        {"Esc", [&] { QTest::keyClick(focused(), Qt::Key_Escape); }, 0, Name},
        {"a click on another row", [&] { clickCell(1, Amount); }, 1, Amount},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const int row = refuse();
        way.leave();
        EXPECT_FALSE(grid().isEditing());
        EXPECT_EQ(focused(), &grid());
        EXPECT_EQ(grid().Row(), way.rowAfter ? way.rowAfter : row);
        EXPECT_EQ(grid().Col(), way.colAfter);
        EXPECT_TRUE(cell(row, Name).isEmpty());
        EXPECT_TRUE(cell(row, Code).isEmpty());
        // The grid takes keys where the cursor stands.
        typeToFocus(QStringLiteral("5"));
        EXPECT_TRUE(grid().isEditing());
        QTest::keyClick(focused(), Qt::Key_Escape);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// 关闭 (its button, its Alt letter, the close box) asks before it drops an
// edited template, No being the default; a template only looked at, or
// opened for editing and left as it was, closes without a question.
TEST_F(TemplateSheetTest, ClosingAsksBeforeDroppingAnEditedTemplate)
{
    const struct {
        const char* name;
        std::function<void(frmsetsheet&)> close;
    } ways[] = {
        {"关闭", [](frmsetsheet& w) { QTest::mouseClick(w.Command1, Qt::LeftButton); }},
        {"Alt+E",
         [](frmsetsheet& w) {
             // An access key presses its button a moment later, as a click.
             QSignalSpy clicked(w.Command1, &QPushButton::clicked);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
             if (clicked.isEmpty())
                 clicked.wait(5000);
         }},
        {"the close box", [](frmsetsheet& w) { w.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        open();
        click(2);
        sheet->mnuEditLab_Click();
        const QStringList stored = storedItems("2");
        grid().setFocus();
        grid().Select(1, Amount);
        typeToFocus(QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(cell(1, Amount), "7");

        ui.clear();
        ui.queueAnswer(vbNo);
        way.close(*sheet);
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join('/').toStdString();
        EXPECT_EQ(ui.shown[0].text, u8("模板尚未保存，确实要放弃所做的修改吗？"));
        EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->EditMode, QStringLiteral("Editting"));
        EXPECT_EQ(cell(1, Amount), "7");

        ui.clear();
        ui.queueAnswer(vbYes);
        way.close(*sheet);
        EXPECT_EQ(ui.shown.size(), 1u);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(storedItems("2"), stored);
    }
    // Nothing changed, or only looked at: no question.
    for (bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "opened for editing" : "looked at");
        open();
        click(2);
        if (edit)
            sheet->mnuEditLab_Click();
        ui.clear();
        QTest::mouseClick(sheet->Command1, Qt::LeftButton);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_FALSE(sheet->isVisible());
    }
}

// Closing asks when the template's lines differ from those it began with,
// whatever the cells showed: an amount typed again in another form is no
// change, committed or still open in its cell; a department of another code
// under the same name is one, though the row shows as before.
TEST_F(TemplateSheetTest, ClosingAsksWhenTheLinesChangedNotTheirShownTexts)
{
    store->execute(QStringLiteral("insert into hiscomm.dbo.dept_dict (dept_code, dept_name, input_code, clinic_attr)"
                                  " values ('0399', ?, 'NKYE', '0')"),
                   {GetDeptName(QStringLiteral("0301"))});
    struct Case {
        const char* name;
        int col;
        const char* typed;
        bool confirmed;  // Enter pressed; else the cell is left open
        bool asks;
    };
    const Case cases[] = {
        {"2 typed again as 2.0", Amount, "2.0", true, false},
        {"2 typed again as 2e0, left open", Amount, "2e0", false, false},
        {"another amount", Amount, "3", true, true},
        {"another amount, left open", Amount, "3", false, true},
        {"a department of another code, the same name", Dept, "NKYE", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        click(2);
        ASSERT_EQ(cell(1, Amount), "2");
        const QString deptShown = cell(1, Dept);
        sheet->mnuEditLab_Click();
        if (c.confirmed) {
            ASSERT_TRUE(type(1, c.col, u8(c.typed)));
        } else {
            clickCell(&grid(), 1, c.col);
            typeToFocus(u8(c.typed));
            ASSERT_TRUE(grid().isEditing());
        }
        // The cell shows the line as it holds it.
        if (c.confirmed && c.col == Amount) {
            EXPECT_EQ(cell(1, Amount), CStr(QVariant(Val(u8(c.typed)))));
        }
        EXPECT_EQ(cell(1, Dept), deptShown);
        ui.clear();
        ui.queueAnswer(vbYes);
        sheet->close();
        EXPECT_EQ(ui.shown.size(), c.asks ? 1u : 0u) << ui.texts().join('/').toStdString();
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST_F(TemplateSheetTest, EnterMovesThroughTheRowAndPastTheLastRowAddsOne)
{
    click(2);
    sheet->mnuEditLab_Click();
    struct Case {
        int row, col;
        int toRow, toCol;
        int rows;
    };
    const Case cases[] = {
        {1, Class, 1, Name, 4},
        {1, Unit, 1, Unit, 4},
        {1, Amount, 1, Dept, 4},
        {1, Dept, 2, Class, 4},
        {3, Dept, 4, Class, 5},
    };
    for (const Case& c : cases) {
        grid().setRow(c.row);
        grid().setCol(c.col);
        sheet->MoveToNextItemCell();
        EXPECT_EQ(grid().Row(), c.toRow) << c.row << "," << c.col;
        EXPECT_EQ(grid().Col(), c.toCol) << c.row << "," << c.col;
        EXPECT_EQ(grid().Rows(), c.rows) << c.row << "," << c.col;
    }
}

TEST_F(TemplateSheetTest, PrintShowsTheTemplateOnThePreviewWithTheNumberColumn)
{
    std::vector<PrintPage> pages;
    bool numberShown = false;
    // Row 1's item cells: highlight text for the picture, then the info
    // background until another template is shown.
    const auto firstRowBacks = [&] {
        QStringList backs;
        for (int c = 0; c < grid().Cols(); ++c) {
            const QVariant back = grid().model()->index(1, c).data(Qt::BackgroundRole);
            backs << (back.isValid() ? back.value<QBrush>().color().name() : QStringLiteral("-"));
        }
        return backs;
    };
    const auto tinted = [&](OleColor color) {
        QStringList backs(grid().Cols(), toQColor(color).name());
        backs[0] = QStringLiteral("-");
        return backs;
    };
    QStringList during;
    ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
        pages = p->vsPrint().pages();
        numberShown = !sheet->vfgLabItems->ColHidden(No);
        during = firstRowBacks();
    });
    sheet->cmdPrint_Click();
    ASSERT_TRUE(preview.shown);
    EXPECT_TRUE(numberShown);
    EXPECT_TRUE(grid().ColHidden(No));
    EXPECT_EQ(during, tinted(0x8000000Eu));
    EXPECT_EQ(firstRowBacks(), tinted(0x80000018u));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (PrintPage& page : pages)
        for (PrintOp& op : page.ops)
            op.text.replace(today, QStringLiteral("YYYY-MM-DD"));
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("charge_template_print")));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Nothing to print without items.
    grid().setRows(1);
    ShownModally<FrmPrintPre> none;
    sheet->cmdPrint_Click();
    EXPECT_FALSE(none.shown);
}

// A template shown writes its rows over those the grid has from the one
// before (the view keeps the rows that stay): whatever the grid showed, it
// then reads and looks as a window that opens on the same template shows it.
// A template that cannot be read leaves what was shown as it was.
TEST_F(TemplateSheetTest, ATemplateShownOverAnotherShowsAsWhenTheWindowOpensOnIt)
{
    auto shown = [this] {
        FlexGrid& g = grid();
        QStringList out;
        for (int box : {NameBox, DeptBox, InputBox})
            out << sheet->txtLab[box]->text() + u'|' + sheet->tag(box);
        return out << shownGridRows(g);
    };
    // Template 90's items made as many as `items`, each a priced treatment.
    auto itemsOf90 = [this](int items) {
        store->execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = '90'"));
        for (int i = 1; i <= items; ++i)
            store->execute(QStringLiteral("insert into hiscomm.templet_detail (templeno, item_no, item_class,"
                                          " item_code, item_name, item_spec, item_unit, amount, price, performed)"
                                          " values ('90', ?, 'E', ?, ?, ?, ?, ?, ?, '0301')"),
                           {i, treatCode, treatName, treatSpec, treatUnit, i, treatPrice.toDouble()});
    };
    const int firstItems = int(storedItems("1").size());
    ASSERT_GE(firstItems, 2);
    const QStringList first = shown();
    ASSERT_EQ(first.size(), 3 + 1 + (1 + firstItems) * (1 + grid().Cols()));

    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"over a shorter template", [&] { itemsOf90(1); }},
        {"over a longer template", [&] { itemsOf90(firstItems + 5); }},
        {"over a template without items", [&] { itemsOf90(0); }},
        {"over rows coloured, bold, hidden, marked and of their own height",
         [&] {
             itemsOf90(firstItems + 2);
             sheet->tvTreeView_NodeClick(2);
             const int last = grid().Rows() - 1;
             grid().setCellBackColor(1, 0, last, grid().Cols() - 1, QColor(255, 255, 128));
             grid().setCellForeColor(1, 0, last, grid().Cols() - 1, Qt::red);
             grid().setCellFontBold(2, 0, 2, grid().Cols() - 1, true);
             grid().setRowHidden(1, true);
             grid().setRowHeight(2, 600);
             grid().setRowStatus(last, 7);
         }},
        {"with a cell of the grid picked",
         [&] {
             itemsOf90(firstItems + 2);
             sheet->tvTreeView_NodeClick(2);
             grid().Select(2, Amount);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        click(2);
        EXPECT_EQ(sheet->CurTempleNo, QStringLiteral("90"));
        click(0);
        const QStringList again = shown();
        for (qsizetype i = 0; i < std::max(first.size(), again.size()); ++i)
            ASSERT_EQ((i < again.size() ? again[i] : QString()).toStdString(),
                      (i < first.size() ? first[i] : QString()).toStdString());
        open();
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // An item number that is no number: the template cannot be read, and
    // the grid and header still show the template shown before it.
    itemsOf90(3);
    store->execute(QStringLiteral("update hiscomm.templet_detail set item_no = 'x' where templeno = '90'"
                                  " and item_no = 2"));
    click(2);
    EXPECT_EQ(ui.shown.size(), 1u);
    const QStringList kept = shown();
    for (qsizetype i = 0; i < std::max(first.size(), kept.size()); ++i)
        ASSERT_EQ((i < kept.size() ? kept[i] : QString()).toStdString(),
                  (i < first.size() ? first[i] : QString()).toStdString());
}

// An item's amount as the grid shows it is CStr of the amount read, whole
// or not, large or small, also past the digits a whole number shows whole;
// each row shows its own class's name, in runs of a class or not, and none
// for a class the price classes lack.
TEST_F(TemplateSheetTest, AmountsShowAsCStrOfTheAmountReadAndEachRowItsClassName)
{
    const QString classes[] = {QStringLiteral("E"), QStringLiteral("Z"), QStringLiteral("Z"), QStringLiteral("E"),
                               QStringLiteral("#")};
    store->execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = '90'"));
    const double amounts[] = {0,
                              -0.0,
                              1,
                              -1,
                              9,
                              10,
                              99,
                              100,
                              12345678,
                              -2147483649.0,
                              999999999999999.0,
                              -999999999999999.0,
                              1e15,
                              1e15 + 2,
                              -1e15,
                              1e20,
                              0.5,
                              -2.5,
                              1.0 / 3,
                              1e-7,
                              123456.789,
                              99999999999999.9,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (size_t i = 0; i < std::size(amounts); ++i)
        store->execute(QStringLiteral("insert into hiscomm.templet_detail (templeno, item_no, item_class,"
                                      " item_code, item_name, item_spec, item_unit, amount, price, performed)"
                                      " values ('90', ?, ?, ?, ?, '', '', ?, 1, '0301')"),
                       {int(i) + 1, classes[i % std::size(classes)], treatCode, treatName, amounts[i]});
    click(2);
    ASSERT_EQ(grid().Rows(), 1 + int(std::size(amounts)));
    for (size_t i = 0; i < std::size(amounts); ++i) {
        EXPECT_EQ(cell(int(i) + 1, Amount), CStr(QVariant(amounts[i]))) << amounts[i];
        EXPECT_EQ(cell(int(i) + 1, No), QString::number(i + 1));
        EXPECT_EQ(cell(int(i) + 1, Class), chargeClassName(gPriceClasses, classes[i % std::size(classes)])) << i;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

}  // namespace
