/*
 * Tests how system parameters are loaded and how dictionaries are copied. GetSysParam fills a
 * SysParam record from per-user settings saved with SaveSetting, from the hospital configuration
 * row and from the ward's department list, and then reads the nurse-station switches.
 * GetNurseStationParams and GetGlobalSwitches turn rows of the global parameter table into global
 * flags, and TransferInput copies dictionary files from an input folder to a target folder. Each
 * test starts from a fresh ProgramFolderTest with settings redirected to a temporary folder.
 * UiRecorder collects every box shown and logText reads the program log, so tests can assert on
 * both. ServerTestHooks::setNotCreatable makes a named server object fail to be created, which
 * drives the error paths.
 */
#include "support/ProgramFolderTest.h"

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "servers/TransfersFile.h"
#include "support/MessageBoxes.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace {

// Application key used with SaveSetting; the tests only pass when GetSysParam reads settings saved
// under this key.
const QString App = QStringLiteral("Nuvarel");

// CostSheetOn and the nurse-station switches, to compare in one go.
struct SwitchState {
    // Field order is positional: switches(), noRows() and PrintTo all list the flags in this same
    // order, so a new flag must be added at the same place in all four.
    bool costSheetOn, orderDelete, orderVerify, costDept, costRed, orderCancel, prescAdd, prescCancel, orderStop,
        orderPrint, materialCost, submitTime, dischargeNotice;
    // Member-wise equality lets one EXPECT_EQ compare all thirteen flags at once.
    bool operator==(const SwitchState&) const = default;
};

// googletest finds this overload by argument lookup and uses it in failure messages, printing one
// digit per flag; noRows() prints as 1111111111101.
void PrintTo(const SwitchState& s, std::ostream* os)
{
    for (bool b : {s.costSheetOn, s.orderDelete, s.orderVerify, s.costDept, s.costRed, s.orderCancel, s.prescAdd,
                   s.prescCancel, s.orderStop, s.orderPrint, s.materialCost, s.submitTime, s.dischargeNotice})
        *os << (b ? '1' : '0');
}

// Takes a snapshot of the globals as they are when called. CostSheetOn lives in gSysParam, while
// the other twelve flags are free globals.
SwitchState switches()
{
    return {gSysParam.CostSheetOn, gSwOrderDelete, gSwOrderVerify, gSwCostDept, gSwCostRed, gSwOrderCancel,
            gSwPrescAdd, gSwPrescCancel, gSwOrderStop, gSwOrderPrint, gSwMaterialCost, gSwSubmitTime,
            gSwDischargeNotice};
}

// What no rows at all give: everything on but the submit time.
SwitchState noRows()
{
    // The single false is the twelfth entry, submitTime; every other switch is on.
    return {true, true, true, true, true, true, true, true, true, true, true, false, true};
}

// Fixture shared by every test here. Each test gets empty settings and reset dictionaries, so no
// test sees values saved by another.
class SysParamsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, because programDir and store used below come from it.
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        // Settings written by SaveSetting now go to the temporary folder, which starts empty; this
        // is why the first test sees every default.
        setSettingsFolderForTests(settingsDir.path());
        resetDictionaries();
    }

    void TearDown() override
    {
        // Clears the redirect before settingsDir is destroyed with the fixture, so nothing later
        // writes into a deleted folder.
        setSettingsFolderForTests(QString());
        ProgramFolderTest::TearDown();
    }

    // The log is written in the ANSI code page.
    QString logText() const
    {
        QFile f(programDir.filePath("Nuvarel.log"));
        // A missing or unreadable log gives an empty string, which tests take to mean "nothing was
        // logged".
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }

    // Leaves only the given nurse-station rows in the parameter table.
    void setNurseRows(const std::vector<std::pair<QString, QVariant>>& rows)
    {
        // LIKE with the trailing % removes every row whose name starts with the nurse-station
        // prefix, including demo rows and rows from an earlier loop case. Passing an empty vector
        // therefore leaves no such row.
        store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name like '护士工作站%'");
        // Rows are inserted in vector order; the duplicate-row test relies on the query returning
        // them in this order.
        for (const auto& [name, value] : rows)
            store->execute("insert into hiscomm.dbo.global_parame_setup (parame_name, parame_value) values (?, ?)",
                           {name, value});
    }

    void setParam(const QString& name, const QVariant& value)
    {
        // Delete then insert keeps one row per exact name, so calling this again replaces the
        // value instead of adding a second row.
        store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name = ?", {name});
        store->execute("insert into hiscomm.dbo.global_parame_setup (parame_name, parame_value) values (?, ?)",
                       {name, value});
    }

    // QTemporaryDir removes its folder when the fixture is destroyed; isValid is checked in SetUp.
    QTemporaryDir settingsDir;
    // Records every box the code under test shows: its title, text, buttons and icon.
    UiRecorder ui;
};

// ---------------------------------------------------------------- GetSysParam

