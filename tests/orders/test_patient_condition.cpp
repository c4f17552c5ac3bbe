/*
 * Tests the patient-condition rules from both ends. checkConditionEntry reports only the first
 * failing field, in the order patient, operation time, nursing class, condition, each with its own
 * message. lastOperationText and lastOperationToSave turn a stored date-time into display text and
 * typed text back into a date-time, with the zero date standing for no operation. saveCondition
 * stores a trimmed entry for the visit or raises AppError with the row left as it was.
 * doctorsByInputCode keeps only doctors.
 */
#include "orders/PatientCondition.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"

#include "PatientConditionStore.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

// An entry that passes every check and that the store can save, so each case needs to change only
// the fields it tests.
ConditionEntry goodEntry()
{
    ConditionEntry e;
    e.patientId = QStringLiteral("P0001");
    e.visitId = 1;
    e.nursingClass = u8("二级护理");
    e.condition = u8("一般");
    e.doctor = u8("李明");
    e.lastOperation = QStringLiteral("2024-03-04 08:15");
    return e;
}

TEST(PatientConditionChecks, FirstFailingCheckNamesItsFieldAndMessage)
{
    // An empty field means the entry must be accepted, and the message is then ignored.
    struct Case {
        const char* what;
        std::function<void(ConditionEntry&)> change;
        std::optional<ConditionRefusal::Field> field;
        const char* message;
    };
    // Cases that break two fields at once fix the order of the checks. An empty operation time and
    // a date without a time both pass, but a time of blanks only is refused.
    const Case cases[] = {
        {"complete entry", [](ConditionEntry&) {}, std::nullopt, ""},
        {"no operation", [](ConditionEntry& e) { e.lastOperation.clear(); }, std::nullopt, ""},
        {"date without a time", [](ConditionEntry& e) { e.lastOperation = QStringLiteral("2024-3-4"); },
         std::nullopt, ""},
        {"no patient found", [](ConditionEntry& e) { e.patientId.clear(); e.visitId = 0; },
         ConditionRefusal::Patient, "请先输入床号或病人ID"},
        // The missing patient comes first: nothing else is worth correcting.
        {"no patient and a bad time",
         [](ConditionEntry& e) { e.patientId = QStringLiteral("  "); e.lastOperation = QStringLiteral("x"); },
         ConditionRefusal::Patient, "请先输入床号或病人ID"},
        {"thirteenth month", [](ConditionEntry& e) { e.lastOperation = QStringLiteral("2024-13-01 10:00"); },
         ConditionRefusal::LastOperation, "请输入正确的手术时间"},
        {"hour 24", [](ConditionEntry& e) { e.lastOperation = QStringLiteral("2024-03-01 24:00"); },
         ConditionRefusal::LastOperation, "请输入正确的手术时间"},
        {"blanks only", [](ConditionEntry& e) { e.lastOperation = QStringLiteral("   "); },
         ConditionRefusal::LastOperation, "请输入正确的手术时间"},
        {"time before class",
         [](ConditionEntry& e) { e.lastOperation = QStringLiteral("yesterday"); e.nursingClass.clear(); },
         ConditionRefusal::LastOperation, "请输入正确的手术时间"},
        {"no nursing class", [](ConditionEntry& e) { e.nursingClass.clear(); }, ConditionRefusal::NursingClass,
         "请输入护理等级"},
        {"class before condition", [](ConditionEntry& e) { e.nursingClass.clear(); e.condition.clear(); },
         ConditionRefusal::NursingClass, "请输入护理等级"},
        {"no condition", [](ConditionEntry& e) { e.condition.clear(); }, ConditionRefusal::Condition,
         "请输入病情状态"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from goodEntry, so one case's change never carries into the next.
        ConditionEntry e = goodEntry();
        c.change(e);
        const std::optional<ConditionRefusal> refusal = checkConditionEntry(e);
        // ASSERT rather than EXPECT, so a mismatch ends the case before c.field is dereferenced
        // while it is empty.
        ASSERT_EQ(refusal.has_value(), c.field.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->field, *c.field);
            EXPECT_EQ(refusal->message, u8(c.message));
        }
    }
}

// Display drops the seconds, so 09:30:45 shows as 09:30. Midnight on the first day of 1900 still
// shows blank, but one minute later it shows as a date and time.
TEST(PatientConditionChecks, OperationTimeTextsBothWays)
{
    // Shown: the zero date, whatever its time, any other day of 1899 and a
    // time saved blank mean none.
    const std::pair<QDateTime, const char*> shown[] = {
        {dateZero(), ""},
        {QDateTime(QDate(1899, 12, 30), QTime(10, 0)), ""},
        {QDateTime(QDate(1899, 6, 1), QTime(12, 0)), ""},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), ""},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 1)), "1900-01-01 00:01"},
        {QDateTime(QDate(2024, 3, 3), QTime(9, 30, 45)), "2024-03-03 09:30"},
    };
    for (const auto& [time, text] : shown)
        EXPECT_EQ(lastOperationText(time), QString::fromUtf8(text)) << time.toString(Qt::ISODate).toStdString();

    // Sent: the text's time, else the zero date.
    const std::pair<const char*, QDateTime> sent[] = {
        {"", dateZero()},
        {"2024-03-04 08:15", QDateTime(QDate(2024, 3, 4), QTime(8, 15))},
        {" 2024-3-4 ", QDateTime(QDate(2024, 3, 4), QTime(0, 0))},
        {"2024/03/04 08:15:30", QDateTime(QDate(2024, 3, 4), QTime(8, 15, 30))},
        {"2024-02-30 08:00", dateZero()},
    };
    // Surrounding blanks and a missing time are accepted, with midnight used for the time. Slashes
    // and seconds are accepted too, while an impossible day gives the zero date instead of
    // failing.
    for (const auto& [text, time] : sent)
        EXPECT_EQ(lastOperationToSave(QString::fromUtf8(text)), time) << text;
}

