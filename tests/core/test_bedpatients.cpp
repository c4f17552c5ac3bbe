/*
 * Tests loading the ward's beds into gBedPatients with GetPatWithBed, the lookups over that list
 * (GetBedPatient, GetBedNoByPatient, GetPatLimits), and the BedList container. The fixture builds
 * on ProgramFolderTest's store. It empties the list, fixes the day ages are counted to, and sets
 * the ward and the hospital's alert and stop limits. UiRecorder captures message boxes and the
 * wait depth, so each test can check what was shown. Tests change rows in the store or entries of
 * the loaded list, reload, and compare field by field, telling null texts from empty ones.
 */
#include "support/ProgramFolderTest.h"

#include "core/BedPatients.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "support/MessageBoxes.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

class BedPatientsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Emptied before each test so no list left by an earlier test is seen.
        resetBedPatients();
        // Ages are counted to this fixed day, so expected age texts do not depend on when the test
        // runs.
        setAgeClockForTests([] { return QDate(2024, 3, 5); });
        gSysParam.Ward_Code = Demo::WardCode;
        gSysParam.Alert_Limit = Currency(Demo::AlertLimit);
        gSysParam.Stop_Limit = Currency(Demo::StopLimit);
    }

    void TearDown() override
    {
        resetBedPatients();
        // An empty function gives back the default clock.
        setAgeClockForTests({});
        ProgramFolderTest::TearDown();
    }

    // Scans the list in order and returns the first entry whose bed number equals bed exactly (no
    // trimming), or nothing.
    static std::optional<BedPatient> entryOfBed(const QString& bed)
    {
        for (size_t i = 0; i < gBedPatients.size(); ++i)
            if (gBedPatients.view(i, BedList::BedNo) == bed)
                return gBedPatients.entry(i);
        return std::nullopt;
    }

    // The loaded list with some of its entries changed, as another store
    // could have given them.
    static void changeEntries(const std::function<void(std::vector<BedPatient>&)>& change)
    {
        // Copies every entry out, lets change edit them by position (index 0 is the blank entry),
        // then refills the list in the same order.
        std::vector<BedPatient> entries;
        for (size_t i = 0; i < gBedPatients.size(); ++i)
            entries.push_back(gBedPatients.entry(i));
        change(entries);
        gBedPatients.clear();
        for (const BedPatient& p : entries)
            gBedPatients.push_back(p);
    }

    // A record whose every field holds something, to see which ones a lookup writes.
    static BedPatient filledRecord()
    {
        // Every field gets a value no lookup would produce, so a field still holding "x", 99 or 7
        // afterwards was not written.
        BedPatient r;
        r.BedNo = "x";
        r.Name = "x";
        r.PatId = "x";
        r.VisitId = 99;
        r.AgeText = "x";
        r.TotalCharges = Currency(7);
        r.ChargeType = "x";
        r.AlertLimit = Currency(7);
        r.StopLimit = Currency(7);
        r.UsableMoney = Currency(7);
        r.CardNo = "x";
        return r;
    }

    // Records each message box shown and the wait depth, both current and the highest reached.
    UiRecorder ui;
};

