/*
 * These tests cover loading one in-hospital patient through an OrdersAssistant server created on
 * the demo store. Each test gets a fresh server from the fixture, looks a patient up by ward and
 * bed or by id, and checks the LoadedPatient that comes back, or that none does. Further tests
 * build a record with one field removed to show that loading it raises, and drive the window-level
 * findWardPatient. For that lookup they check the message boxes a UiRecorder captures, the wait
 * depth, and the error raised when the server cannot be created.
 */
#include "core/LoadedPatient.h"

#include "core/SharedRecords.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "support/DemoStoreTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class LoadedPatientTest : public DemoStoreTest
{
protected:
    // The base SetUp runs first so the demo store exists before the server is created from its
    // ProgId.
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        created = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        // A fatal failure in SetUp keeps the test body from running, so assistant() never
        // dereferences an empty pointer.
        ASSERT_TRUE(created);
    }
    std::unique_ptr<OrdersAssistant> created;
    // Only valid after SetUp has succeeded, since it dereferences without a check.
    OrdersAssistant& assistant() { return *created; }
};

TEST_F(LoadedPatientTest, ABedOrAnIdGivesTheWholePatient)
{
    struct Case {
        const char* name;
        std::function<std::optional<LoadedPatient>(OrdersAssistant&)> lookUp;
    };
    // All three lookups must yield the same patient; the blanks around " 01 " and " P0001 " are
    // expected to be ignored by the lookups.
    const Case cases[] = {
        {"bed", [](OrdersAssistant& a) { return patientByBed(a, Demo::WardCode, QStringLiteral(" 01 ")); }},
        {"id", [](OrdersAssistant& a) { return patientById(a, QStringLiteral(" P0001 ")); }},
        {"id and visit", [](OrdersAssistant& a) { return patientById(a, Demo::PatientAllOrders, 1); }},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case name, because the loop shares one set of
        // expectations.
        SCOPED_TRACE(c.name);
        const std::optional<LoadedPatient> p = c.lookUp(assistant());
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->isLoaded());
        EXPECT_EQ(p->patientId, Demo::PatientAllOrders);
        EXPECT_EQ(p->visitId, 1);
        EXPECT_EQ(p->name, QStringLiteral("王建华"));
        EXPECT_EQ(p->sex, QStringLiteral("男"));
        EXPECT_EQ(p->bedNo, QStringLiteral("01"));
        EXPECT_EQ(p->deptCode, Demo::Dept1);
        EXPECT_FALSE(p->deptName.isEmpty());
        EXPECT_FALSE(p->wardName.isEmpty());
        EXPECT_EQ(p->mrNo, QStringLiteral("MR000001"));
        EXPECT_EQ(p->chargeType, QStringLiteral("自费"));
        // Compared with the value read straight from the table rather than a fixed constant, so
        // the demo data may hold either settled state.
        EXPECT_EQ(p->settledIndicator,
                  scalar(QStringLiteral("select settled_indicator from inpadm.pats_in_hospital where patient_id = ?"),
                         {Demo::PatientAllOrders}));
        EXPECT_FALSE(p->ageText.isEmpty());
        // Valid money is what was paid in less what was charged.
        EXPECT_EQ(p->validMoney, p->prepayments - p->totalCharges);
    }
}

TEST_F(LoadedPatientTest, NoOneFoundIsNoPatient)
{
    // An empty bed, a null bed text and an unknown id each give no patient rather than a partly
    // filled one.
    EXPECT_FALSE(patientByBed(assistant(), Demo::WardCode, Demo::EmptyBed));
    EXPECT_FALSE(patientByBed(assistant(), Demo::WardCode, QString()));
    EXPECT_FALSE(patientById(assistant(), QStringLiteral("P9999")));
    // A visit that is not the one in hospital.
    EXPECT_FALSE(patientById(assistant(), Demo::PatientAllOrders, 2));
}

// A row that cannot be read whole gives no patient at all: the caller shows
// nothing of it.
TEST_F(LoadedPatientTest, ARowThatCannotBeReadWholeRaises)
{
    // Takes the complete row for the patient and copies every field except charge_type into a new
    // recordset.
    Recordset full = assistant().GetPatWithId(Demo::PatientAllOrders);
    ASSERT_FALSE(full.Eof());
    QStringList names;
    std::vector<QVariant> row;
    for (int i = 0; i < full.FieldCount(); ++i) {
        const QString name = full.Fields(i).Name();
        if (name == QStringLiteral("charge_type"))
            continue;  // the last field the record takes
        names << name;
        row.push_back(full.Fields(i).Value());
    }
    // The lacking recordset differs from full only by charge_type, so the throw on it and the
    // success on full show that the missing field alone causes the failure.
    const Recordset lacking(names, {row});
    EXPECT_ANY_THROW(loadedPatientOf(lacking));
    EXPECT_TRUE(loadedPatientOf(full));
}

// The windows' lookup: what it finds, what it tells of an empty bed, and the
// window's own error when the server cannot be created.
TEST_F(LoadedPatientTest, AWindowsLookupTellsAnEmptyBedOnlyWhenAsked)
{
    // The recorder captures boxes the lookup shows, and the ward code is set globally because
    // findWardPatient is given no ward.
    UiRecorder ui;
    gSysParam.Ward_Code = Demo::WardCode;
    // The error findWardPatient must raise when the server cannot be created; its source and
    // description are compared below.
    const AppError noServer(ErrNo::NotCreatable, QStringLiteral("窗口"), QStringLiteral("不能创建对象"));
    struct Case {
        const char* name;
        PatientBy by;
        QString text;
        bool tell;
        bool found;
        bool told;
    };
    // tell asks for the empty-bed message, found expects a patient, and told expects exactly one
    // box; an unknown id is reported with the same empty-bed text.
    const Case cases[] = {
        {"bed", PatientBy::Bed, QStringLiteral("01"), true, true, false},
        {"id", PatientBy::Id, Demo::PatientAllOrders, true, true, false},
        {"empty bed told", PatientBy::Bed, Demo::EmptyBed, true, false, true},
        {"empty bed not told", PatientBy::Bed, Demo::EmptyBed, false, false, false},
        {"unknown id told as an empty bed", PatientBy::Id, QStringLiteral("P9999"), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        const std::optional<LoadedPatient> p = findWardPatient(c.by, c.text, c.tell, noServer);
        EXPECT_EQ(p.has_value(), c.found);
        if (p) {
            EXPECT_EQ(p->patientId, Demo::PatientAllOrders);
        }
        ASSERT_EQ(ui.shown.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(ui.lastText(), QStringLiteral("空床,请重新输入床号"));
        }
        // Any wait cursor the lookup pushed must have been popped again, whether or not a patient
        // was found.
        EXPECT_EQ(ui.waitDepth, 0);
    }

    // From here the server cannot be created, so the lookup must raise noServer's source and
    // description; returning normally is recorded as a failure.
    ServerTestHooks::setNotCreatable(QString::fromLatin1(OrdersAssistant::ProgId), true);
    try {
        findWardPatient(PatientBy::Bed, QStringLiteral("01"), true, noServer);
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Source, noServer.Source);
        EXPECT_EQ(e.Description, noServer.Description);
    }
    EXPECT_EQ(ui.waitDepth, 0);
    // Undoes the creation hook and the shared records so later tests start from the normal state.
    ServerTestHooks::reset();
    resetSharedRecords();
}

} // namespace
