/*
 * Tests the code picker frmCode and PickCode, the helper that decides whether to open it. A test
 * puts a Recordset in Nts and a dictionary name in NtName, then calls GetItems2 to fill lvListView
 * with four columns per row: input code, name, code and an extra value. It then drives the picker
 * with keys, clicks or close and reads OK, inputCode, ItemName, ItemCode and AliasId. PickCode
 * takes a line edit, an optional recordset and a kind. When at most one row qualifies it fills the
 * box itself; otherwise it shows frmCode modally, where ShownModally steps in to inspect the
 * picker and press keys.
 */
#include "core/PickCodeBox.h"
#include "core/QtPickers.h"
#include "core/frmCode.h"
#include "platform/AppPaths.h"
#include "platform/ReportList.h"
#include "platform/UiServices.h"
#include "servers/PickerServices.h"
#include "support/KeyPresses.h"
#include "support/MessageBoxes.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Job values: for the doctors dictionary, only rows whose Job equals Doctor are listed.
const QString Doctor = QStringLiteral("医生");
const QString Nurse = QStringLiteral("护士");

// The four columns of every row of the list.
std::vector<QStringList> listRows(const ReportList* list)
{
    std::vector<QStringList> rows;
    // ReportList rows are numbered from 1 to count(); subItems(1..3) are the three columns after
    // the row's own text.
    for (int i = 1; i <= list->count(); ++i) {
        const ReportListItem* row = list->item(i);
        rows.push_back({row->Text(), row->subItems(1), row->subItems(2), row->subItems(3)});
    }
    return rows;
}

class CodePickerTest : public ::testing::Test
{
protected:
    // PickCode's cases drive the real picker: they test the Qt pickers'
    // code list (the rule itself is tested with the scripted double in
    // test_lookup_pickers.cpp).
    void SetUp() override
    {
        // The temporary folder must exist before it is made the program folder.
        ASSERT_TRUE(folder.isValid());
        setProgramFolderForTests(folder.path());
        installQtPickers();
    }
    void TearDown() override
    {
        // Undoes both settings made in SetUp, so no test sees another test's pickers or folder.
        PickerServices::install(nullptr);
        setProgramFolderForTests(QString());
    }

    // The box as an earlier pick left it: a text and its code in "Tag".
    static void holdEarlierPick(QLineEdit& box)
    {
        // The PickCode cases check whether these two values survive: a case that sets nothing
        // expects "旧" and "old" afterwards.
        box.setText(QStringLiteral("旧"));
        box.setProperty("Tag", QStringLiteral("old"));
    }

    static Recordset doctors(const std::vector<std::vector<QVariant>>& rows)
    {
        // Column names of the doctor dictionary; Job is the column the doctor filter reads.
        return Recordset({"input_Code", "Name", "Job", "Dept_Code"}, rows);
    }
    static Recordset templates(const std::vector<std::vector<QVariant>>& rows)
    {
        // Template rows: input code, template name and template number, which become the first
        // three columns.
        return Recordset({"Input", "MiseOrdTemName", "MiseOrdTempNo"}, rows);
    }

    QTemporaryDir folder;
    UiRecorder ui;
};

// ---- filling the list

