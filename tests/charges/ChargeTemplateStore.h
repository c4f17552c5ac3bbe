#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "support/ProgramFolderTest.h"

#include <QStringList>

// The demo store, in a program folder of its own, with the ward 0300 as the workstation's, its dictionaries
// loaded, and a template of our own (number 90, after the demo's 1 and 2)
// whose items are one priced treatment (2 of it, performed by 0301), one
// item the price list no longer has, and one free item (price 0).
class ChargeTemplateStore : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        gSysParam.Ward_Code = QStringLiteral("0300");
        InitDeptArray();
        GetPriceItems();
        Recordset item = store->execute(QStringLiteral(
            "select item_code, item_spec, item_name, units, price from hiscomm.price_list"
            " where item_class = 'E' and fee_type_mask = 0 and price > 0 order by item_code limit 1"));
        treatCode = item.Fields("item_code").Text();
        treatSpec = item.Fields("item_spec").Text();
        treatName = item.Fields("item_name").Text();
        treatUnit = item.Fields("units").Text();
        treatPrice = item.Fields("price").Cur();
        store->execute(QStringLiteral("insert into hiscomm.price_list (item_class, item_code, item_spec, item_name,"
                                      " units, price, fee_type_mask, input_code) values"
                                      " ('Z', 'FREE1', '次', '免费护理指导', '次', 0, 0, 'MFHLZD')"));
        store->execute(QStringLiteral("insert into hiscomm.templet_master (templeno, name, make_dept, input_code,"
                                      " ward_code) values ('90', '测试模板', '0301', 'CSMB', '0300')"));
        const QString detail = QStringLiteral(
            "insert into hiscomm.templet_detail (templeno, item_no, item_class, item_code, item_name, item_spec,"
            " item_unit, amount, price, performed) values ('90', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        store->execute(detail, {1, "E", treatCode, treatName, treatSpec, treatUnit, 2, treatPrice.toDouble(),
                                "0301"});
        store->execute(detail, {2, "E", "GONE9", QStringLiteral("停用项目"), "", QStringLiteral("次"), 1, 5, ""});
        store->execute(detail, {3, "Z", "FREE1", QStringLiteral("免费护理指导"), QStringLiteral("次"),
                                QStringLiteral("次"), 1, 0, ""});
    }

    void TearDown() override
    {
        ProgramFolderTest::TearDown();
    }

    // The templates of the ward as the store holds them: "number|name".
    QStringList storedTemplates()
    {
        QStringList rows;
        Recordset rs = store->execute(QStringLiteral(
            "select templeno, name from hiscomm.templet_master where ward_code = '0300'"
            " order by cast(templeno as integer)"));
        for (; !rs.Eof(); rs.MoveNext())
            rows << rs.Fields(0).Text() + u'|' + rs.Fields(1).Text();
        return rows;
    }

    // A template's stored items: "class|code|name|amount|price|performed".
    QStringList storedItems(const QString& templeNo)
    {
        QStringList rows;
        Recordset rs = store->execute(QStringLiteral("select item_class, item_code, item_name, amount, price,"
                                                     " performed from hiscomm.templet_detail where templeno = ?"
                                                     " order by item_no"),
                                      {templeNo});
        for (; !rs.Eof(); rs.MoveNext())
            rows << QStringList{rs.Fields(0).Text(), rs.Fields(1).Text(), rs.Fields(2).Text(),
                                QString::number(rs.Fields(3).Dbl()), rs.Fields(4).Cur().toString(),
                                rs.Fields(5).Text()}
                        .join(u'|');
        return rows;
    }

    QString treatCode, treatSpec, treatName, treatUnit;
    Currency treatPrice;
};
