#include "support/DemoStoreTest.h"
#include "support/Utf8.h"

#include "servers/ChargePriceSchedule.h"
#include "servers/GetPhonetic.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalPhamNameInput.h"
#include "servers/LocalPriceNameInput.h"
#include "servers/PhamInfo.h"
#include "servers/PickerServices.h"
#include "servers/PinyinLookup.h"

#include <sqlite3.h>

namespace {

// The demo store, with the user's pick among several entries answered by
// the scripted picker: answer(row) queues the row picked for the next list
// (-1 = the list closed without one), and every list offered is kept.
class PinyinServersTest : public DemoStoreTest
{
protected:
    void answer(int row)
    {
        pickers.clear();
        pickers.queueEntry(row < 0 ? std::nullopt : std::optional<int>(row));
    }
    const std::vector<PickerRecorder::Shown>& offered() const { return pickers.shown; }

    void addPrice(const QString& cls, const QString& code, const QString& name, const QString& input)
    {
        store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                       " units, price, fee_type_mask, input_code) values (?, ?, '', ?, '次', 1, 0, ?)",
                       {cls, code, name, input});
    }

    // The lookup of a typed text, with the price list's name search and
    // without it, lists (or settles on) what the LIKE statement over the
    // whole class finds, in the order ordered() gives its rows.
    void expectListedAsLike(const QString& itemClass, const QString& typed)
    {
        SCOPED_TRACE((itemClass + " / " + typed).toStdString());
        Recordset old = store->execute(
            "select item_code, item_name, input_code from hiscomm.dbo.price_list"
            " where item_class = ? and (input_code like ? escape '\\' or item_code like ? escape '\\'"
            " or item_name like ? escape '\\') order by input_code, item_code, item_spec",
            {itemClass, PinyinLookup::prefixPattern(typed), PinyinLookup::prefixPattern(typed),
             PinyinLookup::containsPattern(typed)});
        std::vector<QStringList> expected;
        for (const PinyinLookup::Entry& e : PinyinLookup::ordered(PinyinLookup::entriesOf(old), typed))
            expected.push_back({e.code, e.name, e.inputCode});

        for (const bool nameSearch : {true, false}) {
            SCOPED_TRACE(nameSearch ? "with the name search" : "every row matched");
            PinyinLookup::useNameSearch(nameSearch);
            answer(-1);
            LocalPriceNameInput input;
            const bool found = input.FindByPym(itemClass, typed, "", "");
            PinyinLookup::useNameSearch(true);
            if (expected.size() == 1) {
                EXPECT_TRUE(found);
                EXPECT_EQ(QStringList({input.ItemCode, input.ItemName}), expected[0].mid(0, 2));
            } else {
                EXPECT_FALSE(found);
                ASSERT_EQ(offered().size(), expected.empty() ? 0u : 1u);
                if (!expected.empty()) {
                    EXPECT_EQ(offered()[0].entries, expected);
                }
            }
        }
    }

    PickerRecorder pickers;
};

TEST_F(PinyinServersTest, CallersSpellingsOfTheNamesCreateTheClasses)
{
    for (const QString name : {"Pommerin.LocalPriceNameInput", "pommerin.localpricenameinput",
                               "Pommerin.LocalPhamNameInput", "Pommerin.LocalClinicNameInput",
                               "Pommerin.GetPhonetic", "Tarvello.ChargePriceSchedule", "Sollen20.phaminfo",
                               "Sollen20.PhamInfo"}) {
        auto object = CreateObject(name);
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->progId().toLower(), name.toLower());
    }
}

