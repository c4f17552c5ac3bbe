/*
 * Runs two processes that each save twenty charge lines for one demo patient on one shared SQLite
 * store, then checks that no line was lost or given a repeated item number. The parent builds the
 * store in a temporary folder and raises the patient's prepayments, then starts the
 * TwoWorkstationsChild tests twice, passing the folder in an environment variable. Each child
 * installs its own connection to that folder, loads the patient and calls sendNewBillLines. The
 * child skips itself when the variable is empty, so in an ordinary run it only does work when the
 * parent starts it.
 */
#include "charges/ChargeSheet.h"

#include "core/LoadedPatient.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/InpBilling.h"
#include "servers/OrdersAssistant.h"
#include "support/Utf8.h"
#include "support/Workstations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ChargeSheet;

namespace {

// Carries the store's folder from the parent to each child process; an empty value tells the child
// it was not started by the parent.
const char* const kStoreVariable = "NV_CHARGES_WORKSTATION_STORE";
// Rows per workstation: with two workstations the parent expects exactly 2 × 20 = 40 new bill
// lines.
constexpr int kRowsEach = 20;

// One workstation's part, run in a process of its own by the test below: it
// saves its rows for the patient on the shared store, each after the money
// check, and fails unless every row was stored.
TEST(TwoWorkstationsChild, SavesItsRows)
{
    const QString folder = qEnvironmentVariable(kStoreVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by TwoWorkstations.BothSaveForOnePatient";
    ensureServersRegistered();
    Database::install(SqliteConnection::open(folder));
    resetSharedRecords();
    // Parameters are read only after this process's connection to the shared folder is installed.
    GetSysParam(gSysParam);
    // Both limits are zeroed here; with the 100000 the parent added to prepayments, the test
    // expects no row to be refused.
    gSysParam.Alert_Limit = Currency(0);
    gSysParam.Stop_Limit = Currency(0);
    OrdersAssistant assistant;
    const std::optional<LoadedPatient> patient = patientById(assistant, Demo::PatientJikun, qint16(1));
    ASSERT_TRUE(patient);

    std::vector<NewBillLine> lines;
    for (int row = 1; row <= kRowsEach; ++row) {
        NewBillLine l;
        l.row = row;
        l.classCode = "C";
        l.itemName = u8("血常规");
        l.itemCode = "C0001";
        l.itemSpec = "/";
        l.quantity = 1;
        l.units = u8("次");
        l.orderedBy = Demo::Dept1;
        l.costs = Currency(20);
        l.charges = Currency(20);
        lines.push_back(l);
    }
    // Only item numbers above zero are counted, so a row reported without an item number leaves
    // stored short of kRowsEach.
    int stored = 0;
    const SaveOutcome outcome =
        sendNewBillLines(*patient, "09", Demo::OperatorName, lines, [&](int, qint32 itemNo) { stored += itemNo > 0; });
    // The failure's description is printed only when there is one, since dereferencing an empty
    // failure would be invalid.
    EXPECT_FALSE(outcome.failure) << (outcome.failure ? outcome.failure->Description.toStdString() : "");
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_EQ(stored, kRowsEach);
    // Uninstalls the connection before the child test ends.
    Database::install(nullptr);
}

// Two workstations charging one patient at once: every row of both is
// stored once, each under its own item number, and the account counts them all.
TEST(TwoWorkstations, BothSaveForOnePatient)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ensureServersRegistered();
    int before = 0;
    {
        // The connection lives only in this block, so it is gone before the children open the same
        // folder.
        auto store = SqliteConnection::open(dir.path());
        Schema::create(*store);
        buildDemoHospital(*store, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // Raises prepayments to the current total plus 100000, far above the 40 × 20 = 800 that
        // both workstations add together.
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set prepayments = total_charges + 100000"
                                      " where patient_id = ?"),
                       {Demo::PatientJikun});
        // Lines the demo hospital already holds for the patient; the final counts are taken
        // relative to this.
        before = store->execute(QStringLiteral("select count(*) from inpbill.inp_bill_detail where patient_id = ?"),
                                {Demo::PatientJikun})
                     .Fields(0)
                     .Value()
                     .toInt();
    }

    // Starts two processes running only the child test, each given the folder through
    // kStoreVariable.
    runWorkstations<2>("TwoWorkstationsChild.*", kStoreVariable, dir.path());

    auto store = SqliteConnection::open(dir.path());
    Recordset lines = store->execute(QStringLiteral("select count(*), count(distinct item_no)"
                                                    " from inpbill.inp_bill_detail where patient_id = ?"),
                                     {Demo::PatientJikun});
    // Total rows must grow by exactly 40: a row lost or written twice changes this count.
    EXPECT_EQ(lines.Fields(0).Value().toInt(), before + 2 * kRowsEach);
    // Distinct item numbers must grow by 40 too, so two rows sharing an item number lower this
    // count even when the total is right.
    EXPECT_EQ(lines.Fields(1).Value().toInt(), before + 2 * kRowsEach);
    Recordset account = store->execute(
        QStringLiteral("select p.total_charges, (select sum(b.charges) from inpbill.inp_bill_detail b"
                       " where b.patient_id = p.patient_id and b.visit_id = p.visit_id)"
                       " from inpadm.pats_in_hospital p where p.patient_id = ?"),
        {Demo::PatientJikun});
    // The account's total_charges must equal the sum of that visit's line charges; an update of
    // the total lost between the two processes would leave them apart.
    EXPECT_EQ(CCur(account.Fields(0).Value()), CCur(account.Fields(1).Value()));
}

}  // namespace
