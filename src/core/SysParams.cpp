#include "core/SysParams.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "db/HisText.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/RowShape.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"
#include "servers/TransfersFile.h"

#include <QHash>

#include <array>

#include <map>
#include <optional>
#include <utility>

namespace {

// ------------------------------------------------------------ registry readers
//
// A value that does not convert to its setting's type (a typing slip in the
// settings file, a number too large) takes that setting's default, and the
// loading goes on: one bad value must not leave the colours, the ward and the
// nurse-station switches unloaded.

QString regText(const SettingsSnapshot& settings, const QString& section, const QString& key,
                const QString& defaultValue = QString())
{
    return settings.value(section, key, defaultValue);
}

template <class T, class Convert>
T regNumber(const SettingsSnapshot& settings, const QString& section, const QString& key, T defaultValue,
            Convert convert)
{
    // An absent setting is its default (most are absent), without the
    // default written as a text and read back.
    const QString text = regText(settings, section, key);
    if (text.isNull())
        return defaultValue;
    try {
        return convert(QVariant(text));
    } catch (const AppError&) {
        return defaultValue;
    }
}

qint16 regInt16(const SettingsSnapshot& settings, const QString& section, const QString& key, qint16 defaultValue)
{
    return regNumber<qint16>(settings, section, key, defaultValue, [](const QVariant& v) { return CInt(v); });
}

qint32 regInt32(const SettingsSnapshot& settings, const QString& section, const QString& key, qint32 defaultValue)
{
    return regNumber<qint32>(settings, section, key, defaultValue, [](const QVariant& v) { return CLng(v); });
}

// A number (0 false, anything else true) or the words True/False in any case.
bool regBool(const SettingsSnapshot& settings, const QString& section, const QString& key, bool defaultValue)
{
    const QString text = regText(settings, section, key);
    if (text.isNull())
        return defaultValue;
    try {
        return CBool(QVariant(text));
    } catch (const AppError&) {
        return defaultValue;
    }
}

// A field of the hospital's configuration row that is left empty (Null) or
// holds no number takes its default like a registry value that does not
// convert: no limit, no name, and the settings after it still load.
Currency configMoney(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Currency();
    try {
        return CCur(value);
    } catch (const AppError&) {
        return Currency();
    }
}

// ------------------------------------------------------------ parameter rows

// The table's values are mostly a single digit: told at a glance, where a
// text's conversion to a number would read it by the general rules.
std::optional<char16_t> singleDigit(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString& text = *static_cast<const QString*>(value.constData());
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9')
        return std::nullopt;
    return text[0].unicode();
}

// A parameter row "equals 1" when its value, read as a number, is 1 (1, 1.0
// and " 1" count); Null and another number do not.
bool valueIsOne(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (const auto digit = singleDigit(value))
        return *digit == u'1';
    return CDbl(value) == 1.0;
}

// A row whose value is text that is no number (an empty text included) is a
// typing slip in the table: its switch keeps the setting it has without the
// row, and the reading goes on with the next row. Made in its callers: out
// of line it lay on a code page of its own.
[[gnu::always_inline]] inline bool usableValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || singleDigit(value) || IsNumeric(value);
}

const QString ParamTable = QStringLiteral("hiscomm.dbo.global_parame_setup");

// Whether two names compare alike as HisText::compareUtf8 compares them.
// Names here share a long start (护士工作站…), which the comparison would
// decode character by character: it is passed over, back to the start of
// the character it ends in, since alike characters compare alike.
bool sameUtf8Name(QByteArrayView a, QByteArrayView b)
{
    qsizetype same = 0;
    const qsizetype n = std::min(a.size(), b.size());
    while (same < n && a[same] == b[same])
        ++same;
    auto continues = [&same](QByteArrayView s) {
        return same < s.size() && (static_cast<unsigned char>(s[same]) & 0xC0) == 0x80;
    };
    while (same > 0 && (continues(a) || continues(b)))
        --same;
    return HisText::compareUtf8(a.data() + same, a.size() - same, b.data() + same, b.size() - same) == 0;
}

