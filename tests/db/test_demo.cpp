/*
 * Checks the demo hospital that buildDemoHospital writes into an in-memory SQLite store, dated
 * from one fixed moment so that every count is known in advance. The DemoStore suite builds one
 * store and shares it across its tests: the program's own reading statements run on it, along with
 * fact queries, money and code cross-checks, and a null scan over every schema column. The
 * DemoBuild tests build fresh stores and compare them with each other. They compare two builds at
 * the same moment, a direct build with one sent through the forwarding TranslatedOnly connection,
 * and a filled store with one made schema first and rows after. The remaining tests cover the
 * fixed-row, charge-line and placeholder text readers, scaling to requested counts, and the
 * refusal of bad rows or of a store that already holds data. rowTexts, storedRows and schemaRows
 * turn a store into comparable strings at three levels: displayed text, SQLite storage class plus
 * raw bytes, and sorted schema rows.
 */
#include "db/DemoHospital.h"
#include "db/DemoHospitalData.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "support/LabStatement.h"
#include "support/StoreCount.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <functional>

#include <sqlite3.h>

namespace {

// The demo is dated from a fixed moment so that every run sees the same rows.
const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0));
// The same day as kNow, as text, so it can be spliced into SQL date ranges; kYesterday is the day
// before, and the two together bound the two-day report windows.
const QString kToday = QStringLiteral("2024-03-05");
const QString kYesterday = QStringLiteral("2024-03-04");

// Each row of a query as the texts of its first `columns` values joined by `between`.
QStringList rowTexts(Connection& c, const QString& sql, int columns, QChar between = u' ')
{
    QStringList rows;
    // rowCountUnfiltered is used for the loop bound, so rows are read by index. `columns` must not
    // exceed what the query selects, because each row is indexed up to `columns` - 1.
    const Recordset rs = c.execute(sql);
    for (qint64 i = 0; i < rs.rowCountUnfiltered(); ++i) {
        QStringList texts;
        for (int k = 0; k < columns; ++k)
            texts << valueText(rs.rowValues(i)[size_t(k)]);
        rows << texts.join(between);
    }
    return rows;
}

// Every store of this file is made the same way: an in-memory connection, the schema, then the
// demo rows dated from kNow. A default DemoScale gives the small fixed demo of 20 in-patients and
// 30 beds that the DemoStore facts assume.
std::shared_ptr<SqliteConnection> buildStore(const DemoScale& scale = {})
{
    auto c = SqliteConnection::openInMemory();
    Schema::create(*c);
    buildDemoHospital(*c, kNow, scale);
    return c;
}

// Fixture whose tests all read one store that is built once per suite. Any test here that writes
// must undo its changes, or later tests in the suite see different counts.
class DemoStore : public ::testing::Test
{
protected:
    // Building the demo once keeps the many read-only tests cheap; the store is released when the
    // suite ends.
    static void SetUpTestSuite() { store_ = buildStore(); }
    static void TearDownTestSuite() { store_.reset(); }
    Connection& c() { return *store_; }
    // Static and shared, so it outlives each test object. It is a shared_ptr because buildStore
    // hands out the connection that way.
    static std::shared_ptr<SqliteConnection> store_;
};
std::shared_ptr<SqliteConnection> DemoStore::store_;

// The program's own statements on tables, with sample values of the demo
// filled in, and how many rows each must find there.
struct Statement
{
    // Label streamed with a failing expectation, so the failure names the statement that went
    // wrong.
    const char* what;
    QString sql;
    // Exact number of rows the statement must find on the default demo, compared with RecordCount.
    qint64 rows;
};

// Builds the ward examination-report statement in the program's dialect, with `*=` outer joins and
// dbo-qualified names, over a report_date range. The text is built by concatenation, so `first`
// and `last` must already be in the "yyyy-MM-dd HH:mm:ss" form the store compares as text.
QString examStatement(const QString& first, const QString& last, const QString& dept)
{
    QString s = QStringLiteral(
        "select a.* ,b.* ,c.bed_no from exam.dbo.exam_appoints a,EXAM.dbo.exam_report b,inpadm.dbo.pats_in_hospital c"
        " where a.exam_no=b.exam_no and a.patient_id*=c.patient_id and a.visit_id*=c.visit_id And PerForm_flag='1' "
        " and (Result_Status='D' Or Result_Status='E') and patient_source='病房'"
        " and (a.report_date between '") + first + "' And '" + last + "')";
    // An empty department means every department. On the demo that gives 3 reports, against 2 for
    // department '0301'.
    if (!dept.isEmpty())
        s += " and req_dept = '" + dept + "'";
    return s + " order by b.result_date";
}

// Each entry pairs a statement with the row count the demo must produce for it. The counts tie
// these statements to the exact contents of the demo, so changing a demo row can break several
// entries at once.
std::vector<Statement> readingStatements()
{
    // Example: d0 = "2024-03-04 00:00:00" and d1 = "2024-03-05 23:59:59", so a `between` over them
    // covers both whole days.
    const QString d0 = kYesterday + " 00:00:00", d1 = kToday + " 23:59:59";
    return {
        {"nurse-station rows", "select * from hiscomm.dbo.global_parame_setup where parame_name like '护士工作站%'", 17},
        {"medical-record switch", "select * from hiscomm.dbo.global_parame_setup where parame_name='医嘱打印显示病案号'", 1},
        {"insurance audit switch", "select * from hiscomm.dbo.global_parame_setup where parame_name='州医保智能处方审核接口'", 1},
        {"charge types", "select * from hiscomm.dbo.charge_type_dict", 5},
        {"fee-type mask", "select * from hiscomm.dbo.price_list where item_class= 'A' and item_code='Y0001'", 3},
        {"fee-rate source", "select * from hiscomm.dbo.global_parame_setup where parame_name= '住院病人费率来源'", 1},
        {"charge-price indicator", "select * from hiscomm.dbo.charge_type_dict where charge_type_name='公费'", 1},
        {"setting 3", "select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置3)'", 1},
        // A drug's 规格 that have stock and are not stopped.
        {"drug by code",
         "select inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,"
         "inf.Pham_Form,inf.Toxi_Property,inf.Material_Property,"
         "inf.Market_Supply,inf.Price_Property,inf.Drug_Use_Level,inf.Supply_Level,"
         "inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,inf.dose_per_unit,"
         "inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf "
         " Where stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec and stk.pham_code='Y0001' and inf.Stop_date>getdate()"
         " Group By stk.pham_code,stk.pham_spec ,inf.pham_name,inf.Pham_Unit,inf.Pham_Form,"
         "inf.Toxi_Property,inf.Material_Property,inf.Market_Supply,inf.Price_Property,"
         "inf.Drug_Use_Level,inf.Supply_Level,inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,"
         "inf.dose_per_unit,inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug,inf.medicare_class,inf.QT_class",
         2},
        {"stopped drug by code",
         "select stk.pham_code from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf "
         " Where stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec and stk.pham_code='Y0008' and inf.Stop_date>getdate()"
         " Group By stk.pham_code",
         0},
        {"drug by code and storage",
         "select * from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf "
         " where stk.pham_code=inf.pham_code and stk.pham_spec=inf.pham_spec  and stk.pham_code='Y0003' and inf.Stop_date>getdate() and storage='1102'",
         1},
        {"operator lookup",
         "SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b "
         "where a.dept_code = b.dept_code and name='周敏' and a.dept_code='0301'",
         1},
        {"long-term executing drug orders",
         "Select * from ordAdm.dbo.Orders Where Patient_Id = 'P0001' and Visit_ID = 1 and repeat_Indicator = 0  and Order_Status = 2"
         " and order_class='药品' order by order_no,order_sub_no",
         3},
        {"today's orders",
         "Select * from ordAdm.dbo.Orders Where Patient_Id = 'P0001' and Visit_ID = 1 and ((start_time between '" + kToday +
             " 00:00:00' and '" + kToday + " 23:59:59') or (stop_time between '" + kToday + " 00:00:00' and '" + kToday +
             " 23:59:59')) order by order_no,order_sub_no",
         3},
        {"returned drugs",
         "select ord.* From ordadm.dbo.orders ord,inpbill.dbo.inp_bill_detail Inp  Where inp.item_class in ('A','B') and inp.amount<0 "
         " and inp.patient_id='P0001' and inp.visit_id=1 and (ord.patient_id=inp.patient_id and ord.visit_id=inp.visit_id"
         " and ord.order_no=inp.order_no and ord.order_sub_no=inp.order_sub_no)",
         1},
        {"insurance registration", "Select * from medrec.dbo.ZNSF_JBXX Where AKC190='P00021'", 1},
        {"insurance diagnoses", "Select * from medrec.dbo.ZNSF_ZDXX Where AKC190='P00021'", 2},
        {"insurance item", "Select * from [hiscomm].[dbo].[ZYB_VS_His] Where YYCode='Y0001'", 1},
        {"setting 2", "select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置2)'", 1},
        {"template orders", "Select * from ordAdm.dbo.miseOrders Where MisOrdTempNo='12'  and repeat_Indicator = 0  and order_class='药品'", 1},
        {"setting 1", "select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置1)'", 1},
        {"charge types in order", "select * from hiscomm.dbo.charge_type_dict order by serial_no", 5},
        // Reported ward examinations of two days; the one without a current
        // stay keeps its place, without a bed.
        {"examination reports", examStatement(d0, d1, ""), 3},
        {"examination reports of a department", examStatement(d0, d1, "0301"), 2},
        {"critical laboratory values", labStatement(d0, d1, ""), 4},
        {"critical laboratory values of a department", labStatement(d0, d1, "0301"), 3},
        {"antibacterial register",
         "select * from ordadm.dbo.SSQYFXKJYW where DeptCode = '0302' and PatientID='P0003' and VisitId=1"
         " and (SDate between '2024-02-26' and '" + kToday + "') order by SDate",
         1},
        {"next register number",
         "select isnull(max(ItemNO)+1,1) as ItemNO from ordadm.dbo.SSQYFXKJYW where PatientID='P0003' and VisitID=1", 1},
        {"stopped drug orders with their toxicology",
         "select a.*,b.TOXI_PROPERTY From ordadm.dbo.orders a,phamstorenew.dbo.Pham_Basic_info b"
         " Where a.order_code=b.pham_code and order_status=3 and order_class='药品' and patient_id='P0001' and visit_id=1"
         " order by order_no,order_sub_no",
         2},
    };
}

}  // namespace