TEST_F(SysParamsTest, EmptyRegistryGivesEveryDefault)
{
    // Nothing has been saved to the settings, so each field takes its default. Hospital and the
    // two limits come from the demo hospital configuration row instead.
    GetSysParam(gSysParam);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    const SysParam& R = gSysParam;
    struct Case {
        const char* field;
        QVariant actual;
        QVariant expected;
    };
    // Every value is wrapped in a QVariant and compared by its string form, so integers, colours,
    // booleans and strings are checked the same way; false compares as "false".
    const std::vector<Case> cases = {
        {"Alert_Limit", R.Alert_Limit.toString(), "500"},
        {"Stop_Limit", R.Stop_Limit.toString(), "100"},
        {"Hospital", R.Hospital, Demo::Hospital},
        {"ExecSheetLines", R.ExecSheetLines, 16},
        // A4, whose page holds the 28 lines (16K's would not).
        {"PrintMode", R.PrintMode, 1},
        {"PrintLines", R.PrintLines, 28},
        {"LongRule", R.LongRule, 0},
        {"TempRule", R.TempRule, 0},
        {"LongExecTime", R.LongExecTime, 0},
        {"TempExecTime", R.TempExecTime, 0},
        {"NoNurseSign", R.NoNurseSign, 0},
        {"NoDoctorSign", R.NoDoctorSign, 0},
        {"NoCopyNurse", R.NoCopyNurse, 0},
        {"PrintCopyColumn", R.PrintCopyColumn, 0},
        {"CopyExecTime", R.CopyExecTime, 0},
        {"Ward_Code", R.Ward_Code, ""},
        {"Ward_Name", R.Ward_Name, ""},
        {"WardDeptList", R.WardDeptList, ""},
        {"WardDeptLiteral", R.WardDeptLiteral, ""},
        {"MoneyOkColor", R.MoneyOkColor, 0x8000000Fu},
        {"MoneyAlertColor", R.MoneyAlertColor, 0xFF0000u},
        {"MoneyStopColor", R.MoneyStopColor, 0x0000FFu},
        {"NewOrderColor", R.NewOrderColor, 0xFFFFFFu},
        {"TempExecColor", R.TempExecColor, 0x00C800u},
        {"TempStopColor", R.TempStopColor, 0x0000FFu},
        {"LongOrderColor", R.LongOrderColor, 0x00FFFFu},
        {"CancelledColor", R.CancelledColor, 0u},
        {"InputPath", R.InputPath, ""},
        {"AppPath", R.AppPath, programDir.path()},
        {"Inject", R.Inject, ""},
        {"Transfusion", R.Transfusion, ""},
        {"Dose", R.Dose, ""},
        {"List1", R.List1, ""},
        {"Title1", R.Title1, "自定义I"},
        {"List2", R.List2, ""},
        {"Title2", R.Title2, "自定义II"},
        {"PrescOutp", R.PrescOutp, "I"},
        {"PrescWest", R.PrescWest, "A"},
        {"PrescActualQty", R.PrescActualQty, 0},
        {"RegCardPrintNote", R.RegCardPrintNote, "0"},
        {"RegCardLines", R.RegCardLines, 33},
        {"RegCardTitleLines", R.RegCardTitleLines, 5},
        {"InfCardLines", R.InfCardLines, 40},
        {"InfCardTitleLines", R.InfCardTitleLines, 5},
        {"InfCardThreeCols", R.InfCardThreeCols, "0"},
        {"DispDeptName", R.DispDeptName, ""},
        {"DispDeptCode", R.DispDeptCode, ""},
        {"DispDeptFlag", R.DispDeptFlag, false},
        {"WestName", R.WestName, ""},
        {"WestCode", R.WestCode, ""},
        {"ChineseName", R.ChineseName, ""},
        {"ChineseCode", R.ChineseCode, ""},
        {"LsNurse", gLaunch.LsNurse, ""},
        {"PPaperHeight", R.PPaperHeight, "210"},
        {"PPaperWidth", R.PPaperWidth, "130"},
        {"PpaperLeft", R.PpaperLeft, "10"},
        {"pPaperRight", R.pPaperRight, "10"},
        {"pPaperTop", R.pPaperTop, "20"},
        {"pPaperBottom", R.pPaperBottom, "10"},
    };
    // The field name goes into each failure message, so one failing field does not hide the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual.toString(), c.expected.toString()) << c.field;

    // The nurse-station rows were read at the end: the demo charges red
    // reversals (row 1) and shows the submit time.
    EXPECT_TRUE(gSwCostRed);
    EXPECT_TRUE(gSwSubmitTime);
    // Being off here while noRows() has it on shows that the demo data holds a material-cost row
    // that turns it off.
    EXPECT_FALSE(gSwMaterialCost);
}

