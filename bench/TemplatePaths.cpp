// The rows of the templates: the ward's order templates listed and opened, a
// template imported for a patient, and the charge-sheet templates.

#include "HospitalBench.h"

#include "charges/windows/frmsetsheet.h"
#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/SqliteConnection.h"
#include "orders/windows/frmOrdersList.h"
#include "platform/FlexGrid.h"
#include "platform/TaggedList.h"
#include "template_import/windows/FrmMiseDaoRu.h"
#include "templates/windows/frmMiseList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace HospitalBench {

// The ward's order templates on the bench store: 300 of the ward, the first
// with 100 orders (drug orders, each main order followed by its sub-order),
// added once to a store that lacks them.
constexpr int kBenchTemplates = 300;
constexpr int kBenchTemplateOrders = 100;
const QString kLongTemplate = QStringLiteral("1001");

void ensureTemplates()
{
    SqliteConnection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from ordadm.mise_ord_master where ward_code = ?"),
                   {Demo::WardCode})
            .Fields(0)
            .Value()
            .toInt()
        >= kBenchTemplates)
        return;
    Transaction tx(db);
    for (int i = 0; i < kBenchTemplates; ++i)
        db.execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                                  " values (?,?,?,?)"),
                   {QString::number(1001 + i), QStringLiteral("基准模板%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                    QStringLiteral("JZMB%1").arg(i + 1), Demo::WardCode});
    for (int k = 0; k < kBenchTemplateOrders; ++k) {
        const int orderNo = k / 2 + 1;
        const int subNo = k % 2 + 1;
        db.execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                  " repeat_indicator, order_class, order_text, dosage, dosage_unit, administration,"
                                  " frequency, order_code, billing_attr) values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {kLongTemplate, orderNo, subNo, 0, QStringLiteral("药品"),
                    subNo == 1 ? QStringLiteral("0.9%氯化钠注射液 250ml") : QStringLiteral("青霉素 160万U"),
                    subNo == 1 ? 250 : 0.5, subNo == 1 ? QStringLiteral("ml") : QStringLiteral("g"),
                    QStringLiteral("静脉滴注"), QStringLiteral("bid"), QStringLiteral("Y0003"), 1});
    }
    tx.commit();
}

// The template list of the ward, as it opens and after every save.
Call templateList()
{
    ensureTemplates();
    gSysParam.Ward_Code = Demo::WardCode;
    auto list = std::make_shared<frmMiseList>();
    return {[list] {
        list->LoadOrderMaster();
        return qint64(list->vsMaster->Rows() - 1);
    }};
}

// A click on the template with 100 orders: its order list, every type. The
// nurse clicks in the window shown with its templates listed, whose names'
// glyphs its paint has loaded, and the press has already moved the focus to
// the list when the release clicks.
Call templateOrders()
{
    ensureTemplates();
    gSysParam.Ward_Code = Demo::WardCode;
    gSysParam.Ward_Name = Demo::WardName;  // as the start sets it
    auto list = std::make_shared<frmMiseList>();
    for (int r = 1; r < list->vsMaster->Rows(); ++r)
        if (list->vsMaster->TextMatrix(r, 0) == kLongTemplate) {
            list->vsMaster->setRow(r);
            list->vsMaster->setRowSel(r);
        }
    list->show();
    waitExposed(*list);
    list->vsMaster->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return {[list] {
        list->vsMaster_Click();
        return qint64(list->grdOrderList->Rows() - 1);
    }};
}

// A ward template of 30 orders, made once from the demo's template 1: ten
// infusions with their charge lines, each with its drug as a sub-order, and
// ten nursing and laboratory orders with theirs.
const QString kImportTemplate = QStringLiteral("2001");

