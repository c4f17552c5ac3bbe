/*
 * Tests the dictionary loaders and lookups against the program-folder test store. The loaders fill
 * global DictTable tables and the price-class list, and the lookups read those globals. The
 * fixture resets every dictionary before and after each test, so each test starts from unsized
 * tables. Failures are checked in two places: the boxes UiRecorder captured, and the last line of
 * the error log.
 */
#include "support/ProgramFolderTest.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "support/MessageBoxes.h"

#include <QFile>
#include <functional>

namespace {

// Error reports write their log line in the program folder, not beside the
// test binary.
class DictionariesTest : public ProgramFolderTest
{
protected:
    // The base set-up runs first and the reset runs after it, so whatever an earlier test loaded
    // is cleared before this test touches the globals.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        resetDictionaries();
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the globals are cleared first, then the
        // base class tears down.
        resetDictionaries();
        ProgramFolderTest::TearDown();
    }

    // What start-up loads, and the frequency and route tables the order
    // windows load.
    static void loadDictionaries()
    {
        // gFreqTable and gAdminTable are filled only by the second call, so tests that read them
        // need both calls.
        loadStartupDictionaries();
        LoadFreqAndAdministration();
    }

    // Many rows at once, a few hundred per statement.
    void insertRows(const QString& table, const QStringList& columns, int count,
                    const std::function<QVariantList(int)>& row)
    {
        // Worked example: 33000 rows give 83 statements, 82 of 400 rows and a last one of 200
        // rows.
        const int perStatement = 400;
        // One placeholder group per row, e.g. "(?,?)" for two columns; the statement repeats it n
        // times.
        const QString one = "(" + QStringList(columns.size(), "?").join(',') + ")";
        for (int start = 0; start < count; start += perStatement) {
            // The last statement takes only the rows that remain.
            const int n = std::min(perStatement, count - start);
            QVariantList params;
            for (int i = start; i < start + n; ++i)
                params += row(i);
            // Table and column names are joined into the text, but every value is bound as a
            // parameter, so quotes inside values need no doubling.
            store->execute("insert into " + table + " (" + columns.join(',') + ") values "
                               + QStringList(n, one).join(','),
                           params);
        }
    }

    // Records each box shown instead of displaying it; tests check it is empty to prove that
    // nothing was reported.
    UiRecorder ui;
};