// Section and key names match whatever their letter case. Numeric values are trimmed and
// converted: "1.0" gives 1, " 30 " gives 30, "0028" gives 28 and "2.5" gives 2.
TEST_F(SysParamsTest, SettingsAreFoundWhateverTheCaseOfTheirNames)
{
    struct Case {
        QString section, key, value;
        std::function<QString()> field;
    };
    const std::vector<Case> cases = {
        {"SETTING", "inputpath", "/srv/input", [] { return gSysParam.InputPath; }},
        {"Setting", "lsnurse", "ward-pc-3", [] { return gLaunch.LsNurse; }},
        {"setting", "WESTCODE", Demo::WestPharmacy, [] { return gSysParam.WestCode; }},
        {"setting", "westname", "西药房", [] { return gSysParam.WestName; }},
        {"SeTTing", "ChineseCode", Demo::ChinesePharmacy, [] { return gSysParam.ChineseCode; }},
        {"setting", "chinesename", "中药房", [] { return gSysParam.ChineseName; }},
        {"setting", "Ppapertop", "25", [] { return gSysParam.pPaperTop; }},
        {"SETTING", "ppaperheight", "297", [] { return gSysParam.PPaperHeight; }},
        {"Setting", "Ppaperright", "12", [] { return gSysParam.pPaperRight; }},
        {"病区", "WARD_CODE", Demo::WardCode, [] { return gSysParam.Ward_Code; }},
        {"病区", "ward_name", Demo::WardName, [] { return gSysParam.Ward_Name; }},
        {"医嘱打印设置", "打印行数", "40", [] { return QString::number(gSysParam.PrintLines); }},
        {"医嘱打印设置", "打印方式", "1.0", [] { return QString::number(gSysParam.PrintMode); }},
        {"执行单打印设置", "打印行数", " 30 ", [] { return QString::number(gSysParam.ExecSheetLines); }},
        {"输液卡", "每页行数", "50", [] { return QString::number(gSysParam.InfCardLines); }},
        {"自定义单据1", "标题", "皮试单", [] { return gSysParam.Title1; }},
        {"输液单", "transfusion", "静脉滴注", [] { return gSysParam.Transfusion; }},
        // Plain digits of any length, and numbers written otherwise.
        {"医嘱打印设置", "不打印护士签名", "0028", [] { return QString::number(gSysParam.NoNurseSign); }},
        {"医嘱打印设置", "不打印医生签名", "9999", [] { return QString::number(gSysParam.NoDoctorSign); }},
        {"医嘱打印设置", "不打印转抄护士", "32767", [] { return QString::number(gSysParam.NoCopyNurse); }},
        {"医嘱打印设置", "打印转抄栏", "-3", [] { return QString::number(gSysParam.PrintCopyColumn); }},
        {"医嘱打印设置", "转抄医嘱打印执行时间", "2.5", [] { return QString::number(gSysParam.CopyExecTime); }},
        {"输液登记卡", "每页行数", "2147483647", [] { return QString::number(gSysParam.RegCardLines); }},
        {"输液登记卡", "标题行数", "123456789", [] { return QString::number(gSysParam.RegCardTitleLines); }},
    };
    // All settings are saved before a single load, so every case is read in the same GetSysParam
    // call.
    for (const Case& c : cases)
        SaveSetting(App, c.section, c.key, c.value);

    GetSysParam(gSysParam);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Kept in the same order as cases, because the loop pairs the two lists by index. The
    // converted entries are the ones that differ from the saved text, such as "1" for "1.0".
    const QStringList expected = {"/srv/input", "ward-pc-3", Demo::WestPharmacy, "西药房", Demo::ChinesePharmacy,
                                  "中药房", "25", "297", "12", Demo::WardCode, Demo::WardName, "40", "1", "30",
                                  "50", "皮试单", "静脉滴注", "28", "9999", "32767", "-3", "2",
                                  "2147483647", "123456789"};
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].field(), expected[int(i)]) << cases[i].section.toStdString() << "/"
                                                      << cases[i].key.toStdString();
    // The ward's departments follow the ward read from the settings.
    EXPECT_EQ(gSysParam.WardDeptList, "'0301','0302'");
    EXPECT_EQ(gSysParam.WardDeptLiteral, "'''0301'',''0302'''");
}

// Every setting stored with a value of its own lands in its own field (of
// the record being filled, or of the program's own record and launch).
TEST_F(SysParamsTest, EverySettingReadsItsOwnKeyIntoItsOwnField)
{
    // A record other than gSysParam shows which settings go into the record passed in and which
    // always go into the global record (P) and gLaunch.
    SysParam other;
    const SysParam& R = other;
    const SysParam& P = gSysParam;
    auto n = [](qint64 v) { return QString::number(v); };
    struct Case {
        QString section, key, value;
        std::function<QString()> field;
    };
    // Each value is distinct, so a key read into the wrong field would show up as a mismatch.
    const std::vector<Case> cases = {
        {"执行单打印设置", "打印行数", "101", [&] { return n(R.ExecSheetLines); }},
        {"医嘱打印设置", "打印方式", "102", [&] { return n(R.PrintMode); }},
        {"医嘱打印设置", "打印行数", "103", [&] { return n(R.PrintLines); }},
        {"医嘱打印设置", "长期医嘱打横线", "104", [&] { return n(R.LongRule); }},
        {"医嘱打印设置", "临时医嘱打横线", "105", [&] { return n(R.TempRule); }},
        {"医嘱打印设置", "长期医嘱打印执行时间", "106", [&] { return n(R.LongExecTime); }},
        {"医嘱打印设置", "临时医嘱打印执行时间", "107", [&] { return n(R.TempExecTime); }},
        {"医嘱打印设置", "不打印护士签名", "108", [&] { return n(R.NoNurseSign); }},
        {"医嘱打印设置", "不打印医生签名", "109", [&] { return n(R.NoDoctorSign); }},
        {"医嘱打印设置", "不打印转抄护士", "110", [&] { return n(R.NoCopyNurse); }},
        {"医嘱打印设置", "打印转抄栏", "111", [&] { return n(R.PrintCopyColumn); }},
        {"医嘱打印设置", "转抄医嘱打印执行时间", "112", [&] { return n(R.CopyExecTime); }},
        {"病区", "Ward_Code", Demo::WardCode, [&] { return R.Ward_Code; }},
        {"病区", "Ward_Name", "病区名", [&] { return R.Ward_Name; }},
        {"setting", "InputPath", "/srv/in", [&] { return R.InputPath; }},
        {"注射单", "Inject", "inject", [&] { return R.Inject; }},
        {"输液单", "Transfusion", "transfusion", [&] { return R.Transfusion; }},
        {"服药单", "Dose", "dose", [&] { return R.Dose; }},
        {"自定义单据1", "List1", "list1", [&] { return R.List1; }},
        {"自定义单据1", "标题", "title1", [&] { return R.Title1; }},
        {"自定义单据2", "List2", "list2", [&] { return R.List2; }},
        {"自定义单据2", "标题", "title2", [&] { return R.Title2; }},
        {"临床处方", "门诊", "outp", [&] { return R.PrescOutp; }},
        {"临床处方", "西药", "west", [&] { return R.PrescWest; }},
        {"临床处方", "实际数量", "113", [&] { return n(R.PrescActualQty); }},
        {"输液登记卡", "打印医嘱说明", "note", [&] { return R.RegCardPrintNote; }},
        {"输液登记卡", "每页行数", "114", [&] { return n(R.RegCardLines); }},
        {"输液登记卡", "标题行数", "115", [&] { return n(R.RegCardTitleLines); }},
        {"输液卡", "每页行数", "116", [&] { return n(R.InfCardLines); }},
        {"输液卡", "标题行数", "117", [&] { return n(R.InfCardTitleLines); }},
        {"输液卡", "分三栏", "three", [&] { return R.InfCardThreeCols; }},
        {"摆药科室", "摆药科室名称", "dispname", [&] { return R.DispDeptName; }},
        {"摆药科室", "摆药科室代码", "dispcode", [&] { return R.DispDeptCode; }},
        {"摆药科室", "摆药科室标志", "-1", [&] { return QString(R.DispDeptFlag ? "on" : "off"); }},
        {"setting", "WestName", "westname", [&] { return P.WestName; }},
        {"setting", "WestCode", "westcode", [&] { return P.WestCode; }},
        {"setting", "ChineseName", "chinesename", [&] { return P.ChineseName; }},
        {"setting", "ChineseCode", "chinesecode", [&] { return P.ChineseCode; }},
        {"setting", "LsNurse", "nurse", [&] { return gLaunch.LsNurse; }},
        {"Setting", "PPaperHeight", "h", [&] { return P.PPaperHeight; }},
        {"Setting", "PPaperWidth", "w", [&] { return P.PPaperWidth; }},
        {"Setting", "PpaperLeft", "l", [&] { return P.PpaperLeft; }},
        {"Setting", "pPaperRight", "r", [&] { return P.pPaperRight; }},
        {"Setting", "pPaperTop", "t", [&] { return P.pPaperTop; }},
        {"Setting", "pPaperBottom", "b", [&] { return P.pPaperBottom; }},
    };
    for (const Case& c : cases)
        SaveSetting(App, c.section, c.key, c.value);

    // GetSysParam is given the other record; the P and gLaunch cases check what still reaches the
    // globals.
    GetSysParam(other);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    for (const Case& c : cases) {
        // The flag is stored as "-1" and reads as true, so it is compared as "on" and not as its
        // saved text.
        const QString expected = c.key == "摆药科室标志" ? QString("on") : c.value;
        EXPECT_EQ(c.field(), expected) << c.section.toStdString() << "/" << c.key.toStdString();
    }
    // The fields of the program's own record were not written into the other.
    EXPECT_TRUE(R.WestName.isNull());
    EXPECT_TRUE(R.PPaperHeight.isNull());
    EXPECT_EQ(R.WardDeptList, "'0301','0302'");
}