TEST_F(CodePickerTest, FillsTheColumnsByDictionary)
{
    struct Case {
        const char* name;
        QString ntName;
        Recordset rows;
        std::vector<QStringList> expected;
    };
    // Worked example: the doctors case has four rows. LS (a nurse) and WW (Null Job) are dropped,
    // leaving ZS and ZL, with their department code in the third column and an empty fourth. The
    // NOSUCH case shows the fallback taking fields 2 to 4 by position, ignoring the first; the
    // double 3.5 becomes the text "3.5".
    const std::vector<Case> cases = {
        {"doctors only, in any letter case", QStringLiteral("doctors"),
         doctors({{"ZS", "张三", Doctor, "0301"},
                  {"LS", "李四", Nurse, "0301"},
                  {"WW", "王五", QVariant(), "0302"},
                  {"ZL", "赵六", Doctor, "0302"}}),
         {{"ZS", "张三", "0301", ""}, {"ZL", "赵六", "0302", ""}}},
        {"order templates", QStringLiteral("mise"),
         templates({{"XZ", "胸外科常规", "12"}, {"GZ", "骨科常规", "7"}}),
         {{"XZ", "胸外科常规", "12", ""}, {"GZ", "骨科常规", "7", ""}}},
        {"departments", QStringLiteral("DEPTNAME"),
         Recordset({"input_Code", "dept_name", "Dept_Code"}, {{"NK", "内科一", "0301"}}),
         {{"NK", "内科一", "0301", ""}}},
        {"drug names carry the standard indicator", QStringLiteral("phamname"),
         Recordset({"input_Code", "pham_name", "Pham_Code", "std_indicator"},
                   {{"LSF", "罗氏芬", "Y0002", 0}, {"TBQSN", "头孢曲松钠", "Y0002", 1}}),
         {{"LSF", "罗氏芬", "Y0002", "0"}, {"TBQSN", "头孢曲松钠", "Y0002", "1"}}},
        {"operations carry their scale", QStringLiteral("OPERATION"),
         Recordset({"input_Code", "operation_name", "operation_code", "operation_scale"},
                   {{"LWQC", "阑尾切除术", "47.09", 2}}),
         {{"LWQC", "阑尾切除术", "47.09", "2"}}},
        {"staff: the job is the code, the title the extra value", QStringLiteral("STAFF"),
         Recordset({"input_Code", "Name", "Job", "Title"}, {{"ZM", "周敏", Nurse, "主管护师"}}),
         {{"ZM", "周敏", Nurse, "主管护师"}}},
        {"an unknown name takes the 2nd to 4th field by position", QStringLiteral("NOSUCH"),
         Recordset({"id", "a", "b", "c", "d"}, {{1, "x1", "y1", "z1", "w1"}, {2, "x2", 3.5, "z2", "w2"}}),
         {{"x1", "y1", "z1", ""}, {"x2", "3.5", "z2", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh picker for each case, so no rows carry over between dictionaries.
        frmCode picker;
        picker.Nts = c.rows;
        picker.NtName = c.ntName;
        picker.GetItems2();
        EXPECT_EQ(listRows(picker.lvListView), c.expected);
        // Filling reads the recordset to its end, so the set is left at Eof.
        EXPECT_TRUE(picker.Nts.Eof());
        ASSERT_GT(picker.lvListView->count(), 0);
        // The first row is selected after filling, so Enter without moving takes it.
        EXPECT_EQ(picker.lvListView->selectedIndex(), 1);
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(CodePickerTest, ShowsTheHeadersAndHidesTheExtraColumn)
{
    frmCode picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("查询编码"));
    ReportList* list = picker.lvListView;
    ASSERT_EQ(list->columnHeaderCount(), 4);
    EXPECT_EQ(list->columnHeaderText(1), QStringLiteral("助记符"));
    EXPECT_EQ(list->columnHeaderText(2), QStringLiteral("       名     称"));
    EXPECT_EQ(list->columnHeaderText(3), QStringLiteral(" 代 码"));
    EXPECT_EQ(list->columnHeaderText(4), QStringLiteral("别名"));
    // The fourth column exists but has width 0, so each row keeps its extra value unseen.
    EXPECT_EQ(list->columnHeaderWidth(4), 0);
    // Name widest, then code, then input code.
    EXPECT_GT(list->columnHeaderWidth(2), list->columnHeaderWidth(3));
    EXPECT_GT(list->columnHeaderWidth(3), list->columnHeaderWidth(1));
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(list->columnHeaderAlignment(c), ReportList::lvwColumnLeft);
}

TEST_F(CodePickerTest, AliasesShowTheirInputCodeInRed)
{
    // For both price names and drug names, a row whose standard indicator is 0 gets red text; a
    // row with indicator 1 keeps the palette's Text colour.
    for (const QString& dictionary : {QStringLiteral("PRICENAME"), QStringLiteral("PHAMNAME")}) {
        SCOPED_TRACE(dictionary.toStdString());
        const QString nameField = dictionary == QLatin1String("PRICENAME") ? "Item_Name" : "pham_name";
        const QString codeField = dictionary == QLatin1String("PRICENAME") ? "Item_Code" : "Pham_Code";
        frmCode picker;
        picker.Nts = Recordset({"input_Code", nameField, codeField, "std_indicator"},
                               {{"LSF", "罗氏芬", "Y0002", 0}, {"TBQSN", "头孢曲松钠", "Y0002", 1}});
        picker.NtName = dictionary;
        picker.GetItems2();
        ASSERT_EQ(picker.lvListView->count(), 2);
        const QColor normal = picker.lvListView->palette().color(QPalette::Text);
        // Only the row's own colour is set, so a per-column foreground for column 1 stays unset.
        EXPECT_EQ(picker.lvListView->item(1)->foreColor(), QColor(255, 0, 0));
        EXPECT_EQ(picker.lvListView->item(2)->foreColor(), normal);
        // The other columns keep the list's colour.
        EXPECT_FALSE(picker.lvListView->item(1)->data(1, Qt::ForegroundRole).isValid());
    }
}

TEST_F(CodePickerTest, ReadsFromTheCurrentRowWithoutRewinding)
{
    frmCode picker;
    picker.Nts = templates({{"A", "一", "1"}, {"B", "二", "2"}, {"C", "三", "3"}});
    // Moving past the first row before filling shows that GetItems2 starts at the current row, so
    // A never appears.
    picker.Nts.MoveNext();
    picker.NtName = QStringLiteral("MISE");
    picker.GetItems2();
    EXPECT_EQ(listRows(picker.lvListView),
              (std::vector<QStringList>{{"B", "二", "2", ""}, {"C", "三", "3", ""}}));

    // A second filling replaces the rows: the set is at its end, so none.
    picker.GetItems2();
    EXPECT_EQ(picker.lvListView->count(), 0);
}

TEST_F(CodePickerTest, AFailureStopsTheFillingWithAMessageAndKeepsTheRows)
{
    struct Case {
        const char* name;
        QString ntName;
        Recordset rows;
        int rowsKept;
    };
    // Each failure keeps only the rows added before it. In the templates case, A is listed and the
    // Null on row 2 stops the filling. In the departments case, the first row is added before its
    // missing dept_name fails. Three fields are too few for the positional form, which reads the
    // fourth field.
    const std::vector<Case> cases = {
        {"a Null input code on the second row", QStringLiteral("MISE"),
         templates({{"A", "一", "1"}, {QVariant(), "二", "2"}, {"C", "三", "3"}}), 1},
        // The row is added with its input code before the failing column.
        {"a field the dictionary needs is missing", QStringLiteral("DEPTNAME"),
         Recordset({"input_Code", "Dept_Code"}, {{"NK", "0301"}, {"WK", "0401"}}), 1},
        {"too few fields for the positional form", QStringLiteral("OTHER"),
         Recordset({"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the single-box check counts only this case's message.
        ui.clear();
        frmCode picker;
        picker.Nts = c.rows;
        picker.NtName = c.ntName;
        picker.GetItems2();
        EXPECT_EQ(picker.lvListView->count(), c.rowsKept);
        ASSERT_EQ(ui.shown.size(), 1u);
        // An OK-only box with icon 0: the failure is shown as a plain message, not a critical box.
        EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
        EXPECT_EQ(ui.shown[0].icon, 0);
        EXPECT_FALSE(ui.shown[0].text.isEmpty());
        EXPECT_FALSE(ui.shown[0].title.isEmpty());
    }
}

// ---- choosing

TEST_F(CodePickerTest, KeysAndDoubleClickChooseOrLeave)
{
    struct Case {
        const char* name;
        std::function<void(frmCode&)> act;
        bool ok;
        bool stillShown;
        QStringList chosen;  // inputCode, ItemName, ItemCode
    };
    // Only ZS and ZL are listed (LS is a nurse). So Down from the selected first row reaches ZL,
    // and the double-click on row 1, column 0 also lands on ZL. Esc and the close box leave OK
    // false and all three outputs empty. A letter key neither chooses nor closes.
    const std::vector<Case> cases = {
        {"Enter takes the selected (first) row",
         [](frmCode& p) { pressKey(p.lvListView, Qt::Key_Return, "\r"); }, true, false,
         {"ZS", "张三", "0301"}},
        {"Space does the same", [](frmCode& p) { pressKey(p.lvListView, Qt::Key_Space, " "); }, true, false,
         {"ZS", "张三", "0301"}},
        {"Down moves to the next doctor, Enter takes it",
         [](frmCode& p) {
             pressKey(p.lvListView, Qt::Key_Down);
             pressKey(p.lvListView, Qt::Key_Return, "\r");
         },
         true, false, {"ZL", "赵六", "0302"}},
        {"a double-click acts as Enter on the clicked row",
         [](frmCode& p) { doubleClickCell(p.lvListView, 1, 0); }, true, false, {"ZL", "赵六", "0302"}},
        {"Esc leaves without a choice", [](frmCode& p) { pressKey(p.lvListView, Qt::Key_Escape); }, false,
         false, {"", "", ""}},
        {"the close box leaves without a choice", [](frmCode& p) { p.close(); }, false, false, {"", "", ""}},
        {"a letter is the list's own business", [](frmCode& p) { pressKey(p.lvListView, Qt::Key_A, "a"); },
         false, true, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmCode picker;
        picker.Nts = doctors({{"ZS", "张三", Doctor, "0301"}, {"LS", "李四", Nurse, "0301"},
                              {"ZL", "赵六", Doctor, "0302"}});
        picker.NtName = QStringLiteral("DOCTORS");
        picker.GetItems2();
        picker.show();
        // Events run once after show and once after the action, so the picker's reaction is
        // finished before OK and visibility are read.
        QApplication::processEvents();
        c.act(picker);
        QApplication::processEvents();
        EXPECT_EQ(picker.OK, c.ok);
        EXPECT_EQ(picker.isVisible(), c.stillShown);
        EXPECT_EQ((QStringList{picker.inputCode, picker.ItemName, picker.ItemCode}), c.chosen);
    }
}

TEST_F(CodePickerTest, EnterOnAnEmptyListLeavesWithoutAChoice)
{
    frmCode picker;
    picker.NtName = QStringLiteral("DOCTORS");
    picker.GetItems2();  // nothing set: an empty set
    // OK starts true, so the check proves that Enter on an empty list clears it and does not
    // merely leave it.
    picker.OK = true;
    picker.show();
    pressKey(picker.lvListView, Qt::Key_Return, "\r");
    EXPECT_FALSE(picker.OK);
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(CodePickerTest, AliasIdOnlyForDrugNamesAndOperationsAsWritten)
{
    struct Case {
        QString ntName;
        QVariant extra;
        qint16 expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("PHAMNAME"), 1, 1},
        {QStringLiteral("OPERATION"), 3, 3},
        {QStringLiteral("OPERATION"), "2.5", 2},  // halves to even
        // Lower case selects the dictionary but leaves AliasId alone.
        {QStringLiteral("phamname"), 1, 77},
        {QStringLiteral("Operation"), 3, 77},
        // Price names carry an extra value, but no AliasId.
        {QStringLiteral("PRICENAME"), 1, 77},
        // Not a 16-bit whole number: 0 instead of a failure in the key handler.
        {QStringLiteral("OPERATION"), "大", 0},
        {QStringLiteral("OPERATION"), 40000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntName.toStdString() + " " + c.extra.toString().toStdString());
        // The field names follow the dictionary regardless of case; the expected AliasId still
        // depends on the exact spelling of NtName.
        const bool operation = c.ntName.toUpper() == QLatin1String("OPERATION");
        const bool pham = c.ntName.toUpper() == QLatin1String("PHAMNAME");
        frmCode picker;
        picker.Nts = Recordset({"input_Code", operation ? "operation_name" : pham ? "pham_name" : "Item_Name",
                                operation ? "operation_code" : pham ? "Pham_Code" : "Item_Code",
                                operation ? "operation_scale" : "std_indicator"},
                               {{"X", "名", "C1", c.extra}});
        picker.NtName = c.ntName;
        // 77 is set beforehand, so an AliasId the picker left alone can be told from one it wrote.
        picker.AliasId = 77;
        picker.GetItems2();
        // Enter on the single, already selected row is what writes AliasId.
        pressKey(picker.lvListView, Qt::Key_Return, "\r");
        EXPECT_TRUE(picker.OK);
        EXPECT_EQ(picker.AliasId, c.expected);
    }
}

// ---- PickCode

TEST_F(CodePickerTest, PickCodeFillsTheBoxWithoutAPickerWhenAtMostOneRowQualifies)
{
    struct Case {
        const char* name;
        QString kind;
        Recordset rows;
        bool result;
        QString text;
        QString tag;
        bool released;  // the recordset closed and the reference cleared
    };
    // For the doctors kind, a row qualifies when its Job is Doctor. One qualifying row fills the
    // box with its name, and its code goes into Tag, without a picker. An empty set returns true,
    // empties the box and leaves the recordset open. Every other case returns false and releases
    // the set. A single STAFF row is not filled in directly, so the box keeps its earlier pick.
    const std::vector<Case> cases = {
        {"an empty set empties the box and leaves the set alone", QStringLiteral("DOCTORS"), doctors({}), true,
         "", "", false},
        {"one doctor among three rows", QStringLiteral("DOCTORS"),
         doctors({{"LS", "李四", Nurse, "0301"}, {"ZS", "张三", Doctor, "0302"}, {"WW", "王五", QVariant(), "0303"}}),
         false, "张三", "0302", true},
        {"no doctor among two rows leaves the box", QStringLiteral("DOCTORS"),
         doctors({{"LS", "李四", Nurse, "0301"}, {"WW", "王五", Nurse, "0303"}}), false, "旧", "old", true},
        {"one template", QStringLiteral("mise"), templates({{"XZ", "胸外科常规", "12"}}), false, "胸外科常规", "12",
         true},
        {"one row of another kind sets nothing", QStringLiteral("STAFF"),
         Recordset({"input_Code", "Name", "Job", "Title"}, {{"ZM", "周敏", Nurse, "护师"}}), false, "旧", "old",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit box;
        holdEarlierPick(box);
        std::optional<Recordset> rs = c.rows;
        // Watches for a modal frmCode; driver.shown staying false proves that no picker was
        // opened.
        ShownModally<frmCode> driver;
        EXPECT_EQ(PickCode(&box, rs, c.kind), c.result);
        EXPECT_FALSE(driver.shown);
        EXPECT_EQ(box.text(), c.text);
        EXPECT_EQ(box.property("Tag").toString(), c.tag);
        if (c.released) {
            EXPECT_FALSE(rs.has_value());
        } else {
            ASSERT_TRUE(rs.has_value());
            // The empty set is handed back still open, with State 1, and not released.
            EXPECT_EQ(rs->State(), 1);
        }
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(CodePickerTest, PickCodeOpensThePickerForSeveralRows)
{
    struct Case {
        const char* name;
        QString kind;
        Recordset rows;
        std::vector<Qt::Key> keys;
        bool result;
        QString text;
        QString tag;
        int listed;
    };
    // The picker lists only qualifying rows: two doctors out of five, so Down then Return takes
    // ZL. PickCode returns false after a choice and true after Esc, which empties the box. nCount
    // matches the number listed.
    const std::vector<Case> cases = {
        {"two doctors among five rows, the second taken", QStringLiteral("DOCTORS"),
         doctors({{"LS", "李四", Nurse, "0301"},
                  {"ZS", "张三", Doctor, "0302"},
                  {"WW", "王五", Nurse, "0303"},
                  {"ZL", "赵六", Doctor, "0304"},
                  {"QQ", "钱七", Nurse, "0305"}}),
         {Qt::Key_Down, Qt::Key_Return}, false, "赵六", "0304", 2},
        {"templates, the first taken", QStringLiteral("mise"),
         templates({{"XZ", "胸外科常规", "12"}, {"GZ", "骨科常规", "7"}}), {Qt::Key_Return}, false, "胸外科常规",
         "12", 2},
        {"Esc empties the box", QStringLiteral("mise"),
         templates({{"XZ", "胸外科常规", "12"}, {"GZ", "骨科常规", "7"}, {"SZ", "肾内科常规", "9"}}),
         {Qt::Key_Escape}, true, "", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit box;
        holdEarlierPick(box);
        std::optional<Recordset> rs = c.rows;
        int listed = -1;
        qint64 offered = -1;
        int selected = -1;
        QString firstListed;
        // Runs while the modal picker is up: it records what is listed and selected, then presses
        // the case's keys, with Return carrying its "\r" text.
        ShownModally<frmCode> driver([&](frmCode* picker) {
            listed = picker->lvListView->count();
            offered = picker->nCount;
            selected = picker->lvListView->selectedIndex();
            firstListed = listed > 0 ? picker->lvListView->item(1)->subItems(1) : QString();
            for (Qt::Key key : c.keys)
                pressKey(picker->lvListView, key, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        });
        EXPECT_EQ(PickCode(&box, rs, c.kind), c.result);
        ASSERT_TRUE(driver.shown);
        EXPECT_TRUE(driver.wasModal);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(offered, c.listed);
        EXPECT_EQ(selected, 1);
        EXPECT_FALSE(firstListed.isEmpty());
        EXPECT_EQ(box.text(), c.text);
        EXPECT_EQ(box.property("Tag").toString(), c.tag);
        // The recordset is released whether the user chose a row or left.
        EXPECT_FALSE(rs.has_value());
        // The picker is gone once PickCode returns.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<frmCode*>(w), nullptr);
    }
}

TEST_F(CodePickerTest, PickCodeCentresThePickerOnTheScreen)
{
    QLineEdit box;
    std::optional<Recordset> rs = templates({{"XZ", "胸外科常规", "12"}, {"GZ", "骨科常规", "7"}});
    QSize size;
    QPoint position;
    ShownModally<frmCode> driver([&](frmCode* picker) {
        size = picker->size();
        position = picker->pos();
        pressKey(picker->lvListView, Qt::Key_Escape);
    });
    PickCode(&box, rs, QStringLiteral("mise"));
    ASSERT_TRUE(driver.shown);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on both axes: the offset is half the spare width or height, using integer division.
    EXPECT_EQ(position.x(), screen.left() + (screen.width() - size.width()) / 2);
    EXPECT_EQ(position.y(), screen.top() + (screen.height() - size.height()) / 2);
}

TEST_F(CodePickerTest, PickCodeReportsAFailureAndKeepsTheBox)
{
    struct Case {
        const char* name;
        QString kind;
        std::optional<Recordset> rows;
    };
    // Each case fails before any picker opens: a doctors set that lacks Job, a template whose name
    // is Null, or no recordset at all.
    const std::vector<Case> cases = {
        {"doctor rows without a Job field", QStringLiteral("DOCTORS"),
         Recordset({"input_Code", "Name", "Dept_Code"}, {{"ZS", "张三", "0301"}})},
        {"a template with a Null name", QStringLiteral("mise"), templates({{"XZ", QVariant(), "12"}})},
        {"no recordset at all", QStringLiteral("mise"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        QLineEdit box;
        holdEarlierPick(box);
        std::optional<Recordset> rs = c.rows;
        ShownModally<frmCode> driver;
        EXPECT_FALSE(PickCode(&box, rs, c.kind));
        EXPECT_FALSE(driver.shown);
        EXPECT_EQ(box.text(), QStringLiteral("旧"));
        EXPECT_EQ(box.property("Tag").toString(), QStringLiteral("old"));
        // One critical box; and where a recordset was given, it is closed (State 0) but not
        // released.
        ASSERT_TRUE(oneCriticalBox(ui));
        if (rs) {
            EXPECT_EQ(rs->State(), 0);
        }
    }
}

TEST_F(CodePickerTest, PickCodeWithAPickerThatCannotFillReportsOnceAndEmptiesTheBoxOnEsc)
{
    // The picker's own filling stops at the Null and says so; the window
    // still opens with the rows before it.
    QLineEdit box;
    box.setText(QStringLiteral("旧"));
    // Row 2 has a Null input code, so the picker's own filling stops after row 1 and shows the
    // only message; PickCode adds none of its own.
    std::optional<Recordset> rs =
        templates({{"XZ", "胸外科常规", "12"}, {QVariant(), "骨科常规", "7"}, {"SZ", "肾内科常规", "9"}});
    int listed = -1;
    ShownModally<frmCode> driver([&](frmCode* picker) {
        listed = picker->lvListView->count();
        pressKey(picker->lvListView, Qt::Key_Escape);
    });
    EXPECT_TRUE(PickCode(&box, rs, QStringLiteral("mise")));
    ASSERT_TRUE(driver.shown);
    // Three rows went in, but only the one before the Null reached the list.
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(ui.shown.size(), 1u);
    // Esc from the opened picker empties the box, as in the several-rows test.
    EXPECT_EQ(box.text(), QString());
}

} // namespace
