#include "order_print/OrderSheetRules.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/SharedRecords.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "core/OrderSheetPaper.h"

#include <QDateTime>

namespace OrderSheet {

namespace {

const QString Section = QStringLiteral("医嘱打印设置");

QString textOf(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : CStr(v);
}

QString field(const Recordset& rows, const char* name)
{
    return textOf(rows.Fields(QString::fromLatin1(name)).Value());
}

QString dayMonth(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd")) + QStringLiteral("/") + t.toString(QStringLiteral("MM"));
}

QString hourMinute(const QDateTime& t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

QDateTime dateField(const Recordset& rows, const char* name)
{
    const QVariant v = rows.Fields(QString::fromLatin1(name)).Value();
    return v.isNull() || !v.isValid() ? dateZero() : CDate(v);
}

// A dose: nothing for none or 0; whole and larger doses as their number,
// doses below 1 with their leading zero; then at most 12 characters of unit.
QString doseText(const QVariant& dosage, const QString& unit)
{
    if (dosage.isNull() || !dosage.isValid())
        return QString();
    const double d = CDbl(dosage);
    if (d == 0)
        return QString();
    QString text;
    if (d >= 1 && d < 1e15 && d == double(qint64(d))) {
        text = QString::number(qint64(d));   // most doses are whole numbers
    } else if (d >= 1) {
        text = QString::number(d, 'g', 15);
    } else {
        // "0.###": a leading zero and at most three decimals, trailing zeros dropped.
        text = QString::number(d, 'f', 3);
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    const QString u = Trim(unit);
    if (!u.isEmpty())
        text += Left(u, 12);
    return text;
}

bool isOne(const QString& text)
{
    return Trim(text) == QLatin1String("1");
}

}  // namespace

namespace {

// Day, month, hour and minute of a date cell, as the store gives it: the
// digits of its stored text, or a date-time.
struct DayTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

DayTime dayTimeOf(const QVariant& v)
{
    DayTime t;
    if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>()) {
        quint64 d = static_cast<const DateText::StoredDigits*>(v.constData())->digits;
        t.second = int(d % 100);
        d /= 100;
        t.minute = int(d % 100);
        d /= 100;
        t.hour = int(d % 100);
        d /= 100;
        t.day = int(d % 100);
        d /= 100;
        t.month = int(d % 100);
        t.year = int(d / 100);
        return t;
    }
    const QDateTime dt = v.isNull() || !v.isValid() ? dateZero() : CDate(v);
    const QDate date = dt.date();
    const QTime time = dt.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

void appendTwo(QString& out, int n)
{
    out += QChar(u'0' + n / 10 % 10);
    out += QChar(u'0' + n % 10);
}

QString dayMonthOf(const DayTime& t)
{
    QString s;
    s.reserve(5);
    appendTwo(s, t.day);
    s += u'/';
    appendTwo(s, t.month);
    return s;
}

QString hourMinuteOf(const DayTime& t)
{
    QString s;
    s.reserve(5);
    appendTwo(s, t.hour);
    s += u':';
    appendTwo(s, t.minute);
    return s;
}

}  // namespace

GridLines::GridLines(const Recordset& rows)
{
    static const char* const names[] = {"order_status", "stop_time",  "Doctor",     "Order_CLass",    "Repeat_Indicator",
                                        "Duration",     "Duration_Units", "freq_detail", "order_text", "Dosage",
                                        "dosage_unit",  "order_no",   "start_time", "Administration", "Frequency",
                                        "nurse",        "stop_doctor", "stop_nurse", "order_sub_no"};
    for (int i = 0; i < FieldCountOfLine; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        column_[i] = -1;
        for (int c = 0; c < rows.FieldCount(); ++c)
            if (rows.FieldName(c).compare(name, Qt::CaseInsensitive) == 0)
                column_[i] = c;
        if (column_[i] < 0)
            throw AppError(ErrNo::ItemNotFound, QStringLiteral("医嘱打印"),
                           QStringLiteral("医嘱查询结果中没有字段 ") + name);
    }
}

QStringList GridLines::line(const Recordset& rows, const std::optional<QVariant>& previousOrderNo) const
{
    enum { Status, Stop, Doctor, Class, Repeat, Duration, DurationUnits, FreqDetail, Text, Dosage, DosageUnit,
           OrderNo, Start, Route, Frequency, Nurse, StopDoctor, StopNurse, SubNo };
    auto value = [&](int f) -> const QVariant& { return rows.Fields(column_[f]).Value(); };
    auto text = [&](int f) { return textOf(value(f)); };

    QStringList line;
    line.reserve(GridColumns);
    for (int c = 0; c < GridColumns; ++c)
        line << QString();
    const int status = value(Status).isNull() ? 0 : value(Status).toInt();
    const DayTime stop = dayTimeOf(value(Stop));
    const QString doctor = text(Doctor);

    QString prefix;
    if (status == 4)
        prefix = QStringLiteral("(取消 ") + dayMonthOf(stop) + QStringLiteral(" ") + doctor + QStringLiteral(")");
    QString duration;
    const QString orderClass = text(Class);
    if ((orderClass == QStringLiteral("药品") || orderClass == QLatin1String("A")) && value(Repeat).toDouble() == 1 &&
        value(Duration).toDouble() > 1)
        duration = QStringLiteral("(") + text(Duration) + text(DurationUnits) + QStringLiteral(")");
    const QString freqDetail = Trim(text(FreqDetail));
    line[ColText] = prefix + Trim(text(Text)) + duration +
                    (freqDetail.isEmpty() ? QString() : QStringLiteral("【") + freqDetail + QStringLiteral("】"));
    line[ColDose] = doseText(value(Dosage), text(DosageUnit));

    const QVariant& orderNo = value(OrderNo);
    if (!previousOrderNo || textOf(*previousOrderNo) != textOf(orderNo)) {
        const DayTime start = dayTimeOf(value(Start));
        line[ColDate] = dayMonthOf(start);
        line[ColTime] = hourMinuteOf(start);
        const QVariant& route = value(Route);
        // A route given as text is shown as it is; only a number is formatted.
        line[ColRoute] = route.typeId() == QMetaType::QString && !IsNumeric(route) ? route.toString()
                                                                                  : Format(route, QStringLiteral("0.##"));
        const QString frequency = text(Frequency);
        if (!frequency.isEmpty())
            line[ColFrequency] = QStringLiteral("(") + frequency + QStringLiteral(")");
    }
    line[ColDoctor] = doctor;
    line[ColNurse] = text(Nurse);
    if (status == 3) {
        line[ColStopDate] = dayMonthOf(stop);
        line[ColStopTime] = hourMinuteOf(stop);
        line[ColStopDoctor] = text(StopDoctor);
        line[ColStopNurse] = text(StopNurse);
    }
    line[ColOrderNo] = textOf(orderNo);
    line[ColSubNo] = text(SubNo);
    line[ColStatus] = text(Status);
    line[ColFreqDetail] = text(FreqDetail);
    QString stopAt;
    stopAt.reserve(11);
    stopAt += dayMonthOf(stop);
    stopAt += u' ';
    stopAt += hourMinuteOf(stop);
    line[ColStopAt] = std::move(stopAt);
    line[ColTick] = Ticked;
    return line;
}

QStringList gridLine(const Recordset& rows, const std::optional<QVariant>& previousOrderNo)
{
    return GridLines(rows).line(rows, previousOrderNo);
}

void spreadTick(std::vector<QString>& ticks, const QStringList& orderNos, int edited)
{
    if (edited < 0 || edited >= int(ticks.size()))
        return;
    const QString value = ticks[size_t(edited)];
    const QString order = orderNos.value(edited);
    for (size_t i = 0; i < ticks.size(); ++i)
        if (orderNos.value(int(i)) == order)
            ticks[i] = value;
    if (value == Ticked) {
        for (size_t i = size_t(edited); i < ticks.size(); ++i)
            ticks[i] = value;
    } else {
        for (int i = 0; i <= edited; ++i)
            ticks[size_t(i)] = value;
    }
}

HandOff handOff(const std::vector<QStringList>& gridLines, Sheet sheet, const SysParam& s)
{
    HandOff out;
    for (size_t i = 0; i < gridLines.size(); ++i) {
        const QStringList& g = gridLines[i];
        QStringList e;
        for (int c = 0; c <= 12; ++c)
            e << QString();
        e[0] = g.value(ColOrderNo);
        e[1] = g.value(ColSubNo);
        if (Trim(g.value(ColTick)) == Ticked) {
            if (out.firstTicked == 0)
                out.firstTicked = int(i) + 1;
            const bool first = isOne(g.value(ColSubNo));
            const QString both = g.value(ColStopDate) + QStringLiteral(" ") + g.value(ColStopTime);
            e[2] = g.value(ColDate);
            e[3] = g.value(ColTime);
            e[4] = Trim(g.value(ColText));
            switch (sheet) {
            case Sheet::LongTerm:
                e[5] = Trim(g.value(ColDose));
                if (first) {
                    e[6] = Trim(g.value(ColRoute)) + Trim(g.value(ColFrequency));
                    if (s.NoDoctorSign == 0) {
                        e[7] = g.value(ColDoctor);
                        e[11] = g.value(ColStopDoctor);
                    }
                    if (s.NoNurseSign == 0) {
                        e[8] = g.value(ColNurse);
                        e[12] = g.value(ColStopNurse);
                    }
                    if (s.LongExecTime == 1) {
                        e[9] = g.value(ColStopDate);
                        e[10] = g.value(ColStopTime);
                    }
                }
                break;
            case Sheet::Temporary:
                e[5] = Trim(g.value(ColDose)) + QStringLiteral(" ") + Trim(g.value(ColRoute));
                if (first) {
                    if (s.NoDoctorSign == 0)
                        e[6] = g.value(ColDoctor);
                    if (s.CopyExecTime == 1)
                        e[7] = g.value(ColStopAt);
                    if (s.NoCopyNurse == 0)
                        e[8] = g.value(ColNurse);
                    if (s.TempExecTime == 1)
                        e[9] = both;
                    if (s.NoNurseSign == 0)
                        e[10] = g.value(ColNurse);
                }
                break;
            case Sheet::Surgery:
                e[5] = Trim(g.value(ColDose)) + QStringLiteral(" ") + Trim(g.value(ColRoute));
                if (s.NoDoctorSign == 0)
                    e[6] = g.value(ColDoctor);
                if (s.TempExecTime == 1)
                    e[7] = both;
                if (s.NoCopyNurse == 0)
                    e[8] = g.value(ColNurse);
                if (s.CopyExecTime == 1)
                    e[9] = both;
                break;
            }
        }
        out.rows.push_back(e);
    }
    return out;
}

QString ordersCall(const QString& patientId, qint16 visitId, int type, int whose, int notClean, const QString& child)
{
    return (QStringLiteral("ordadm.dbo.up_order_PFinds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",") + QString::number(notClean) + QStringLiteral(",'") +
            Trim(child) + QStringLiteral("')"))
        .trimmed();
}

QString printedLinesCall(const QString& patientId, qint16 visitId, int type, int whose, const QString& child)
{
    return (QStringLiteral("ordadm.dbo.up_order_PrMax_Finds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",'") + Trim(child) + QStringLiteral("')"))
        .trimmed();
}

QString surgeryCall(const QString& patientId, qint16 visitId, const QString& child, int whose,
                    const QString& printVisit)
{
    return (QStringLiteral("ordadm.dbo.Up_Order_SMPFinds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",'") + Trim(child) + QStringLiteral("',") +
            QString::number(whose) + QStringLiteral(",'") + printVisit + QStringLiteral("')"))
        .trimmed();
}

QString exportOrdersCall(const QString& patientId, qint16 visitId, int type, int whose)
{
    return QStringLiteral("ordadm.dbo.up_order_PFinds  '") + Trim(patientId) + QStringLiteral("',") +
           QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
           QString::number(whose);
}

int printedLineCount(const Recordset& rows, int gridLines)
{
    if (rows.Eof())
        return 0;
    const QVariant v = rows.Fields(QStringLiteral("maxline")).Value();
    if (v.isNull() || !v.isValid())
        return 0;
    return std::min(CLng(v), gridLines);
}

// ---- patient lookup ------------------------------------------------------------

std::optional<LoadedPatient> lookUpPatient(const std::function<std::optional<LoadedPatient>(OrdersAssistant&)>& find,
                                           const QString& noServer, bool tellEmptyBed, bool& cancel)
{
    WaitCursor wait;
    try {
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("病人明细费用查询"), noServer);
        std::optional<LoadedPatient> found = find(*assistant);
        if (!found) {
            wait.restore();
            if (tellEmptyBed)
                MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
            cancel = true;
        }
        return found;
    } catch (...) {
        const AppError e = currentError();
        wait.restore();
        ShowError(e);
        return std::nullopt;
    }
}

// ---- settings ------------------------------------------------------------------

const std::vector<Setting>& printSettings()
{
    static const std::vector<Setting> settings{
        {"打印方式", &SysParam::PrintMode},
        {"打印行数", &SysParam::PrintLines},
        {"临时医嘱打横线", &SysParam::TempRule},
        {"长期医嘱打横线", &SysParam::LongRule},
        {"长期医嘱打印执行时间", &SysParam::LongExecTime},
        {"临时医嘱打印执行时间", &SysParam::TempExecTime},
        {"不打印护士签名", &SysParam::NoNurseSign},
        {"不打印医生签名", &SysParam::NoDoctorSign},
        {"不打印转抄护士", &SysParam::NoCopyNurse},
        {"打印转抄栏", &SysParam::PrintCopyColumn},
        {"转抄医嘱打印执行时间", &SysParam::CopyExecTime},
    };
    return settings;
}

void storeSetting(const QString& key, qint16 value)
{
    SaveSetting(programTitle(), Section, key, QString::number(value));
    for (const Setting& s : printSettings())
        if (QString::fromUtf8(s.key) == key)
            gSysParam.*(s.field) = value;
}

qint16 storedSetting(const QString& key, qint16 defaultValue)
{
    const QString text = GetSetting(programTitle(), Section, key, QString::number(defaultValue));
    if (!IsNumeric(text))
        return defaultValue;
    const double v = Val(text);
    if (v < -32768.5 || v > 32767.5)
        return defaultValue;
    return CInt(text);
}

std::optional<qint16> linesPerPage(const QString& text, qint16 printMode)
{
    if (!IsNumeric(Trim(text)))
        return std::nullopt;
    const double v = Val(Trim(text));
    if (v < 0.5 || v > orderSheetLineCapacity(printMode) + 0.5)
        return std::nullopt;
    const qint16 lines = CInt(Trim(text));
    if (lines < 1 || lines > orderSheetLineCapacity(printMode))
        return std::nullopt;
    return lines;
}

QString linesPerPageRefusal(qint16 printMode)
{
    return QStringLiteral("打印行数必须是 1 到 %1 之间的整数（%2纸每页最多打印 %1 行）。")
        .arg(orderSheetLineCapacity(printMode))
        .arg(printMode == 1 ? QStringLiteral("A4") : QStringLiteral("16开"));
}

// ---- export ----------------------------------------------------------------------

int fillExportSheet(WorkbookSheet& sheet, Recordset& rows, int type, const ExportPatient& p, const QString& hospital)
{
    sheet.setText(1, 1, hospital);
    if (type == 0) {
        sheet.setText(4, 1, QStringLiteral("病区:") + p.ward);
        sheet.setText(4, 4, QStringLiteral("床号:") + p.bedNo);
        sheet.setText(4, 5, QStringLiteral("姓名:") + p.name);
        sheet.setText(4, 7, QStringLiteral("性别:") + p.sex);
        sheet.setText(4, 8, QStringLiteral("年龄:") + p.age);
        sheet.setText(4, 10, QStringLiteral("病人ID:") + p.patientId);
    } else {
        const QString gap = Space(4);
        sheet.setText(4, 1,
                      QStringLiteral("病区:") + p.ward + gap + QStringLiteral("床号:") + p.bedNo + gap +
                          QStringLiteral("姓名:") + p.name + gap + QStringLiteral("性别:") + p.sex + gap +
                          QStringLiteral("年龄:") + p.age + gap + QStringLiteral("病人ID:") + p.patientId);
    }
    int n = 0;
    for (; !rows.Eof(); rows.MoveNext()) {
        ++n;
        const int r = n + 6;
        const QDateTime start = dateField(rows, "start_time");
        const QVariant dosage = rows.Fields(QStringLiteral("Dosage")).Value();
        const QString dose = dosage.isNull() || !dosage.isValid() || CDbl(dosage) == 0
                                 ? QString()
                                 : textOf(dosage) + QStringLiteral("(") + field(rows, "dosage_unit") + QStringLiteral(")");
        sheet.setText(r, 1, dayMonth(start));
        sheet.setText(r, 2, hourMinute(start));
        if (type == 0) {
            const bool main = Val(field(rows, "order_sub_no")) == 1;
            const QString freqDetail = Trim(field(rows, "freq_detail"));
            QString text = field(rows, "order_text");
            if (main && !freqDetail.isEmpty())
                text += QStringLiteral("【") + freqDetail + QStringLiteral("】");
            sheet.setText(r, 3, text);
            if (main) {
                const QString route = Trim(field(rows, "Administration"));
                QString usage;
                if (!route.isEmpty())
                    usage = QStringLiteral("(") + route + QStringLiteral(")");
                usage += field(rows, "Frequency");
                sheet.setText(r, 5, usage);
            }
            sheet.setText(r, 4, dose);
            sheet.setText(r, 6, field(rows, "Doctor"));
            sheet.setText(r, 7, field(rows, "nurse"));
            const QDateTime stop = dateField(rows, "stop_time");
            const bool stopped = stop > dateZero();
            sheet.setText(r, 8, stopped ? dayMonth(stop) : QString());
            sheet.setText(r, 9, stopped ? hourMinute(stop) : QString());
            sheet.setText(r, 10, field(rows, "stop_doctor"));
            sheet.setText(r, 11, field(rows, "stop_nurse"));
        } else {
            const QDateTime stop = dateField(rows, "stop_time");
            sheet.setText(r, 3, field(rows, "order_text"));
            sheet.setText(r, 4, dose);
            sheet.setText(r, 5, field(rows, "Administration"));
            sheet.setText(r, 6, field(rows, "Doctor"));
            sheet.setText(r, 7, dayMonth(stop) + Space(2) + hourMinute(stop));
            sheet.setText(r, 8, field(rows, "stop_doctor"));
        }
    }
    return n;
}

QString templateFileName(int type)
{
    return type == 0 ? QStringLiteral("长期医嘱单.xlsx") : QStringLiteral("临时医嘱单.xlsx");
}

QString exportFileName(const QString& patientId, int type)
{
    QString safe = patientId;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    }
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return safe + templateFileName(type);
}

}  // namespace OrderSheet
