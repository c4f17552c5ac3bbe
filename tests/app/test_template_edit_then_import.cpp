// A ward template changed in the template editor and then imported for a
// patient: what the editor stored is what the import enters.

#include "core/QtPickers.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderRules.h"
#include "templates/windows/frmMiseAdd.h"
#include "templates/windows/frmMiseList.h"

#include "../template_import/TemplateImportSupport.h"
#include "support/KeyPresses.h"
#include "support/SpecPickList.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The import window open on bed 01, and the ward's template list.
class TemplateEditThenImportTest : public TemplateImportTest
{
protected:
    void SetUp() override
    {
        TemplateImportTest::SetUp();
        installQtPickers();
    }
    void TearDown() override
    {
        editor.reset();
        list.reset();
        PickerServices::install(nullptr);
        TemplateImportTest::TearDown();
    }
    // The order's charge lines as stored: code and 规格.
    QStringList storedLines(const QString& sql, const QVariantList& key)
    {
        QStringList out;
        for (Recordset rs = store->execute(sql, key); !rs.Eof(); rs.MoveNext())
            out << rs.Fields("item_code").Text() + QLatin1Char(' ') + rs.Fields("item_spec").Text();
        return out;
    }

    std::unique_ptr<frmMiseList> list;
    std::unique_ptr<frmMiseAdd> editor;
};

// The template's saline order changed at the keyboard, a drug typed over it
// and its 规格 list left with Esc, its dose typed, then saved: the template
// keeps the order billed with its lines, and the import enters it so.
TEST_F(TemplateEditThenImportTest, AnOrderSavedAfterEscInTheSizeListIsImportedBilledWithItsLines)
{
    const QStringList saline = {u8("Y0003 250ml"), u8("E0001 /"), u8("E0007 /")};
    list = std::make_unique<frmMiseList>();
    list->vsMaster->setRow(1);
    list->vsMaster->setRowSel(1);
    list->vsMaster_Click();
    ASSERT_EQ(list->templateNo(), "1");
    list->grdOrderList->setRow(2);
    list->grdOrderList->setRowSel(2);
    editor = std::make_unique<frmMiseAdd>();
    frmMiseAdd& e = *editor;
    e.grdList = list->grdOrderList;
    e.listWindow = list.get();
    e.SetDisplayMode();
    ASSERT_TRUE(list->GetOrder(e));
    ASSERT_EQ(e.ItemCode, "Y0003");
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::mouseClick(e.cbEdit, Qt::LeftButton);
    ASSERT_EQ(e.showMode, u8("修改"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), e.txtOrder);
    {
        SpecPickList sizes;
        typeToFocus(QStringLiteral("qms"));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(sizes.shown());
    }
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("0.9%氯化钠注射液 250ml")));
    ui.clear();
    // The dose typed again, as the nurse would had it gone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), e.txtDosage);
    typeToFocus(QStringLiteral("250"));
    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(scalar("select billing_attr from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = 2"
                     " and order_sub_no = 1")
                  .toInt(),
              BillingNormal + 1);
    EXPECT_EQ(storedLines(QStringLiteral("select item_code, item_spec from ordadm.mise_order_costs"
                                         " where MisOrdTempNo = '1' and order_no = 2 and order_sub_no = 1"
                                         " order by item_no"),
                          {}),
              saline);
    e.close();

    // The template imported whole for bed 01.
    choose(u8("肺炎常规"));
    window->mskStartTime->setText(QStringLiteral("2024-03-05 11:30"));
    const int before = lastOrderNo();
    ui.clear();
    window->cmdSelect_Click();
    window->cmdDaoRu_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    // The template's one main drug order.
    const QVariant salineNo = scalar("select order_no from ordadm.orders where patient_id = 'P0001'"
                                     " and visit_id = 1 and order_no > ? and order_sub_no = 1"
                                     " and order_class = '药品'",
                                     {before});
    ASSERT_TRUE(salineNo.isValid() && !salineNo.isNull());
    EXPECT_EQ(scalar("select order_code from ordadm.orders where patient_id = 'P0001' and visit_id = 1"
                     " and order_no = ? and order_sub_no = 1",
                     {salineNo})
                  .toString(),
              "Y0003");
    EXPECT_EQ(scalar("select billing_attr from ordadm.orders where patient_id = 'P0001' and visit_id = 1"
                     " and order_no = ? and order_sub_no = 1",
                     {salineNo})
                  .toInt(),
              BillingNormal + 1);
    EXPECT_EQ(storedLines(QStringLiteral("select item_code, item_spec from ordadm.order_costs"
                                         " where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                                         " and order_sub_no = 1 order by item_no"),
                          {salineNo}),
              saline);
}

}  // namespace