void ensureImportTemplate()
{
    SqliteConnection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from ordadm.mise_ord_master where MisOrdTempNo = ?"),
                   {kImportTemplate})
            .Fields(0)
            .Value()
            .toInt()
        > 0)
        return;
    Transaction tx(db);
    db.execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                              " values (?, '导入基准模板', 'DRJZMB', ?)"),
               {kImportTemplate, Demo::WardCode});
    auto copy = [&](int no, int sub, int from, int fromSub) {
        db.execute(QStringLiteral("insert into ordadm.miseOrders select ?, ?, ?, repeat_indicator, order_class,"
                                  " order_text, dosage, dosage_unit, administration, frequency, order_code,"
                                  " freq_counter, freq_interval, freq_interval_units, freq_detail, perform_schedule,"
                                  " duration, duration_units, billing_attr, performed_by, dose_per_unit, start_time,"
                                  " enter_date_time, doctor, ordered_by from ordadm.miseOrders"
                                  " where MisOrdTempNo = '1' and order_no = ? and order_sub_no = ?"),
                   {kImportTemplate, no, sub, from, fromSub});
        db.execute(QStringLiteral("insert into ordadm.mise_order_costs select ?, ?, ?, item_no, item_class,"
                                  " item_code, item_name, item_spec, item_unit, amount, price, charge_flag"
                                  " from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = ?"
                                  " and order_sub_no = ?"),
                   {kImportTemplate, no, sub, from, fromSub});
    };
    for (int k = 1; k <= 10; ++k) {
        copy(k, 1, 2, 1);
        copy(k, 2, 2, 2);
        copy(10 + k, 1, k % 2 ? 1 : 3, 1);
    }
    tx.commit();
}

// The 30-order template imported for the patient with a long stay's orders,
// his order list open beneath: every row checked, its lines priced, entered
// and read back into the list. The call then takes the orders away again,
// so that every run enters the same orders under the same numbers.
// The orders a run that was cut off (killed, or failed under a tool) left
// entered, known by their import records: every run must meet the store as
// it was made, or the long stay's lists grow from one run to the next.
void takeBackInterruptedImports(const QString& patient)
{
    Connection& c = Database::connection();
    Recordset left = c.execute(QStringLiteral("select visit_id, new_order_no from ordadm.dbo.template_imports"
                                              " where patient_id = ?"),
                               {patient});
    std::vector<std::pair<int, int>> entered;
    for (; !left.Eof(); left.MoveNext())
        entered.emplace_back(left.Fields(0).Value().toInt(), left.Fields(1).Value().toInt());
    if (entered.empty())
        return;
    Transaction tx(*gBench->store);
    for (const auto& [visit, order] : entered)
        for (const char* table : {"order_costs", "orders"})
            c.execute(QStringLiteral("delete from ordadm.dbo.%1 where patient_id = ? and visit_id = ? and order_no = ?")
                          .arg(QLatin1String(table)),
                      {patient, visit, order});
    c.execute(QStringLiteral("delete from ordadm.dbo.template_imports where patient_id = ?"), {patient});
    tx.commit();
}

