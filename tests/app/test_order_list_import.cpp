// The order list and the template import together, as the nurse uses them:
// F2 on the list, a template, 全选 and 导入.

#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "core/WindowRegistry.h"
#include "orders/OrderListRules.h"
#include "orders/windows/frmOrdersList.h"
#include "platform/FlexGrid.h"
#include "platform/OleColor.h"
#include "platform/UiServices.h"
#include "template_import/windows/FrmMiseDaoRu.h"
#include "template_import/windows/TemplateImportWindows.h"

#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/WardWorkstation.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using namespace OrderList;

class OrderListImportTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        LoadFreqAndAdministration();
        registerTemplateImportWindows();
    }
    void TearDown() override
    {
        if (QWidget* import = FrmMiseDaoRu::sharedInstance())
            import->close();
        list.reset();
        clearWindowRegistry();
        WardWorkstationTest::TearDown();
    }

    static void click(QWidget* w)
    {
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    }

    // The order list shown with bed 01's orders of every type.
    void openList()
    {
        list = std::make_unique<frmOrdersList>();
        list->selectDeptItem(gLaunch.DeptCode + QLatin1Char('|') + GetDeptName(gLaunch.DeptCode));
        list->resize(1000, 480);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->mskBedNo->setFocus();
        typeToFocus(QStringLiteral("01"));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        click(list->optTypeAll);
    }

    // F2, the template 肺炎常规, 全选 and 导入, then the window closed.
    void importTemplate()
    {
        list->mskBedNo->setFocus();
        pressKey(list->mskBedNo, Qt::Key_F2);
        FrmMiseDaoRu* import = FrmMiseDaoRu::sharedInstance();
        ASSERT_TRUE(import->isVisible());
        import->comMBMC->setFocus();
        pressKey(import->comMBMC, Qt::Key_Down);
        ASSERT_EQ(import->comMBMC->currentText(), QStringLiteral("肺炎常规"));
        click(import->cmdSelect);
        click(import->cmdDaoRu);
        import->close();
        QApplication::processEvents();
    }

    // The marker shown at each height of the order grid's window against the
    // status of the order the row there shows; empty when every one is its
    // own order's.
    QStringList markersApart() const
    {
        FlexGrid* g = list->grdOrderList;
        QTableView* left = nullptr;
        for (QTableView* view : g->findChildren<QTableView*>(Qt::FindDirectChildrenOnly))
            if (view->isVisible() && view->model()->rowCount() == g->Rows())
                left = view;
        if (!left)
            return {QStringLiteral("no fixed column shown")};
        QStringList apart;
        for (int y = g->rowHeight(0); y < g->viewport()->height(); y += 2) {
            const int row = g->rowAt(y);
            if (row < 1)
                continue;
            const QPoint at = left->viewport()->mapFrom(g, g->viewport()->mapTo(g, QPoint(0, y)));
            const QModelIndex shown = left->indexAt(at);
            QString wanted;
            if (!g->TextMatrix(row, ColClass).isEmpty()) {
                const auto colour = statusColor(gSysParam, g->TextMatrix(row, ColStatus).toInt(),
                                                g->TextMatrix(row, ColType));
                wanted = QStringLiteral("● ") + (colour ? toQColor(*colour).name() : QStringLiteral("none"));
            }
            QString marker;
            if (!shown.data().toString().isEmpty()) {
                const QVariant fore = shown.data(Qt::ForegroundRole);
                const QColor c =
                    fore.typeId() == QMetaType::QBrush ? fore.value<QBrush>().color() : fore.value<QColor>();
                marker = shown.data().toString() + QLatin1Char(' ')
                         + (fore.isValid() ? c.name() : QStringLiteral("none"));
            }
            if (marker != wanted)
                apart << QStringLiteral("%1 px: row %2 (%3) shows \"%4\", wants \"%5\"")
                             .arg(y)
                             .arg(row)
                             .arg(g->TextMatrix(row, ColText), marker, wanted);
        }
        return apart;
    }

    UiRecorder ui;
    std::unique_ptr<frmOrdersList> list;
};

// The list scrolls to the imported orders at its end: the status marks of
// the fixed column go with their rows, a new order's mark beside the new
// order, the older orders' beside theirs.
TEST_F(OrderListImportTest, ImportedOrdersAtTheListsEndShowTheirOwnStatusMarks)
{
    openList();
    FlexGrid* g = list->grdOrderList;
    const int before = g->Rows();
    ASSERT_GT(before, 2);
    ASSERT_TRUE(markersApart().isEmpty()) << markersApart().join(QLatin1Char('\n')).toStdString();

    importTemplate();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(g->Rows(), before + 5);

    // More orders than the window holds, scrolled to the last.
    ASSERT_GT(g->verticalScrollBar()->value(), 0);
    ASSERT_EQ(g->rowAt(g->viewport()->height() - 2), g->Rows() - 1);
    EXPECT_TRUE(markersApart().isEmpty()) << markersApart().join(QLatin1Char('\n')).toStdString();
}