TEST_F(BedPatientsTest, TheWardsBedsLoadAfterABlankEntryEmptyBedsIncluded)
{
    // A child under seven gets the detailed age text.
    store->execute("update inpadm.dbo.patient_master set birth_date = '2022-12-20' where patient_id = ?",
                   {Demo::PatientYoung});
    // The load must show no box, leave the wait depth balanced at 0, and have raised it at least
    // once.
    GetPatWithBed();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(ui.waitDepth, 0);
    EXPECT_GE(ui.waitMaxDepth, 1);

    // 31 entries but a count of 20: empty beds are listed, yet only beds with patients are
    // counted.
    ASSERT_EQ(gBedPatients.size(), 31u);  // blank entry + 30 beds
    EXPECT_TRUE(gBedPatients.entry(0).BedNo.isEmpty());
    EXPECT_TRUE(gBedPatients.entry(0).PatId.isEmpty());
    EXPECT_EQ(gBedPatients.entry(1).BedNo, "01");
    EXPECT_EQ(gBedPatients.entry(30).BedNo, "30");
    EXPECT_EQ(gBedPatientCount, 20);

    const std::optional<BedPatient> first = entryOfBed("01");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->PatId, Demo::PatientAllOrders);
    EXPECT_EQ(first->Name, "王建华");
    EXPECT_EQ(first->Sex, "男");
    EXPECT_EQ(first->VisitId, 1);
    EXPECT_EQ(first->ChargeType, "自费");
    EXPECT_EQ(first->DeptCode, Demo::Dept1);
    EXPECT_EQ(first->Birthday.date(), QDate(1958, 3, 12));
    // Born in March 1958, a week short of his birthday on the clock's day, so he is 65, not 66.
    EXPECT_EQ(first->AgeText, "65岁");
    EXPECT_EQ(first->AdmDate.date(), QDate(2024, 2, 28));
    // Limits of -9999 stand for the hospital's amounts.
    EXPECT_EQ(first->AlertLimit, Currency(Demo::AlertLimit));
    EXPECT_EQ(first->StopLimit, Currency(Demo::StopLimit));
    // Money still usable is prepayments less total charges.
    EXPECT_EQ(first->ValidMoney, first->PrePays - first->TotalCharges);

    // Born in December 2022, on the clock's day he is 1 year, 2 months and some days old, shown as
    // years and months.
    const std::optional<BedPatient> young = entryOfBed("03");
    ASSERT_TRUE(young);
    EXPECT_EQ(young->AgeText, "1岁2月");

    // A patient with limits of his own keeps them.
    const std::optional<BedPatient> own = entryOfBed("08");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->PatId, Demo::PatientSettled);
    EXPECT_EQ(own->AlertLimit, Currency(1000));
    EXPECT_EQ(own->StopLimit, Currency(200));
    // Usable money comes from the patient's row as well.
    EXPECT_EQ(own->UsableMoney, Currency(2000));

    const std::optional<BedPatient> empty = entryOfBed(Demo::EmptyBed);
    ASSERT_TRUE(empty);
    // An empty bed's entry exists but carries no name and no patient id.
    EXPECT_TRUE(empty->Name.isEmpty());
    EXPECT_TRUE(empty->PatId.isEmpty());
}

TEST_F(BedPatientsTest, OneLimitOfItsOwnAndTheOtherTheHospitals)
{
    // Each limit is resolved on its own: the -9999 alert limit takes the hospital's, while the
    // stop limit of 500 is kept.
    store->execute("update inpadm.dbo.pats_in_hospital set alert_limit = -9999, stop_limit = 500"
                   " where patient_id = ?",
                   {Demo::PatientInsured});
    GetPatWithBed();
    const std::optional<BedPatient> p = entryOfBed("02");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->AlertLimit, Currency(Demo::AlertLimit));
    EXPECT_EQ(p->StopLimit, Currency(500));
}

TEST_F(BedPatientsTest, AReloadReplacesTheListAndAWardNotSetLeavesTheBlankEntry)
{
    GetPatWithBed();
    ASSERT_EQ(gBedPatients.size(), 31u);

    // A ward code of only spaces counts as not set.
    gSysParam.Ward_Code = "   ";
    GetPatWithBed();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "病区没有设置，请先设置病区");
    EXPECT_EQ(ui.shown[0].title, programTitle());
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    EXPECT_EQ(ui.shown[0].icon, 0);
    // After the warning the list holds only the blank entry and the count is 0.
    ASSERT_EQ(gBedPatients.size(), 1u);
    EXPECT_TRUE(gBedPatients.entry(0).BedNo.isEmpty());
    EXPECT_EQ(gBedPatientCount, 0);

    // Another ward's list holds only its own beds.
    store->execute("insert into inpadm.dbo.bed_rec (ward_code, bed_no, serial_no, unit, action)"
                   " values ('0400', '+1', 1, '', '')");
    // The padded code still finds ward 0400's bed, so the code is used trimmed.
    gSysParam.Ward_Code = " 0400 ";
    GetPatWithBed();
    // The blank entry plus the one bed inserted for that ward; none of the first ward's beds
    // appear.
    ASSERT_EQ(gBedPatients.size(), 2u);
    EXPECT_EQ(gBedPatients.entry(1).BedNo, "+1");
    EXPECT_EQ(gBedPatientCount, 0);
}

