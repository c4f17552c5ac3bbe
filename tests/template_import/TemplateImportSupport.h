#pragma once

#include "core/Dictionaries.h"
#include "core/interfaces/OrdersWindows.h"
#include "db/DemoHospital.h"
#include "order_rules/TemplateOrderList.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/PickerServices.h"
#include "support/WardWorkstation.h"
#include "template_import/ImportRun.h"
#include "template_import/windows/FrmMiseDaoRu.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

// Every column of the rows a statement reads, "name=value" in order: numbers
// as numbers, times to the minute, Null as "Null".
inline QStringList storedColumns(Connection& store, const QString& sql, const QVariantList& params)
{
    const auto shown = [](const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return QStringLiteral("Null");
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (v.typeId() != QMetaType::QString && IsNumeric(v))
            return QString::number(CDbl(v));
        return v.toString();
    };
    QStringList out;
    for (Recordset rs = store.execute(sql, params); !rs.Eof(); rs.MoveNext())
        for (int f = 0; f < rs.FieldCount(); ++f)
            out << rs.Fields(f).Name() + QLatin1Char('=') + shown(rs.Fields(f).Value());
    return out;
}

// Template 1's saline drug order (order 2) changed so that each value has
// a column of its own to go to: its dose per unit (500) apart from its dose
// (250), a note, a schedule and a duration.
inline const std::vector<std::pair<const char*, QVariant>>& salineOwnValues()
{
    static const std::vector<std::pair<const char*, QVariant>> values = {
        {"dose_per_unit", 500},
        {"freq_detail", QStringLiteral("慢滴")},
        {"perform_schedule", QStringLiteral("08:00,16:00")},
        {"duration", 3},
        {"duration_units", QStringLiteral("小时")},
    };
    return values;
}

// Every column of that order imported as order `orderNo` of the demo's
// patient P0001 (visit 1), from `start` by `doctor` (storedColumns' texts).
inline QStringList salineStored(int orderNo, const QString& start, const QString& doctor,
                                const QString& performedBy)
{
    return {QStringLiteral("patient_id=P0001"),
            QStringLiteral("visit_id=1"),
            QStringLiteral("order_no=%1").arg(orderNo),
            QStringLiteral("order_sub_no=1"),
            QStringLiteral("repeat_indicator=0"),
            QStringLiteral("order_class=药品"),
            QStringLiteral("order_text=0.9%氯化钠注射液 250ml"),
            QStringLiteral("order_code=Y0003"),
            QStringLiteral("dosage=250"),
            QStringLiteral("dosage_unit=ml"),
            QStringLiteral("administration=静脉滴注"),
            QStringLiteral("frequency=bid"),
            QStringLiteral("freq_detail=慢滴"),
            QStringLiteral("start_time=") + start,
            QStringLiteral("stop_time=1899-12-30 00:00"),  // no stop
            QStringLiteral("order_status=1"),
            QStringLiteral("billing_attr=1"),
            QStringLiteral("total_costs=0"),
            QStringLiteral("app_no="),
            QStringLiteral("stop_nurse="),
            QStringLiteral("up_time=Null"),
            QStringLiteral("ordered_by=") + Demo::Dept1,
            QStringLiteral("XZYY=0"),
            QStringLiteral("doctor=") + doctor,
            QStringLiteral("nurse="),
            QStringLiteral("stop_doctor="),
            QStringLiteral("duration=3"),
            QStringLiteral("duration_units=小时"),
            QStringLiteral("freq_counter=2"),
            QStringLiteral("freq_interval=1"),
            QStringLiteral("freq_interval_units=日"),
            QStringLiteral("perform_schedule=08:00,16:00"),
            QStringLiteral("performed_by=") + performedBy,
            QStringLiteral("dose_per_unit=500"),
            QStringLiteral("enter_date_time=") + start};
}

// The order list as the import reaches it: it takes the numbers of each
// entered order and answers the row it would show it in (or -1).
class OrderRowsStandIn : public OrderRowsTarget
{
public:
    int showAddedOrder(const SavedOrderKey& order) override
    {
        added.push_back(order);
        return failing ? -1 : int(added.size());
    }
    int showChangedOrder(const SavedOrderKey&) override { return -1; }

    std::vector<SavedOrderKey> added;
    bool failing = false;
};