TEST_F(SysParamsTest, AValueThatDoesNotConvertTakesItsDefaultAndLoadingGoesOn)
{
    struct Case {
        QString section, key, value;
        std::function<qint64()> field;
        qint64 expected;
    };
    // Each value fails to convert, either because it is not a number or because it is too large
    // for its field. The field then takes its default, not zero and not what it held before.
    const std::vector<Case> cases = {
        {"医嘱打印设置", "打印行数", "abc", [] { return gSysParam.PrintLines; }, 28},
        {"医嘱打印设置", "打印方式", "", [] { return gSysParam.PrintMode; }, 1},
        {"医嘱打印设置", "打印转抄栏", "40000", [] { return gSysParam.PrintCopyColumn; }, 0},  // past 16 bits
        {"执行单打印设置", "打印行数", "十六", [] { return gSysParam.ExecSheetLines; }, 16},
        {"输液登记卡", "每页行数", "3e10", [] { return gSysParam.RegCardLines; }, 33},  // past 32 bits
        {"输液卡", "标题行数", "5行", [] { return gSysParam.InfCardTitleLines; }, 5},
        {"临床处方", "实际数量", "yes", [] { return gSysParam.PrescActualQty; }, 0},
        {"摆药科室", "摆药科室标志", "maybe", [] { return gSysParam.DispDeptFlag; }, 0},
    };
    for (const Case& c : cases)
        SaveSetting(App, c.section, c.key, c.value);
    // Saved after the bad values so the test can show that loading went on past them.
    SaveSetting(App, "病区", "Ward_Code", Demo::WardCode);
    SaveSetting(App, "setting", "WestName", "西药房");
    // Set to something other than the default, so reading 28 afterwards proves the default was
    // assigned instead of the old value kept.
    gSysParam.PrintLines = 99;

    GetSysParam(gSysParam);

    // A bad value is silent: no box is shown for it.
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(c.field(), c.expected) << c.section.toStdString() << "/" << c.key.toStdString();
    // Everything after the bad values was loaded all the same.
    EXPECT_EQ(gSysParam.Ward_Code, Demo::WardCode);
    EXPECT_EQ(gSysParam.WardDeptList, "'0301','0302'");
    EXPECT_EQ(gSysParam.MoneyAlertColor, rgbColor(0, 0, 255));
    EXPECT_EQ(gSysParam.WestName, "西药房");
    EXPECT_EQ(gSysParam.InfCardLines, 40);
    EXPECT_TRUE(gSysParam.CostSheetOn);
    EXPECT_TRUE(gSwCostRed);
}