TEST_F(BedPatientsTest, FailuresAreReportedAndLeaveTheBlankEntry)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString title;
        QString text;  // empty: any text
    };
    // An empty title or text in a case lets the check accept any.
    const std::vector<Case> cases = {
        {"server missing", [] { ServerTestHooks::setNotCreatable("Quillan.OrdersAssistant", true); }, programTitle(),
         "GetPatWithBed 不能创建对象 Quillan.OrdersAssistant"},
        {"query failing", [this] { store->execute("drop table inpadm.dbo.bed_rec"); }, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full load first, so the list shrinking to one entry shows the failure emptied it.
        GetPatWithBed();
        ASSERT_EQ(gBedPatients.size(), 31u);
        // Cleared before arranging, so only the failure's own box is counted.
        ui.clear();
        c.arrange();
        GetPatWithBed();
        ASSERT_TRUE(oneCriticalBox(ui, c.title, c.text));
        // The wait depth is back at zero even though the load failed.
        EXPECT_EQ(ui.waitDepth, 0);
        EXPECT_EQ(gBedPatients.size(), 1u);
        EXPECT_EQ(gBedPatientCount, 0);
        // Undoes the hooks so the next case's first load succeeds.
        ServerTestHooks::reset();
    }
}

TEST_F(BedPatientsTest, ABedIsLookedUpExactlyAndItsRecordCopied)
{
    GetPatWithBed();
    ui.clear();

    BedPatient r = filledRecord();
    // The lookup fills in bed, patient, name, visit, age text and usable money from the list
    // entry.
    ASSERT_TRUE(GetBedPatient("08", r));
    EXPECT_EQ(r.BedNo, "08");
    EXPECT_EQ(r.PatId, Demo::PatientSettled);
    EXPECT_EQ(r.Name, "黄明");
    EXPECT_EQ(r.VisitId, 1);
    EXPECT_EQ(r.AgeText, entryOfBed("08")->AgeText);
    EXPECT_EQ(r.ValidMoney, entryOfBed("08")->ValidMoney);
    // What the lookup does not copy stays as the caller had it.
    EXPECT_EQ(r.TotalCharges, Currency(7));
    EXPECT_EQ(r.ChargeType, "x");
    EXPECT_EQ(r.AlertLimit, Currency(7));
    EXPECT_EQ(r.StopLimit, Currency(7));
    EXPECT_EQ(r.UsableMoney, Currency(7));
    EXPECT_EQ(r.CardNo, "x");

    // An empty bed is a bed; an empty bed number is none.
    struct Case {
        const char* bed;
        bool found;
    };
    // Entry 3 is bed "03"; a trailing space is added to show that bed numbers are compared
    // exactly.
    changeEntries([](std::vector<BedPatient>& e) { e[3].BedNo = "03 "; });
    // "03" now misses while "03 " hits, and "01 " misses; an empty bed number never matches, even
    // against the blank entry.
    for (const Case& c : std::vector<Case>{{"05", true}, {"", false}, {"99", false}, {"03", false},
                                           {"03 ", true}, {"01 ", false}}) {
        SCOPED_TRACE(c.bed);
        BedPatient rec = filledRecord();
        EXPECT_EQ(GetBedPatient(c.bed, rec), c.found);
        if (!c.found) {
            // On a miss, only the bed number and patient id are cleared.
            EXPECT_TRUE(rec.BedNo.isEmpty());
            EXPECT_TRUE(rec.PatId.isEmpty());
            EXPECT_EQ(rec.Name, "x");  // only the two are emptied
        } else {
            EXPECT_EQ(rec.BedNo, c.bed);
        }
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BedPatientsTest, BedOfAPatientAndLimitsOfABedCompareTrimmed)
{
    GetPatWithBed();
    ui.clear();
    // A patient id padded with spaces and a bed number with a trailing space, to show which
    // lookups trim.
    changeEntries([](std::vector<BedPatient>& e) {
        e[2].PatId = " P0002 ";
        e[4].BedNo = "04 ";
    });

    struct BedCase {
        const char* patient;
        const char* bed;
    };
    // Patient ids are compared trimmed on both sides: " P0002 " is found by "P0002", and "  P0001"
    // finds bed 01. Blank or unknown ids give an empty bed.
    for (const BedCase& c : std::vector<BedCase>{{"P0002", "02"}, {"  P0001", "01"}, {"P0007", "08"},
                                                 {"", ""}, {"   ", ""}, {"P9999", ""}}) {
        SCOPED_TRACE(c.patient);
        EXPECT_EQ(GetBedNoByPatient(c.patient), c.bed);
    }
    // The bed comes back as stored.
    changeEntries([](std::vector<BedPatient>& e) { e[2].BedNo = "02 "; });
    // The bed number comes back untrimmed, as it is held in the list.
    EXPECT_EQ(GetBedNoByPatient("P0002"), "02 ");

    struct LimitCase {
        const char* bed;
        bool changed;
        int alert, stop;
    };
    // Bed numbers are trimmed here: " 04" finds the entry "04 ". Bed 08 gives its own limits;
    // empty and unknown beds leave the caller's values as they were.
    for (const LimitCase& c : std::vector<LimitCase>{{"08", true, 1000, 200}, {" 04", true, Demo::AlertLimit, Demo::StopLimit},
                                                     {"05", true, Demo::AlertLimit, Demo::StopLimit},
                                                     {"", false, 0, 0}, {"99", false, 0, 0}}) {
        SCOPED_TRACE(c.bed);
        // Values no lookup would set, to detect whether GetPatLimits wrote its outputs.
        Currency alert(-1), stop(-2);
        GetPatLimits(c.bed, alert, stop);
        EXPECT_EQ(alert, c.changed ? Currency(c.alert) : Currency(-1));
        EXPECT_EQ(stop, c.changed ? Currency(c.stop) : Currency(-2));
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BedPatientsTest, LookupsOfAListNeverLoadedReportAndFindNothing)
{
    // No GetPatWithBed here, so the list was never loaded.
    BedPatient r = filledRecord();
    EXPECT_FALSE(GetBedPatient("01", r));
    EXPECT_EQ(GetBedNoByPatient("P0001"), "");
    Currency alert(-1), stop(-2);
    GetPatLimits("01", alert, stop);
    EXPECT_EQ(alert, Currency(-1));
    EXPECT_EQ(stop, Currency(-2));
    // Each of the three lookups shows one critical box, and none finds anything.
    ASSERT_EQ(ui.shown.size(), 3u);
    for (const UiRecorder::Shown& s : ui.shown)
        EXPECT_EQ(s.icon, vbCritical);
}

TEST_F(BedPatientsTest, AWardOfMoreThan32767PatientsIsCountedWhole)
{
    // 33000 is past 32767, the largest signed 16-bit number, so a 16-bit count would wrap.
    const int n = 33000;
    store->execute("delete from inpadm.dbo.bed_rec");
    store->execute("delete from inpadm.dbo.pats_in_hospital");
    auto insertMany = [this](const QString& table, const QStringList& columns,
                             const std::function<QVariantList(int)>& row) {
        // One "(?,…)" group with a mark per column, e.g. "(?,?,?,?,?)" for five columns. count
        // groups are joined into a single multi-row insert.
        const QString one = "(" + QStringList(columns.size(), "?").join(',') + ")";
        // Batches of 400 rows: 82 full batches cover 32800 rows, and the last one takes the
        // remaining 200.
        for (int start = 0; start < n; start += 400) {
            const int count = std::min(400, n - start);
            QVariantList params;
            for (int i = start; i < start + count; ++i)
                params += row(i);
            store->execute("insert into " + table + " (" + columns.join(',') + ") values "
                               + QStringList(count, one).join(','),
                           params);
        }
    };
    const QString ward = Demo::WardCode;
    insertMany("inpadm.dbo.bed_rec", {"ward_code", "bed_no", "serial_no", "unit", "action"},
               [&](int i) { return QVariantList{ward, QString::number(i), i, "", ""}; });
    insertMany("inpadm.dbo.pats_in_hospital",
               {"patient_id", "visit_id", "ward_code", "bed_no", "prepayments", "total_charges"},
               [&](int i) { return QVariantList{"Q" + QString::number(i), 1, ward, QString::number(i), 0, 0}; });
    insertMany("inpadm.dbo.patient_master", {"patient_id", "name", "sex", "birth_date"},
               [&](int i) { return QVariantList{"Q" + QString::number(i), "病人", "女", "1970-01-01"}; });

    GetPatWithBed();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    // Every bed is listed after the blank entry, and every one of them has a patient counted.
    EXPECT_EQ(gBedPatients.size(), size_t(n) + 1);
    EXPECT_EQ(gBedPatientCount, n);
}

// The list is what reading the bed server's set by name gives, field by
// field, on the first load and on the next (read from the kept statement):
// empty beds, ages on and around a birthday, a birth date unknown, dates at
// midnight, limits of the hospital's and of the patient's own.
TEST_F(BedPatientsTest, EntriesAreTheBedServersRowsReadByName)
{
    GetPatWithBed();
    std::vector<QString> patients;
    for (size_t i = 0; i < gBedPatients.size(); ++i)
        if (!gBedPatients.view(i, BedList::PatId).isEmpty())
            patients.push_back(gBedPatients.text(i, BedList::PatId));
    ASSERT_GE(patients.size(), 4u);
    // Birth dates on the clock's day, one day after it and one second before it, to straddle the
    // seventh birthday, the point where the age text changes form.
    const char* const birthDates[] = {"2017-03-05 00:00:00", "2017-03-06 00:00:00", "2017-03-04 23:59:59"};
    for (size_t i = 0; i < std::size(birthDates); ++i)
        store->execute("update inpadm.dbo.patient_master set birth_date = ? where patient_id = ?",
                       {QString::fromLatin1(birthDates[i]), patients[i]});
    // A fourth patient with no birth date at all.
    store->execute("update inpadm.dbo.patient_master set birth_date = null where patient_id = ?", {patients[3]});
    // Admission at midnight exactly, and a null alert limit.
    store->execute("update inpadm.dbo.pats_in_hospital set admission_date_time = '2024-03-05 00:00:00',"
                   " alert_limit = null where patient_id = ?",
                   {patients[0]});
    // Texts beyond the Basic Multilingual Plane, with a byte-order mark, and
    // long ones; empty texts and nulls apart;
    // dates at the turn of a year; amounts to the last place; beds listed
    // out of their numbers' order.
    ASSERT_GE(patients.size(), 9u);
    const struct {
        const char* sql;
        QVariantList params;
    } changes[] = {
        {"update inpadm.dbo.patient_master set name = ?, card_no = null where patient_id = ?",
         {QString::fromUtf8("\xF0\xA0\x80\x80明"), patients[4]}},  // beyond the Basic Multilingual Plane
        {"update inpadm.dbo.patient_master set name = ?, card_no = '' where patient_id = ?",
         {QString::fromUtf8("\xEF\xBB\xBF张三"), patients[5]}},  // a leading byte-order mark
        {"update inpadm.dbo.pats_in_hospital set diagnosis = ?, doctor_in_charge = '',"
         " patient_condition = '一般情况', charge_type = null where patient_id = ?",
         {QString(70000, QChar(u'肺')), patients[6]}},  // longer than a short length
        {"update inpadm.dbo.pats_in_hospital set patient_condition = '一般', nursing_class = '一般情况'"
         " where patient_id = ?",
         {patients[7]}},
        {"update inpadm.dbo.pats_in_hospital set admission_date_time = '2023-12-31 23:59:59',"
         " operating_date = '2024-01-01 00:00:00', prepayments = 1234.5678, total_charges = 0.0051,"
         " usable_money = null, stop_limit = null where patient_id = ?",
         {patients[8]}},
        {"update inpadm.dbo.patient_master set birth_date = '2016-12-31 23:59:59', sex = '　女　'"
         " where patient_id = ?",
         {patients[8]}},
        {"update inpadm.dbo.bed_rec set serial_no = 0, unit = null where bed_no = ?", {QStringLiteral("30")}},
        {"update inpadm.dbo.bed_rec set serial_no = 0, unit = '' where bed_no = ?", {QStringLiteral("12")}},
    };
    // Applies the changes before anything is read, so both the expected rows and the loaded list
    // see them.
    for (const auto& c : changes)
        store->execute(QString::fromUtf8(c.sql), c.params);

    // Expected entries are read straight from the server's recordset by column name. This checks
    // that GetPatWithBed copies each named field; expected[0] is left default for the blank entry.
    auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
    Recordset rs = assistant->GetWardBedPat(Demo::WardCode);
    std::vector<BedPatient> expected(1);
    for (; !rs.Eof(); rs.MoveNext()) {
        BedPatient& p = expected.emplace_back();
        p.BedNo = rs.Fields("bedno").Text();
        p.Name = rs.Fields("NAME").Text();
        p.Sex = rs.Fields("Sex").Text();
        p.PatId = rs.Fields("patid").Text();
        p.VisitId = rs.Fields("visitid").Int();
        p.Unit = rs.Fields("unit").Text();
        p.Condition = rs.Fields("condition").Text();
        p.NurseClass = rs.Fields("nurseclass").Text();
        p.AdmDate = rs.Fields("admdate").Date();
        p.OperDate = rs.Fields("operdate").Date();
        p.DoctorInCh = rs.Fields("doctorinch").Text();
        p.Diagnosis = rs.Fields("diagnosis").Text();
        p.Birthday = rs.Fields("BIRTHDAY").Date();
        p.AgeText = GetAgeText(p.Birthday, QDate(2024, 3, 5));
        p.Action = rs.Fields("action").Text();
        p.PrePays = rs.Fields("prepays").Cur();
        p.TotalCharges = rs.Fields("totalcharges").Cur();
        p.ChargeType = rs.Fields("chargetype").Text();
        p.ValidMoney = rs.Fields("validmoney").Cur();
        p.DeptCode = rs.Fields("DeptCode").Text();
        const Currency alert = rs.Fields("alertlimit").Cur();
        // -9999 in either limit means the hospital's limit from gSysParam, as in the code under
        // test.
        p.AlertLimit = alert == Currency(-9999) ? gSysParam.Alert_Limit : alert;
        const Currency stop = rs.Fields("stoplimit").Cur();
        p.StopLimit = stop == Currency(-9999) ? gSysParam.Stop_Limit : stop;
        p.UsableMoney = rs.Fields("usablemoney").Cur();
        p.CardNo = rs.Fields("cardno").Text();
    }
    ASSERT_GT(expected.size(), 4u);
    EXPECT_EQ(expected[1].AgeText.isEmpty(), false);
    // The fixture reached the rows it was meant for.
    EXPECT_EQ(expected[1].BedNo, "12");
    EXPECT_EQ(expected[2].BedNo, "30");
    // Confirms the row with the 70000-character diagnosis and null charge type was reached, so
    // those cases are really compared.
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const BedPatient& p) {
        return p.Diagnosis.size() == 70000 && p.Name.isNull() == false && p.ChargeType.isEmpty();
    }));
    ui.clear();
    // Loads twice: the second load reads through the statement kept from the first.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "again");
        GetPatWithBed();
        ASSERT_EQ(gBedPatients.size(), expected.size());
        int count = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].BedNo.toStdString());
            const BedPatient a = gBedPatients.entry(i);
            const BedPatient& e = expected[i];
            // Non-blank entries with a name are what gBedPatientCount should equal.
            count += i > 0 && !e.Name.isEmpty();
            EXPECT_EQ(a.BedNo, e.BedNo);
            EXPECT_EQ(a.Name, e.Name);
            EXPECT_EQ(a.Sex, e.Sex);
            EXPECT_EQ(a.PatId, e.PatId);
            EXPECT_EQ(a.VisitId, e.VisitId);
            EXPECT_EQ(a.Unit, e.Unit);
            EXPECT_EQ(a.Condition, e.Condition);
            EXPECT_EQ(a.NurseClass, e.NurseClass);
            for (const auto& [got, want] : {std::pair(a.AdmDate, e.AdmDate), std::pair(a.OperDate, e.OperDate),
                                            std::pair(a.Birthday, e.Birthday)}) {
                EXPECT_EQ(got, want);
                // QDateTime equality compares instants only, so offset and time spec are checked
                // too, to catch a value converted to another zone.
                EXPECT_EQ(got.offsetFromUtc(), want.offsetFromUtc());
                EXPECT_EQ(got.timeSpec(), want.timeSpec());
            }
            EXPECT_EQ(a.DoctorInCh, e.DoctorInCh);
            EXPECT_EQ(a.Diagnosis, e.Diagnosis);
            EXPECT_EQ(a.AgeText, e.AgeText);
            EXPECT_EQ(a.Action, e.Action);
            EXPECT_EQ(a.PrePays, e.PrePays);
            EXPECT_EQ(a.TotalCharges, e.TotalCharges);
            EXPECT_EQ(a.ChargeType, e.ChargeType);
            EXPECT_EQ(a.ValidMoney, e.ValidMoney);
            EXPECT_EQ(a.DeptCode, e.DeptCode);
            EXPECT_EQ(a.AlertLimit, e.AlertLimit);
            EXPECT_EQ(a.StopLimit, e.StopLimit);
            EXPECT_EQ(a.UsableMoney, e.UsableMoney);
            EXPECT_EQ(a.CardNo, e.CardNo);
            // A text from a Null is null, an empty one is not.
            for (const auto& [got, want] :
                 {std::pair(a.BedNo, e.BedNo), std::pair(a.Name, e.Name), std::pair(a.Sex, e.Sex),
                  std::pair(a.PatId, e.PatId), std::pair(a.Unit, e.Unit), std::pair(a.Condition, e.Condition),
                  std::pair(a.NurseClass, e.NurseClass), std::pair(a.DoctorInCh, e.DoctorInCh),
                  std::pair(a.Diagnosis, e.Diagnosis), std::pair(a.AgeText, e.AgeText),
                  std::pair(a.Action, e.Action), std::pair(a.ChargeType, e.ChargeType),
                  std::pair(a.DeptCode, e.DeptCode), std::pair(a.CardNo, e.CardNo)})
                EXPECT_EQ(got.isNull(), want.isNull()) << got.toStdString();
        }
        EXPECT_EQ(gBedPatientCount, count);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A value that cannot be read into its entry (a visit number past 16 bits)