// The order list on bed 01, by an operator who may delete its orders.
class DeletedImportTest : public OrderListImportTest
{
protected:
    void SetUp() override
    {
        OrderListImportTest::SetUp();
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        openList();
    }

    // The list's row chosen with the mouse and deleted with 删除.
    void deleteRow(int row)
    {
        clickCell(list->grdOrderList, row, ColText);
        ASSERT_EQ(list->grdOrderList->Row(), row);
        ui.clear();
        ui.queueAnswer(vbYes);
        click(list->cbDelete);
        ASSERT_EQ(ui.texts(), QStringList{QStringLiteral("你真的要删除吗？")});
    }

    int storedOrders(int orderNo, int subNo)
    {
        return scalar(QStringLiteral("select count(*) from ordadm.orders where patient_id = 'P0001'"
                                     " and visit_id = 1 and order_no = ? and order_sub_no = ?"),
                      {orderNo, subNo})
            .toInt();
    }
};

// The list's last imported order deleted: the next import takes its number,
// and neither that import nor the question about orders imported before is
// held up by the record of the deleted one.
TEST_F(DeletedImportTest, AnImportedOrderDeletedInTheListNeverBlocksTheNextImport)
{
    FlexGrid* g = list->grdOrderList;
    importTemplate();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const int last = g->Rows() - 1;
    const int deletedNo = g->TextMatrix(last, ColOrderNo).toInt();
    ASSERT_EQ(g->TextMatrix(last, ColSubNo), QStringLiteral("1"));
    deleteRow(last);
    ASSERT_EQ(storedOrders(deletedNo, 1), 0);
    const int rowsBefore = g->Rows();

    // The whole template again: the question names the four orders that
    // are still there, never the deleted one, and the import goes through.
    ui.clear();
    ui.queueAnswer(vbYes);
    importTemplate();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(QLatin1Char('\n')).toStdString();
    const QString question = ui.shown.front().text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("以下医嘱已为该病人本次住院导入过："))) << question.toStdString();
    EXPECT_EQ(question.count(QStringLiteral("导入为医嘱")), 4) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("导入为医嘱%1\r").arg(deletedNo))) << question.toStdString();
    EXPECT_EQ(g->Rows(), rowsBefore + 5);
    // The deleted order's number went to the first order of this import,
    // recorded as what it now is.
    EXPECT_EQ(storedOrders(deletedNo, 1), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ordadm.template_imports where patient_id = 'P0001'"
                                    " and visit_id = 1 and new_order_no >= ?"),
                     {deletedNo})
                  .toInt(),
              5);
}

// An imported order deleted with its sub-order from the middle of what was
// imported: the question names only the three orders still there, and with
// its default answer the deleted two are entered again, the sub-order under
// its main order's new number.
TEST_F(DeletedImportTest, AnImportedOrderDeletedWithItsSubOrderIsNamedNoMoreAndImportedAgain)
{
    FlexGrid* g = list->grdOrderList;
    importTemplate();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    int main = g->Rows() - 1;
    while (main > 0 && g->TextMatrix(main, ColSubNo) != QStringLiteral("2"))
        --main;
    --main;
    ASSERT_GT(main, 0);
    ASSERT_EQ(g->TextMatrix(main, ColSubNo), QStringLiteral("1"));
    const int mainNo = g->TextMatrix(main, ColOrderNo).toInt();
    const int lastNo = g->TextMatrix(g->Rows() - 1, ColOrderNo).toInt();
    deleteRow(main);
    ASSERT_EQ(storedOrders(mainNo, 1) + storedOrders(mainNo, 2), 0);
    const int rowsBefore = g->Rows();

    ui.clear();
    importTemplate();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(QLatin1Char('\n')).toStdString();
    const QString question = ui.shown.front().text;
    EXPECT_EQ(question.count(QStringLiteral("导入为医嘱")), 3) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("导入为医嘱%1\r").arg(mainNo))) << question.toStdString();
    EXPECT_EQ(g->Rows(), rowsBefore + 2);
    EXPECT_EQ(storedOrders(lastNo + 1, 1), 1);
    EXPECT_EQ(storedOrders(lastNo + 1, 2), 1);
}

}  // namespace