TEST_F(PinyinServersTest, PriceItemsAreFoundByInputCodeCodeOrNameWithinTheirClass)
{
    struct Case {
        const char* itemClass;
        const char* typed;
        bool found;
        const char* code;
        const char* name;
        size_t listed;  // rows of the pick list; 0 = none was shown
    };
    const std::vector<Case> cases = {
        {"C", "XCG", true, "C0001", "血常规", 0},
        {"C", " xcg ", true, "C0001", "血常规", 0},    // case and surrounding blanks do not count
        {"C", "C0003", true, "C0003", "血糖", 0},      // by code
        {"E", "输液器", true, "E0007", "一次性输液器", 0},  // by a part of the name
        {"A", "QMS", true, "Y0001", "青霉素", 0},       // three 规格 are one item
        {"E", "XY", true, "E0005", "吸氧", 0},          // two 规格 likewise
        {"C", "X", true, "C0001", "血常规", 2},         // XCG and XT: the user picks the first
        {"D", "XCG", false, "", "", 0},                 // another class's item
        {"C", "QQQ", false, "", "", 0},
        {"C", "", false, "", "", 0},
        {"C", "   ", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemClass) + " / " + c.typed);
        answer(0);
        LocalPriceNameInput input;
        EXPECT_EQ(input.FindByPym(QString::fromUtf8(c.itemClass), QString::fromUtf8(c.typed), "/nowhere", ""),
                  c.found);
        EXPECT_EQ(input.ItemCode, QString::fromUtf8(c.code));
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        ASSERT_EQ(offered().size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(offered()[0].entries.size(), c.listed);
        }
    }
}

TEST_F(PinyinServersTest, SeveralItemsAreListedExactMatchesFirstAndThePickIsTaken)
{
    addPrice("C", "C0100", "血型鉴定", "X");
    LocalPriceNameInput input;

    answer(2);
    ASSERT_TRUE(input.FindByPym("C", "x", "", ""));
    ASSERT_EQ(offered().size(), 1u);
    const std::vector<QStringList> expected = {
        {"C0100", "血型鉴定", "X"}, {"C0001", "血常规", "XCG"}, {"C0003", "血糖", "XT"}};
    EXPECT_EQ(offered()[0].entries, expected);
    EXPECT_FALSE(offered()[0].title.isEmpty());
    EXPECT_EQ(input.ItemCode, "C0003");
    EXPECT_EQ(input.ItemName, "血糖");

    // Closing the list without a pick is no item, and clears the last one.
    answer(-1);
    EXPECT_FALSE(input.FindByPym("C", "X", "", ""));
    EXPECT_TRUE(input.ItemCode.isEmpty());
    EXPECT_TRUE(input.ItemName.isEmpty());
}