// The value of the first row of each name, as a filter "parame_name = '...'"
// would find it (in the rows' order), in one pass over the rows as they are
// read instead of a set filtered a name at a time. A filter compares a text
// column with a text as HisText::compare does: a row's name is the first
// name of the table that compares alike. The table's names differ in their
// Chinese, which no folding makes alike, so a name spelled exactly as one
// of them is that one; its bytes are compared, no text made of them. Rows
// whose names are not all texts (or that lack a column) get nothing here
// and are filtered as a set as before, so their errors and odd comparisons
// stay as they were.
template <class Row, size_t N>
std::optional<std::vector<std::optional<QVariant>>> firstValuesByName(SQLExcute& sql, const QString& statement,
                                                                      const Row (&rows)[N])
{
    static const std::array<QByteArrayView, N> names = [&rows] {
        std::array<QByteArrayView, N> views;
        for (size_t i = 0; i < N; ++i)
            views[i] = QByteArrayView(rows[i].name);
        return views;
    }();
    auto wanted = [](QByteArrayView name) -> std::optional<size_t> {
        for (size_t i = 0; i < N; ++i) {
            if (name == names[i])
                return i;
        }
        for (size_t i = 0; i < N; ++i) {
            if (sameUtf8Name(name, names[i]))
                return i;
        }
        return std::nullopt;
    };
    std::vector<std::optional<QVariant>> found(N);
    qsizetype nameColumn = -1;
    qsizetype valueColumn = -1;
    bool asSet = false;
    sql.EachRowOfSQLText(
        statement, {},
        [&](const QStringList& names) {
            auto at = [&names](QLatin1String field) {
                for (qsizetype i = 0; i < names.size(); ++i) {
                    if (names[i].compare(field, Qt::CaseInsensitive) == 0)
                        return i;
                }
                return qsizetype(-1);
            };
            nameColumn = at(QLatin1String("parame_name"));
            valueColumn = at(QLatin1String("parame_value"));
            asSet = nameColumn < 0 || valueColumn < 0;
        },
        [&](RowCells& cells) {
            if (asSet)
                return;
            std::optional<size_t> at;
            if (QByteArrayView bytes; cells.utf8(int(nameColumn), bytes)) {
                at = wanted(bytes);
            } else {
                QString name;
                if (!cells.text(int(nameColumn), name)) {
                    const QVariant v = cells.value(int(nameColumn));
                    if (!v.isValid() || v.isNull())
                        return;
                    if (v.typeId() != QMetaType::QString) {
                        asSet = true;
                        return;
                    }
                    name = v.toString();
                }
                at = wanted(name.toUtf8());
            }
            if (at && !found[*at])
                found[*at] = cells.value(int(valueColumn));
        });
    if (asSet)
        return std::nullopt;
    return found;
}

}  // namespace