TEST_F(SysParamsTest, BooleanSettingsTakeNumbersOrTheWords)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // Word forms are matched in any letter case, and any non-zero number counts as true, as with
    // -1 and a padded 2. An empty value gives false.
    const std::vector<Case> cases = {
        {"True", true}, {"true", true}, {"TRUE", true}, {"False", false}, {"false", false},
        {"1", true},    {"-1", true},   {"0", false},   {" 2 ", true},    {"", false},
    };
    for (const Case& c : cases) {
        SaveSetting(App, "摆药科室", "摆药科室标志", QString::fromUtf8(c.text));
        // Preset to the opposite of the expected value, so each reload has to write the flag for
        // the case to pass.
        gSysParam.DispDeptFlag = !c.expected;
        GetSysParam(gSysParam);
        EXPECT_EQ(gSysParam.DispDeptFlag, c.expected) << "'" << c.text << "'";
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SysParamsTest, HospitalConfiguration)
{
    // No configuration row: no limits, no name, the rest loads normally.
    gSysParam.Alert_Limit = Currency(7);
    gSysParam.Hospital = "old";
    // With no configuration row, the limits become an empty Currency and the name becomes empty,
    // while the rest of the record still loads normally.
    store->execute("delete from hiscomm.dbo.hospital_config");
    GetSysParam(gSysParam);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(gSysParam.Alert_Limit, Currency());
    EXPECT_EQ(gSysParam.Stop_Limit, Currency());
    EXPECT_EQ(gSysParam.Hospital, "");
    EXPECT_EQ(gSysParam.PrintLines, 28);

    // No server object: the error is reported and logged, nothing further
    // loads, and what the record held stays.
    resetSharedRecords();
    // A marker value: it stays 7 only if loading stops before print settings are read.
    gSysParam.PrintLines = 7;
    ServerTestHooks::setNotCreatable("Tarvello.HospitalConfige", true);
    GetSysParam(gSysParam);
    // The creation failure shows exactly one critical box under the program title and is logged
    // with the function name.
    ASSERT_TRUE(oneCriticalBox(ui, programTitle(), "不能创建对象 Tarvello.HospitalConfige!"));
    EXPECT_TRUE(logText().contains("错误Source:GetSysParam")) << logText().toStdString();
    EXPECT_EQ(gSysParam.PrintLines, 7);
    // The colour, CostSheetOn and the order-delete switch stay at their cleared values, which
    // shows nothing after the failed configuration read was loaded.
    EXPECT_EQ(gSysParam.MoneyAlertColor, 0u);
    EXPECT_FALSE(gSysParam.CostSheetOn);
    EXPECT_FALSE(gSwOrderDelete);
}

TEST_F(SysParamsTest, AnEmptyOrGarbledConfigurationFieldTakesItsDefaultAndLoadingGoesOn)
{
    struct Case {
        QVariant hospital, alert, stop;
        QString expectedHospital;
        Currency expectedAlert, expectedStop;
    };
    // The hospital's name is the row's key and is never empty.
    const std::vector<Case> cases = {
        {QVariant("一院"), QVariant(), QVariant(), "一院", Currency(), Currency()},
        {QVariant("一院"), QVariant(), QVariant(500), "一院", Currency(), Currency(500)},
        {QVariant("一院"), QVariant(100), QVariant(), "一院", Currency(100), Currency()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.hospital.toString() + "/" + c.alert.toString() + "/" + c.stop.toString()).toStdString());
        // Cleared each time, so every case starts from the same state and its boxes are its own.
        resetSharedRecords();
        ui.shown.clear();
        gSysParam.Alert_Limit = Currency(7);
        gSysParam.Stop_Limit = Currency(7);
        gSysParam.Hospital = "old";
        store->execute("delete from hiscomm.dbo.hospital_config");
        // Exactly one configuration row exists during each GetSysParam call.
        store->execute("insert into hiscomm.dbo.hospital_config (Hospital, Alert_Limit, Stop_Limit) values (?, ?, ?)",
                       {c.hospital, c.alert, c.stop});
        GetSysParam(gSysParam);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(gSysParam.Hospital, c.expectedHospital);
        EXPECT_EQ(gSysParam.Alert_Limit, c.expectedAlert);
        EXPECT_EQ(gSysParam.Stop_Limit, c.expectedStop);
        // The rest of the record and the switches are loaded all the same.
        EXPECT_EQ(gSysParam.PrintLines, 28);
        EXPECT_EQ(gSysParam.MoneyAlertColor, rgbColor(0, 0, 255));
        EXPECT_EQ(gSysParam.PPaperHeight, "210");
        EXPECT_TRUE(gSwOrderDelete);
    }
}

TEST_F(SysParamsTest, AFailedWardListStillLoadsTheRest)
{
    // A ward code is saved so the department lookup is actually attempted.
    SaveSetting(App, "病区", "Ward_Code", Demo::WardCode);
    ServerTestHooks::setNotCreatable("Tarvello.DeptVsWard", true);
    GetSysParam(gSysParam);
    // The test expects exactly two identical boxes for the one failed lookup.
    EXPECT_EQ(ui.texts(), QStringList({"不能创建对象 Tarvello.DeptVsWard!", "不能创建对象 Tarvello.DeptVsWard!"}));
    // When the lookup fails, both lists become a pair of quotes, and colours, paper sizes and
    // switches still load.
    EXPECT_EQ(gSysParam.WardDeptList, "''");
    EXPECT_EQ(gSysParam.WardDeptLiteral, "''");
    EXPECT_EQ(gSysParam.NewOrderColor, rgbColor(255, 255, 255));
    EXPECT_EQ(gSysParam.PPaperHeight, "210");
    EXPECT_TRUE(gSwOrderDelete);
}

// ------------------------------------------------------- nurse-station rows