// Runs every reading statement on the shared store, which is never changed here.
TEST_F(DemoStore, TheProgramsStatementsRunOnIt)
{
    for (const Statement& s : readingStatements()) {
        // Each statement is caught on its own. A statement the store cannot run adds one failure
        // naming it, and the loop still checks the rest.
        try {
            EXPECT_EQ(c().execute(s.sql).RecordCount(), s.rows) << s.what;
        } catch (const AppError& e) {
            ADD_FAILURE() << s.what << ": " << e.Description.toStdString();
        }
    }
}

// The stock picker groups stock per 规格 and price and divides the summed usable quantity by the
// package amount. The result is a count of whole packages, and the price shown is for one package.
TEST_F(DemoStore, DrugStockPickerFindsWholePackagesByInputCode)
{
    // Builds the picker statement for a typed input-code fragment. Rows must have usable stock, a
    // stop date still ahead, and the matching name-dictionary input code; a storage code limits
    // the pick to one pharmacy.
    auto pick = [&](const QString& typed, const QString& storage) {
        QString sql = "select sum(stk.Usable_Quantity)/Package_Amount as amount,stk.Retail_Price*stk.Package_Amount as price,"
                      "inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,"
                      "inf.DOSE_PER_UNIT,inf.Dose_Unit,Package_Spec,Package_Unit "
                      " from PhamStoreNew.dbo.pham_stock_table stk inner join PhamStoreNew.dbo.pham_name_dict namedic on stk.pham_code = namedic.pham_code"
                      " inner join PhamStoreNew.dbo.pham_basic_info inf on stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec"
                      " Where supply_ind=0 and stk.Usable_Quantity>0 and inf.Stop_date>getdate() and namedic.input_code like '%" +
                      typed + "%'";
        // An empty storage leaves the pharmacy open, as the "ACJ" and "WSSC" picks below use it.
        if (!storage.isEmpty())
            sql += " and storage='" + storage + "'";
        // Ordering by pham_spec compares text, so "160万U" comes before "80万U" because '1' sorts
        // below '8'. The assertions below rely on that order.
        sql += " Group By stk.pham_code,stk.pham_spec,inf.dose_per_unit,inf.Dose_Unit,Package_Amount,Retail_Price,Package_Spec,Package_Unit,"
               "inf.pham_name,inf.Pham_Unit,inf.medicare_class,inf.QT_class order by stk.pham_code,stk.pham_spec";
        return c().execute(sql);
    };

    // The two 80万U batches share a package amount and a retail price, so they fall into one group.
    // The pick therefore returns two rows, not three.
    Recordset penicillin = pick("QMS", "1101");  // two batches of 80万U, one of 160万U
    ASSERT_EQ(penicillin.RecordCount(), 2);
    // First row by text order: the 160万U spec, with 30 whole packages.
    EXPECT_EQ(penicillin.Fields("pham_spec").Text(), QStringLiteral("160万U"));
    EXPECT_EQ(penicillin.Fields("amount").Lng(), 30);
    penicillin.MoveNext();
    EXPECT_EQ(penicillin.Fields("pham_spec").Text(), QStringLiteral("80万U"));
    // 80 whole packages is the summed usable quantity of both batches divided by their shared
    // package amount.
    EXPECT_EQ(penicillin.Fields("amount").Lng(), 80);
    // Price is the retail price times the package amount, 8.6 for one package of this spec;
    // EXPECT_NEAR absorbs the floating-point product.
    EXPECT_NEAR(penicillin.Fields("price").Dbl(), 8.6, 1e-9);

    // With storage '1102' only the second pharmacy's saline stock qualifies, so exactly one row is
    // returned.
    EXPECT_EQ(pick("LHN", "1102").RecordCount(), 1);  // saline in the second pharmacy too
    EXPECT_EQ(pick("ACJ", "").RecordCount(), 0);      // out of stock
    EXPECT_EQ(pick("WSSC", "").RecordCount(), 0);     // stopped
    EXPECT_EQ(pick("LSF", "1101").RecordCount(), 1);  // trade-name alias of the ceftriaxone
}

// Runs the register's insert, update and delete statements, and the self-pay flag update, as the
// program sends them, on the shared store.
TEST_F(DemoStore, TheRegisterStatementsWriteAndRemove)
{
    // Without the rollback the register row and the XZYY change would stay in the suite's shared
    // store and change the counts other tests expect.
    Transaction tx(c());  // rolled back at the end of the test
    c().execute("insert into ordadm.dbo.SSQYFXKJYW (ItemNO, PatientID, VisitID, Name,BedNO, Surger, SDate, EDate, PhamName,Dose,Frequency,CXSJ,CXR,YHQK,BZ,PhamCode,DeptCode)"
                "values (2,'P0003',1,'张志强','03','阑尾切除术','2024-03-03 08:00:00','2024-03-05 07:30:00','头孢曲松钠','2g','bid','','','愈合','','Y0002','0302')");
    // The update changes Dose from '2g' to '1g' on the row just inserted, so the count below finds
    // exactly that row in its changed state.
    c().execute("update ordadm.dbo.SSQYFXKJYW set Surger='阑尾切除术',BedNO='03',Name='张志强',SDate='2024-03-03 08:00:00',"
                "EDate='2024-03-05 07:30:00',Dose='1g',Frequency='qd',CXSJ='',CXR='',YHQK='否',BZ='',phamCode='Y0002' "
                "where PatientID='P0003' and VisitID=1 and ItemNO=2");
    // The check names the table without dbo, while the statements above use ordadm.dbo. Both forms
    // must reach the same table.
    EXPECT_EQ(count(c(), "select count(*) from ordadm.SSQYFXKJYW where PatientID='P0003' and Dose='1g'"), 1);
    c().execute("delete from ordadm.dbo.SSQYFXKJYW where PatientID='P0003' and VisitID=1 and ItemNO=2");
    // After the delete, one row remains for P0003: the demo's own register row that the
    // "antibacterial register" statement also finds.
    EXPECT_EQ(count(c(), "select count(*) from ordadm.SSQYFXKJYW where PatientID='P0003'"), 1);

    // Sets order 3/1 of P0001 to self-paid. The query below selects XZYY itself, so the expected 1
    // is the stored flag value, not a row count.
    c().execute("update [ordadm].[dbo].[orders] set XZYY=1 where order_no=3 and order_sub_no=1 and patient_id='P0001' and visit_id=1");
    EXPECT_EQ(count(c(), "select XZYY from ordadm.orders where patient_id='P0001' and order_no=3 and order_sub_no=1"), 1);
}