void GetSysParam(SysParam& R)
{
    guarded([&] {
        {
            auto config = CreateObjectAs<HospitalConfige>(QString::fromLatin1(HospitalConfige::ProgId));
            if (!config)
                throw AppError(ErrNo::NotCreatable, QStringLiteral("GetSysParam"),
                               QStringLiteral("不能创建对象 Tarvello.HospitalConfige!"));
            // The first row is the hospital's; any other must still be one
            // the server's set could be made of. Nothing is taken before
            // all rows are read.
            std::optional<std::array<QVariant, 3>> first;
            config->EachHospatelInformation([&](RowShape::ShapedRow& row) {
                if (first) {
                    row.check();
                    return;
                }
                std::array<QVariant, 3> values;
                for (int f = 0; f < 3; ++f)
                    values[size_t(f)] = row.Value(f);
                first = std::move(values);
            });
            if (!first) {
                R.Alert_Limit = Currency();
                R.Stop_Limit = Currency();
                R.Hospital.clear();
            } else {
                // Alert_Limit, Stop_Limit, Hospital.
                R.Alert_Limit = configMoney((*first)[0]);
                R.Stop_Limit = configMoney((*first)[1]);
                R.Hospital = textOrEmpty((*first)[2]);
            }
        }

        // Some fifty settings: one look at the file serves them all.
        const SettingsSnapshot settings(programTitle());
        const QString printSection = QStringLiteral("医嘱打印设置");
        R.ExecSheetLines = regInt32(settings, QStringLiteral("执行单打印设置"), QStringLiteral("打印行数"), 16);
        R.PrintMode = regInt16(settings, printSection, QStringLiteral("打印方式"), 0);
        R.PrintLines = regInt16(settings, printSection, QStringLiteral("打印行数"), 28);
        R.LongRule = regInt16(settings, printSection, QStringLiteral("长期医嘱打横线"), 0);
        R.TempRule = regInt16(settings, printSection, QStringLiteral("临时医嘱打横线"), 0);
        R.LongExecTime = regInt16(settings, printSection, QStringLiteral("长期医嘱打印执行时间"), 0);
        R.TempExecTime = regInt16(settings, printSection, QStringLiteral("临时医嘱打印执行时间"), 0);
        R.NoNurseSign = regInt16(settings, printSection, QStringLiteral("不打印护士签名"), 0);
        R.NoDoctorSign = regInt16(settings, printSection, QStringLiteral("不打印医生签名"), 0);
        R.NoCopyNurse = regInt16(settings, printSection, QStringLiteral("不打印转抄护士"), 0);
        R.PrintCopyColumn = regInt16(settings, printSection, QStringLiteral("打印转抄栏"), 0);
        R.CopyExecTime = regInt16(settings, printSection, QStringLiteral("转抄医嘱打印执行时间"), 0);
        R.Ward_Code = regText(settings, QStringLiteral("病区"), QStringLiteral("Ward_Code"));
        R.Ward_Name = regText(settings, QStringLiteral("病区"), QStringLiteral("Ward_Name"));

        GetWardDeptLists(R.Ward_Code, R.WardDeptList, R.WardDeptLiteral);

        R.MoneyOkColor = SystemButtonFace;
        R.MoneyAlertColor = rgbColor(0, 0, 255);
        R.MoneyStopColor = rgbColor(255, 0, 0);
        R.NewOrderColor = rgbColor(255, 255, 255);
        R.TempExecColor = rgbColor(0, 200, 0);
        R.TempStopColor = rgbColor(255, 0, 0);
        R.LongOrderColor = rgbColor(255, 255, 0);
        R.CancelledColor = rgbColor(0, 0, 0);
        R.LongExecColor = rgbColor(0, 200, 0);
        R.LongStopColor = rgbColor(255, 0, 0);
        R.TempOrderColor = rgbColor(255, 255, 0);

        R.InputPath = regText(settings, QStringLiteral("setting"), QStringLiteral("InputPath"));
        R.AppPath = programFolder();

        R.Inject = regText(settings, QStringLiteral("注射单"), QStringLiteral("Inject"));
        R.Transfusion = regText(settings, QStringLiteral("输液单"), QStringLiteral("Transfusion"));
        R.Dose = regText(settings, QStringLiteral("服药单"), QStringLiteral("Dose"));
        R.List1 = regText(settings, QStringLiteral("自定义单据1"), QStringLiteral("List1"));
        R.Title1 = regText(settings, QStringLiteral("自定义单据1"), QStringLiteral("标题"), QStringLiteral("自定义I"));
        R.List2 = regText(settings, QStringLiteral("自定义单据2"), QStringLiteral("List2"));
        R.Title2 = regText(settings, QStringLiteral("自定义单据2"), QStringLiteral("标题"), QStringLiteral("自定义II"));
        R.PrescOutp = regText(settings, QStringLiteral("临床处方"), QStringLiteral("门诊"), QStringLiteral("I"));
        R.PrescWest = regText(settings, QStringLiteral("临床处方"), QStringLiteral("西药"), QStringLiteral("A"));
        R.PrescActualQty = regInt16(settings, QStringLiteral("临床处方"), QStringLiteral("实际数量"), 0);
        R.RegCardPrintNote = regText(settings, QStringLiteral("输液登记卡"), QStringLiteral("打印医嘱说明"), QStringLiteral("0"));
        R.RegCardLines = regInt32(settings, QStringLiteral("输液登记卡"), QStringLiteral("每页行数"), 33);
        R.RegCardTitleLines = regInt32(settings, QStringLiteral("输液登记卡"), QStringLiteral("标题行数"), 5);
        R.InfCardLines = regInt32(settings, QStringLiteral("输液卡"), QStringLiteral("每页行数"), 40);
        R.InfCardTitleLines = regInt32(settings, QStringLiteral("输液卡"), QStringLiteral("标题行数"), 5);
        R.InfCardThreeCols = regText(settings, QStringLiteral("输液卡"), QStringLiteral("分三栏"), QStringLiteral("0"));
        R.DispDeptName = regText(settings, QStringLiteral("摆药科室"), QStringLiteral("摆药科室名称"));
        R.DispDeptCode = regText(settings, QStringLiteral("摆药科室"), QStringLiteral("摆药科室代码"));
        R.DispDeptFlag = regBool(settings, QStringLiteral("摆药科室"), QStringLiteral("摆药科室标志"), false);
        // The pharmacies, the listener and the paper always go to the
        // program's own records, whichever record is being filled.
        gSysParam.WestName = regText(settings, QStringLiteral("setting"), QStringLiteral("WestName"));
        gSysParam.WestCode = regText(settings, QStringLiteral("setting"), QStringLiteral("WestCode"));
        gSysParam.ChineseName = regText(settings, QStringLiteral("setting"), QStringLiteral("ChineseName"));
        gSysParam.ChineseCode = regText(settings, QStringLiteral("setting"), QStringLiteral("ChineseCode"));
        gLaunch.LsNurse = regText(settings, QStringLiteral("setting"), QStringLiteral("LsNurse"));

        const QString paper = QStringLiteral("Setting");
        gSysParam.PPaperHeight = regText(settings, paper, QStringLiteral("PPaperHeight"), QStringLiteral("210"));
        gSysParam.PPaperWidth = regText(settings, paper, QStringLiteral("PPaperWidth"), QStringLiteral("130"));
        gSysParam.PpaperLeft = regText(settings, paper, QStringLiteral("PpaperLeft"), QStringLiteral("10"));
        gSysParam.pPaperRight = regText(settings, paper, QStringLiteral("pPaperRight"), QStringLiteral("10"));
        gSysParam.pPaperTop = regText(settings, paper, QStringLiteral("pPaperTop"), QStringLiteral("20"));
        gSysParam.pPaperBottom = regText(settings, paper, QStringLiteral("pPaperBottom"), QStringLiteral("10"));

        GetNurseStationParams(R);
    });
}

