#include "core/SysParams.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/OrderSheetPaper.h"
#include "db/HisText.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/FileTrust.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/RowShape.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"
#include "servers/TransfersFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <array>

#include <map>
#include <optional>
#include <span>
#include <utility>

namespace {

// ------------------------------------------------------------ registry readers
//
// A value that does not convert to its setting's type (a typing slip in the
// settings file, a number too large) takes that setting's default, and the
// loading goes on: one bad value must not leave the colours, the ward and the
// nurse-station switches unloaded.

// A setting stored as a few plain digits (as the settings window writes
// them) is that number: short enough to fit, read at once, where the
// general conversion would parse the text by all of its rules.
template <class T>
std::optional<T> plainDigits(const QString& text)
{
    constexpr qsizetype most = sizeof(T) == 2 ? 4 : 9;
    if (text.isEmpty() || text.size() > most)
        return std::nullopt;
    T value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = T(value * 10 + (c.unicode() - u'0'));
    }
    return value;
}

// The settings tables list a section's keys together: its section is looked
// for once for them, not once a key.
class SectionReader
{
public:
    explicit SectionReader(const SettingsSnapshot& settings) : settings_(settings) {}

    const QString* find(QStringView section, QStringView key)
    {
        if (!looked_ || section.data() != name_.data() || section.size() != name_.size()) {
            looked_ = true;
            name_ = section;
            section_ = settings_.sectionNamed(section);
        }
        return SettingsSnapshot::find(section_, key);
    }

private:
    const SettingsSnapshot& settings_;
    bool looked_ = false;
    QStringView name_;
    const SettingsSnapshot::Section* section_ = nullptr;
};

// A setting read as a number: an absent one is its default (most are
// absent), without the default written as a text and read back.
template <class T>
T regNumber(SectionReader& settings, QStringView section, QStringView key, T defaultValue,
            T (*convert)(const QVariant&))
{
    const QString* text = settings.find(section, key);
    if (!text)
        return defaultValue;
    if (const std::optional<T> digits = plainDigits<T>(*text))
        return *digits;
    try {
        return convert(QVariant(*text));
    } catch (const AppError&) {
        return defaultValue;
    }
}

// The settings of the parameter record, read from tables: some fifty calls
// laid out one after another were lines of code a process's first load met
// once each. Which record a field belongs to, and the order of the reads,
// are the tables' business; none of the reads can fail.
struct TextSetting
{
    QStringView section;
    QStringView key;
    QStringView defaultText;  // null: no default (a null text)
    QString SysParam::*field;
    // The pharmacies and the paper always go to the program's own record,
    // whichever record is being filled.
    bool programRecord = false;
};

template <class T>
struct NumberSetting
{
    QStringView section;
    QStringView key;
    T defaultValue;
    T SysParam::*field;
};

void readTexts(const SettingsSnapshot& snapshot, SysParam& R, std::span<const TextSetting> table)
{
    SectionReader settings(snapshot);
    for (const TextSetting& t : table) {
        const QString* text = settings.find(t.section, t.key);
        QString& field = (t.programRecord ? gSysParam : R).*t.field;
        if (text)
            field = *text;
        else if (t.defaultText.isNull())
            field = QString();
        else
            field = QString::fromRawData(reinterpret_cast<const QChar*>(t.defaultText.data()), t.defaultText.size());
    }
}

template <class T>
void readNumbers(const SettingsSnapshot& snapshot, SysParam& R, std::span<const NumberSetting<T>> table,
                 T (*convert)(const QVariant&))
{
    SectionReader settings(snapshot);
    for (const NumberSetting<T>& n : table)
        R.*n.field = regNumber<T>(settings, n.section, n.key, n.defaultValue, convert);
}

qint16 toInt16(const QVariant& v)
{
    return CInt(v);
}

qint32 toInt32(const QVariant& v)
{
    return CLng(v);
}