// Facts the windows are shown with; each is one query on the demo.
TEST_F(DemoStore, HoldsTheCasesTheWindowsAreShownWith)
{
    // Each fact is one value that a query computes, usually a COUNT, compared exactly with the
    // value the demo is built to hold.
    struct Fact
    {
        const char* what;
        QString sql;
        qint64 expected;
    };
    // Subquery giving a patient's remaining balance, prepayments minus total charges. %1 takes the
    // patient id. The comparisons below set it against the hospital's 500 warning and 100 minimum
    // limits.
    const QString valid = "(SELECT prepayments - total_charges FROM inpadm.pats_in_hospital WHERE patient_id = '%1')";
    // A comparison selected on its own yields 1 when true, so the balance facts expect 1. "between
    // 100.0001 and 499.9999" holds the balance strictly inside the two limits at the store's
    // four-decimal precision.
    const Fact facts[] = {
        {"hospital limits", "SELECT COUNT(*) FROM hiscomm.hospital_config WHERE Hospital = '示例人民医院' AND Alert_Limit = 500 AND Stop_Limit = 100", 1},
        {"ward of both departments", "SELECT COUNT(*) FROM hiscomm.dept_vs_ward WHERE ward_code = '0300'", 2},
        {"wards listed as wards", "SELECT COUNT(*) FROM hiscomm.dept_dict WHERE clinic_attr = '2'", 2},
        {"pharmacies", "SELECT COUNT(*) FROM hiscomm.dept_dict WHERE dept_code IN ('1101', '1102') AND clinic_attr = '1'", 2},
        {"beds of the ward", "SELECT COUNT(*) FROM inpadm.bed_rec WHERE ward_code = '0300'", 30},
        {"in-patients", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE ward_code = '0300'", 20},
        {"bed 05 empty", "SELECT COUNT(*) FROM inpadm.bed_rec b WHERE bed_no = '05' AND NOT EXISTS "
                         "(SELECT 1 FROM inpadm.pats_in_hospital p WHERE p.ward_code = b.ward_code AND p.bed_no = b.bed_no)", 1},
        {"every patient has a master row", "SELECT COUNT(*) FROM inpadm.pats_in_hospital p JOIN inpadm.patient_master m ON m.patient_id = p.patient_id", 20},
        {"far above the warning amount", "SELECT " + valid.arg("P0001") + " >= 1000", 1},
        {"between minimum and warning amount", "SELECT " + valid.arg("P0004") + " BETWEEN 100.0001 AND 499.9999", 1},
        {"below the minimum amount", "SELECT " + valid.arg("P0005") + " < 100", 1},
        {"one settled patient", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE settled_indicator = 1 AND patient_id = 'P0007'", 1},
        {"the others not settled", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE settled_indicator = 0", 19},
        {"own limits of one patient", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE alert_limit <> -9999", 1},
        {"discharge ordered", "SELECT COUNT(*) FROM ordadm.pre_discharged_pats WHERE patient_id = 'P0006' AND visit_id = 1", 1},
        {"discharge order on the sheet", "SELECT COUNT(*) FROM ordadm.orders WHERE patient_id = 'P0006' AND order_text = '今日出院'", 1},
        {"born on the last day of 2002", "SELECT COUNT(*) FROM inpadm.patient_master WHERE birth_date = '2002-12-31 00:00:00'", 1},
        {"an insured patient", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE charge_type LIKE '%医保%'", 3},
        {"a 新合 patient", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE charge_type = '新合' AND patient_id = 'P0003'", 1},
        {"operated patient", "SELECT COUNT(*) FROM inpadm.pats_in_hospital WHERE operating_date > '1900-01-01 00:00:00'", 1},
        {"operator with rights HF", "SELECT COUNT(*) FROM hiscomm.staff_dict WHERE login_name = 'zhoumin' AND rights = 'HF' AND job = '护士'", 1},
        {"doctors", "SELECT COUNT(*) FROM hiscomm.staff_dict WHERE job = '医生'", 5},
        {"several 规格 of one item", "SELECT COUNT(*) FROM hiscomm.price_list WHERE item_class = 'A' AND item_code = 'Y0001'", 3},
        {"pinyin initials", "SELECT COUNT(*) FROM hiscomm.price_list WHERE item_name = '青霉素' AND input_code = 'QMS'", 3},
        {"a price typed at entry", "SELECT COUNT(*) FROM hiscomm.price_list WHERE price = 0", 1},
        {"an item exempt from the fee rate", "SELECT COUNT(*) FROM hiscomm.price_list WHERE fee_type_mask <> 0", 1},
        {"a drug in two pharmacies", "SELECT COUNT(DISTINCT storage) FROM phamstorenew.pham_stock_table WHERE pham_code = 'Y0003' AND pham_spec = '250ml'", 2},
        {"a drug out of stock", "SELECT SUM(usable_quantity) FROM phamstorenew.pham_stock_table WHERE pham_code = 'Y0009'", 0},
        {"a stopped drug", "SELECT COUNT(*) FROM phamstorenew.pham_basic_info WHERE pham_code = 'Y0008' AND stop_date < '2024-01-01 00:00:00'", 1},
        {"an undividable drug", "SELECT COUNT(*) FROM phamstorenew.pham_stock_table WHERE undivide = 'true'", 1},
        {"stock in pharmacies only", "SELECT COUNT(*) FROM phamstorenew.pham_stock_table WHERE storage NOT IN ('1101', '1102')", 0},
        {"order classes of every letter", "SELECT COUNT(DISTINCT order_class) FROM ordadm.orders WHERE patient_id = 'P0001'", 8},
        {"order statuses", "SELECT COUNT(DISTINCT order_status) FROM ordadm.orders WHERE patient_id = 'P0001'", 4},
        {"long-term and temporary", "SELECT COUNT(DISTINCT repeat_indicator) FROM ordadm.orders WHERE patient_id = 'P0001'", 2},
        {"a sub-order", "SELECT COUNT(*) FROM ordadm.orders WHERE patient_id = 'P0001' AND order_sub_no = 2", 1},
        {"every billing attribute", "SELECT COUNT(DISTINCT billing_attr) FROM ordadm.orders WHERE patient_id = 'P0001'", 3},
        {"a self-paid insured order", "SELECT COUNT(*) FROM ordadm.orders WHERE XZYY = 1 AND patient_id = 'P0002'", 1},
        {"order sheet lines printed", "SELECT COUNT(*) FROM ordadm.order_print_record WHERE patient_id = 'P0001' AND sheet_type = 0", 4},
        {"order templates of the ward", "SELECT COUNT(*) FROM ordadm.mise_ord_master WHERE ward_code = '0300'", 3},
        {"charge-sheet templates of the ward", "SELECT COUNT(*) FROM hiscomm.templet_master WHERE ward_code = '0300'", 2},
        {"western and Chinese prescriptions", "SELECT COUNT(DISTINCT presc_kind) FROM phamstorenew.presc_master", 2},
        {"routes with and without charges", "SELECT COUNT(*) FROM hiscomm.administration WHERE charge_item_code = ''", 1},
        {"every frequency unit", "SELECT COUNT(DISTINCT freq_interval_units) FROM hiscomm.perform_freq", 4},
        {"a linked charge of amount 0", "SELECT COUNT(*) FROM hiscomm.clinic_vs_charge WHERE amount = 0", 1},
        {"a schedule coefficient left empty", "SELECT COUNT(*) FROM hiscomm.charge_price_schedule WHERE price_coeff IS NULL", 1},
    };
    // As with the statements, each fact is caught alone, so a query that fails to run is reported
    // under its own name and the rest still run.
    for (const Fact& f : facts) {
        try {
            EXPECT_EQ(count(c(), f.sql), f.expected) << f.what;
        } catch (const AppError& e) {
            ADD_FAILURE() << f.what << ": " << e.Description.toStdString();
        }
    }
}

TEST_F(DemoStore, HasEveryParameterRowTheProgramReads)
{
    // Every parameter name the program looks up in global_parame_setup. A name missing from the
    // demo, or stored twice, stops that check through ASSERT_EQ.
    const char* names[] = {
        "护士工作站(计价单)", "护士工作站(医嘱删除)", "护士工作站(医嘱校对)", "护士工作站(计价单执行科室)",
        "护士工作站(计价单冲红)", "护士工作站(医嘱作废)", "护士工作站(处方新增)", "护士工作站(处方作废)",
        "护士工作站(停医嘱)", "护士工作站(医嘱打印)", "护士工作站(材料计价)", "护士工作站(输液卡打印单人打一页)",
        "护士工作站(医嘱提交时间)", "护士工作站(出院通知)", "护士工作站(设置1)", "护士工作站(设置2)",
        "护士工作站(设置3)", "医嘱打印显示病案号", "州医保智能处方审核接口", "住院病人费率来源",
    };
    for (const char* name : names) {
        // The name is bound as a parameter rather than spliced into the SQL; the UTF-8 literal is
        // converted to QString first.
        Recordset rs = c().execute("select parame_value from hiscomm.global_parame_setup where parame_name = ?",
                                   {QString::fromUtf8(name)});
        ASSERT_EQ(rs.RecordCount(), 1) << name;
        bool numeric = false;
        rs.Fields(0).Text().trimmed().toDouble(&numeric);
        EXPECT_TRUE(numeric) << name << " must read as a number";
    }
}

// The same money must come out of every member that reads it: the account
// totals are the sum of the bill lines, an order's billed amount the sum of
// its lines, and the red reversal cancels its line exactly.
TEST_F(DemoStore, MoneyAgreesAcrossTheTablesThatHoldIt)
{
    // Counts patients whose total_charges differs from the sum of their bill lines by more than
    // 0.00005, half of one ten-thousandth unit. That is below the store's money precision, so any
    // real difference is caught. coalesce makes a patient with no lines compare against 0.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE abs(p.total_charges - "
                         "(SELECT coalesce(sum(b.charges), 0) FROM inpbill.inp_bill_detail b "
                         " WHERE b.patient_id = p.patient_id AND b.visit_id = p.visit_id)) > 0.00005"),
              0);
    // The same check per order: total_costs against the costs of the bill lines that share its
    // patient, visit, order and sub-order numbers.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM ordadm.orders o WHERE abs(o.total_costs - "
                         "(SELECT coalesce(sum(b.costs), 0) FROM inpbill.inp_bill_detail b WHERE b.patient_id = o.patient_id "
                         " AND b.visit_id = o.visit_id AND b.order_no = o.order_no AND b.order_sub_no = o.order_sub_no)) > 0.00005"),
              0);
    // Guards against the two checks above passing on empty money: more than 20 orders must
    // actually carry costs.
    EXPECT_GT(count(c(), "SELECT COUNT(*) FROM ordadm.orders WHERE total_costs > 0"), 20);
    // An order's stored lines hold one day's quantities (twice a day: two
    // bottles), and each night's bill line charges exactly them.
    EXPECT_EQ(count(c(), "SELECT amount FROM ordadm.order_costs WHERE patient_id = 'P0001' AND order_no = 3 "
                         "AND order_sub_no = 1 AND item_code = 'Y0003'"),
              2);
    // Every positive bill line joined to its order charge line by patient, order and item must
    // bill the stored amount. Negative lines, the reversals, are left out because they carry the
    // amount with its sign turned.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM inpbill.inp_bill_detail b JOIN ordadm.order_costs l "
                         "ON l.patient_id = b.patient_id AND l.visit_id = b.visit_id AND l.order_no = b.order_no "
                         "AND l.order_sub_no = b.order_sub_no AND l.item_code = b.item_code AND l.item_spec = b.item_spec "
                         "WHERE b.amount > 0 AND b.amount <> l.amount"),
              0);

    // Finds P0001's one positive line that names a red reversal, and joins that reversal through
    // item_red_no. Exactly one such pair must exist.
    Recordset pair = c().execute("SELECT a.item_no, a.item_red_no, a.amount, a.charges, r.item_no AS r_no, "
                                 "r.item_red_no AS r_red_no, r.amount AS r_amount, r.charges AS r_charges "
                                 "FROM inpbill.inp_bill_detail a JOIN inpbill.inp_bill_detail r "
                                 "ON r.patient_id = a.patient_id AND r.visit_id = a.visit_id AND r.item_no = a.item_red_no "
                                 "WHERE a.patient_id = 'P0001' AND a.amount > 0 AND a.item_red_no <> 0");
    ASSERT_EQ(pair.RecordCount(), 1);
    // The link runs both ways: the line names the reversal's item_no, and the reversal names the
    // line's item_no back.
    EXPECT_EQ(pair.Fields("r_no").Lng(), pair.Fields("item_red_no").Lng());
    EXPECT_EQ(pair.Fields("r_red_no").Lng(), pair.Fields("item_no").Lng());
    // Amount and money of the reversal are the exact negatives of the line's, so the pair nets to
    // zero.
    EXPECT_DOUBLE_EQ(pair.Fields("r_amount").Dbl(), -pair.Fields("amount").Dbl());
    EXPECT_EQ(pair.Fields("r_charges").Cur(), -pair.Fields("charges").Cur());

    // 公费 pays 85 % of what the bed does not exempt.
    Recordset rated = c().execute("SELECT costs, charges FROM inpbill.inp_bill_detail WHERE patient_id = 'P0007' AND item_code = 'H0003'");
    ASSERT_FALSE(rated.Eof());
    // Example: a line whose costs are 100.0 must carry charges of 85.0. Currency equality makes
    // this exact to the store's precision, not approximate.
    EXPECT_EQ(rated.Fields("charges").Cur(), rated.Fields("costs").Cur() * 0.85);
    Recordset bed = c().execute("SELECT costs, charges FROM inpbill.inp_bill_detail WHERE patient_id = 'P0007' AND item_code = 'QT001'");
    ASSERT_FALSE(bed.Eof());
    // The bed line is the exempt one, so its charges equal its costs unchanged.
    EXPECT_EQ(bed.Fields("charges").Cur(), bed.Fields("costs").Cur());
    // Lines of a settled account carry their receipt.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM inpbill.inp_bill_detail WHERE patient_id = 'P0007' AND rcpt_no = ''"), 0);
    // Nothing is charged for today, for new or cancelled orders, or for drugs the patient brought.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM inpbill.inp_bill_detail WHERE billing_time >= '" + kToday + " 00:00:00' AND order_no = 0"), 0);
    // Lines may only come from orders whose status is neither 1 nor 4 and whose billing attribute
    // is 1. A single line from any other order makes the count nonzero.
    EXPECT_EQ(count(c(), "SELECT COUNT(*) FROM inpbill.inp_bill_detail b JOIN ordadm.orders o ON o.patient_id = b.patient_id "
                         "AND o.visit_id = b.visit_id AND o.order_no = b.order_no AND o.order_sub_no = b.order_sub_no "
                         "WHERE o.order_status IN (1, 4) OR o.billing_attr <> 1"),
              0);
}