// leaves the entries before it and that one as far as it got, with their
// ages; an amount stored that is no number is read blank and told, and
// every bed is listed.
TEST_F(BedPatientsTest, WhatAFailureLeavesDependsOnWhoseItIs)
{
    GetPatWithBed();
    std::vector<size_t> withPatient;
    for (size_t i = 1; i < gBedPatients.size(); ++i)
        if (!gBedPatients.entry(i).PatId.isEmpty())
            withPatient.push_back(i);
    ASSERT_GE(withPatient.size(), 4u);
    // The third bed with a patient gets visit 40000, beyond 16 bits.
    const size_t unreadable = withPatient[2];
    const QString unreadablePatient = gBedPatients.entry(unreadable).PatId;
    const QString laterPatient = gBedPatients.entry(withPatient[3]).PatId;
    store->execute("update inpadm.dbo.pats_in_hospital set visit_id = 40000 where patient_id = ?", {unreadablePatient});
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "again");
        ui.clear();
        GetPatWithBed();
        ASSERT_TRUE(oneCriticalBox(ui, QString(), QString()));
        // The list stops at the failing entry: everything before it, plus that entry itself.
        ASSERT_EQ(gBedPatients.size(), unreadable + 1);
        const BedPatient partial = gBedPatients.entry(unreadable);
        EXPECT_EQ(partial.PatId, unreadablePatient);
        // The failing entry keeps its patient id, but its visit, unit and age text stay empty.
        // Earlier entries keep their ages.
        EXPECT_EQ(partial.VisitId, 0);
        EXPECT_TRUE(partial.Unit.isEmpty());
        EXPECT_TRUE(partial.AgeText.isEmpty());
        EXPECT_FALSE(gBedPatients.entry(withPatient[1]).AgeText.isEmpty());
        // Three patients are counted: the two before plus the partial one.
        EXPECT_EQ(gBedPatientCount, 3);
    }
    const size_t beds = gBedPatients.size();
    // Restores the visit and reloads to get the full bed count before the next failure.
    store->execute("update inpadm.dbo.pats_in_hospital set visit_id = 1 where patient_id = ?", {unreadablePatient});
    GetPatWithBed();
    const size_t allBeds = gBedPatients.size();
    ASSERT_GT(allBeds, beds);
    // A non-numeric prepayment on a later patient gives a warning box naming the column and the
    // value.
    store->execute("update inpadm.dbo.pats_in_hospital set prepayments = 'abc' where patient_id = ?", {laterPatient});
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "again");
        ui.clear();
        GetPatWithBed();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].icon, vbExclamation);
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("inpadm.pats_in_hospital.prepayments：“abc”")))
            << ui.shown[0].text.toStdString();
        // In this case every bed is still listed; only that patient's prepayment is blank.
        EXPECT_EQ(gBedPatients.size(), allBeds);
        EXPECT_EQ(gBedPatients.entry(withPatient[3]).PatId, laterPatient);
        EXPECT_EQ(gBedPatients.entry(withPatient[3]).PrePays, Currency());
    }
}