// Trims the patient ID, nursing class and doctor before storing. The row is read back by the
// trimmed ID, and a lookup by bed returns the saved values.
TEST_F(PatientConditionStore, SaveStoresTheTrimmedEntryForTheVisit)
{
    ConditionEntry e = goodEntry();
    e.patientId = QStringLiteral(" P0001 ");
    e.nursingClass = u8(" 三级护理 ");
    e.doctor = u8(" 李明 ");
    saveCondition(e, QDateTime(QDate(2024, 3, 5), QTime(10, 1, 2)));

    const QVariantList row = stored(QStringLiteral("P0001"));
    EXPECT_EQ(row[0].toString(), u8("三级护理"));
    EXPECT_EQ(row[1].toString(), u8("一般"));
    EXPECT_EQ(row[2].toString(), u8("李明"));
    // The stored time comes from the entry's operation text, not from the date-time passed to
    // saveCondition.
    EXPECT_EQ(CDate(row[3]), QDateTime(QDate(2024, 3, 4), QTime(8, 15)));
    // The next lookup shows what was saved.
    const std::optional<PatientCondition> again = conditionPatientByBed(QStringLiteral("0300"), QStringLiteral("01"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nursingClass, u8("三级护理"));
    EXPECT_EQ(again->lastOperation, QStringLiteral("2024-03-04 08:15"));
}

// Each refusal must raise an AppError whose description is the text the dialog shows and leave the
// stored row unchanged.
TEST_F(PatientConditionStore, RefusedChangesRaiseAndStoreNothing)
{
    struct Case {
        const char* what;
        std::function<void(ConditionEntry&)> change;
        const char* says;  // what the dialog shows
    };
    const Case cases[] = {
        {"no patient", [](ConditionEntry& e) { e.patientId.clear(); e.visitId = 0; },
         "ModifyBedPatient: 病人(住院次数0)不在院"},
        {"another visit", [](ConditionEntry& e) { e.visitId = 2; },
         "ModifyBedPatient: 病人P0001(住院次数2)不在院"},
        {"patient not in hospital", [](ConditionEntry& e) { e.patientId = QStringLiteral("P9999"); },
         "ModifyBedPatient: 病人P9999(住院次数1)不在院"},
        {"class not in the list", [](ConditionEntry& e) { e.nursingClass = u8("五级护理"); },
         "ModifyBedPatient: 护理等级“五级护理”不在护理等级字典中"},
        {"condition not in the list", [](ConditionEntry& e) { e.condition = u8("很好"); },
         "ModifyBedPatient: 病情状态“很好”不在病情状态字典中"},
    };
    // Taken once before every case, so a partial write by any case shows up as a difference.
    const QVariantList before = stored(QStringLiteral("P0001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConditionEntry e = goodEntry();
        c.change(e);
        try {
            saveCondition(e, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
            // Reached only when saveCondition returned without raising.
            ADD_FAILURE() << "saved";
        } catch (const AppError& error) {
            EXPECT_EQ(error.Source, QStringLiteral("Kessaly.InpAdtRule"));
            EXPECT_EQ(error.Description.toStdString(), c.says);
        }
        EXPECT_EQ(stored(QStringLiteral("P0001")), before);
    }
}

// Input codes match regardless of case and after trimming. A code shared with non-doctors returns
// only the doctors, and an empty code returns nobody.
TEST_F(PatientConditionStore, DoctorsByInputCodeAreDoctorsOnly)
{
    // LJ is a nurse and a technician; W a doctor and a pharmacist; Z two
    // doctors and a nurse.
    const std::pair<const char*, QStringList> cases[] = {
        {"LJ", {}},
        {"w", {u8("王芳")}},
        {"Z", {u8("张建国"), u8("赵强")}},
        {" ZJG ", {u8("张建国")}},
        {"", {}},
    };
    for (const auto& [typed, names] : cases) {
        Recordset rs = doctorsByInputCode(QString::fromUtf8(typed));
        QStringList got;
        for (; !rs.Eof(); rs.MoveNext())
            got << rs.Fields(QStringLiteral("Name")).Text();
        EXPECT_EQ(got, names) << typed;
    }
}

}  // namespace