// Codes that one table names must exist where another member looks them up.
TEST_F(DemoStore, CodesAgreeAcrossTheTablesThatNameThem)
{
    // Each check counts rows whose code finds no match where another table looks it up. All checks
    // must find 0.
    struct Orphans
    {
        const char* what;
        const char* sql;
    };
    const Orphans checks[] = {
        {"order charge lines without a price",
         "SELECT COUNT(*) FROM ordadm.order_costs l WHERE NOT EXISTS (SELECT 1 FROM hiscomm.price_list p "
         "WHERE p.item_class = l.item_class AND p.item_code = l.item_code AND p.item_spec = l.item_spec AND p.units = l.item_unit)"},
        {"template charge lines without a price",
         "SELECT COUNT(*) FROM ordadm.mise_order_costs l WHERE NOT EXISTS (SELECT 1 FROM hiscomm.price_list p "
         "WHERE p.item_class = l.item_class AND p.item_code = l.item_code AND p.item_spec = l.item_spec)"},
        {"bill lines without a price",
         "SELECT COUNT(*) FROM inpbill.inp_bill_detail b WHERE NOT EXISTS (SELECT 1 FROM hiscomm.price_list p "
         "WHERE p.item_class = b.item_class AND p.item_code = b.item_code AND p.item_spec = b.item_spec)"},
        {"drug prices without a drug",
         "SELECT COUNT(*) FROM hiscomm.price_list p WHERE p.item_class IN ('A', 'B') AND NOT EXISTS "
         "(SELECT 1 FROM phamstorenew.pham_basic_info d WHERE d.pham_code = p.item_code AND d.pham_spec = p.item_spec AND d.pham_unit = p.units)"},
        {"stock without a drug",
         "SELECT COUNT(*) FROM phamstorenew.pham_stock_table s WHERE NOT EXISTS (SELECT 1 FROM phamstorenew.pham_basic_info d "
         "WHERE d.pham_code = s.pham_code AND d.pham_spec = s.pham_spec)"},
        {"stock from an unknown supplier",
         "SELECT COUNT(*) FROM phamstorenew.pham_stock_table s WHERE s.firm_id NOT IN (SELECT supplier_id FROM phamstorenew.pham_supplier_catalog)"},
        {"linked charges without a price",
         "SELECT COUNT(*) FROM hiscomm.clinic_vs_charge l WHERE NOT EXISTS (SELECT 1 FROM hiscomm.price_list p "
         "WHERE p.item_class = l.charge_item_class AND p.item_code = l.charge_item_code)"},
        {"routes bringing an unknown clinic item",
         "SELECT COUNT(*) FROM hiscomm.administration a WHERE a.charge_item_code <> '' AND NOT EXISTS "
         "(SELECT 1 FROM hiscomm.clinic_item i WHERE i.item_class = a.charge_item_class AND i.item_code = a.charge_item_code)"},
        {"orders of an unknown frequency",
         "SELECT COUNT(*) FROM ordadm.orders o WHERE o.frequency NOT IN (SELECT freq_desc FROM hiscomm.perform_freq)"},
        {"orders of an unknown class",
         "SELECT COUNT(*) FROM ordadm.orders o WHERE o.order_class NOT IN (SELECT order_class_name FROM hiscomm.order_class)"},
        {"bill lines of an unknown fee class",
         "SELECT COUNT(*) FROM inpbill.inp_bill_detail b WHERE b.inp_class NOT IN (SELECT fee_class_code FROM hiscomm.inp_fee_class)"},
        {"patients of an unknown charge type",
         "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE p.charge_type NOT IN (SELECT charge_type_name FROM hiscomm.charge_type_dict)"},
        {"doctors in charge not on the staff",
         "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE p.doctor_in_charge NOT IN (SELECT name FROM hiscomm.staff_dict WHERE job = '医生')"},
        {"patients on a bed the ward lacks",
         "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE NOT EXISTS (SELECT 1 FROM inpadm.bed_rec b "
         "WHERE b.ward_code = p.ward_code AND b.bed_no = p.bed_no)"},
        {"patients of a department outside the ward",
         "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE NOT EXISTS (SELECT 1 FROM hiscomm.dept_vs_ward w "
         "WHERE w.dept_code = p.dept_code AND w.ward_code = p.ward_code)"},
        {"sub-orders without their main order",
         "SELECT COUNT(*) FROM ordadm.orders s WHERE s.order_sub_no > 1 AND NOT EXISTS (SELECT 1 FROM ordadm.orders m "
         "WHERE m.patient_id = s.patient_id AND m.visit_id = s.visit_id AND m.order_no = s.order_no AND m.order_sub_no = 1)"},
    };
    // Every orphan count must be 0. A failure names the link that broke, so a new demo row with a
    // mistyped code is easy to find.
    for (const Orphans& o : checks)
        EXPECT_EQ(count(c(), QString::fromUtf8(o.sql)), 0) << o.what;
}