TEST_F(SysParamsTest, EachNurseStationRowHasItsSense)
{
    using Set = std::function<void(SwitchState&)>;
    struct Case {
        QString row;
        QVariant value;
        Set expectedChange;  // applied to the no-rows state
    };
    // Builds a change that clears one flag through a pointer-to-member, so one helper serves every
    // switch.
    const auto off = [](bool SwitchState::*member) { return Set([member](SwitchState& s) { s.*member = false; }); };
    const Set same = [](SwitchState&) {};
    // A value equal to 1 as a number turns most switches off, including "1.0" and " 1"; 0, null
    // and other numbers such as 11 leave them on. Cost-red works the other way: it stays on with 1
    // and goes off with 0 or 2. Submit time can only be turned on.
    const std::vector<Case> cases = {
        {"护士工作站(计价单)", "1", off(&SwitchState::costSheetOn)},
        {"护士工作站(计价单)", "0", same},
        {"护士工作站(医嘱删除)", "1", off(&SwitchState::orderDelete)},
        {"护士工作站(医嘱删除)", "0", same},
        {"护士工作站(医嘱校对)", "1.0", off(&SwitchState::orderVerify)},
        {"护士工作站(计价单执行科室)", " 1", off(&SwitchState::costDept)},
        {"护士工作站(计价单冲红)", "1", same},
        {"护士工作站(计价单冲红)", "0", off(&SwitchState::costRed)},
        {"护士工作站(计价单冲红)", "2", off(&SwitchState::costRed)},
        {"护士工作站(医嘱作废)", "1", off(&SwitchState::orderCancel)},
        {"护士工作站(处方新增)", "1", off(&SwitchState::prescAdd)},
        {"护士工作站(处方作废)", "1", off(&SwitchState::prescCancel)},
        {"护士工作站(停医嘱)", "1", off(&SwitchState::orderStop)},
        {"护士工作站(医嘱打印)", "1", off(&SwitchState::orderPrint)},
        {"护士工作站(材料计价)", "1", off(&SwitchState::materialCost)},
        {"护士工作站(材料计价)", "11", same},
        {"护士工作站(输液卡打印单人打一页)", "1", same},
        {"护士工作站(医嘱提交时间)", "1", [](SwitchState& s) { s.submitTime = true; }},
        {"护士工作站(医嘱提交时间)", "0", same},
        {"护士工作站(出院通知)", "1", off(&SwitchState::dischargeNotice)},
        {"护士工作站(出院通知)", QVariant(), same},  // Null is not 1
        // The setting rows come back from the same query and are not switches.
        {"护士工作站(设置1)", "1", same},
        {"护士工作站(设置3)", "1", same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.row + "=" + c.value.toString()).toStdString());
        resetSharedRecords();
        // Each case leaves a single nurse-station row, so any change can only come from that row.
        setNurseRows({{c.row, c.value}});
        GetNurseStationParams(gSysParam);
        SwitchState expected = noRows();
        c.expectedChange(expected);
        EXPECT_EQ(switches(), expected);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }
}