void GetNurseStationParams(SysParam& R)
{
    struct Row {
        const char* name;  // parame_name (UTF-8)
        // What a present row does, given whether its value equals 1.
        void (*apply)(SysParam& R, bool isOne);
    };
    // The table's order is the reading order: a server failure part-way
    // leaves the rows before it applied and the rest as they were.
    static const Row rows[] = {
        {"护士工作站(计价单)", [](SysParam& r, bool one) { r.CostSheetOn = !one; }},
        {"护士工作站(医嘱删除)", [](SysParam&, bool one) { if (one) gSwOrderDelete = false; }},
        {"护士工作站(医嘱校对)", [](SysParam&, bool one) { if (one) gSwOrderVerify = false; }},
        {"护士工作站(计价单执行科室)", [](SysParam&, bool one) { if (one) gSwCostDept = false; }},
        {"护士工作站(计价单冲红)", [](SysParam&, bool one) { gSwCostRed = one; }},
        {"护士工作站(医嘱作废)", [](SysParam&, bool one) { if (one) gSwOrderCancel = false; }},
        {"护士工作站(处方新增)", [](SysParam&, bool one) { if (one) gSwPrescAdd = false; }},
        {"护士工作站(处方作废)", [](SysParam&, bool one) { if (one) gSwPrescCancel = false; }},
        {"护士工作站(停医嘱)", [](SysParam&, bool one) { if (one) gSwOrderStop = false; }},
        {"护士工作站(医嘱打印)", [](SysParam&, bool one) { if (one) gSwOrderPrint = false; }},
        {"护士工作站(材料计价)", [](SysParam&, bool one) { if (one) gSwMaterialCost = false; }},
        // Read and compared like the others; no switch depends on it.
        {"护士工作站(输液卡打印单人打一页)", [](SysParam&, bool) {}},
        // Once on, it stays on for the run: a reload never turns it off.
        {"护士工作站(医嘱提交时间)", [](SysParam&, bool one) { if (one) gSwSubmitTime = true; }},
        {"护士工作站(出院通知)", [](SysParam&, bool one) { if (one) gSwDischargeNotice = false; }},
    };

    std::optional<Recordset> rs;
    try {
        R.CostSheetOn = true;
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetNurseStationParams"));
        static const QString statement =
            QStringLiteral("select * from ") + ParamTable + QStringLiteral(" where parame_name like '护士工作站%'");
        const auto found = firstValuesByName(*sql, statement, rows);
        if (!found)
            rs = sql->ExecuteSQLText(statement);
        bool first = true;
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            std::optional<QVariant> value;
            if (found) {
                value = (*found)[i];
            } else {
                rs->setFilter(QStringLiteral("parame_name = '%1'").arg(QString::fromUtf8(row.name)));
                if (!rs->Eof())
                    value = rs->Fields(QStringLiteral("parame_value")).Value();
            }
            if (value && usableValue(*value))
                row.apply(R, valueIsOne(*value));
            if (first) {
                first = false;
                for (bool* sw : {&gSwOrderDelete, &gSwOrderVerify, &gSwCostDept, &gSwOrderCancel, &gSwPrescAdd,
                                 &gSwPrescCancel, &gSwOrderStop, &gSwOrderPrint, &gSwMaterialCost, &gSwCostRed,
                                 &gSwDischargeNotice})
                    *sw = true;
            }
        }
        if (rs)
            rs->Close();
    } catch (...) {
        const AppError error = currentError();
        if (rs && rs->State() == 1)
            rs->Close();
        if (!toldAlready(error))
            MsgBox(error.Description, vbOKOnly, programTitle());
    }
}