Call templateImport()
{
    ensureImportTemplate();
    takeBackInterruptedImports(middlePatient());
    gSysParam.Ward_Code = Demo::WardCode;
    gLaunch.DeptCode = Demo::Dept1;
    auto list = std::make_shared<frmOrdersList>();
    for (int i = 0; i < list->Comdept->count(); ++i)
        if (list->Comdept->itemText(i).startsWith(Demo::Dept1 + QLatin1Char('|')))
            list->Comdept->setCurrentIndex(i);
    list->mskBedNo->setText(bedOf(middlePatient()));
    bool cancel = false;
    list->mskBedNo_Validate(cancel);
    auto window = std::make_shared<FrmMiseDaoRu>();
    TemplateImportHandOver h;
    h.patient = list->patient();
    h.patientId = h.patient.patientId;
    h.doctor = QStringLiteral("张建国");
    window->openFor(h, list.get(), list->grdOrderList);
    window->comMBMC->setCurrentIndex(window->comMBMC->findText(QStringLiteral("导入基准模板")));
    window->comMBMC_Click();
    const int listed = list->grdOrderList->Rows();
    const QString patient = h.patient.patientId;
    const qint64 lastOrder = Database::connection()
                                 .execute(QStringLiteral("select max(order_no) from ordadm.dbo.orders"
                                                         " where patient_id = ? and visit_id = ?"),
                                          {patient, int(h.patient.visitId)})
                                 .Fields(0)
                                 .Value()
                                 .toLongLong();
    const int visit = h.patient.visitId;
    // What the call enters, taken away again.
    const auto takeBack = [patient, visit, lastOrder] {
        Connection& c = Database::connection();
        for (const char* table : {"order_costs", "orders"})
            c.execute(QStringLiteral("delete from ordadm.dbo.%1 where patient_id = ? and visit_id = ? and order_no > ?")
                          .arg(QLatin1String(table)),
                      {patient, visit, lastOrder});
        c.execute(QStringLiteral("delete from ordadm.dbo.template_imports where patient_id = ? and visit_id = ?"
                                 " and new_order_no > ?"),
                  {patient, visit, lastOrder});
    };
    takeBack();
    return {[list, window, listed, takeBack] {
        window->cmdSelect_Click();
        window->cmdDaoRu_Click();
        const qint64 entered = qint64(list->grdOrderList->Rows() - listed);
        takeBack();
        list->grdOrderList->setRows(listed);
        resetImportedOrders();
        window->optTypePermanent1_Click(2);
        return entered;
    }};
}

// A ward of 300 charge-sheet templates whose first holds 60 treatments,
// added to the store the first time the row runs.
const QString kTemplateWard = QStringLiteral("T300");

void ensureChargeTemplates()
{
    Connection& db = *gBench->store;
    if (db.execute(QStringLiteral("select count(*) from hiscomm.templet_master where ward_code = ?"), {kTemplateWard})
            .Fields(0)
            .Value()
            .toInt()
        == 300)
        return;
    Transaction tx(db);
    db.execute(QStringLiteral("delete from hiscomm.templet_master where ward_code = ?"), {kTemplateWard});
    Recordset items = db.execute(QStringLiteral(
        "select item_code, item_name, item_spec, units, price from hiscomm.price_list where item_class = 'E'"
        " order by item_code limit 60"));
    for (int t = 1; t <= 300; ++t) {
        const QString no = QString::number(100000 + t);
        db.execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = ?"), {no});
        db.execute(QStringLiteral("insert into hiscomm.templet_master (templeno, name, make_dept, input_code,"
                                  " ward_code) values (?, ?, ?, ?, ?)"),
                   {no, QStringLiteral("模板%1").arg(t), Demo::Dept1, QStringLiteral("MB%1").arg(t), kTemplateWard});
        const int count = t == 1 ? 60 : 3;
        items.MoveFirst();
        for (int i = 1; i <= count && !items.Eof(); ++i, items.MoveNext())
            db.execute(QStringLiteral("insert into hiscomm.templet_detail (templeno, item_no, item_class,"
                                      " item_code, item_name, item_spec, item_unit, amount, price, performed)"
                                      " values (?, ?, 'E', ?, ?, ?, ?, 1, ?, ?)"),
                       {no, i, items.Fields(0).Value(), items.Fields(1).Value(), items.Fields(2).Value(),
                        items.Fields(3).Value(), items.Fields(4).Value(), Demo::Dept1});
    }
    tx.commit();
}

// The template maintenance window loading the ward's tree and its first
// template's items.
Call chargeTemplateTree()
{
    ensureChargeTemplates();
    gSysParam.Ward_Code = kTemplateWard;
    GetPriceItems();
    InitDeptArray();
    auto sheet = std::make_shared<frmsetsheet>();
    return {[sheet] {
        sheet->tvTreeView->clear();
        sheet->LoadLabSheet();
        return qint64(sheet->tvTreeView->count() + sheet->vfgLabItems->Rows() - 1);
    }};
}

}  // namespace HospitalBench