// The list keeps each text as it was given: null and empty apart, texts
// that repeat in a column (one the start of another included), a long
// text, characters beyond the Basic Multilingual Plane, and many entries.
TEST(BedList, TextsComeBackAsGiven)
{
    // Null and empty apart, "一般" twice, one text the start of another, full-width spaces, a
    // character beyond the Basic Multilingual Plane, and a 70000-character text.
    const QString cases[] = {
        QString(), QStringLiteral(""), QStringLiteral("01"), QStringLiteral("王建华"),
        QStringLiteral("一般"), QStringLiteral("一般情况"), QStringLiteral("　李四　"),
        QString::fromUtf8("\xF0\xA0\x80\x80明"), QString(70000, QChar(u'肺')), QStringLiteral("一般"),
    };
    std::vector<BedPatient> given;
    int n = 0;
    for (const QString& text : cases) {
        // Each case in every text, beside texts of their own.
        BedPatient p;
        // One entry with the case in every text field, then a second with its own unit, visit, raw
        // amount and time besides.
        for (QString* field : {&p.BedNo, &p.Name, &p.Sex, &p.PatId, &p.Unit, &p.Condition, &p.NurseClass,
                               &p.DoctorInCh, &p.Diagnosis, &p.AgeText, &p.Action, &p.ChargeType,
                               &p.DeptCode, &p.CardNo})
            *field = text;
        given.push_back(p);
        p.Unit = QStringLiteral("病区%1").arg(n++);
        p.VisitId = qint16(n);
        // A raw amount of n × 12345, so each entry's prepayment differs in its lowest places.
        p.PrePays = Currency::fromRaw(qint64(n) * 12345);
        p.AdmDate = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
        given.push_back(p);
    }
    // 600 further entries, to grow the list well past the cases.
    for (int i = 0; i < 600; ++i) {
        BedPatient p;
        p.Diagnosis = QStringLiteral("诊断%1").arg(i);
        p.AgeText = QStringLiteral("%1岁").arg(i % 90);
        given.push_back(p);
    }
    BedList list;
    for (const BedPatient& p : given)
        list.push_back(p);
    ASSERT_EQ(list.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        const BedPatient a = list.entry(i);
        const BedPatient& e = given[i];
        int t = 0;
        // t walks BedList::Text in the order of these pairs, so this order must match that
        // enumeration for the view checks to compare the right columns.
        for (const auto& [got, want] :
             {std::pair(a.BedNo, e.BedNo), std::pair(a.Name, e.Name), std::pair(a.Sex, e.Sex),
              std::pair(a.PatId, e.PatId), std::pair(a.Unit, e.Unit), std::pair(a.Condition, e.Condition),
              std::pair(a.NurseClass, e.NurseClass), std::pair(a.DoctorInCh, e.DoctorInCh),
              std::pair(a.Diagnosis, e.Diagnosis), std::pair(a.AgeText, e.AgeText), std::pair(a.Action, e.Action),
              std::pair(a.ChargeType, e.ChargeType), std::pair(a.DeptCode, e.DeptCode),
              std::pair(a.CardNo, e.CardNo)}) {
            EXPECT_EQ(got, want);
            EXPECT_EQ(got.isNull(), want.isNull());
            EXPECT_EQ(list.view(i, BedList::Text(t)), want);
            EXPECT_EQ(list.view(i, BedList::Text(t)).isNull(), want.isNull());
            ++t;
        }
        EXPECT_EQ(a.VisitId, e.VisitId);
        EXPECT_EQ(a.PrePays, e.PrePays);
        EXPECT_EQ(a.AdmDate, e.AdmDate);
    }
    // Clearing to blank leaves a single entry whose bed number and patient id are null, not just
    // empty.
    list.clearToBlank();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.entry(0).BedNo.isNull());
    EXPECT_TRUE(list.entry(0).PatId.isNull());
}

}  // namespace