TEST_F(PinyinServersTest, PatternCharactersTypedAreLettersOfTheCode)
{
    addPrice("Z", "Z0101", "甲项", "A_B");
    addPrice("Z", "Z0102", "乙项", "AXB");
    addPrice("Z", "Z0103", "丙项", "C%D");
    addPrice("Z", "Z0104", "丁项", "CXD");
    struct Case {
        const char* typed;
        bool found;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"A_", true, "Z0101"}, {"C%", true, "Z0103"}, {"%", false, ""}, {"_", false, ""},
        {"[A]", false, ""},   {"\\", false, ""},     {"x' or '1'='1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answer(0);
        LocalPriceNameInput input;
        EXPECT_EQ(input.FindByPym("Z", c.typed, "", ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_TRUE(offered().empty());
    }
}

// The embedded store matches with its own functions and an ordered index
// instead of LIKE; on a larger price list with awkward rows, every typed text
// must list what the LIKE query lists, in its order.
TEST_F(PinyinServersTest, TheStoreListsWhatTheLikeQueryListsInItsOrder)
{
    store = SqliteConnection::openInMemory();
    Schema::create(*store);
    DemoScale scale;
    scale.priceItems = 3000;
    buildDemoHospital(*store, demoNow(), scale);
    Database::install(store);
    addPrice("C", "C7001", "Abc检验Ｘ", "abcx  ");     // trailing blanks, full-width letter
    addPrice("C", "c7002", "ABC检验ｘ", "ABCX");
    addPrice("C", "C7003", "百分%之_[一]", "BF%Z_");   // pattern characters in the texts
    addPrice("C", "C7004", "检验项目00010", "JYXM00010");  // same input code as a generated item
    addPrice("C", "C7005", "ΣΑΣ检验", "σας");          // Greek case forms
    store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                   " units, price, fee_type_mask, input_code) values"
                   " ('C', 'C7006', '', 'NULL的输入码', '次', 1, 0, null),"
                   " ('C', 'C7007', '甲', '同码两规格', '次', 1, 0, 'TM'),"
                   " ('C', 'C7007', '乙', '同码两规格', '次', 1, 0, 'TM'),"
                   " ('C', 'C7007', '乙', '同码两规格二', '盒', 1, 0, 'TM')");
    // Input codes at the edges of a typed text's range of the pinyin index.
    addPrice("C", "C7008", "边界甲", "JYXN");
    addPrice("C", "C7009", "边界乙", "jyx");
    addPrice("C", "C7010", "边界丙", "A@1");
    addPrice("C", "C7011", "边界丁", "a`b");
    addPrice("C", "C7012", "边界戊", "AAB");
    addPrice("C", "C7013", "边界己", "Z{");
    addPrice("C", "C7014", "边界庚", "{");
    // The typed text itself with a blank the store's comparison counts: met
    // among the others, still listed with the exact ones.
    addPrice("C", "C7015", "制表符", "JY\t");
    // Texts the name search reads as its own syntax, were they not quoted;
    // letters whose case forms lie beyond ASCII.
    addPrice("C", "C7016", "引号\"检验\"项", "YH");
    addPrice("C", "C7017", "星*号^前:后", "XH");
    addPrice("C", "C7018", "甲 AND 乙 NEAR(丙) OR 丁", "AN");
    addPrice("C", "C7019", "单'引'号-减", "DYH");
    addPrice("C", "C7020", "\u212Aelvin温度ſtraße", "KW");
    addPrice("C", "C7021", "ＫＥＬ全角", "QJ");
    addPrice("C", "C7022", "某项", "检验乙");  // an input code beyond ASCII
    // 规格 of one code listed by input code, code and 规格 alike: in the
    // pinyin index's order of their names, whatever order they came in.
    store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                   " units, price, fee_type_mask, input_code) values"
                   " ('C', 'C7023', '甲', '三码同乙', '盒', 1, 0, 'SMT'),"
                   " ('C', 'C7023', '甲', '三码同', '次', 1, 0, 'SMT'),"
                   " ('C', 'C7024', '甲', '名xyz乙', '次', 1, 0, 'QQ'),"
                   " ('C', 'C7024', '甲', '名XYZ甲', '盒', 1, 0, 'QQ'),"
                   " ('C', 'C7024', '甲', '名xyz甲', '袋', 1, 0, 'QQ')");
    const QStringList typedTexts = {
        "J", "j", "X", "x0", "7", "检", "检验", "验项", "JY", "JYXM", "jyxm0001", "JYXM00010", "检验项目0001",
        "abc", "ABCX", "Ｘ", "ｘ", "检验x", "%", "_", "[", "[一]", "F%", "bf%z_", "之_", "σας", "ΣΑΣ", "Σ",
        " jy ", "abcx ", "C700", "c7002", "NULL", "TM", "同码", "x' or '1'='1", "\\", "无此项",
        "JYX", "jyxm", "A@", "a`", "A", "z", "Z", "Z{", "{", "边界",
        "\"检验\"", "\"检", "号\"", "*号^", "号^前", "前:后", "AND 乙", "and", "NEAR(丙", "near", "OR 丁", "丙) OR",
        "'引'", "单'引", "号-减", "-减", "kelvin", "KEL", "ｋｅｌ", "ＫＥＬ全", "strass", "straße", "STRA", "ſtr",
        "检验项目00010", "abc检", "bf%z", "x0001", "jyxm0001 ", "检验项", "检验乙", "三码同", "码同乙", "xyz", "名XYZ",
    };
    for (const QString& itemClass : {QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("D")})
        for (const QString& typed : typedTexts)
            expectListedAsLike(itemClass, typed);
}

// The name search follows the price list's rows as they are added, renamed
// and removed: the lookups list what the LIKE statement does after each.
TEST_F(PinyinServersTest, TheLookupsFollowThePriceListAsItsRowsChange)
{
    const QStringList typedTexts = {"换药包", "药包", "HYB", "大换药", "小换药包", "ＡＢＣ", "abc", "敷料包", "E88"};
    const auto expectAll = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const QString& typed : typedTexts)
            expectListedAsLike("E", typed);
    };
    expectAll("before");
    addPrice("E", "E8801", "换药包", "HYB");
    addPrice("E", "E8802", "大换药包", "DHYB");
    addPrice("E", "E8803", "ABC敷料包", "FLB");
    expectAll("added");
    store->execute("update hiscomm.dbo.price_list set item_name = '小换药包' where item_code = 'E8802'");
    store->execute("update hiscomm.dbo.price_list set item_name = 'ａｂｃ敷料' where item_code = 'E8803'");
    store->execute("update hiscomm.dbo.price_list set item_code = 'E9901' where item_code = 'E8801'");
    expectAll("renamed");
    store->execute("delete from hiscomm.dbo.price_list where item_code in ('E9901', 'E8803')");
    expectAll("removed");
}