void GetGlobalSwitches()
{
    struct Row {
        const char* name;
        bool* sw;
    };
    static const Row rows[] = {
        {"医嘱打印显示病案号", &gPrintMrNo},
        {"州医保智能处方审核接口", &gInsuranceAudit},
    };
    // Both rows in one statement, made once: start-up asks for them on every
    // run. Each is found by its own key lookup (an "in" list would have SQLite
    // build a table of the names on every call), and its row says which.
    static const QString statement = [] {
        QStringList lookups;
        for (size_t i = 0; i < std::size(rows); ++i)
            lookups << QStringLiteral("select ") + QString::number(i)
                           + QStringLiteral(" as switch_no, parame_value from ") + ParamTable
                           + QStringLiteral(" where parame_name='") + QString::fromUtf8(rows[i].name) + u'\'';
        return lookups.join(QStringLiteral(" union all "));
    }();
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetGlobalSwitches"));
        // The rows as they are read, without a set made of them; the
        // switches are set once all are read, so that a failed read sets
        // none, as a set that could not be made did.
        std::optional<QVariant> values[std::size(rows)];
        sql->EachRowOfSQLText(statement, {}, [](const QStringList&) {}, [&values](RowCells& cells) {
            const size_t i = size_t(cells.value(0).toLongLong());
            if (i < std::size(rows) && !values[i])
                values[i] = cells.value(1);
        });
        for (size_t i = 0; i < std::size(rows); ++i) {
            if (values[i] && usableValue(*values[i]))
                *rows[i].sw = valueIsOne(*values[i]);
        }
    } catch (...) {
        ShowError(currentError());
    }
}

void TransferInput(const QString& inputPath, const QString& appPath)
{
    guarded([&] {
        auto copier = CreateObjectAs<TransfersFile>(QString::fromLatin1(TransfersFile::ProgId));
        if (!copier)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("TransferInput"),
                           QStringLiteral("不能创建对象  Pommerin.TransfersFile"));
        if (inputPath.isEmpty())
            return;
        copier->LocalCopyPhamName(inputPath, appPath);
        copier->LocalCopyDept(inputPath, appPath);
        copier->LocalCopyArea(inputPath, appPath);
        copier->LocalCopyPriceName(inputPath, appPath);
        copier->LocalCopyCountry(inputPath, appPath);
        copier->LocalCopyNation(inputPath, appPath);
        copier->LocalCopySupply(inputPath, appPath);
        copier->LocalCopyUnitContract(inputPath, appPath);
        copier->LocalCopyClinicName(inputPath, appPath);
        copier->LocalCopyMaterialName(inputPath, appPath);
        copier->LocalCopyMaterialSupplier(inputPath, appPath);
    });
}
