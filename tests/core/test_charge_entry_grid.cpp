#include "support/ProgramFolderTest.h"

#include "core/ChargeEntryGrid.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "servers/ItemRecords.h"
#include "servers/PickerServices.h"
#include "support/CellEntries.h"
#include "support/KeyPresses.h"
#include "support/PriceClassTables.h"
#include "support/Utf8.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

#include <memory>
#include <set>

namespace {

// The order editors' layout: class, item, 规格, unit, quantity, item code,
// class code, price, price mark, base quantity.
// The charge sheet adds the performing department's name and code.
enum { Class, Item, Spec, Units, Quantity, Code, ClassCode, Price, Mark, Base, Dept, DeptCode, ColumnCount };

// The demo hospital's classes that the price-list lookups know.
ChargeClasses demoClasses()
{
    return {{u8("西药"), "A"}, {u8("检验"), "C"}, {u8("治疗"), "E"}};
}

class ChargeEntryTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        grid = std::make_unique<FlexGrid>();
        grid->setCols(ColumnCount);
        grid->setRows(1);
        grid->setEditable(flexEDKbdMouse);
        grid->show();
        owner.cellEditable = [this](int row, int col) { return !closed.count({row, col}); };
        owner.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
            events << QStringLiteral("picked %1 %2 %3").arg(row).arg(classCode, item.ItemCode);
            grid->setTextMatrix(row, Code, item.ItemCode);
        };
        owner.classChanged = [this](int row, const QString& code) {
            events << QStringLiteral("class %1 %2").arg(row).arg(code);
        };
        owner.clearLine = [this](int row) {
            events << QStringLiteral("clear %1").arg(row);
            grid->setTextMatrix(row, Item, QString());
        };
        owner.classNoted = [this](const QString& code) { noted = code; };
        owner.addLine = [this] {
            events << QStringLiteral("add");
            return addOn;
        };
        owner.deleteLine = [this] { events << QStringLiteral("delete"); };
        owner.leave = [this](Qt::FocusReason reason) {
            events << (reason == Qt::TabFocusReason ? QStringLiteral("leave by tab") : QStringLiteral("leave"));
        };
        owner.showCellHint = [this](const QString& hint) { this->hint = hint; };
    }

    void TearDown() override
    {
        grid.reset();
        ProgramFolderTest::TearDown();
    }

    // A new controller in place of the last one.
    ChargeEntryGrid& entry(const ChargeClasses& classes, ChargeEntryOptions options = orderEditors())
    {
        delete controller;
        controller = new ChargeEntryGrid(grid.get(), options, owner);
        controller->setClasses(classes);
        return *controller;
    }

    static ChargeEntryOptions orderEditors()
    {
        ChargeEntryOptions o;
        o.columns.baseQuantity = Base;
        return o;
    }

    // Lines 1..n of the given class codes, quantities empty.
    void lines(const QStringList& classCodes)
    {
        grid->setRows(1 + int(classCodes.size()));
        for (int r = 1; r < grid->Rows(); ++r)
            grid->setTextMatrix(r, ClassCode, classCodes[r - 1]);
    }

    // Clicks a cell, types into it and presses Enter: true when the cell
    // took the text.
    bool type(int row, int col, const QString& text) { return enterIntoCell(grid.get(), row, col, text); }

    void dropEditor()
    {
        if (grid->isEditing())
            pressKey(grid->editorWidget(), Qt::Key_Escape);
    }

    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<FlexGrid> grid;
    ChargeEntryGrid* controller = nullptr;   // the grid's child
    ChargeEntryOwner owner;
    std::set<std::pair<int, int>> closed;
    bool addOn = true;
    QStringList events;
    QString noted;
    QString hint;
};

// ---- the class cell -----------------------------------------------------------