// A picker that takes a long list as it comes: whether all its rows were
// read when it was offered, and what it held then; it reads the rest first
// when asked to, and keeps the list after the lookup is over. (It stands in
// for the recorder while it lives.)
class KeepingPicker final : public PickerRecorder
{
public:
    bool readFirst = false;
    int answerRow = 0;
    bool wasComplete = true;
    size_t offeredSize = 0;
    std::optional<PinyinLookup::Entries> kept;

    std::optional<int> chooseEntry(const QString&, const PinyinLookup::Entries& entries) override
    {
        wasComplete = entries->complete();
        offeredSize = entries->size();
        if (readFirst)
            entries->readAll();
        kept = entries;
        return answerRow;
    }
};

// Statements of the connection still stepping (holding a read of the store).
int busyStatements(sqlite3* db)
{
    int busy = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        busy += sqlite3_stmt_busy(st);
    return busy;
}

// A short text over a long class: the list is offered with its first rows,
// the pick taken is the entry the whole list has there, and the lookup ends
// its reading whether or not the list was read to its end.
TEST_F(PinyinServersTest, ALongListIsOfferedBeforeItsRowsAreReadAndTheLookupEndsItsReading)
{
    Transaction tx(*store);
    for (int i = 0; i < 3000; ++i) {
        const QString n = QString::asprintf("%04d", i);
        addPrice("Q", "Q" + n, "长类项目" + n, "CL" + n);
        if (i % 3 == 0)  // a second 规格 of the same item: one entry
            store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                           " units, price, fee_type_mask, input_code) values ('Q', ?, '大', ?, '盒', 2, 0, ?)",
                           {"Q" + n, "长类项目" + n, "CL" + n});
    }
    addPrice("Q", "Q9999", "正是所打", "cl");   // the typed text as input code, last by code
    addPrice("Q", "cl", "以码相同", "ZZZ");     // and as code, last by input code
    // 300 规格 of one item: one entry, which settles without a list.
    for (int i = 0; i < 300; ++i)
        store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                       " units, price, fee_type_mask, input_code) values ('Q', 'Q5000', ?, '多规格', '次', 1, 0,"
                       " 'DGG')",
                       {QString::number(i)});
    tx.commit();

    Recordset old = store->execute(
        "select item_code, item_name, input_code from hiscomm.dbo.price_list"
        " where item_class = 'Q' and (input_code like 'cl%' or item_code like 'cl%' or item_name like '%cl%')"
        " order by input_code, item_code, item_spec");
    const std::vector<PinyinLookup::Entry> whole = PinyinLookup::ordered(PinyinLookup::entriesOf(old), "cl");
    ASSERT_EQ(whole.size(), 3002u);
    ASSERT_EQ(whole[0].code, "Q9999");  // by code it would be last
    ASSERT_EQ(whole[1].code, "cl");     // by input code likewise

    struct Case {
        bool readFirst;
        int answer;
    };
    for (const Case c : {Case{false, 1}, Case{false, 100}, Case{true, 2999}, Case{true, 3001}, Case{false, -1}}) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.readFirst ? ", read first" : ""));
        KeepingPicker picker;
        picker.readFirst = c.readFirst;
        picker.answerRow = c.answer;
        LocalPriceNameInput input;
        const bool found = input.FindByPym("Q", "CL", "", "");
        EXPECT_FALSE(picker.wasComplete);
        EXPECT_LT(picker.offeredSize, 1000u);
        EXPECT_GE(picker.offeredSize, 100u);
        EXPECT_EQ(found, c.answer >= 0 && size_t(c.answer) < (c.readFirst ? whole.size() : picker.offeredSize));
        if (found) {
            EXPECT_EQ(input.ItemCode, whole[size_t(c.answer)].code);
            EXPECT_EQ(input.ItemName, whole[size_t(c.answer)].name);
        }
        // The list kept past the lookup holds what was read, reads no more,
        // and no statement is left reading the store.
        ASSERT_TRUE(picker.kept);
        const PinyinLookup::EntryList& kept = **picker.kept;
        EXPECT_TRUE(kept.complete());
        EXPECT_EQ(kept.size(), c.readFirst ? whole.size() : picker.offeredSize);
        kept.readAll();
        EXPECT_EQ(kept.size(), c.readFirst ? whole.size() : picker.offeredSize);
        for (size_t i = 0; i < kept.size(); i += 97)
            EXPECT_EQ(kept[i].code, whole[i].code) << i;
        EXPECT_EQ(busyStatements(store->handle()), 0);
        // The store is as free as before: a write goes through.
        store->execute("update hiscomm.dbo.price_list set price = price where item_class = 'Q'");
    }

    answer(0);
    LocalPriceNameInput input;
    EXPECT_TRUE(input.FindByPym("Q", "dgg", "", ""));
    EXPECT_EQ(input.ItemCode, "Q5000");
    EXPECT_TRUE(offered().empty());
}