// A Null read into text, a number or a date stops the reader, so the demo
// leaves none except where the hospital's data has them too.
TEST_F(DemoStore, LeavesNoNullsWhereReadersConvertValues)
{
    // Columns that may hold Null, written database.table.column and matched without regard to
    // case. Every other column of every table must have no Null row.
    const QStringList allowed = {
        "hiscomm.charge_price_schedule.price_coeff", "lab_db.ut_system_message.reader",
        "lab_db.ut_system_message.read_time", "lab_db.UT_Check_Patient.age", "hiscomm.nv_schema_version.upgraded_at",
    };
    for (const Schema::TableDef& t : Schema::tables()) {
        for (const Schema::ColumnDef& col : t.columns) {
            const QString name = t.qualifiedName() + '.' + col.name;
            // Skipping by qualified name lets the same column name be checked in one table and
            // allowed in another.
            if (allowed.contains(name, Qt::CaseInsensitive))
                continue;
            // One COUNT query per column of the schema, so a new table or column is covered
            // without changing this test.
            EXPECT_EQ(count(c(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(t.qualifiedName(), col.name)), 0)
                << name.toStdString();
        }
    }
}

TEST(DemoBuild, IsTheSameForTheSameMoment)
{
    // Two builds at the same moment must match row for row and value for value. Anything that
    // varies from run to run, such as unordered generation, shows up here.
    auto a = buildStore();
    auto b = buildStore();
    // The schema-version table is left out, here and in the store comparisons below. Each build
    // writes its own row there, and its upgraded_at column is among those allowed to hold Null.
    for (const QString& table : Schema::tableNames()) {
        if (table == QLatin1String("hiscomm.nv_schema_version"))
            continue;
        const QString sql = QStringLiteral("SELECT * FROM %1").arg(table);
        Recordset x = a->execute(sql), y = b->execute(sql);
        ASSERT_EQ(x.RecordCount(), y.RecordCount()) << table.toStdString();
        // RecordCount is asserted equal first, so indexing both recordsets by the same row number
        // stays in range.
        for (qint64 r = 0; r < x.rowCountUnfiltered(); ++r)
            ASSERT_EQ(x.rowValues(r), y.rowValues(r)) << table.toStdString() << " row " << r;
    }
}

// The demo's dates reach the store as the texts the formatted print gave, in
// its date columns and its text columns alike: at the edges of a day, with
// milliseconds, in a zone's daylight-saving change (a time in the skipped
// hour is none), and for no date at all (the empty text, which a date
// column keeps as its zero date).
TEST(DemoBuild, DatesAreStoredAsTheFormattedPrint)
{
    // A zone with a spring-forward and a fall-back hour, for the daylight-saving cases.
    const QTimeZone berlin("Europe/Berlin");
    // Covers a leap day at midnight, the last millisecond of a year, one millisecond past a
    // second, both daylight-saving edges, and the invalid QDateTime() for "no date".
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2026, 12, 12), QTime(8, 5, 7, 1)),
        QDateTime(QDate(2026, 3, 29), QTime(2, 30), berlin),  // in the hour that is skipped
        QDateTime(QDate(2026, 10, 25), QTime(2, 30), berlin), // in the hour that repeats
        QDateTime(QDate(2026, 10, 25), QTime(2, 30), berlin).addSecs(3600),
        QDateTime(),
    };
    auto db = SqliteConnection::openInMemory();
    // d and day are DATETIME columns and s is TEXT, so one value can be seen stored as a date and
    // as text side by side.
    db->executeOwn(QStringLiteral("CREATE TABLE ordadm.dates (d DATETIME, s TEXT, day DATETIME)"));
    {
        // The inserter is scoped so that it has finished its work before the rows are read back
        // below.
        DemoData::RowInserter rows(*db, QStringLiteral("ordadm.dates"),
                                   {QStringLiteral("d"), QStringLiteral("s"), QStringLiteral("day")});
        // Each case writes the same moment into d and s, and only its date into day.
        for (const QDateTime& t : cases)
            rows << DemoData::dt(t) << DemoData::dt(t) << DemoData::dt(t.date());
        rows.flush();
    }
    sqlite3_stmt* st = nullptr;
    // Reads through the raw SQLite API rather than a Recordset, so the text checked is what the
    // store holds, not a converted value. ORDER BY rowid returns the rows in the order they were
    // written, matching the order of cases.
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "SELECT d, s, day FROM ordadm.dates ORDER BY rowid", -1, &st, nullptr),
              SQLITE_OK);
    // sqlite3_column_text returns UTF-8 bytes, so the lambda decodes them as UTF-8.
    const auto text = [&](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
    for (const QDateTime& t : cases) {
        SCOPED_TRACE(t.toString(Qt::ISODateWithMs).toStdString());
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const QString printed = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The date column keeps the formatted print without milliseconds. A value with no valid
        // moment is stored as "1900-01-01 00:00:00", the zero date.
        EXPECT_EQ(text(0), t.isValid() ? printed : QStringLiteral("1900-01-01 00:00:00"));
        // The text column keeps the print exactly, including the empty text that
        // QDateTime::toString gives for an invalid value.
        EXPECT_EQ(text(1), printed);
        // The date-only column stores the date at 00:00:00. An invalid date gets the zero date, as
        // in the date column.
        EXPECT_EQ(text(2), t.date().isValid()
                               ? QDateTime(t.date(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QStringLiteral("1900-01-01 00:00:00"));
    }
    // The statement is prepared by hand, so it must be finalized by hand. An assertion that
    // returns early above skips this.
    sqlite3_finalize(st);
}

// Hands every call on, so the demo sees a connection that is not the
// embedded store's own and sends its rows through the dialect translation.
class TranslatedOnly : public Connection
{
public:
    // Holds a reference, not ownership. The wrapped connection must outlive the wrapper, as the
    // local pairs in the tests below ensure.
    explicit TranslatedOnly(Connection& c) : c_(c) {}
    Recordset execute(const QString& sql, const QVariantList& params) override { return c_.execute(sql, params); }
    Recordset callProcedure(const QString& name, const QVariantList& args) override
    {
        return c_.callProcedure(name, args);
    }
    void beginTransaction() override { c_.beginTransaction(); }
    void commit() override { c_.commit(); }
    void rollback() override { c_.rollback(); }
    bool inTransaction() const override { return c_.inTransaction(); }
    // Reports the wrapped connection's backend, so only the type differs from the embedded store's
    // own connection.
    QString backend() const override { return c_.backend(); }

private:
    // Every call goes straight to this connection; the wrapper adds no state of its own.
    Connection& c_;
};

// Every stored value of a table as SQLite holds it (storage class and
// bytes), in the order the rows were written.
QStringList storedRows(SqliteConnection& c, const QString& table)
{
    QStringList rows;
    // ORDER BY rowid compares rows in the order they were written, so two stores match only if
    // they wrote the same rows in the same order.
    const QByteArray sql = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table).toUtf8();
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
    while (sqlite3_step(st) == SQLITE_ROW) {
        QString row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The type is read before the blob because asking for the blob can convert the value,
            // after which the type SQLite reports is no longer the stored one.
            const int type = sqlite3_column_type(st, i);
            // Reading every value as a blob gives its bytes unconverted. The text form "type:hex|"
            // therefore tells the integer 1, the real 1.0 and the text '1' apart.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
            row += QString::number(type) + u':'
                   + QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(st, i)).toHex()) + u'|';
        }
        rows << row;
    }
    sqlite3_finalize(st);
    return rows;
}