// The import window on the demo hospital, opened for the ward's first
// patient (王建华, bed 01) as the order list opens it.
class TemplateImportTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        // The editor's route and frequency lists, as the order list loads them.
        LoadFreqAndAdministration();
        window = std::make_unique<FrmMiseDaoRu>();
        window->openFor(handOver(), &rows, nullptr);
        ui.clear();
    }
    void TearDown() override
    {
        window.reset();
        WardWorkstationTest::TearDown();
    }

    static TemplateImportHandOver handOver()
    {
        TemplateImportHandOver h;
        h.patient.patientId = QStringLiteral("P0001");
        h.patient.visitId = 1;
        h.patient.name = QStringLiteral("王建华");
        h.patient.deptCode = Demo::Dept1;
        h.patient.chargeType = QStringLiteral("自费");
        h.patient.bedNo = QStringLiteral("01");
        h.name = h.patient.name;
        h.patientId = h.patient.patientId;
        h.doctor = QStringLiteral("张建国");
        h.bedNo = QStringLiteral("01");
        return h;
    }

    // The template by its name, as the nurse picks it.
    void choose(const QString& name)
    {
        window->comMBMC->setCurrentIndex(window->comMBMC->findText(name));
        window->comMBMC_Click();
    }
    // A click on a row's tick.
    void clickTick(int row)
    {
        window->flxOrderList->setRow(row);
        window->flxOrderList->setRowSel(row);
        window->flxOrderList->setCol(0);
        window->flxOrderList_Click();
    }
    // Each listed row: tick, type, class, text, dose, route, frequency,
    // order and sub number.
    QStringList listed() const
    {
        // Named in full: the order list's columns go by the same names.
        namespace L = TemplateList;
        QStringList out;
        const FlexGrid* g = window->flxOrderList;
        for (int r = 1; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c : {0, int(L::ColType), int(L::ColClass), int(L::ColText), int(L::ColDose),
                          int(L::ColAdministration), int(L::ColFrequency), int(L::ColOrderNo), int(L::ColSubNo)})
                cells << g->TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList ticks() const
    {
        QStringList out;
        for (int r = 1; r < window->flxOrderList->Rows(); ++r)
            out << (window->flxOrderList->isCellTicked(r, 0) ? QStringLiteral("x") : QStringLiteral("-"));
        return out;
    }
    // The patient's orders in the store entered after the demo's: order and
    // sub number, class, text, type and charge lines.
    QStringList newOrders(int after)
    {
        QStringList out;
        Recordset rs = store->execute(
            QStringLiteral("select order_no, order_sub_no, order_class, order_text, repeat_indicator,"
                           " (select count(*) from ordadm.order_costs c where c.patient_id = o.patient_id"
                           " and c.visit_id = o.visit_id and c.order_no = o.order_no"
                           " and c.order_sub_no = o.order_sub_no) from ordadm.orders o"
                           " where patient_id = 'P0001' and visit_id = 1 and order_no > ? order by 1, 2"),
            {after});
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.FieldCount(); ++i)
                cells << rs.Fields(i).Value().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    int lastOrderNo()
    {
        return scalar(QStringLiteral("select max(order_no) from ordadm.orders where patient_id = 'P0001'"
                                     " and visit_id = 1"))
            .toInt();
    }
    // What a run gets from a window open on the patient and template 1.
    static TemplateImport::RunContext templateOneContext()
    {
        TemplateImport::RunContext c;
        c.templateNo = QStringLiteral("1");
        c.patientId = QStringLiteral("P0001");
        c.visitId = 1;
        c.patientDept = Demo::Dept1;
        c.chargeType = QStringLiteral("自费");
        c.enterDoctor = QStringLiteral("张建国");
        c.startTimeText = QStringLiteral("2024-03-05 11:30");
        return c;
    }
    // Every listed row's line, ticked.
    std::vector<TemplateList::TemplateLine> allRowsTicked() const
    {
        std::vector<TemplateList::TemplateLine> all;
        for (int r = 1; r < window->flxOrderList->Rows(); ++r) {
            all.push_back(window->line(r));
            all.back().ticked = true;
        }
        return all;
    }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& box : ui.shown)
            out << box.text;
        return out;
    }

    UiRecorder ui;
    PickerRecorder pickers;
    OrderRowsStandIn rows;
    std::unique_ptr<FrmMiseDaoRu> window;
};

// A template of the demo's ward made of copies of template 1's orders, each
// changed as a case needs it.
class ImportCasesTest : public TemplateImportTest
{
protected:
    static constexpr const char* CaseTemplate = "99";

    void SetUp() override
    {
        TemplateImportTest::SetUp();
        store->execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code,"
                                      " ward_code) values ('99', '测试模板', 'CSMB', ?)"),
                       {Demo::WardCode});
    }

    // Template 1's order from/fromSub copied as order no/sub of the case
    // template, with its charge lines unless told otherwise; then each
    // column set as given (an invalid QVariant: Null).
    void addOrder(int no, int sub, int from, int fromSub, const std::vector<std::pair<const char*, QVariant>>& set = {},
                  bool withLines = true)
    {
        store->execute(QStringLiteral("insert into ordadm.miseOrders select '99', ?, ?, repeat_indicator,"
                                      " order_class, order_text, dosage, dosage_unit, administration, frequency,"
                                      " order_code, freq_counter, freq_interval, freq_interval_units, freq_detail,"
                                      " perform_schedule, duration, duration_units, billing_attr, performed_by,"
                                      " dose_per_unit, start_time, enter_date_time, doctor, ordered_by"
                                      " from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = ?"
                                      " and order_sub_no = ?"),
                       {no, sub, from, fromSub});
        if (withLines)
            store->execute(QStringLiteral("insert into ordadm.mise_order_costs select '99', ?, ?, item_no,"
                                          " item_class, item_code, item_name, item_spec, item_unit, amount, price,"
                                          " charge_flag from ordadm.mise_order_costs where MisOrdTempNo = '1'"
                                          " and order_no = ? and order_sub_no = ?"),
                           {no, sub, from, fromSub});
        for (const auto& [column, value] : set)
            store->execute(QStringLiteral("update ordadm.miseOrders set %1 = ? where MisOrdTempNo = '99'"
                                          " and order_no = ? and order_sub_no = ?")
                               .arg(QLatin1String(column)),
                           {value, no, sub});
    }
    void setLine(int no, int sub, const char* column, const QVariant& value)
    {
        store->execute(QStringLiteral("update ordadm.mise_order_costs set %1 = ? where MisOrdTempNo = '99'"
                                      " and order_no = ? and order_sub_no = ?")
                           .arg(QLatin1String(column)),
                       {value, no, sub});
    }
    // The window opened again, so that it lists the case template.
    void reopen()
    {
        window->openFor(handOver(), &rows, nullptr);
        choose(QStringLiteral("测试模板"));
    }
};