// Thousands of rows, as a one-letter text finds: each code and name kept
// once at its first row, whatever rows come between; those whose input code
// or code is the typed text (case and trailing blanks aside) first.
TEST(PinyinOrderTest, ManyRowsKeepTheFirstOfEachCodeAndNameExactOnesFirst)
{
    using PinyinLookup::Entry;
    const auto code = [](const char* head, int i) { return QString::asprintf("%s%04d", head, i); };
    std::vector<Entry> rows;
    std::vector<QStringList> expected;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({code("C", i), code("N", i), code("P", i), {}});
        if (i != 2500)
            expected.push_back({code("C", i), code("N", i), code("P", i)});
    }
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({code("C", i), code("N", i), "other", {}});  // the same code and name again
        rows.push_back({code("C", i), code("M", i), "", {}});       // another name
        rows.push_back({code("D", i), code("N", i), "", {}});       // another code
        expected.push_back({code("C", i), code("M", i), ""});
        expected.push_back({code("D", i), code("N", i), ""});
    }
    rows.push_back({"p2500", "by code", "", {}});
    rows.push_back({QString(), "", "", {}});
    rows.push_back({"", QString(), "", {}});  // a null text is the empty one
    expected.insert(expected.begin(), {{"C2500", "N2500", "P2500"}, {"p2500", "by code", ""}});
    expected.push_back({"", "", ""});

    std::vector<QStringList> got;
    for (const Entry& e : PinyinLookup::ordered(rows, "P2500 "))
        got.push_back({e.code, e.name, e.inputCode});
    EXPECT_EQ(got, expected);
}

