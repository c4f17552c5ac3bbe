#pragma once

#include "core/BedPatients.h"
#include "db/DemoHospital.h"
#include "support/WardWorkstation.h"

// The demo store as start-up leaves it for the query windows (the ward, the
// launch department, the dictionaries), with the demo's first patient's bill
// lines replaced by a few known ones:
//   1 西药 青霉素 2 支, costs 20, charges 18, 2024-03-01 08:05:09, fee class 01
//   2 化验 血常规 1 次, 25 / 25, 2024-03-02 10:00:00, fee class 03
//   3 西药 维生素C amount 0, 3 / 3, 2024-03-03 23:59:59, fee class 01
//   4 西药 葡萄糖 1 瓶, 10 / 9.5, 2024-03-04 00:00:00, fee class 01
class QueriesStoreTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        resetBedPatients();
        store->execute(QStringLiteral("delete from inpbill.dbo.inp_bill_detail where patient_id = 'P0001'"));
        const char* lines[][11] = {
            {"1", "A", "青霉素", "80万U", "2", "支", "20", "18", "2024-03-01 08:05:09", "01", "1101"},
            {"2", "C", "血常规", "", "1", "次", "25", "25", "2024-03-02 10:00:00", "03", "1201"},
            {"3", "A", "维生素C", "0.1g", "0", "片", "3", "3", "2024-03-03 23:59:59", "01", "1101"},
            {"4", "A", "葡萄糖", "500ml", "1", "瓶", "10", "9.5", "2024-03-04 00:00:00", "01", "1101"},
        };
        for (const auto& l : lines) {
            QVariantList values;
            for (const char* v : l)
                values << QString::fromUtf8(v);
            store->execute(QStringLiteral(
                               "insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name, item_spec,"
                               " amount, unit, costs, charges, billing_time, inp_class, performed_by, patient_id,"
                               " visit_id, ordered_by, operator_no, rcpt_no, item_red_no, order_no, order_sub_no)"
                               " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'P0001', 1, '0301', 'N001', '', 0, 0, 0)"),
                           values);
        }
    }

    void TearDown() override
    {
        resetBedPatients();
        WardWorkstationTest::TearDown();
    }
};