// The demo writes the store's tables straight through SQLite; what it stores
// must be what the same rows sent through the translated INSERTs store.
TEST(DemoBuild, StoresTheSameRowsAsThroughTheTranslation)
{
    // The small demo, and one with generated price items, patients and bill lines.
    for (const DemoScale& scale : {DemoScale{}, DemoScale{40, 30, 300, 120}}) {
        // The direct build, made through the SQLite connection itself.
        auto direct = buildStore(scale);
        auto translated = SqliteConnection::openInMemory();
        // The same demo built through the forwarding wrapper. Schema and rows then take the
        // translated statement route, into a separate in-memory store.
        TranslatedOnly through(*translated);
        Schema::create(through);
        buildDemoHospital(through, kNow, scale);
        for (const QString& table : Schema::tableNames()) {
            if (table == QLatin1String("hiscomm.nv_schema_version"))
                continue;
            // Both sides are compared by storage class and bytes, so a value that only looks the
            // same, such as '7' against 7, still fails.
            const QStringList a = storedRows(*direct, table), b = storedRows(*translated, table);
            ASSERT_EQ(a.size(), b.size()) << table.toStdString();
            for (qsizetype r = 0; r < a.size(); ++r)
                ASSERT_EQ(a[r], b[r]) << table.toStdString() << " row " << r;
        }
    }
}

// Every schema row of every database of the store ("db|type|name|tbl_name|sql"),
// sorted. rootpage is left out: it is where a b-tree starts in the file, and
// an index built after the rows starts after them.
QStringList schemaRows(SqliteConnection& c)
{
    QStringList rows;
    // Covers main and every attached database that the SqliteConnection lists, since the schema
    // spreads its tables over several databases.
    for (const QString& db : QStringList{QStringLiteral("main")} + SqliteConnection::databaseNames()) {
        // coalesce is needed because SQLite stores a NULL sql for indexes it makes itself for keys
        // and unique constraints. Those still get a row here, with '-'.
        Recordset rs = c.execute(QStringLiteral("SELECT type, name, tbl_name, coalesce(sql, '-') FROM %1.sqlite_master").arg(db));
        for (; !rs.Eof(); rs.MoveNext())
            rows << db + u'|' + rs.Fields(0).Text() + u'|' + rs.Fields(1).Text() + u'|' + rs.Fields(2).Text()
                        + u'|' + rs.Fields(3).Text();
    }
    // Sorting makes the comparison independent of the order in which objects were created.
    rows.sort();
    return rows;
}

// A new store gets its indexes after its rows; it must come out as the
// schema followed by the rows makes it, and an existing store (one table
// already there) still goes the create-or-upgrade way.
TEST(DemoBuild, FilledStoreMatchesSchemaThenRows)
{
    for (const DemoScale& scale : {DemoScale{}, DemoScale{40, 30, 300, 120}}) {
        // The reference store is made schema first and rows after, through buildStore.
        auto expected = buildStore(scale);
        for (bool existing : {false, true}) {
            auto built = SqliteConnection::openInMemory();
            // Creating price_list beforehand makes the store count as existing. createFilled must
            // then take the create-or-upgrade way, yet still end with the same schema and rows.
            if (existing)
                built->executeOwn(Schema::createTableSql(*Schema::findTable(QStringLiteral("hiscomm.price_list"))));
            // createFilled receives the filling as a callback, so it decides when the rows are
            // written relative to the tables and indexes.
            Schema::createFilled(*built, [&scale](Connection& c) { buildDemoHospital(c, kNow, scale); });
            EXPECT_EQ(Schema::version(*built), Schema::CurrentVersion);
            // Whichever way was taken, the schema rows must equal those of the schema-then-rows
            // store, and the version must be current.
            ASSERT_EQ(schemaRows(*built), schemaRows(*expected)) << existing;
            for (const QString& table : Schema::tableNames()) {
                if (table == QLatin1String("hiscomm.nv_schema_version"))
                    continue;
                ASSERT_EQ(storedRows(*built, table), storedRows(*expected, table)) << table.toStdString();
            }
        }
    }
}

TEST(DemoBuild, FilledStoreThatFailsLeavesNothing)
{
    // Two failures: one the store raises itself at index creation, after every row is written, and
    // one thrown by the filling before anything is written.
    const std::function<void(Connection&)> fills[] = {
        // Breaks the unique index on the route's name, which comes after the rows.
        [](Connection& c) {
            buildDemoHospital(c, kNow);
            // Copies one route under a new code, its old code with 'X' appended, but with the same
            // name. No row insert fails, and the duplicate only breaks the unique name index that
            // createFilled builds after the rows.
            c.execute("INSERT INTO hiscomm.administration (administration_code, administration_name) "
                      "SELECT administration_code || 'X', administration_name FROM hiscomm.administration LIMIT 1");
        },
        [](Connection&) { throw AppError(ErrNo::SqlError, "test", "fill failed"); },
    };
    for (const auto& fill : fills) {
        auto c = SqliteConnection::openInMemory();
        // Either failure must come out of createFilled as an AppError.
        EXPECT_THROW(Schema::createFilled(*c, fill), AppError);
        // No table or index may remain after the failure, so the tables made before the failing
        // step must be undone too.
        EXPECT_TRUE(schemaRows(*c).isEmpty());
        // And the store can still be built.
        Schema::createFilled(*c, [](Connection& store) { buildDemoHospital(store, kNow); });
        // The rebuild on the same connection gives the usual 20 in-patients, so the failed attempt
        // left nothing behind to collide with.
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital"), 20);
    }
}

TEST(DemoBuild, ScalesToTheRequestedCounts)
{
    // Each count is set above the fixed demo's, so generated rows must fill the difference: 60
    // beds, 45 patients, 400 price items and 300 bill lines per patient.
    DemoScale scale;
    scale.beds = 60;
    scale.patients = 45;
    scale.priceItems = 400;
    scale.billRowsPerPatient = 300;
    auto c = buildStore(scale);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.bed_rec"), 60);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital"), 45);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.price_list"), 400);
    // Every patient has exactly 300 bill lines. Grouping by patient and keeping groups of 300 must
    // leave all 45 patients.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM (SELECT patient_id FROM inpbill.inp_bill_detail GROUP BY patient_id HAVING COUNT(*) = 300)"), 45);
    // Patients past the fixed cases still get beds of their own and orders.
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT bed_no) FROM inpadm.pats_in_hospital"), 45);
    // All 45 patients have orders, so generated patients get orders as well as bills.
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT patient_id) FROM ordadm.orders"), 45);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital p WHERE abs(p.total_charges - (SELECT sum(charges) "
                        "FROM inpbill.inp_bill_detail b WHERE b.patient_id = p.patient_id)) > 0.00005"),
              0);
}