// Which rows are the typed text itself and which repeat a code and name, over
// the texts where a shortcut could differ from the full comparison: case,
// lengths that differ after a common start, trailing blanks, letters beyond
// ASCII that fold to ASCII ones (the Kelvin sign to k), Chinese and 4-byte
// characters, null and empty input codes, and code and name split at
// another place or differing in a single byte far into a long text.
TEST(PinyinOrderTest, ExactRowsAndRepeatsAreToldApartOverAwkwardTexts)
{
    using PinyinLookup::Entry;
    struct Case {
        const char* typed;
        std::vector<Entry> rows;
        std::vector<QStringList> expected;
    };
    const QString kelvin = u8("\u212A");
    const QString wide = u8("\U00020000");  // 𠀀, four UTF-8 bytes
    const Case cases[] = {
        {"zl",
         {{"Z001", "治疗", "ZLX", {}}, {"Z002", "治疗二", "zl", {}}, {"Z", "名", "Z", {}}, {"ZL", "名", "", {}},
          {"Z003", "名三", "ZL  ", {}}, {"Z004", "名四", " zl", {}}, {"ZLZL", "名五", "ZLZ", {}}},
         {{"Z002", "治疗二", "zl"}, {"ZL", "名", ""}, {"Z003", "名三", "ZL  "}, {"Z004", "名四", " zl"},
          {"Z001", "治疗", "ZLX"}, {"Z", "名", "Z"}, {"ZLZL", "名五", "ZLZ"}}},
        {"AKB",
         {{"K1", "开一", "a" + kelvin + "b", {}}, {"K2", "开二", "a" + kelvin, {}}, {"K3", "开三", "a" + kelvin + "bb", {}},
          {"K4", "开四", kelvin + "akb", {}}, {"a" + kelvin + "B", "开五", "", {}}},
         {{"K1", "开一", "a" + kelvin + "b"}, {"a" + kelvin + "B", "开五", ""}, {"K2", "开二", "a" + kelvin},
          {"K3", "开三", "a" + kelvin + "bb"}, {"K4", "开四", kelvin + "akb"}}},
        {"k",
         {{"K1", "开", "kk", {}}, {"K1", "开", kelvin, {}}, {"K3", "开三", kelvin, {}}, {"K4", "开四", "K ", {}}},
         {{"K3", "开三", kelvin}, {"K4", "开四", "K "}, {"K1", "开", "kk"}}},
        {"𠀀1",
         {{wide, wide, "", {}}, {wide + "1", "名", QString(), {}}, {wide + "1", "名", "", {}}, {"W", wide, "", {}},
          {"W2", "名", wide + "1", {}}},
         {{wide + "1", "名", ""}, {"W2", "名", wide + "1"}, {wide, wide, ""}, {"W", wide, ""}}},
        {"q",
         {{"ab", "c", "", {}}, {"a", "bc", "", {}}, {"abc", "", "", {}}, {"", "abc", "", {}},
          {"ABCDEFGH12345678X", "项目名称甲", QString(), {}}, {"ABCDEFGH12345678Y", "项目名称甲", "", {}},
          {"ABCDEFGH12345678X", "项目名称乙", "", {}}, {"ABCDEFGH12345678X", "项目名称甲", "Q", {}},
          {"C1", "abcdefg", "", {}}, {"C1", "abcXefg", "", {}}, {"C1", "abcdefg", "q", {}}},
         {{"ab", "c", ""}, {"a", "bc", ""}, {"abc", "", ""}, {"", "abc", ""},
          {"ABCDEFGH12345678X", "项目名称甲", ""}, {"ABCDEFGH12345678Y", "项目名称甲", ""},
          {"ABCDEFGH12345678X", "项目名称乙", ""}, {"C1", "abcdefg", ""}, {"C1", "abcXefg", ""}}},
    };
    for (const Case& c : cases) {
        std::vector<QStringList> got;
        for (const Entry& e : PinyinLookup::ordered(c.rows, u8(c.typed)))
            got.push_back({e.code, e.name, e.inputCode});
        EXPECT_EQ(got, c.expected) << c.typed;
    }
}