TEST_F(DictionariesTest, StartupLoadersFillTheirTablesWithTheirBounds)
{
    loadDictionaries();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Each case names a table, its expected bounds, and the values of its first and last entries
    // in field order starting at field 1.
    struct Case {
        const char* table;
        const DictTable& t;
        int lower, upper;
        QVariantList first, last;
    };
    const std::vector<Case> cases = {
        {"gDepts", gDepts, 1, 10, {"内科病区", "0300"}, {"手术室", "1301"}},
        {"gInpClasses", gInpClasses, 1, 10, {"01", "西药费"}, {"10", "其他费"}},
        {"gPhamSuppliers", gPhamSuppliers, 1, 3, {"国药控股医药有限公司", "F001"}, {"九州通医药有限公司", "F003"}},
        {"gMaterialSuppliers", gMaterialSuppliers, 1, 2, {"威高集团有限公司", "M001"}, {"康德莱医疗器械有限公司", "M002"}},
        {"gChargeTypes", gChargeTypes, 1, 5, {"自费", 0}, {"济困", 8421504}},
        // Route and frequency entries count from 0: the order editor's list index.
        {"gFreqTable", gFreqTable, 0, 11, {"qd", 1, 1, "日"}, {"st", 1, 1, "日"}},
        {"gAdminTable", gAdminTable, 0, 5, {"静脉滴注", "01", "E", "E0001"}, {"静脉注射", "06", "E", "E0009"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // ASSERT rather than EXPECT, so the at() calls below never run on a table without bounds.
        ASSERT_TRUE(c.t.isSized());
        EXPECT_EQ(c.t.lowerBound(), c.lower);
        EXPECT_EQ(c.t.upperBound(), c.upper);
        for (int f = 0; f < c.first.size(); ++f) {
            // Fields are 1-based, while the expected lists are 0-based; both sides are compared as
            // text, so numbers and strings compare alike.
            EXPECT_EQ(c.t.at(f + 1, c.lower).toString(), c.first[f].toString()) << "field " << f + 1;
            EXPECT_EQ(c.t.at(f + 1, c.upper).toString(), c.last[f].toString()) << "field " << f + 1;
        }
        // Outside the bounds fails as an unsized array does.
        EXPECT_THROW(c.t.at(1, c.upper + 1), AppError);
        EXPECT_THROW(c.t.at(1, c.lower - 1), AppError);
        // This relies on each expected list holding every field of its table, so one past the list
        // is past the last field.
        EXPECT_THROW(c.t.at(int(c.first.size()) + 1, c.lower), AppError);
    }
    EXPECT_EQ(gDeptCount, 10);
    // Tables of any-type values keep each value's own type.
    EXPECT_EQ(gFreqTable.at(2, 0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(gChargeTypes.at(2, 5).toInt(), 8421504);
    // Price classes live in a plain vector, not a DictTable: nine of them, the first coded A and
    // the last coded Z.
    ASSERT_EQ(gPriceClasses.size(), 9u);
    EXPECT_EQ(gPriceClasses.front().ClassName, "西药");
    EXPECT_EQ(gPriceClasses.front().ClassCode, "A");
    EXPECT_EQ(gPriceClasses.back().ClassCode, "Z");
}

// A loader's entries made in place hold what an empty entry filled field by
// field holds: every value with its own type (Null, no value, texts of any
// kind, numbers), across the room made for a small dictionary, and a row
// whose value fails adds nothing, not even the fields read before it.
TEST(DictTableEntries, MadeInPlaceAsFilledFieldByField)
{
    // The values cover each distinction that must survive: an invalid variant, null text, empty
    // text, padded and control-character text, long text, and integer, double and bool values.
    const QList<QVariant> values = {
        QVariant(),
        QVariant(QMetaType(QMetaType::QString)),  // Null text
        QString(),
        QStringLiteral(""),
        QStringLiteral(" 内科 "),
        QStringLiteral("a\'b\n,\u0000"),
        QString(300, QChar(0x4E2D)),
        QVariant(qlonglong(-1)),
        QVariant(qlonglong(8421504)),
        QVariant(0.5),
        QVariant(true),
    };
    // Cycles rows and fields through the values. Example: row 1, field 2 gives (7+6)%11 = 2, which
    // is QString().
    const auto valueAt = [&values](int row, int field) { return values[(row * 7 + field * 3) % values.size()]; };
    struct Case {
        int fields, first, rows;
        int failingRow;  // -1: none
    };
    // Cases vary the field count, the first index (0 or 1), the row count (0 up to 100) and the
    // failing row, which includes the very first row and rows 32 and 64.
    const std::vector<Case> cases = {
        {2, 1, 0, -1},  {2, 1, 1, -1},   {1, 1, 31, -1}, {2, 1, 32, -1}, {2, 1, 33, -1},
        {4, 0, 100, -1}, {4, 0, 40, 0}, {2, 1, 10, 5},  {4, 0, 33, 32}, {3, 1, 70, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " fields from " << c.first << ", " << c.rows
                                        << " rows, failing " << c.failingRow);
        DictTable filled(c.fields, c.first);
        DictTable made(c.fields, c.first);
        for (int row = 0; row < c.rows; ++row) {
            // The failing row is skipped in `filled` too, so both tables should still hold the
            // same entries.
            if (row == c.failingRow) {
                // Fails at its last field, after the others were read.
                EXPECT_THROW(made.appendEntry([&](int f) {
                    // appendEntry passes 0-based field numbers, so fields - 1 is the last field,
                    // read after all the others.
                    if (f == c.fields - 1)
                        throw AppError(13, QStringLiteral("test"), QStringLiteral("类型不匹配"));
                    return valueAt(row, f);
                }),
                             AppError);
                continue;
            }
            // addEntry returns the new entry's index; set takes 1-based field numbers, hence f +
            // 1.
            const int entry = filled.addEntry();
            for (int f = 0; f < c.fields; ++f)
                filled.set(f + 1, entry, valueAt(row, f));
            made.appendEntry([&](int f) { return valueAt(row, f); });
        }
        // With no rows added, as in the zero-row case, both tables must stay unsized.
        ASSERT_EQ(made.isSized(), filled.isSized());
        EXPECT_EQ(made.count(), filled.count());
        if (!filled.isSized()) {
            // Asking an unsized table for its upper bound throws instead of answering.
            EXPECT_THROW((void)made.upperBound(), AppError);
            continue;
        }
        ASSERT_EQ(made.upperBound(), filled.upperBound());
        for (int e = filled.lowerBound(); e <= filled.upperBound(); ++e) {
            for (int f = 1; f <= c.fields; ++f) {
                const QVariant& want = filled.at(f, e);
                const QVariant& got = made.at(f, e);
                // Type and null-ness are checked apart from equality, because QString() and an
                // empty literal compare equal yet differ in null-ness.
                EXPECT_EQ(got.metaType(), want.metaType()) << "entry " << e << " field " << f;
                EXPECT_EQ(got.isNull(), want.isNull()) << "entry " << e << " field " << f;
                EXPECT_EQ(got, want) << "entry " << e << " field " << f;
            }
        }
        EXPECT_THROW(made.at(1, made.upperBound() + 1), AppError);
        EXPECT_THROW(made.at(c.fields + 1, made.lowerBound()), AppError);
    }
}

TEST_F(DictionariesTest, EmptyDictionariesLeaveTheirTablesUnsized)
{
    // Emptying every dictionary a start-up or order-window loader reads.
    for (const char* table : {"hiscomm.dbo.dept_dict", "hiscomm.dbo.inp_fee_class", "hiscomm.dbo.price_item_class",
                              "phamstorenew.dbo.material_supplier_catalog", "phamstorenew.dbo.pham_supplier_catalog",
                              "hiscomm.dbo.charge_type_dict", "hiscomm.dbo.perform_freq",
                              "hiscomm.dbo.administration"})
        store->execute(QStringLiteral("delete from ") + QString::fromLatin1(table));
    // Preset to a nonzero value, so the check below proves the load writes 0 and does not just
    // leave the old count.
    gDeptCount = 7;  // an empty department dictionary sets the count to 0

    loadDictionaries();

    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(gDeptCount, 0);
    EXPECT_TRUE(gPriceClasses.empty());
    for (const DictTable* t : {&gDepts, &gInpClasses, &gMaterialSuppliers, &gPhamSuppliers, &gChargeTypes,
                               &gFreqTable, &gAdminTable}) {
        EXPECT_FALSE(t->isSized());
        EXPECT_THROW((void)t->upperBound(), AppError);
    }
}

// A load again takes the place of what was loaded: a dictionary with fewer
// rows gives fewer entries; one emptied since, or one that cannot be read
// (reported), leaves the table as it was.
TEST_F(DictionariesTest, ALoadAgainReplacesTheTableUnlessItFindsNoRows)
{
    // Each table is fully loaded first, so every case starts from a table holding more entries
    // than the shrunk dictionary.
    loadDictionaries();
    struct Case {
        const char* table;
        const char* fewer;  // what leaves the dictionary fewer rows
        std::function<void()> load;
        const DictTable& t;
        int upperWithFewer;
        QString lastWithFewer;
    };
    // Each case gives a condition that leaves fewer rows, the loader to run, and the expected
    // upper bound and last value. Example: deleting frequencies with serial_no > 3 leaves entries
    // 0 to 2, the last being "tid".
    const std::vector<Case> cases = {
        {"hiscomm.dbo.perform_freq", "serial_no > 3", LoadFreqAndAdministration, gFreqTable, 2, "tid"},
        {"hiscomm.dbo.administration", "serial_no > 2", LoadFreqAndAdministration, gAdminTable, 1, "肌肉注射"},
        {"hiscomm.dbo.dept_dict", "dept_code > '0400'", InitDeptArray, gDepts, 4, "0400"},
        {"hiscomm.dbo.charge_type_dict", "charge_type_name <> '自费'", LoadChargeTypes, gChargeTypes, 1, "自费"},
        {"phamstorenew.dbo.pham_supplier_catalog", "supplier_id > 'F001'", LoadPhamSuppliers, gPhamSuppliers, 1,
         "F001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ui.clear();
        const QString table = QString::fromLatin1(c.table);
        store->execute("delete from " + table + " where " + QString::fromUtf8(c.fewer));
        c.load();
        EXPECT_EQ(c.t.upperBound(), c.upperWithFewer);
        // Department and supplier tables hold the code in field 2; the others are checked on field
        // 1.
        const int field = table.contains("dept") || table.contains("supplier") ? 2 : 1;
        EXPECT_EQ(c.t.at(field, c.upperWithFewer).toString(), c.lastWithFewer);

        // Renaming the table makes the loader fail to read it. The name drops its middle part:
        // "hiscomm.dbo.dept_dict" becomes "hiscomm.dept_dict rename to gone".
        store->execute("alter table " + table.section('.', 0, 0) + '.' + table.section('.', 2) + " rename to gone");
        c.load();
        // The unreadable table is reported once, and the entries from the load before stay in
        // place.
        EXPECT_EQ(ui.shown.size(), 1u);
        store->execute("alter table " + table.section('.', 0, 0) + ".gone rename to " + table.section('.', 2));
        store->execute("delete from " + table);
        // An empty dictionary adds no second report, still one in all, and leaves the table as the
        // earlier load left it.
        c.load();
        EXPECT_EQ(ui.shown.size(), 1u) << ui.lastText().toStdString();
        EXPECT_EQ(c.t.upperBound(), c.upperWithFewer);
        EXPECT_EQ(c.t.at(field, c.upperWithFewer).toString(), c.lastWithFewer);
    }
    // The department load that found no rows set the count to 0, even though gDepts still holds
    // four entries.
    EXPECT_EQ(gDeptCount, 0);  // the count goes with the rows found
}

TEST_F(DictionariesTest, ThreeFrequenciesGiveEntriesZeroToTwo)
{
    // Three frequency rows remain, so entries run from 0 to 2.
    store->execute("delete from hiscomm.dbo.perform_freq where serial_no > 3");
    LoadFreqAndAdministration();
    EXPECT_EQ(gFreqTable.lowerBound(), 0);
    EXPECT_EQ(gFreqTable.upperBound(), 2);
    EXPECT_EQ(gFreqTable.at(1, 2).toString(), "tid");
    EXPECT_EQ(gFreqTable.at(2, 2).toInt(), 3);
}

TEST_F(DictionariesTest, DictionariesPastSixteenBitCountsLoadWhole)
{
    // 33000 is past 32767, the largest signed 16-bit count.
    const int n = 33000;
    store->execute("delete from phamstorenew.dbo.pham_supplier_catalog");
    insertRows("phamstorenew.dbo.pham_supplier_catalog", {"supplier_id", "supplier"}, n,
               [](int i) { return QVariantList{QStringLiteral("S%1").arg(i, 6, 10, QChar('0')), "供应商"}; });
    // These are added to the existing twelve frequencies; serial_no values from 100 up place them
    // after those twelve.
    insertRows("hiscomm.dbo.perform_freq",
               {"freq_desc", "freq_counter", "freq_interval", "freq_interval_units", "serial_no"}, n,
               [](int i) { return QVariantList{QStringLiteral("x%1").arg(i), 1, 1, "日", 100 + i}; });

    LoadPhamSuppliers();
    LoadFreqAndAdministration();

    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(gPhamSuppliers.upperBound(), n);
    // Supplier entries start at 1, so entry n holds row n - 1: S032999.
    EXPECT_EQ(gPhamSuppliers.at(2, n).toString(), QStringLiteral("S%1").arg(n - 1, 6, 10, QChar('0')));
    // Twelve existing entries from 0 plus n new ones end at 12 + n - 1 = 33011.
    EXPECT_EQ(gFreqTable.upperBound(), 12 + n - 1);
    EXPECT_EQ(GetPhamSupplierName(QStringLiteral("S032999")), "供应商");
}

TEST_F(DictionariesTest, ALoaderWhoseServerIsMissingReportsAndTheNextStillLoads)
{
    struct Case {
        const char* progId;
        std::function<void()> load;
        QString source;
        QString description;
        std::function<bool()> loaded;
    };
    // Each case gives the server name made uncreatable, its loader, the Source expected in the log
    // line, the exact box text, and a check of whether its table was filled.
    const std::vector<Case> cases = {
        {"Tarvello.Depts", InitDeptArray, "Common", "InitDeptArray 不能创建对象 Tarvello.depts",
         [] { return gDepts.isSized(); }},
        {"Tarvello.PriceItems", GetPriceItems, "Common", "GetPriceItems 不能创建对象 Tarvlo.PriceItems",
         [] { return !gPriceClasses.empty(); }},
        {"Tarvello.InpClasses", GetInpClasses, "Common", "GetInpClasses 不能创建对象Tarvello.InpClasses",
         [] { return gInpClasses.isSized(); }},
        {"Thistrel20.Pham_Supplier_Catalog", LoadMaterialSuppliers, "Common",
         "LoadMaterialSuppliers 不能创建对象Thistrel20.Pham_Supplier_Catalog", [] { return gMaterialSuppliers.isSized(); }},
        {"Vendrel20.Pham_Supplier_Catalog", LoadPhamSuppliers, "Common",
         "LoadPhamSuppliers 不能创建对象Vendrel20.Pham_Supplier_Catalog", [] { return gPhamSuppliers.isSized(); }},
        {"Tarvello.SQLExcute", LoadChargeTypes, "Common", "LoadChargeTypes 不能创建对象Tarvello.SQLExcute",
         [] { return gChargeTypes.isSized(); }},
        {"Tarvello.Administration", LoadFreqAndAdministration, "Common",
         "LoadFreqAndAdministration 不能创建对象Tarvello.Administration",
         [] { return gFreqTable.isSized() || gAdminTable.isSized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        // Each case starts unloaded, so the check after the failed load sees only what that load
        // did.
        resetDictionaries();
        ui.clear();
        // The named server fails to be created until the flag is cleared right after the load, so
        // the second load can create it.
        ServerTestHooks::setNotCreatable(c.progId, true);
        c.load();
        ServerTestHooks::setNotCreatable(c.progId, false);
        // The module stays in the log line; the nurse reads the program title.
        ASSERT_TRUE(oneCriticalBox(ui, programTitle(), c.description));
        QFile log(logFilePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The log's last line starts with the quoted Source followed by a space.
        EXPECT_TRUE(fromAnsi(log.readAll()).trimmed().split(QLatin1Char('\n')).last().startsWith(
            QStringLiteral("\"错误Source:") + c.source + QLatin1Char(' ')));
        EXPECT_FALSE(c.loaded());
        // Start-up goes on, and the next load finds the server again.
        c.load();
        EXPECT_TRUE(c.loaded());
        // Still one box: the successful second load reports nothing.
        EXPECT_EQ(ui.shown.size(), 1u);
    }
}

TEST_F(DictionariesTest, DepartmentNamesCompareCodesInUpperCase)
{
    // Stored with an upper-case code, so the case-insensitive lookups below have something to
    // match.
    store->execute("insert into hiscomm.dbo.dept_dict (dept_code, dept_name, input_code, clinic_attr)"
                   " values ('AB01', '康复科', 'KFK', '0')");
    // Before loading nothing is found, and nothing is reported.
    EXPECT_EQ(GetDeptName("0301"), "");
    // The department table is loaded only here, after the insert, so AB01 is among its entries.
    InitDeptArray();

    struct Case {
        QString code;
        QString name;
    };
    const std::vector<Case> cases = {
        {"0301", "内科一"},
        {"ab01", "康复科"},  // the stored code is upper case
        {"Ab01", "康复科"},
        {"", ""},
        {"   ", ""},
        {" 0301", ""},  // codes are not trimmed
        {"0301 ", ""},
        {"9999", ""},
    };
    // The given code is upper-cased before matching but never trimmed, so a code with spaces or an
    // unknown code gives empty text.
    for (const Case& c : cases)
        EXPECT_EQ(GetDeptName(c.code), c.name) << c.code.toStdString();
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(DictionariesTest, ClassAndSupplierLookups)
{
    struct Case {
        const char* what;
        std::function<QString()> lookup;
        QString expected;
    };
    // Never loaded: the price-class lookup answers empty text and reports
    // nothing; the fee-class and supplier lookups fail into their caller.
    EXPECT_EQ(GetPriceClassName("A"), "");
    EXPECT_TRUE(ui.shown.empty());
    // Each lookup of an unloaded table must throw AppError 9 with the subscript description, not
    // return empty text.
    for (const auto& fails : std::vector<std::function<void()>>{[] { (void)GetInpClassName("01"); },
                                                                [] { (void)GetPhamSupplierName("F001"); }}) {
        try {
            fails();
            ADD_FAILURE() << "an unloaded table must fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, 9);
            EXPECT_EQ(e.Description, "下标越界");
        }
    }
    EXPECT_TRUE(ui.shown.empty());

    loadDictionaries();
    // Unlike department codes, price-class and supplier codes match only in the case given, and
    // fee-class codes only as stored, with no zero-padding.
    const std::vector<Case> cases = {
        {"price class", [] { return GetPriceClassName("C"); }, "检验"},
        {"price class, other case", [] { return GetPriceClassName("c"); }, ""},
        {"price class, unknown", [] { return GetPriceClassName("Q"); }, ""},
        {"fee class", [] { return GetInpClassName("05"); }, "治疗费"},
        {"fee class, not padded", [] { return GetInpClassName("5"); }, ""},
        {"fee class, blank", [] { return GetInpClassName(""); }, ""},
        {"supplier", [] { return GetPhamSupplierName("F002"); }, "华润医药商业有限公司"},
        {"supplier, other case", [] { return GetPhamSupplierName("f002"); }, ""},
        {"material supplier id is not a drug supplier", [] { return GetPhamSupplierName("M001"); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(), c.expected) << c.what;
}

TEST_F(DictionariesTest, WardDepartmentLists)
{
    // A code holding a quote goes in as it is, undoubled.
    store->execute("insert into hiscomm.dbo.dept_vs_ward (dept_code, ward_code) values ('O''1', '0500')");
    struct Case {
        QString ward;
        QString condition;
        QString literal;
    };
    // The condition joins the ward's quoted department codes with commas. For plain codes the
    // literal is that condition with each quote doubled and wrapped in quotes, e.g. '0401' gives
    // '''0401'''.
    const std::vector<Case> cases = {
        {Demo::WardCode, "'0301','0302'", "'''0301'',''0302'''"},
        {"0400", "'0401'", "'''0401'''"},
        {"0500", "'O'1'", "'''O'1'''"},
        {"9999", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ward.toStdString());
        EXPECT_EQ(GetWardDeptCondition(c.ward), c.condition);
        EXPECT_EQ(GetWardDeptLiteral(c.ward), c.literal);
        // A ward without departments: an empty condition, and no literal
        // at all (null), as they have always been given.
        EXPECT_FALSE(GetWardDeptCondition(c.ward).isNull());
        // The literal is null exactly when the ward has no departments.
        EXPECT_EQ(GetWardDeptLiteral(c.ward).isNull(), c.literal.isEmpty());
    }
    EXPECT_TRUE(ui.shown.empty());

    // Every lookup that cannot create the server answers "''" and shows its own box, so two calls
    // give two boxes.
    ServerTestHooks::setNotCreatable("Tarvello.DeptVsWard", true);
    EXPECT_EQ(GetWardDeptCondition(Demo::WardCode), "''");
    EXPECT_EQ(GetWardDeptLiteral(Demo::WardCode), "''");
    ASSERT_EQ(ui.shown.size(), 2u);
    for (const UiRecorder::Shown& s : ui.shown) {
        EXPECT_EQ(s.title, programTitle());
        EXPECT_EQ(s.text, "不能创建对象 Tarvello.DeptVsWard!");
    }
}

// Both lists from one read are the lists read apart, and a failed read
// reports as reading them apart does: once for each list.
TEST_F(DictionariesTest, WardDepartmentListsReadTogether)
{
    store->execute("insert into hiscomm.dbo.dept_vs_ward (dept_code, ward_code) values ('O''1', '0500')");
    for (const QString& ward : {QString(Demo::WardCode), QStringLiteral("0400"), QStringLiteral("0500"),
                               QStringLiteral("9999"), QString()}) {
        SCOPED_TRACE(ward.toStdString());
        // Preset to "x" to show that GetWardDeptLists overwrites both outputs, even for a ward
        // with no departments.
        QString condition = "x", literal = "x";
        GetWardDeptLists(ward, condition, literal);
        EXPECT_EQ(condition, GetWardDeptCondition(ward));
        EXPECT_EQ(literal, GetWardDeptLiteral(ward));
    }
    EXPECT_TRUE(ui.shown.empty());

    ServerTestHooks::setNotCreatable("Tarvello.DeptVsWard", true);
    QString condition, literal;
    GetWardDeptLists(Demo::WardCode, condition, literal);
    EXPECT_EQ(condition, "''");
    EXPECT_EQ(literal, "''");
    // One combined read still shows two boxes, matching the two separate calls.
    ASSERT_EQ(ui.shown.size(), 2u);
    for (const UiRecorder::Shown& s : ui.shown) {
        EXPECT_EQ(s.title, programTitle());
        EXPECT_EQ(s.text, "不能创建对象 Tarvello.DeptVsWard!");
    }
}

TEST_F(DictionariesTest, WardOfADepartment)
{
    struct Case {
        QString dept;
        QString ward;
    };
    // A department with no ward row returns itself as the ward, and an empty code returns empty
    // text.
    const std::vector<Case> cases = {
        {Demo::Dept1, Demo::WardCode},
        {Demo::Dept2, Demo::WardCode},
        {"0401", "0400"},
        {Demo::WestPharmacy, Demo::WestPharmacy},  // no ward row: the department is its own ward
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWardByDept(c.dept), c.ward) << c.dept.toStdString();
    EXPECT_TRUE(ui.shown.empty());

    // A failed lookup never fails towards the caller: the department stands in.
    ServerTestHooks::setNotCreatable("Tarvello.DeptVsWard", true);
    // When the server cannot be created, the department comes back as the answer, and exactly one
    // critical box is shown.
    EXPECT_EQ(GetWardByDept(Demo::Dept1), Demo::Dept1);
    ASSERT_TRUE(oneCriticalBox(ui, programTitle(), "不能创建对象 Tarvello.DeptVsWard!"));
}

}  // namespace