TEST(DemoBuild, KeepsAnEmptyBedAndSmallHospitalsWork)
{
    struct Case
    {
        int beds, patients;
        qint64 expectBeds;
    };
    // Example: 5 beds for 10 patients gives 11 beds, one for each patient plus one kept empty. 30
    // beds with no patients stays at 30. 3 beds for 2 patients already leaves one free, so it
    // stays at 3.
    for (const Case k : {Case{5, 10, 11}, Case{30, 0, 30}, Case{3, 2, 3}}) {
        DemoScale scale;
        scale.beds = k.beds;
        scale.patients = k.patients;
        auto c = buildStore(scale);
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.bed_rec"), k.expectBeds) << k.beds << "/" << k.patients;
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital"), k.patients);
        // Whatever the sizes, at least one bed has no patient on it.
        EXPECT_GE(count(*c, "SELECT COUNT(*) FROM inpadm.bed_rec b WHERE NOT EXISTS (SELECT 1 FROM inpadm.pats_in_hospital p "
                            "WHERE p.bed_no = b.bed_no)"),
                  1);
    }
}

// Fixed rows are text; each field is stored as its column holds it, so a
// code keeps its leading zero, a count is a number and an empty money or
// coefficient is Null, not zero.
TEST(DemoFixedRows, StoresEachFieldAsItsColumnHoldsIt)
{
    auto c = SqliteConnection::openInMemory();
    Schema::create(*c);
    // Each row text splits on '|' into the listed columns and on a newline into rows. An empty
    // field is handled by its column's type, as the checks below show.
    const DemoData::FixedRows rows[] = {
        {"hiscomm.dept_dict", "dept_code, dept_name, input_code, clinic_attr", "0301|内科一||0"},
        {"hiscomm.charge_price_schedule", "charge_type, item_class, price_coeff", "公费|A|0.9\n济困|Z|"},
        {"hiscomm.hospital_config", "Hospital, Alert_Limit, Stop_Limit", "H|500.5|"},
        {"hiscomm.order_class", "order_class_name, serial_no", "药品|07"},
    };
    DemoData::insertFixedRows(*c, rows);
    // Each row becomes "type=value" from its two columns, and the rows are joined by a space, so
    // one string shows how every value was stored.
    auto kinds = [&](const QString& sql) { return rowTexts(*c, sql, 2, u'=').join(u' '); };
    // The code '0301' stays text with its leading zero. The empty input code stays an empty text
    // and does not become Null.
    EXPECT_EQ(kinds("SELECT typeof(dept_code), dept_code FROM hiscomm.dept_dict UNION ALL "
                    "SELECT typeof(input_code), input_code FROM hiscomm.dept_dict"),
              "text=0301 text=");
    // "0.9" in a coefficient column is stored as a real. The empty coefficient of the second row
    // is stored as Null.
    EXPECT_EQ(kinds("SELECT typeof(price_coeff), price_coeff FROM hiscomm.charge_price_schedule ORDER BY rowid"),
              "real=0.9 null=");
    // An empty money field is stored as Null too, while "500.5" is stored as a real.
    EXPECT_EQ(kinds("SELECT typeof(Alert_Limit), typeof(Stop_Limit) FROM hiscomm.hospital_config"), "real=null");
    // Read back as Currency, 500.5 comes out as the raw value 5005000, that is 500.5 × 10000, so
    // Currency counts ten-thousandths.
    EXPECT_EQ(c->execute("SELECT Alert_Limit FROM hiscomm.hospital_config").Fields(0).Value().value<Currency>(),
              Currency::fromRaw(5005000));
    // "07" in an integer column is stored as the number 7, without its leading zero.
    EXPECT_EQ(kinds("SELECT typeof(serial_no), serial_no FROM hiscomm.order_class"), "integer=7");
}

TEST(DemoFixedRows, RefusesRowsTheSchemaCannotTake)
{
    // Each entry breaks one rule: an unknown table, an unknown column, a field too many, a field
    // too few, a word where an integer goes, and a comma decimal where a real goes.
    const DemoData::FixedRows bad[] = {
        {"hiscomm.no_such_table", "a", "1"},
        {"hiscomm.order_class", "order_class_name, no_such_column", "药品|1"},
        {"hiscomm.order_class", "order_class_name, serial_no", "药品|1|2"},  // a field too many
        {"hiscomm.order_class", "order_class_name, serial_no", "药品"},      // one too few
        {"hiscomm.order_class", "order_class_name, serial_no", "药品|一"},   // no number
        {"hiscomm.charge_price_schedule", "charge_type, item_class, price_coeff", "公费|A|0,9"},
    };
    for (const DemoData::FixedRows& rows : bad) {
        auto c = SqliteConnection::openInMemory();
        Schema::create(*c);
        // Each bad entry gets its own new store, so a throw from one cannot affect the next.
        // `{&rows, 1}` passes a single entry as the list.
        EXPECT_THROW(DemoData::insertFixedRows(*c, {&rows, 1}), AppError) << rows.table << ": " << rows.rows;
    }
}

// Charge lines are "class:code:amount:size" (the item's 规格); the size keeps
// its own colons, a missing amount is one and a missing size the services' "/".
TEST(DemoTexts, ChargeLinesReadEachPart)
{
    // Entries are separated by commas and trimmed. The second entry carries spaces around it that
    // must not reach the class or code.
    const std::vector<DemoData::LineText> lines =
        DemoData::readLines(u"A:Y0010:1:10ml:400U, C:C0001 ,E:E0005:0:鼻导管, E:E0007:2");
    ASSERT_EQ(lines.size(), 4u);
    struct Want
    {
        const char* cls;
        const char* code;
        double amount;
        const char* size;
    };
    // Example: "A:Y0010:1:10ml:400U" keeps "10ml:400U" whole as its size. "C:C0001" gets amount 1
    // and size "/". An explicit 0 amount stays 0.
    const Want want[] = {{"A", "Y0010", 1, "10ml:400U"}, {"C", "C0001", 1, "/"}, {"E", "E0005", 0, "鼻导管"},
                         {"E", "E0007", 2, "/"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].itemClass, QString::fromUtf8(want[i].cls)) << i;
        EXPECT_EQ(lines[i].code, QString::fromUtf8(want[i].code)) << i;
        EXPECT_EQ(lines[i].amount, want[i].amount) << i;
        EXPECT_EQ(lines[i].itemSpec, QString::fromUtf8(want[i].size)) << i;
    }
    // Refused texts: a class with no code, an empty class, an empty code, a non-numeric amount,
    // and a list whose second entry has no code.
    for (const char16_t* bad : {u"A", u":Y0001:1", u"A::1", u"A:Y0001:x:80万U", u"C:C0001, B"})
        EXPECT_THROW(DemoData::readLines(bad), AppError) << QString::fromUtf16(bad).toStdString();
}

namespace {

// Two patients and the placeholders rows ask of them.
class TwoPatients final : public DemoData::RowOwners
{
public:
    // Chooses the owner named by a row's first field and remembers it for value(). The rows a key
    // refuses are left out of the store: the "7" row below is one.
    bool select(QStringView key) override
    {
        current_ = key.toString();
        // "-" is accepted as a row with no patient of the ward, "0" as P0001 and "1" as P0002.
        return key == u"-" || key == u"0" || key == u"1";
    }
    // Resolves a placeholder name for the owner chosen last; only "id" and "d1 10:00" are known.
    QString value(QStringView name) const override
    {
        // A row owned by "-" has no patient id. Asking for {id} there falls through to badText,
        // and the first bad row below expects the insert to throw.
        if (name == u"id" && current_ != u"-")
            return current_ == u"0" ? QStringLiteral("P0001") : QStringLiteral("P0002");
        if (name == u"d1 10:00")
            return QStringLiteral("2024-03-04 10:00:00");
        // Every other placeholder name also reaches badText, which the "{nope}" row below uses.
        DemoData::badText(QStringLiteral("test"), name.toString());
    }

private:
    // Set by each select call and read by value(), so select must run before the placeholders of a
    // row are filled.
    QString current_;
};

}  // namespace