// What a server keeps beside an entry (the drug lookup's alias flag) stays
// with its own entry when the exact ones (white space around them aside)
// move to the front and a repeated code and name is dropped.
TEST(PinyinOrderTest, EachEntryKeepsItsOwnExtra)
{
    using PinyinLookup::Entry;
    const std::vector<Entry> rows = {
        {"Y01", "阿莫西林", "AMXL", 1}, {"Y02", "阿司匹林", "ASPL", 0}, {"Y01", "阿莫西林", "AMXL", 5},
        {"Y03", "阿昔洛韦", "ASPL ", 1}, {"Y04", "阿托品", "ATP", QVariant()}, {"Y05", "氨溴索", "AXS", 0},
        {"Y06", "阿普唑仑", u8("\u3000aspl"), 2},  // white space beyond ASCII around the code
    };
    std::vector<std::pair<QString, QVariant>> got;
    for (const Entry& e : PinyinLookup::ordered(rows, "aspl"))
        got.emplace_back(e.code, e.extra);
    const std::vector<std::pair<QString, QVariant>> expected = {
        {"Y02", 0}, {"Y03", 1}, {"Y06", 2}, {"Y01", 1}, {"Y04", QVariant()}, {"Y05", 0},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(PinyinServersTest, DrugsAreFoundUnderTheirOwnNamesAndTheirAliases)
{
    struct Case {
        const char* typed;
        int answer;
        bool found;
        const char* code;
        const char* name;
        int alias;
        size_t listed;
    };
    const std::vector<Case> cases = {
        {"TBQSN", 0, true, "Y0002", "头孢曲松钠", 0, 0},
        {"lsf", 0, true, "Y0002", "罗氏芬", 1, 0},      // the trade name is an alias
        {"罗氏", 0, true, "Y0002", "罗氏芬", 1, 0},
        {"Y0001", 0, true, "Y0001", "青霉素", 0, 0},
        {"L", 1, true, "Y0002", "罗氏芬", 1, 2},         // LHN and LSF: the user picks the second
        {"L", -1, false, "", "", 0, 2},
        {"NONE", 0, false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answer(c.answer);
        LocalPhamNameInput input;
        input.Alias = 7;
        EXPECT_EQ(input.FindByPym(QString::fromUtf8(c.typed), ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        EXPECT_EQ(input.Alias, c.alias);
        EXPECT_EQ(offered().size(), c.listed ? 1u : 0u);
    }
}

TEST_F(PinyinServersTest, ClinicItemsAreFoundWithinTheirOrderClass)
{
    struct Case {
        const char* letter;
        const char* typed;
        bool found;
        const char* code;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"A", "QMS", true, "Y0001", "青霉素"},   // drugs under "A"
        {"B", "BLGKL", true, "ZC002", "板蓝根颗粒"},
        {"C", "SHQT", true, "C9001", "生化全套"},
        {"Z", "JRCY", true, "Z0001", "今日出院"},
        {"C", "QMS", false, "", ""},
        {"Z", "随便写的医嘱", false, "", ""},
        {"C", "化全套", true, "C9001", "生化全套"},    // a part of the name
        {"B", "蓝根颗", true, "ZC002", "板蓝根颗粒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LocalClinicNameInput input;
        // Callers pass three arguments or four.
        EXPECT_EQ(input.FindByPym(c.letter, QString::fromUtf8(c.typed), ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        EXPECT_EQ(input.FindByPym(c.letter, QString::fromUtf8(c.typed), "", ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
    }
}

TEST_F(PinyinServersTest, AQueryFailureIsRaisedToTheCaller)
{
    store->execute("drop table hiscomm.dbo.price_list");
    store->execute("drop table phamstorenew.dbo.pham_name_dict");
    store->execute("drop table hiscomm.dbo.clinic_item");
    EXPECT_THROW(LocalPriceNameInput().FindByPym("C", "X", "", ""), AppError);
    EXPECT_THROW(LocalPhamNameInput().FindByPym("X", ""), AppError);
    EXPECT_THROW(LocalClinicNameInput().FindByPym("C", "X", ""), AppError);
}

TEST_F(PinyinServersTest, PinyinHeadsAreTheInitialsOfTheReadings)
{
    struct Case {
        const char* text;
        const char* head;
    };
    const std::vector<Case> cases = {
        {"青霉素", "QMS"},
        {"头孢曲松钠", "TBQSN"},
        {"0.9%氯化钠注射液", "09LHNZSY"},  // digits stay, signs go
        {"维生素C片", "WSSCP"},
        {"abc xyz", "ABCXYZ"},
        {"ＡＢ１２", "AB12"},              // full-width letters and digits
        {"心电图（常规）", "XDTCG"},
        {"Ⅰ级护理", "JHL"},                // a Roman numeral has no reading
        {"", ""},
    };
    GetPhonetic phonetic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(phonetic.GetHead(QString::fromUtf8(c.text)), QString::fromUtf8(c.head));
    }
}

TEST_F(PinyinServersTest, ChargePriceScheduleGivesTheCoefficientOrNoRow)
{
    ChargePriceSchedule schedule;
    Recordset rs = schedule.Find("公费", "A");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_FLOAT_EQ(float(rs.Fields("price_coeff").Dbl()), 0.9f);

    rs = schedule.Find("济困", "Z");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_TRUE(rs.Fields("price_coeff").IsNull());

    EXPECT_TRUE(schedule.Find("公费", "D").Eof());
}

TEST_F(PinyinServersTest, DrugSizesComeAsRowsOfAnArray)
{
    PhamInfo info;
    const QVariant itemSizes = info.GetPhamSpec("Y0001");
    const QVariantList rows = itemSizes.toList();
    QStringList texts;
    for (const QVariant& row : rows)
        texts << row.toList().value(0).toString();
    EXPECT_EQ(texts, (QStringList{"160万U", "400万U", "80万U"}));
    EXPECT_FALSE(info.GetPhamSpec("NOSUCH").isValid());
}

}  // namespace