// A number (0 false, anything else true) or the words True/False in any case.
bool regBool(const SettingsSnapshot& settings, QStringView section, QStringView key, bool defaultValue)
{
    const QString* text = settings.find(section, key);
    if (!text)
        return defaultValue;
    try {
        return CBool(QVariant(*text));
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
// row, and the reading goes on with the next row.
bool usableValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || singleDigit(value) || IsNumeric(value);
}

const QString ParamTable = QStringLiteral("hiscomm.dbo.global_parame_setup");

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
        static constexpr char16_t print[] = u"医嘱打印设置";
        static constexpr NumberSetting<qint32> wardInt32s[] = {
            {u"执行单打印设置", u"打印行数", 16, &SysParam::ExecSheetLines},
        };
        static constexpr NumberSetting<qint16> paperSetting[] = {
            {print, u"打印方式", DefaultOrderSheetPaper, &SysParam::PrintMode},
        };
        static constexpr NumberSetting<qint16> wardInt16s[] = {
            {print, u"长期医嘱打横线", 0, &SysParam::LongRule},
            {print, u"临时医嘱打横线", 0, &SysParam::TempRule},
            {print, u"长期医嘱打印执行时间", 0, &SysParam::LongExecTime},
            {print, u"临时医嘱打印执行时间", 0, &SysParam::TempExecTime},
            {print, u"不打印护士签名", 0, &SysParam::NoNurseSign},
            {print, u"不打印医生签名", 0, &SysParam::NoDoctorSign},
            {print, u"不打印转抄护士", 0, &SysParam::NoCopyNurse},
            {print, u"打印转抄栏", 0, &SysParam::PrintCopyColumn},
            {print, u"转抄医嘱打印执行时间", 0, &SysParam::CopyExecTime},
        };
        static constexpr TextSetting wardTexts[] = {
            {u"病区", u"Ward_Code", {}, &SysParam::Ward_Code},
            {u"病区", u"Ward_Name", {}, &SysParam::Ward_Name},
        };
        readNumbers<qint32>(settings, R, wardInt32s, toInt32);
        readNumbers<qint16>(settings, R, paperSetting, toInt16);
        // Without a stored number of lines, the default is one the paper holds.
        const NumberSetting<qint16> linesSetting[] = {
            {print, u"打印行数", defaultOrderSheetLines(R.PrintMode), &SysParam::PrintLines},
        };
        readNumbers<qint16>(settings, R, linesSetting, toInt16);
        readNumbers<qint16>(settings, R, wardInt16s, toInt16);
        readTexts(settings, R, wardTexts);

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

        R.AppPath = programFolder();

        static constexpr char16_t setting[] = u"setting";
        static constexpr char16_t paper[] = u"Setting";
        static constexpr TextSetting texts[] = {
            {setting, u"InputPath", {}, &SysParam::InputPath},
            {u"注射单", u"Inject", {}, &SysParam::Inject},
            {u"输液单", u"Transfusion", {}, &SysParam::Transfusion},
            {u"服药单", u"Dose", {}, &SysParam::Dose},
            {u"自定义单据1", u"List1", {}, &SysParam::List1},
            {u"自定义单据1", u"标题", u"自定义I", &SysParam::Title1},
            {u"自定义单据2", u"List2", {}, &SysParam::List2},
            {u"自定义单据2", u"标题", u"自定义II", &SysParam::Title2},
            {u"临床处方", u"门诊", u"I", &SysParam::PrescOutp},
            {u"临床处方", u"西药", u"A", &SysParam::PrescWest},
            {u"输液登记卡", u"打印医嘱说明", u"0", &SysParam::RegCardPrintNote},
            {u"输液卡", u"分三栏", u"0", &SysParam::InfCardThreeCols},
            {u"摆药科室", u"摆药科室名称", {}, &SysParam::DispDeptName},
            {u"摆药科室", u"摆药科室代码", {}, &SysParam::DispDeptCode},
            {setting, u"WestName", {}, &SysParam::WestName, true},
            {setting, u"WestCode", {}, &SysParam::WestCode, true},
            {setting, u"ChineseName", {}, &SysParam::ChineseName, true},
            {setting, u"ChineseCode", {}, &SysParam::ChineseCode, true},
            {paper, u"PPaperHeight", u"210", &SysParam::PPaperHeight, true},
            {paper, u"PPaperWidth", u"130", &SysParam::PPaperWidth, true},
            {paper, u"PpaperLeft", u"10", &SysParam::PpaperLeft, true},
            {paper, u"pPaperRight", u"10", &SysParam::pPaperRight, true},
            {paper, u"pPaperTop", u"20", &SysParam::pPaperTop, true},
            {paper, u"pPaperBottom", u"10", &SysParam::pPaperBottom, true},
        };
        static constexpr NumberSetting<qint16> int16s[] = {
            {u"临床处方", u"实际数量", 0, &SysParam::PrescActualQty},
        };
        static constexpr NumberSetting<qint32> int32s[] = {
            {u"输液登记卡", u"每页行数", 33, &SysParam::RegCardLines},
            {u"输液登记卡", u"标题行数", 5, &SysParam::RegCardTitleLines},
            {u"输液卡", u"每页行数", 40, &SysParam::InfCardLines},
            {u"输液卡", u"标题行数", 5, &SysParam::InfCardTitleLines},
        };
        readTexts(settings, R, texts);
        readNumbers<qint16>(settings, R, int16s, toInt16);
        readNumbers<qint32>(settings, R, int32s, toInt32);
        R.DispDeptFlag = regBool(settings, u"摆药科室", u"摆药科室标志", false);
        // The listener, like the pharmacies, is the program's own.
        if (const QString* nurse = settings.find(setting, u"LsNurse"))
            gLaunch.LsNurse = *nurse;
        else
            gLaunch.LsNurse = QString();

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
    static constexpr Row rows[] = {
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
        rs = sql->ExecuteSQLText(statement);
        // Each name's first row, found in one pass over the rows, the names
        // compared as the store compares texts (without regard to case or
        // trailing blanks).
        static const std::array<QString, std::size(rows)> names = [] {
            std::array<QString, std::size(rows)> n;
            for (size_t i = 0; i < n.size(); ++i)
                n[i] = QString::fromUtf8(rows[i].name);
            return n;
        }();
        std::array<std::optional<qint64>, std::size(rows)> rowOf;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const QVariant stored = rs->Fields(QStringLiteral("parame_name")).Value();
            if (!stored.isValid() || stored.isNull())
                continue;
            const QString name = CStr(stored);
            for (size_t i = 0; i < names.size(); ++i)
                if (!rowOf[i] && HisText::compare(name, names[i]) == 0)
                    rowOf[i] = rs->AbsolutePosition();
        }
        bool first = true;
        for (size_t i = 0; i < std::size(rows); ++i) {
            std::optional<QVariant> value;
            if (rowOf[i]) {
                rs->setAbsolutePosition(*rowOf[i]);
                value = rs->Fields(QStringLiteral("parame_value")).Value();
            }
            if (value && usableValue(*value))
                rows[i].apply(R, valueIsOne(*value));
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
    // The switch of each row, in the order of the statement's switch_no.
    static bool* const switches[] = {&gPrintMrNo, &gInsuranceAudit};
    // Both rows in one statement; each row says which switch it is.
    const QString statement = QStringLiteral(
        "select 0 as switch_no, parame_value from hiscomm.dbo.global_parame_setup"
        " where parame_name='医嘱打印显示病案号'"
        " union all "
        "select 1 as switch_no, parame_value from hiscomm.dbo.global_parame_setup"
        " where parame_name='州医保智能处方审核接口'");
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetGlobalSwitches"));
        // The rows as they are read, without a set made of them; the
        // switches are set once all are read, so that a failed read sets
        // none, as a set that could not be made did.
        std::optional<QVariant> values[std::size(switches)];
        sql->EachRowOfSQLText(statement, {}, [](const FieldNames&) {}, [&values](RowCells& cells) {
            const size_t i = size_t(cells.value(0).toLongLong());
            if (i < std::size(switches) && !values[i])
                values[i] = cells.value(1);
        });
        for (size_t i = 0; i < std::size(switches); ++i) {
            if (values[i] && usableValue(*values[i]))
                *switches[i] = valueIsOne(*values[i]);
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
        using Copy = void (TransfersFile::*)(const QString&, const QString&);
        static constexpr Copy copies[] = {
            &TransfersFile::LocalCopyPhamName,        &TransfersFile::LocalCopyDept,
            &TransfersFile::LocalCopyArea,            &TransfersFile::LocalCopyPriceName,
            &TransfersFile::LocalCopyCountry,         &TransfersFile::LocalCopyNation,
            &TransfersFile::LocalCopySupply,          &TransfersFile::LocalCopyUnitContract,
            &TransfersFile::LocalCopyClinicName,      &TransfersFile::LocalCopyMaterialName,
            &TransfersFile::LocalCopyMaterialSupplier,
        };
        const QStringList names = TransfersFile::dictionaryFiles();
        for (qsizetype i = 0; i < names.size(); ++i) {
            // The program folder may be one every user of the PC writes: a
            // dictionary another user put there first (or a link, or one
            // others may change) is not ours to replace, and a nurse who may
            // not replace it would be told so at every start. Such a folder's
            // dictionary goes to the nurse's own data folder instead.
            QString folder = appPath;
            const QString there = QDir(appPath).filePath(names[i]);
            if (const QString refusal = openOwnFile(there, O_PATH).refusal; !refusal.isEmpty()) {
                folder = userDataFolder();
                WriteLog(QStringLiteral("字典文件 %1 %2，不予替换，字典复制到 %3").arg(there, refusal, folder));
            }
            (copier.get()->*copies[i])(inputPath, folder);
        }
    });
}