// Rows that name a patient: those of patients the store lacks are left out,
// a placeholder is filled wherever it stands in a field, an empty date is
// Null, and a placeholder a row cannot fill stops the build.
TEST(DemoTexts, PatientRowsFollowTheirOwners)
{
    auto c = SqliteConnection::openInMemory();
    Schema::create(*c);
    // Row by row: "0" fills P0001. "7" has no owner and is dropped. "1" fills inside a longer
    // text, giving "ZYP0002x", and its empty date becomes Null. "-" keeps its literal id and fills
    // the date placeholder even in the doctor field.
    const DemoData::FixedRows rows[] = {
        {"ordadm.pre_discharged_pats", "patient_id, visit_id, discharge_order_time, doctor",
         "0|{id}|1|{d1 10:00}|D\n"
         "7|{id}|1|{d1 10:00}|D\n"
         "1|ZY{id}x|2||D\n"
         "-|P9001|1|{d1 10:00}|{d1 10:00}"},
    };
    TwoPatients owners;
    // Passing the owners turns on placeholder filling and the first-field owner selection for
    // these rows.
    DemoData::insertFixedRows(*c, rows, &owners);
    const QStringList stored =
        rowTexts(*c, "SELECT patient_id, typeof(discharge_order_time), ifnull(discharge_order_time, ''), doctor "
                     "FROM ordadm.pre_discharged_pats ORDER BY rowid",
                 4);
    // Three of the four rows are stored. The Null date shows through ifnull as an empty text,
    // hence the double space in the second row.
    EXPECT_EQ(stored, (QStringList{"P0001 text 2024-03-04 10:00:00 D", "ZYP0002x null  D",
                                   "P9001 text 2024-03-04 10:00:00 2024-03-04 10:00:00"}));

    // The three refusals: {id} in a row that has no patient, a brace left open, and a placeholder
    // name no owner knows.
    for (const char* bad : {"-|{id}|1||D", "0|{id|1||D", "0|{nope}|1||D"}) {
        auto fresh = SqliteConnection::openInMemory();
        Schema::create(*fresh);
        const DemoData::FixedRows one{"ordadm.pre_discharged_pats", "patient_id, visit_id, discharge_order_time, doctor",
                                      bad};
        EXPECT_THROW(DemoData::insertFixedRows(*fresh, {&one, 1}, &owners), AppError) << bad;
    }
}

// A row given field by field that stops short would shift every later row
// by its missing fields; it is refused rather than stored.
TEST(DemoTexts, RowInserterRefusesARowLeftShort)
{
    auto c = SqliteConnection::openInMemory();
    Schema::create(*c);
    // Takes values field by field, and every two values make one row of order_class.
    DemoData::RowInserter r(*c, "hiscomm.order_class", {"order_class_name", "serial_no"});
    // The first two values make a full row. "处置" starts a second row that never gets its
    // serial_no.
    r << "药品" << 1 << "处置";
    // flush finds the row left short and throws rather than storing it padded or shifted.
    EXPECT_THROW(r.flush(), AppError);
    // The complete first row is kept, so only the short row is refused.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.order_class"), 1);
}

// Rows of the patients a small store has, and every row of those who are
// not ward patients (an out-patient, one who has left); none of those it
// lacks.
TEST(DemoBuild, SmallStoresKeepTheRowsOfTheirOwnPatients)
{
    struct Case
    {
        int patients;
        const char* exams;
        const char* samples;
        const char* prescriptions;
        qint64 registers;
    };
    // Each case lists the exam, sample and prescription numbers that must remain at that patient
    // count, and how many register rows. The rows of patients beyond the count disappear, while
    // the listed non-ward ones stay at every size.
    const Case cases[] = {
        {1, "E0001 E0004 E0005", "SH0001 SH0003", "100001", 0},
        {3, "E0001 E0002 E0003 E0004 E0005", "SH0001 SH0002 SH0003", "100001 100002", 1},
        {5, "E0001 E0002 E0003 E0004 E0005", "SH0001 SH0002 SH0003 SH0004 XC0001", "100001 100002", 1},
    };
    // One column per row, joined by spaces, so a whole ordered list compares as one string.
    auto list = [](Connection& c, const QString& sql) { return rowTexts(c, sql, 1).join(u' '); };
    for (const Case& k : cases) {
        DemoScale scale;
        scale.patients = k.patients;
        auto c = buildStore(scale);
        // Appointments and reports must keep the same exam numbers, so neither table is left with
        // a row that has no partner.
        EXPECT_EQ(list(*c, "SELECT exam_no FROM exam.exam_appoints ORDER BY exam_no"), k.exams) << k.patients;
        EXPECT_EQ(list(*c, "SELECT exam_no FROM exam.exam_report ORDER BY exam_no"), k.exams) << k.patients;
        EXPECT_EQ(list(*c, "SELECT ybh FROM lab_db.UT_Check_Patient ORDER BY ybh"), k.samples) << k.patients;
        EXPECT_EQ(list(*c, "SELECT DISTINCT ybh FROM lab_db.ut_system_message ORDER BY ybh"), k.samples) << k.patients;
        EXPECT_EQ(list(*c, "SELECT presc_no FROM phamstorenew.presc_master ORDER BY presc_no"), k.prescriptions)
            << k.patients;
        // With one patient the register is empty; from three patients on, its one row's patient
        // exists.
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM ordadm.SSQYFXKJYW"), k.registers) << k.patients;
        // Every patient-bound row names a patient of the store or none of the ward.
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM exam.exam_appoints a WHERE a.patient_id NOT IN ('P9001', 'P9002') "
                            "AND NOT EXISTS (SELECT 1 FROM inpadm.pats_in_hospital p WHERE p.patient_id = a.patient_id)"),
                  0)
            << k.patients;
    }
}

TEST(DemoBuild, RefusesAStoreThatHoldsDataAndLeavesItUnchanged)
{
    // A store that already holds the full demo.
    auto c = buildStore();
    const qint64 orders = count(*c, "SELECT COUNT(*) FROM ordadm.orders");
    // A second build on a filled store must throw.
    EXPECT_THROW(buildDemoHospital(*c, kNow), AppError);
    // The order count and the single hospital_config row are unchanged, so the refused build wrote
    // nothing before stopping.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM ordadm.orders"), orders);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.hospital_config"), 1);
}

TEST(DemoBuild, FirstRunHookCreatesSchemaAndHospital)
{
    auto c = SqliteConnection::openInMemory();
    // The first-run entry point creates the schema and the demo on an empty store, dated from the
    // real current time rather than kNow.
    createStore(*c);
    EXPECT_EQ(Schema::version(*c), Schema::CurrentVersion);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital"), 20);
    // Dated from the present: today's new orders exist.
    EXPECT_GT(count(*c, "SELECT COUNT(*) FROM ordadm.orders WHERE start_time >= ?",
                    {QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00"}),
              0);
}

// A new store gets its schema in one text a part and its rows through the
// bulk writer; what it holds must be what the schema made statement by
// statement through the dialect translation, followed by the same rows
// through translated INSERTs, holds: the same schema rows (tables, their
// key indexes, the indexes) and every value stored alike.
TEST(DemoBuild, NewStoreMatchesOneMadeStatementByStatement)
{
    // The second scale adds a fifth value on top of those used in the earlier comparisons.
    for (const DemoScale& scale : {DemoScale{}, DemoScale{40, 30, 300, 120, 50}}) {
        auto built = SqliteConnection::openInMemory();
        // The store made the new-store way, with the schema created and the rows written inside
        // createFilled.
        Schema::createFilled(*built, [&scale](Connection& c) { buildDemoHospital(c, kNow, scale); });
        auto expected = SqliteConnection::openInMemory();
        // The reference store is made statement by statement through the forwarding wrapper:
        // schema first, then translated inserts.
        TranslatedOnly through(*expected);
        Schema::create(through);
        buildDemoHospital(through, kNow, scale);

        // Both schemas must match, including the key indexes that SQLite names itself, whose
        // schema rows show '-' for sql.
        const QStringList schema = schemaRows(*built);
        EXPECT_EQ(schema, schemaRows(*expected));
        // Each declared index must appear exactly once as a "database|index|name|" row. The
        // trailing '|' keeps an index name from also matching a longer one.
        for (const Schema::TableDef& t : Schema::tables())
            for (const Schema::IndexDef& ix : t.indexes)
                EXPECT_EQ(schema.filter(t.database + QStringLiteral("|index|") + ix.name + u'|').size(), 1)
                    << ix.name.toStdString();
        // Every table except the version row must hold the same storage classes and bytes in the
        // same row order.
        for (const QString& table : Schema::tableNames()) {
            if (table == QLatin1String("hiscomm.nv_schema_version"))
                continue;
            ASSERT_EQ(storedRows(*built, table), storedRows(*expected, table)) << table.toStdString();
        }
    }
}