// A row counts for a switch when a filter on its name would find it: trailing
// blanks do not count, and a name with more after it or other brackets is
// another name.
TEST_F(SysParamsTest, NurseStationRowsAreFoundByNameAsAFilterFindsThem)
{
    // Only names equal after trailing blanks are dropped count. The suffix "x" and the full-width
    // brackets make different names, so order stop and order print stay on.
    setNurseRows({{"护士工作站(医嘱删除)  ", "1"},
                  {"护士工作站(计价单冲红)   ", "0"},
                  {"护士工作站(停医嘱)x", "1"},
                  {"护士工作站（医嘱打印）", "1"}});
    GetNurseStationParams(gSysParam);
    SwitchState expected = noRows();
    expected.orderDelete = false;
    expected.costRed = false;
    EXPECT_EQ(switches(), expected);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A switch stored twice (a hospital's table without a key on the name): the
// first row the query gives decides, whatever the second holds.
TEST_F(SysParamsTest, ASwitchStoredTwiceTakesItsFirstRow)
{
    // The table is recreated without a key on the name, so two rows with the same name can be
    // inserted.
    store->execute("drop table hiscomm.dbo.global_parame_setup");
    store->execute("create table hiscomm.dbo.global_parame_setup (parame_name varchar(100), parame_value varchar(100))");
    struct Case {
        const char* row;
        const char* first;
        const char* second;
        bool SwitchState::*member;
        bool expected;
    };
    const Case cases[] = {
        {"护士工作站(医嘱删除)", "1", "0", &SwitchState::orderDelete, false},
        {"护士工作站(医嘱删除)", "0", "1", &SwitchState::orderDelete, true},
        {"护士工作站(计价单冲红)", "0", "1", &SwitchState::costRed, false},
        {"护士工作站(计价单冲红)", "1", "0", &SwitchState::costRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.first + " then " + c.second);
        resetSharedRecords();
        const QString name = QString::fromUtf8(c.row);
        // Two rows with the same name and opposite values. The first inserted one decides,
        // whichever value it holds.
        setNurseRows({{name, QString::fromLatin1(c.first)}, {name, QString::fromLatin1(c.second)}});
        GetNurseStationParams(gSysParam);
        SwitchState expected = noRows();
        // Only the duplicated switch differs from the no-rows state.
        expected.*c.member = c.expected;
        EXPECT_EQ(switches(), expected);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }
}

TEST_F(SysParamsTest, NoNurseStationRowsTurnEverySwitchOn)
{
    // Deletes every nurse-station row and inserts none.
    setNurseRows({});
    GetNurseStationParams(gSysParam);
    EXPECT_EQ(switches(), noRows());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SysParamsTest, AValueThatIsNoNumberLeavesItsSwitchAsWithoutTheRowAndTheRestIsRead)
{
    // The empty, alphabetic, non-ASCII and mixed values all fail to convert as numbers.
    for (const QString& value : {QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("是"), QStringLiteral("1a")}) {
        SCOPED_TRACE(value.toStdString());
        resetSharedRecords();
        setNurseRows({{"护士工作站(计价单)", value},
                      {"护士工作站(医嘱删除)", value},
                      {"护士工作站(计价单冲红)", value},
                      {"护士工作站(医嘱提交时间)", value},
                      {"护士工作站(出院通知)", "1"},
                      {"护士工作站(停医嘱)", "1"}});
        // The two rows holding "1" still turn their switches off, which shows the garbled rows
        // before them did not stop the read.
        GetNurseStationParams(gSysParam);
        // The cost-red switch is the one that a present row not holding 1
        // turns off; a garbled row must not do that.
        SwitchState expected = noRows();
        expected.dischargeNotice = false;
        expected.orderStop = false;
        EXPECT_EQ(switches(), expected);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }
}

// Once turned on, submit time stays on after a reload with "0", with no row or with a garbled
// value.
TEST_F(SysParamsTest, TheSubmitTimeSwitchIsNeverTurnedOffByAReload)
{
    setNurseRows({{"护士工作站(医嘱提交时间)", "1"}});
    GetNurseStationParams(gSysParam);
    EXPECT_TRUE(gSwSubmitTime);
    for (const auto& rows : std::vector<std::vector<std::pair<QString, QVariant>>>{
             {{"护士工作站(医嘱提交时间)", "0"}}, {}, {{"护士工作站(医嘱提交时间)", "x"}}}) {
        setNurseRows(rows);
        GetNurseStationParams(gSysParam);
        EXPECT_TRUE(gSwSubmitTime);
    }
}

TEST_F(SysParamsTest, AFailedNurseStationReadShowsItsOwnBoxAndLogsNothing)
{
    // The query object cannot be created, so no nurse-station row is read.
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    GetNurseStationParams(gSysParam);
    ASSERT_EQ(ui.shown.size(), 1u);
    // This box differs from the critical boxes elsewhere: the bare application name as its title,
    // OK only, no icon, and text that starts with the function name.
    EXPECT_EQ(ui.shown[0].title, "Nuvarel");
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    EXPECT_EQ(ui.shown[0].icon, 0);
    EXPECT_EQ(ui.shown[0].text, "GetNurseStationParams 不能创建对象Tarvello.SQLExcute");
    // The failure is only shown, never written to the log, unlike the same failure in
    // GetGlobalSwitches.
    EXPECT_TRUE(logText().isEmpty());
    // No row was read: the switches keep what they held.
    EXPECT_FALSE(gSwOrderDelete);
    EXPECT_FALSE(gSwCostRed);
}

// -------------------------------------------------------------- GetGlobalSwitches

TEST_F(SysParamsTest, GlobalSwitchesFollowTheirRows)
{
    struct Case {
        std::optional<QVariant> value;  // nullopt: no row
        bool before;
        bool expected;
    };
    // A value of 1 as a number turns a switch on; 0, 2 and null turn it off. A value that is no
    // number, and a missing row, leave the switch as it was, which is why those cases are run with
    // both starting values.
    const std::vector<Case> cases = {
        {QVariant("1"), false, true},      {QVariant("1.0"), false, true}, {QVariant(" 1"), false, true},
        {QVariant("0"), true, false},      {QVariant("2"), true, false},   {QVariant(), true, false},
        {QVariant("abc"), true, true},     {QVariant(""), true, true},     {QVariant("abc"), false, false},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const QString& name : {QStringLiteral("医嘱打印显示病案号"), QStringLiteral("州医保智能处方审核接口")}) {
        // A reference to the global under test, so the same cases run against both switches.
        bool& sw = name == QStringLiteral("医嘱打印显示病案号") ? gPrintMrNo : gInsuranceAudit;
        for (const Case& c : cases) {
            SCOPED_TRACE((name + "=" + (c.value ? c.value->toString() : "no row")).toStdString());
            // The delete makes the no-row cases truly have no row; setParam then adds one row when
            // the case has a value.
            store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name = ?", {name});
            if (c.value)
                setParam(name, *c.value);
            // The starting value matters for the cases that leave the switch unchanged.
            sw = c.before;
            GetGlobalSwitches();
            EXPECT_EQ(sw, c.expected);
        }
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // A failed query leaves the switch unchanged, shows one critical box, and logs the function
    // name with the failure.
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    gPrintMrNo = true;
    GetGlobalSwitches();
    EXPECT_TRUE(gPrintMrNo);
    ASSERT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(logText().contains("GetGlobalSwitches 不能创建对象Tarvello.SQLExcute"));
}

// Both rows are read together: each switch must take its own row's value,
// whichever of the two rows is there, and a name stored with trailing blanks
// is still that name.
TEST_F(SysParamsTest, GlobalSwitchesTakeEachTheirOwnRow)
{
    const QString mrNo = QStringLiteral("医嘱打印显示病案号");
    const QString audit = QStringLiteral("州医保智能处方审核接口");
    struct Case {
        const char* what;
        std::optional<QString> mrNoValue, auditValue;  // nullopt: no row
        bool mrNoExpected, auditExpected;              // both switches start on
    };
    // Both switches start on. A missing row leaves its switch on, so each case shows that one
    // row's value does not reach the other switch.
    const std::vector<Case> cases = {
        {"both rows, opposite values", QStringLiteral("0"), QStringLiteral("1"), false, true},
        {"both rows, the other way round", QStringLiteral("1"), QStringLiteral("0"), true, false},
        {"only the second row", std::nullopt, QStringLiteral("0"), true, false},
        {"only the first row", QStringLiteral("0"), std::nullopt, false, true},
    };
    for (const bool blanks : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (blanks ? ", names with trailing blanks" : ""));
            store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name in (?, ?)", {mrNo, audit});
            // Two trailing blanks on the stored names; the expected values are the same as without
            // them.
            const QString tail = blanks ? QStringLiteral("  ") : QString();
            if (c.mrNoValue)
                setParam(mrNo + tail, *c.mrNoValue);
            if (c.auditValue)
                setParam(audit + tail, *c.auditValue);
            gPrintMrNo = true;
            gInsuranceAudit = true;
            GetGlobalSwitches();
            EXPECT_EQ(gPrintMrNo, c.mrNoExpected);
            EXPECT_EQ(gInsuranceAudit, c.auditExpected);
        }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// ------------------------------------------------------------- TransferInput

class TransferInputTest : public SysParamsTest
{
protected:
    void SetUp() override
    {
        SysParamsTest::SetUp();
        ASSERT_TRUE(inputDir.isValid());
        ASSERT_TRUE(targetDir.isValid());
    }
    // Each file holds its own name as content, so a copied file can be checked by reading it, as
    // the second-user test does.
    void put(const QString& name)
    {
        QFile f(inputDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    // Lists only files, sorted by name, so a folder in the target is not counted and the result
    // compares with a sorted list.
    QStringList copied() const { return QDir(targetDir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir inputDir;
    QTemporaryDir targetDir;
};

TEST_F(TransferInputTest, CopiesEveryDictionaryTheInputFolderHolds)
{
    const QStringList files = TransfersFile::dictionaryFiles();
    for (const QString& f : files)
        put(f);
    // Every name from dictionaryFiles is present, so each one should arrive in the target.
    TransferInput(inputDir.path(), targetDir.path());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    QStringList expected = files;
    // Sorted to match the name order that copied() returns.
    expected.sort();
    EXPECT_EQ(copied(), expected);
}

TEST_F(TransferInputTest, AnEmptyInputPathCopiesNothingAndReportsNothing)
{
    put("PhamName.dic");
    // An empty input path copies nothing, shows no box and writes no log, even though a dictionary
    // sits in the input folder.
    TransferInput(QString(), targetDir.path());
    EXPECT_TRUE(copied().isEmpty());
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(TransferInputTest, AFailingCopyStopsTheLaterOnes)
{
    // The department file (second in order) cannot be copied: the drug names
    // before it are, the areas after it are not.
    put("PhamName.dic");
    put("Area.dic");
    // A folder named like the department dictionary makes its copy fail, which shows the order of
    // copies: files before it are copied and files after it are not.
    ASSERT_TRUE(QDir(inputDir.path()).mkdir("Dept.dic"));
    TransferInput(inputDir.path(), targetDir.path());
    EXPECT_EQ(copied(), QStringList{"PhamName.dic"});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, programTitle());

    // A missing input folder is reported in the same way.
    ui.clear();
    // The path names a folder that does not exist; it gets one critical box, as the failed copy
    // did.
    TransferInput(inputDir.filePath("gone"), targetDir.path());
    ASSERT_TRUE(oneCriticalBox(ui));
}

// The program folder may be one every user of the PC writes: a dictionary
// another user put there first is neither replaced nor a failure at every
// start; that dictionary goes to the nurse's own data folder, the others
// still to the program folder.
TEST_F(TransferInputTest, ADictionaryAnotherUserPutInTheProgramFolderIsLeftToHim)
{
    // Planting files owned by another user needs root, so the test is skipped without it.
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    // World-writable with the sticky bit set, like a shared folder where one user cannot delete or
    // rename another user's files.
    ASSERT_EQ(::chmod(QFile::encodeName(targetDir.path()).constData(), 01777), 0);
    // Returns "(none)" for a file that is missing, so a missing copy fails the comparison clearly.
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    // The other user's entry is either a regular file or a symbolic link to /dev/null. Both must
    // be left in place.
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> plant;
    } cases[] = {
        {"his file", [](const QByteArray& at) { return SecondUser::writeFile(at, "his", 0644); }},
        {"his link", [](const QByteArray& at) {
             return SecondUser::run([&] { return ::symlink("/dev/null", at.constData()) == 0; });
         }},
    };
    put("PhamName.dic");
    put("Dept.dic");
    // The nurse's own copy of the department dictionary is expected here, in the user data folder.
    const QString own = QDir(userDataFolder()).filePath("Dept.dic");
    const QString his = targetDir.filePath("Dept.dic");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        // Removes what the previous case left so each case plants into an empty slot.
        QFile::remove(own);
        QFile::remove(his);
        ASSERT_TRUE(c.plant(QFile::encodeName(his)));
        // lstat inspects the link itself, not the /dev/null it points to.
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(his).constData(), &before), 0);

        TransferInput(inputDir.path(), targetDir.path());

        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(his).constData(), &after), 0);
        // The same inode and owner after the copy show the entry was neither replaced nor
        // recreated.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, SecondUser::kId);
        EXPECT_EQ(read(own), QByteArray("Dept.dic"));
        EXPECT_EQ(read(targetDir.filePath("PhamName.dic")), QByteArray("PhamName.dic"));
        // The log names the other user's path.
        EXPECT_TRUE(logText().contains(his)) << logText().toStdString();
    }
    // The user data folder is outside the temporary folders, so the copy made there is removed by
    // hand.
    QFile::remove(own);
}

TEST_F(TransferInputTest, NoCopyServerIsReportedWithItsOwnText)
{
    // Runs with a real path and with an empty one: the missing copy server is reported even for
    // the empty path, which otherwise reports nothing.
    for (const QString& path : {inputDir.path(), QString()}) {
        ui.clear();
        ServerTestHooks::setNotCreatable("Pommerin.transfersfile", true);
        TransferInput(path, targetDir.path());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, programTitle());
        // Exact text, including the two spaces before the object name.
        EXPECT_EQ(ui.shown[0].text, "不能创建对象  Pommerin.TransfersFile");
    }
}

}  // namespace