TEST_F(ChargeEntryTest, ClassTypedByDigitLetterNumberOrName)
{
    struct Case {
        const char* what;
        ClassTyping typing;
        bool refuseUnknown;
        int tableSize;
        const char* typed;
        bool taken;
        const char* code;   // of the line afterwards ("" as it was)
        const char* shown;  // the class cell afterwards, when taken
    } cases[] = {
        {"digit", ClassTyping::DigitOrLetter, true, 3, "2", true, "K2", "类2"},
        {"digit, index rounded", ClassTyping::DigitOrLetter, true, 3, "2.5", true, "K3", "类3"},
        {"digit past the table", ClassTyping::DigitOrLetter, true, 3, "4", false, "", ""},
        {"zero", ClassTyping::DigitOrLetter, true, 3, "0", false, "", ""},
        {"letter, nine classes", ClassTyping::DigitOrLetter, true, 9, "A", false, "", ""},
        {"letter, lower case", ClassTyping::DigitOrLetter, true, 11, "b", true, "K11", "类11"},
        {"letter past the table", ClassTyping::DigitOrLetter, true, 11, "C", false, "", ""},
        {"name in the editors", ClassTyping::DigitOrLetter, true, 3, "类2", false, "", ""},
        {"sheet: number rounded", ClassTyping::NumberOrName, false, 4, "2.5", true, "K2", "类2"},
        {"sheet: name", ClassTyping::NumberOrName, false, 4, "类3", true, "K3", "类3"},
        // The sheet keeps a text that names nothing, and the line its class
        // code; as the cell shows another text, the line counts as changed.
        {"sheet: nothing named", ClassTyping::NumberOrName, false, 4, "9", true, "", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        ChargeEntryOptions options = orderEditors();
        options.classTyping = c.typing;
        options.refuseUnknownClass = c.refuseUnknown;
        entry(numberedClasses(c.tableSize), options);
        lines({"X", "X"});
        grid->setTextMatrix(2, Class, u8("旧"));
        EXPECT_EQ(type(2, Class, u8(c.typed)), c.taken);
        dropEditor();
        const QString code = *c.code ? QString::fromLatin1(c.code) : QStringLiteral("X");
        EXPECT_EQ(grid->TextMatrix(2, ClassCode), code);
        EXPECT_EQ(grid->TextMatrix(2, Class), c.taken ? u8(c.shown) : u8("旧"));
        // The owner hears of a new class only, and empties the line itself.
        const bool changed = *c.code || (c.taken && c.typing == ClassTyping::NumberOrName);
        EXPECT_EQ(events, changed ? QStringList{QStringLiteral("class 2 ") + code} : QStringList{});
        EXPECT_EQ(noted, code);
    }
}

TEST_F(ChargeEntryTest, RetypedClassChangesNothing)
{
    entry(numberedClasses(3));
    lines({"K1", "K2"});
    grid->setTextMatrix(2, Class, u8("类2"));
    EXPECT_TRUE(type(2, Class, u8("类2")));
    EXPECT_TRUE(events.isEmpty());
    // A closed cell opens no editor and changes nothing.
    closed.insert({2, Class});
    EXPECT_FALSE(type(2, Class, "1"));
    EXPECT_EQ(grid->TextMatrix(2, ClassCode), "K2");
}

// ---- the item cell ------------------------------------------------------------

TEST_F(ChargeEntryTest, ItemPickedByPinyinOrRefused)
{
    entry(demoClasses());
    lines({"A", "C", ""});
    // Found: the owner writes it, the cursor goes on to the quantity.
    EXPECT_TRUE(type(2, Item, "XCG"));
    EXPECT_EQ(events, QStringList{"picked 2 C C0001"});
    EXPECT_EQ(grid->TextMatrix(2, Item), u8("血常规"));
    EXPECT_EQ(grid->Col(), Quantity);

    // Several entries, none chosen: the editor stays open on the typed text,
    // the line keeps its item and the cell shows it.
    events.clear();
    pickers.queueEntry(std::nullopt);
    EXPECT_FALSE(type(2, Item, "X"));
    EXPECT_EQ(grid->EditText(), "X");
    EXPECT_EQ(grid->TextMatrix(2, Item), u8("血常规"));
    dropEditor();
    EXPECT_EQ(grid->TextMatrix(2, Item), u8("血常规"));
    // The same text again is taken as typed, without a second lookup.
    grid->setTextMatrix(2, Item, "X");
    pickers.shown.clear();
    EXPECT_TRUE(type(2, Item, "X"));
    EXPECT_TRUE(pickers.shown.empty());

    // A line without a class takes the text without a lookup.
    EXPECT_TRUE(type(3, Item, "XCG"));
    EXPECT_EQ(grid->TextMatrix(3, Item), "XCG");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// The charge sheet's lookups: every text but an empty one is looked up, a
// miss empties the line, and the department comes by its input code.
TEST_F(ChargeEntryTest, ChargeSheetItemsAndDepartments)
{
    ChargeEntryOptions options = orderEditors();
    options.itemLookup = ItemLookup::ClearLine;
    options.columns.department = Dept;
    options.columns.departmentCode = DeptCode;
    entry(demoClasses(), options);
    lines({"C"});
    // A second 规格 makes the price list ask which one.
    store->execute(QStringLiteral("insert into hiscomm.price_list (item_class, item_code, item_spec, item_name,"
                                  " units, price, input_code) values ('C', 'C0002', ?, ?, ?, 70, 'GGN')"),
                   {u8("急"), u8("肝功能"), u8("次")});

    EXPECT_TRUE(type(1, Item, "XCG"));
    grid->setTextMatrix(1, Item, "XCG");
    EXPECT_TRUE(type(1, Item, "XCG"));   // typed again: looked up again
    EXPECT_EQ(events, (QStringList{"picked 1 C C0001", "picked 1 C C0001"}));
    events.clear();
    EXPECT_TRUE(type(1, Item, ""));
    EXPECT_TRUE(events.isEmpty());

    // Nothing chosen: the line is emptied, the editor stays open.
    pickers.queueEntry(std::nullopt);
    EXPECT_FALSE(type(1, Item, "X"));
    EXPECT_EQ(events, QStringList{"clear 1"});
    dropEditor();

    // Chosen, but no 规格 taken: emptied, and the cursor back on the item.
    events.clear();
    pickers.queueEntry(0);
    pickers.queueSpec(std::nullopt);
    EXPECT_TRUE(type(1, Item, "GGN"));
    EXPECT_EQ(events, QStringList{"clear 1"});
    EXPECT_EQ(grid->TextMatrix(1, Item), "");
    EXPECT_EQ(grid->Col(), Item);

    EXPECT_TRUE(type(1, Dept, "xyf"));
    EXPECT_EQ(grid->TextMatrix(1, Dept), u8("西药房"));
    EXPECT_EQ(grid->TextMatrix(1, DeptCode), "1101");
    EXPECT_FALSE(type(1, Dept, "QQQ"));
    dropEditor();
    EXPECT_EQ(grid->TextMatrix(1, DeptCode), "1101");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A typed text that names no item or department: the hint says so, the
// editor stays open with the text selected, and a click elsewhere lets it go
// without looking it up again; the line is as the refusal left it (the
// order editors keep their item, the charge sheet's lines are emptied).
TEST_F(ChargeEntryTest, ALookupThatFindsNothingIsToldAndLetGoByAClick)
{
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    struct Case {
        const char* what;
        ItemLookup lookup;
        int col;
        const char* typed;
        bool severalEntries;   // a list is shown, and closed without a pick
        const char* told;
        const char* cellAfter;
        QStringList events;
    } cases[] = {
        {"order editors, no such item", ItemLookup::KeepLine, Item, "zzz", false, "没有找到价表项目“zzz”，请重新输入",
         "血常规", {}},
        {"order editors, nothing picked", ItemLookup::KeepLine, Item, "X", true, "没有找到价表项目“X”，请重新输入",
         "血常规", {}},
        {"charge sheet, no such item", ItemLookup::ClearLine, Item, "zzz", false, "没有找到价表项目“zzz”，请重新输入",
         "", {"clear 1"}},
        {"charge sheet, no such department", ItemLookup::ClearLine, Dept, "QQQ", false,
         "没有找到科室“QQQ”，请重新输入", "西药房", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargeEntryOptions options = orderEditors();
        options.itemLookup = c.lookup;
        options.columns.department = Dept;
        options.columns.departmentCode = DeptCode;
        entry(demoClasses(), options);
        lines({"C", "C"});
        ASSERT_TRUE(type(1, Item, "XCG"));
        ASSERT_TRUE(type(1, Dept, "xyf"));
        events.clear();
        hint.clear();
        pickers.shown.clear();
        if (c.severalEntries)
            pickers.queueEntry(std::nullopt);

        grid->setFocus();
        grid->Select(1, c.col);
        typeToFocus(u8(c.typed));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(grid->isEditing());
        auto* editor = qobject_cast<QLineEdit*>(grid->editorWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->selectedText(), u8(c.typed));
        EXPECT_EQ(hint, u8(c.told));
        const size_t lists = pickers.shown.size();

        const QRect other = grid->visualRect(grid->model()->index(2, Quantity));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, other.center());
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(QApplication::focusWidget(), grid.get());
        EXPECT_EQ(grid->Row(), 2);
        EXPECT_EQ(grid->Col(), Quantity);
        EXPECT_EQ(pickers.shown.size(), lists);
        EXPECT_EQ(grid->TextMatrix(1, c.col), u8(c.cellAfter));
        EXPECT_EQ(events, c.events);
        // The grid takes keys again.
        typeToFocus(QStringLiteral("4"));
        EXPECT_TRUE(grid->isEditing());
        dropEditor();
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// ---- the quantity cell --------------------------------------------------------

TEST_F(ChargeEntryTest, QuantityAndPriceAsTheOwnerTakesThem)
{
    owner.quantityTyped = [](int row, QString& typed, const QString&) {
        if (typed.toDouble() <= 0)
            return false;
        if (row == 1)
            typed = QStringLiteral("3");   // the pharmacy's whole units
        return true;
    };
    owner.quantityOrPriceTaken = [this](int row) {
        events << QStringLiteral("%1: %2 x %3").arg(row).arg(grid->TextMatrix(row, Quantity),
                                                            grid->TextMatrix(row, Price));
    };
    entry(demoClasses());
    lines({"A", "E"});
    EXPECT_TRUE(type(1, Quantity, "2.6"));
    EXPECT_EQ(grid->TextMatrix(1, Quantity), "3");
    EXPECT_EQ(grid->TextMatrix(1, Base), "3");
    EXPECT_TRUE(type(2, Quantity, "1.5"));
    EXPECT_EQ(grid->TextMatrix(2, Base), "1.5");
    EXPECT_FALSE(type(2, Quantity, "0"));
    dropEditor();
    EXPECT_EQ(grid->TextMatrix(2, Quantity), "1.5");
    // A price typed after the quantity reaches the owner too, and is no
    // quantity's base.
    EXPECT_TRUE(type(2, Price, "7"));
    EXPECT_EQ(grid->TextMatrix(2, Base), "1.5");
    // Only what the cell took reaches the owner, with its final text.
    EXPECT_EQ(events, (QStringList{"1: 3 x ", "2: 1.5 x ", "2: 1.5 x 7"}));
}

// ---- keys ---------------------------------------------------------------------

TEST_F(ChargeEntryTest, KeysOutsideTheEditor)
{
    struct Case {
        const char* what;
        int key;
        int row, col;
        bool addOn;
        EscDrops drops;
        const char* quantities;   // of lines 1..3, "-" for empty
        int rowsAfter;
        int rowAfter, colAfter;
        QStringList events;
    } cases[] = {
        {"Esc drops the empty line", Qt::Key_Escape, 2, Item, true, EscDrops::CurrentLine, "1--", 3, -1, -1, {"leave"}},
        {"Esc keeps a line with a quantity", Qt::Key_Escape, 2, Item, true, EscDrops::CurrentLine, "11-", 4, -1, -1,
         {"leave"}},
        {"Esc never drops the own line", Qt::Key_Escape, 1, Item, true, EscDrops::CurrentLine, "---", 4, -1, -1,
         {"leave"}},
        {"Esc drops the last line", Qt::Key_Escape, 1, Item, true, EscDrops::LastLine, "1--", 3, -1, -1, {"leave"}},
        {"Tab at the row's end leaves", Qt::Key_Tab, 2, Price, true, EscDrops::CurrentLine, "111", 4, 2, Price,
         {"leave by tab"}},
        {"Enter at the row's end adds", Qt::Key_Return, 2, Price, true, EscDrops::CurrentLine, "111", 4, 2, Price,
         {"add"}},
        {"Enter at the row's end, adding off", Qt::Key_Return, 2, Price, false, EscDrops::CurrentLine, "111", 4, 3,
         Class, {"add"}},
        {"Enter on the last row wraps", Qt::Key_Return, 3, Price, false, EscDrops::CurrentLine, "111", 4, 3, Class,
         {"add"}},
        {"Enter skips 规格 and unit", Qt::Key_Return, 2, Item, true, EscDrops::CurrentLine, "111", 4, 2, Quantity, {}},
        {"Enter passes the hidden code", Qt::Key_Return, 2, Quantity, true, EscDrops::CurrentLine, "111", 4, 2, Code,
         {}},
        {"Insert", Qt::Key_Insert, 2, Item, true, EscDrops::CurrentLine, "111", 4, 2, Item, {"add"}},
        {"Delete", Qt::Key_Delete, 2, Item, true, EscDrops::CurrentLine, "111", 4, 2, Item, {"delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargeEntryOptions options = orderEditors();
        options.escDrops = c.drops;
        entry(demoClasses(), options);
        lines({"E", "E", "E"});
        for (int r = 1; r <= 3; ++r)
            grid->setTextMatrix(r, Quantity, c.quantities[r - 1] == '-' ? QString() : QStringLiteral("1"));
        addOn = c.addOn;
        grid->setFocus();
        grid->Select(c.row, c.col);
        events.clear();
        pressKey(grid.get(), c.key);
        EXPECT_EQ(grid->Rows(), c.rowsAfter);
        if (c.rowAfter >= 0) {
            EXPECT_EQ(grid->Row(), c.rowAfter);
            EXPECT_EQ(grid->Col(), c.colAfter);
        }
        EXPECT_EQ(events, c.events);
    }
    // A grid with an entry order of its own moves by it.
    owner.nextCell = [this] { events << QStringLiteral("next"); };
    entry(demoClasses());
    lines({"E"});
    grid->Select(1, Item);
    events.clear();
    pressKey(grid.get(), Qt::Key_Return);
    EXPECT_EQ(events, QStringList{"next"});
    EXPECT_EQ(grid->Col(), Item);
}

TEST_F(ChargeEntryTest, EnterInTheEditorGoesToTheNextEntry)
{
    struct Case {
        const char* what;
        bool quantityToPrice;
        int col;
        int colAfter;
    } cases[] = {
        {"item to quantity", true, Item, Quantity},
        {"quantity to price", true, Quantity, Price},
        {"quantity to the next cell", false, Quantity, Code},
    };
    owner.quantityTyped = [](int, QString&, const QString&) { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargeEntryOptions options = orderEditors();
        options.quantityEnterToPrice = c.quantityToPrice;
        entry(demoClasses(), options);
        lines({"E", ""});   // a line without a class takes an item as typed
        EXPECT_TRUE(type(2, c.col, "1"));
        EXPECT_EQ(grid->Row(), 2);
        EXPECT_EQ(grid->Col(), c.colAfter);
    }
}

TEST_F(ChargeEntryTest, HintFollowsTheCurrentColumn)
{
    entry(numberedClasses(10));
    lines({"K1"});
    const struct {
        int col;
        QString hint;
    } cases[] = {
        {Class, u8("1.类1 2.类2 3.类3 4.类4 5.类5 6.类6 7.类7 8.类8 9.类9 A.类10")},
        {Item, ChargeEntryGrid::PickHint},
        {Quantity, ChargeEntryGrid::QuantityHint},
        {Price, QString()},
    };
    for (const auto& c : cases) {
        grid->Select(1, Spec);
        grid->Select(1, c.col);
        EXPECT_EQ(hint, c.hint) << c.col;
    }
}

}  // namespace
