#include "orders/windows/frmOrdersList.h"

#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/MoneyChecks.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "core/WindowRegistry.h"
#include "core/interfaces/OrderPrintWindows.h"
#include "core/interfaces/PharmacyWindows.h"
#include "core/interfaces/TemplateImportWindows.h"
#include "orders/OrderEditorLink.h"
#include "orders/OrderListRules.h"
#include "orders/windows/frmStopTime.h"
#include "platform/DialogParts.h"
#include "order_rules/OrderSave.h"
#include "platform/CodePage.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "OrdersListSupport.h"
#include "support/WardWorkstation.h"
#include "support/DialogChecks.h"
#include "support/DisguisedTexts.h"
#include "support/GridShown.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/StoredFaults.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/Utf8.h"

#include <QBrush>
#include <QFontMetrics>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QNetworkDatagram>
#include <QRadioButton>
#include <QUdpSocket>

#include <cstring>
#include <functional>
#include <map>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace OrderList;

namespace {

class OrdersListTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        // The route and frequency lists, as start-up loads them before it
        // opens the order list.
        LoadFreqAndAdministration();
        gSysParam.Alert_Limit = Currency(Demo::AlertLimit);
        gSysParam.Stop_Limit = Currency(Demo::StopLimit);
        list = firstDepartmentOrdersList();
        ui.clear();
    }
    void TearDown() override
    {
        list.reset();
        WardWorkstationTest::TearDown();
    }

    // The bed or id typed over the box and Enter pressed; true when the box
    // kept the focus (what was typed was refused).
    bool loadBed(const QString& bed) { return typeAndLeave(list->mskBedNo, bed, Qt::Key_Return) == false; }
    bool loadId(const QString& id) { return typeAndLeave(list->txtPatientId, id, Qt::Key_Return) == false; }
    // The list shown, the bed typed where it opens and Enter pressed, as the
    // nurse loads a patient; the boxes shown before are forgotten.
    void typeBedIntoShownList(const QString& bed)
    {
        list->show();
        QApplication::setActiveWindow(list.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        ASSERT_EQ(QApplication::focusWidget(), list->mskBedNo);
        ui.clear();
        typeToFocus(bed);
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
    }
    FlexGrid* grid() const { return list->grdOrderList; }
    qint64 orders(const QString& patient, const QString& where = QString())
    {
        return scalar(QStringLiteral("select count(*) from ordadm.orders where patient_id = ? and visit_id = 1") + where,
                      {patient})
            .toLongLong();
    }
    QString money(int col) const { return list->vsPatMoney->TextMatrix(1, col); }

    UiRecorder ui;
    std::unique_ptr<frmOrdersList> list;
};

TEST_F(OrdersListTest, StartsWithItsControlsInTheirFirstStates)
{
    EXPECT_EQ(list->windowTitle(), u8("单病人医嘱"));
    EXPECT_GT(list->Comdept->count(), 1);
    EXPECT_EQ(list->CmbClass->itemText(0), u8("全部"));
    EXPECT_EQ(list->CmbClass->count(), 9);
    EXPECT_TRUE(list->optTypeAll->isChecked());
    EXPECT_TRUE(list->optStatusAll->isChecked());
    for (QPushButton* b : {list->cbNew, list->cbModify, list->cbDelete, list->CbCancel, list->cbVerify, list->cbStop,
                           list->cbStopAll, list->CmdPrint, list->cmbVerifyOne})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(list->cmdCF->isEnabled());
    EXPECT_TRUE(list->cbExit->isEnabled());
    // The patient's header is shown, not typed: a disabled box greys the
    // name out of reading.
    for (QLineEdit* shown : {list->txtName, list->txtSex, list->txtAge, list->txtDiagonis, list->txtbah,
                             list->txtDoctor, list->txtChargeType}) {
        EXPECT_TRUE(shown->isEnabled()) << shown->objectName().toStdString();
        EXPECT_TRUE(shown->isReadOnly()) << shown->objectName().toStdString();
    }
    EXPECT_TRUE(list->cmbVerifyOne->isHidden());
    EXPECT_EQ(grid()->Cols(), ColumnCount);
    EXPECT_EQ(grid()->Rows(), 1);
    EXPECT_EQ(grid()->TextMatrix(0, ColText), u8("医嘱内容"));
    for (int c : {ColDoseUnit, ColOrderNo, ColSubNo, ColStatus, ColAppNo})
        EXPECT_TRUE(grid()->ColHidden(c)) << c;
    for (bool submitTime : {false, true}) {
        gSwSubmitTime = submitTime;
        frmOrdersList other;
        EXPECT_EQ(other.grdOrderList->ColHidden(ColSubmitted), !submitTime);
    }
    EXPECT_EQ(list->vsPatMoney->TextMatrix(0, 12), u8("预计剩余可用金"));
    // The operator's staff number and department came with the load.
    EXPECT_EQ(gLaunch.EmpNo, Demo::OperatorEmpNo);
    EXPECT_FALSE(gLaunch.DeptName.isEmpty());
}

TEST_F(OrdersListTest, BedLoadFillsHeaderMoneyAndGlobals)
{
    EXPECT_FALSE(loadBed(QStringLiteral("01")));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(list->patientId(), Demo::PatientAllOrders);
    EXPECT_EQ(list->visitId(), 1);
    EXPECT_EQ(list->txtPatientId->text(), Demo::PatientAllOrders);
    EXPECT_EQ(list->txtName->text(), u8("王建华"));
    EXPECT_EQ(list->txtSex->text(), u8("男"));
    EXPECT_EQ(list->txtChargeType->text(), u8("自费"));
    EXPECT_EQ(list->txtbah->text(), QStringLiteral("MR000001"));
    EXPECT_FALSE(list->txtAge->text().isEmpty());
    EXPECT_EQ(gLaunch.PatientId, Demo::PatientAllOrders);
    EXPECT_EQ(gLaunch.VisitId, QStringLiteral("1"));
    EXPECT_EQ(gPatDeptCode, Demo::Dept1);
    EXPECT_TRUE(list->isActive);
    EXPECT_TRUE(list->CmdPrint->isEnabled());
    EXPECT_TRUE(list->cbNew->isEnabled());
    EXPECT_EQ(grid()->Rows() - 1, orders(Demo::PatientAllOrders));
    // Money panel: the remainder is the valid money less the three forecasts.
    auto cur = [&](int col) { return Currency::fromString(money(col).remove(QLatin1Char(','))); };
    EXPECT_EQ(cur(12), cur(4) - cur(6) - cur(8) - cur(10));
    EXPECT_GT(cur(0), Currency());
    EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyOkColor));
}

// A start fills the header before the window shows; once shown, every box
// shows what it holds, and so does a later load.
TEST_F(OrdersListTest, HeaderLoadedBeforeOrAfterShowingShowsItsTexts)
{
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"mskBedNo", list->mskBedNo}, {"txtPatientId", list->txtPatientId}, {"txtName", list->txtName},
        {"txtSex", list->txtSex},     {"txtAge", list->txtAge},             {"txtDiagonis", list->txtDiagonis},
        {"txtbah", list->txtbah},     {"txtDoctor", list->txtDoctor},       {"txtChargeType", list->txtChargeType},
        {"txtDept", list->txtDept}};
    const auto expectShown = [&](const char* when) {
        for (const auto& [name, box] : boxes) {
            EXPECT_FALSE(box->text().isEmpty()) << when << ' ' << name;
            EXPECT_EQ(box->displayText(), box->text()) << when << ' ' << name;
        }
    };
    ASSERT_FALSE(loadBed(QStringLiteral("01")));
    list->show();
    expectShown("loaded hidden");
    ASSERT_FALSE(loadBed(QStringLiteral("03")));
    EXPECT_NE(list->patientId(), Demo::PatientAllOrders);
    expectShown("loaded shown");
    list->close();
}

// The order-sheet window of another subsystem, as the print button reaches it.
class FakeOrderSheetWindow : public QWidget, public PrintOrderTarget
{
public:
    void setMskBedNoText(const QString& text) override { calls << QStringLiteral("bed=") + text; }
    void mskBedNo_Validate(bool& cancel) override
    {
        calls << QStringLiteral("validate(%1)").arg(cancel ? "true" : "false");
    }
    void setMskPatientIDText(const QString&) override { calls << QStringLiteral("id"); }
    void mskPatientID_Validate(bool&) override { calls << QStringLiteral("idValidate"); }
    void handOver(const OrderPrintHandOver& p) override
    {
        handed = p;
        calls << QStringLiteral("handOver");
    }
    OrderPrintHandOver handed;
    QStringList calls;
};

TEST_F(OrdersListTest, PrintButtonHandsThePatientToTheOrderSheetWindow)
{
    QPointer<FakeOrderSheetWindow> opened;
    registerWindow(WindowId::frmPrintOrder, WindowFactory{nullptr, [&]() -> QWidget* {
                                                              opened = new FakeOrderSheetWindow;
                                                              return opened;
                                                          }});
    ASSERT_FALSE(loadBed(QStringLiteral("01")));
    gSysParam.Ward_Code.clear();
    list->CmdPrint->click();
    clearWindowRegistry();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->calls, QStringList({QStringLiteral("handOver"), QStringLiteral("validate(true)")}));
    EXPECT_EQ(opened->handed.bedNo, QStringLiteral("01"));
    EXPECT_EQ(opened->handed.name, u8("王建华"));
    EXPECT_EQ(opened->handed.patientId, Demo::PatientAllOrders);
    EXPECT_EQ(opened->handed.visitId, 1);
    EXPECT_EQ(opened->handed.sex, u8("男"));
    EXPECT_EQ(opened->handed.age, list->txtAge->text().trimmed());
    // The ward comes from the department box, for the window and the lookup.
    EXPECT_EQ(opened->handed.ward, Demo::WardCode);
    EXPECT_EQ(gSysParam.Ward_Code, Demo::WardCode);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->windowModality(), Qt::ApplicationModal);
    delete opened;
}

TEST_F(OrdersListTest, MoneyPanelColumnsShareItsWidthOnceShownAndResized)
{
    // The panel is laid out only when the window is shown: columns sized at
    // load would keep the width of a panel not yet laid out.
    for (const int windowWidth : {1000, 1400}) {
        list->resize(windowWidth, 700);
        list->show();
        QApplication::processEvents();
        const int panel = pixelsToTwips(list->vsPatMoney->width());
        ASSERT_GT(panel, 10000) << windowWidth;
        for (int c = 0; c <= 12; c += 2)
            EXPECT_EQ(list->vsPatMoney->ColWidth(c), (panel - 400) / 7) << windowWidth << " col " << c;
        EXPECT_EQ(list->vsPatMoney->ColWidth(1), 50);
    }
    // A bed load re-lays the panel out at the width it has.
    EXPECT_FALSE(loadBed(QStringLiteral("01")));
    EXPECT_EQ(list->vsPatMoney->ColWidth(4), (pixelsToTwips(list->vsPatMoney->width()) - 400) / 7);
}

// Each load lays the money panel out again: after loads, with its columns
// dragged to other widths in between, it is what a window that loads the
// same bed at once shows, column by column and cell by cell.
TEST_F(OrdersListTest, MoneyPanelLaidOutAgainAtEachLoad)
{
    loadBed(QStringLiteral("06"));
    FlexGrid* panel = list->vsPatMoney;
    for (const auto& [col, twips] : {std::pair{1, 700}, {3, 0}, {4, 3000}, {12, 90}})
        panel->setColWidth(col, twips);
    loadBed(QStringLiteral("01"));
    const std::unique_ptr<frmOrdersList> fresh = firstDepartmentOrdersList();
    ASSERT_TRUE(typeAndLeave(fresh->mskBedNo, QStringLiteral("01"), Qt::Key_Return));
    const FlexGrid* want = fresh->vsPatMoney;
    ASSERT_EQ(panel->Rows(), want->Rows());
    ASSERT_EQ(panel->Cols(), want->Cols());
    EXPECT_EQ(panel->FixedCols(), want->FixedCols());
    for (int c = 0; c < want->Cols(); ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        EXPECT_EQ(panel->ColWidth(c), want->ColWidth(c));
        EXPECT_EQ(panel->ColFormat(c), want->ColFormat(c));
        EXPECT_EQ(panel->ColAlignment(c), want->ColAlignment(c));
        EXPECT_EQ(panel->ColHidden(c), want->ColHidden(c));
        EXPECT_EQ(panel->ColComboList(c), want->ColComboList(c));
        for (int r = 0; r < want->Rows(); ++r) {
            EXPECT_EQ(panel->TextMatrix(r, c), want->TextMatrix(r, c)) << "row " << r;
            for (int setting : {flexcpBackColor, flexcpForeColor, flexcpFontBold, flexcpAlignment})
                EXPECT_EQ(panel->Cell(setting, r, c), want->Cell(setting, r, c)) << "row " << r << " setting " << setting;
        }
    }
}

TEST_F(OrdersListTest, ButtonFrameShowsTheMoneyState)
{
    struct Case
    {
        QString bed;
        OleColor colour;
    };
    const Case cases[] = {
        {QStringLiteral("01"), gSysParam.MoneyOkColor},
        {QStringLiteral("04"), gSysParam.MoneyAlertColor},
        {QStringLiteral("06"), gSysParam.MoneyStopColor},
    };
    for (const Case& c : cases) {
        loadBed(c.bed);
        EXPECT_EQ(list->moneyStateColor(), toQColor(c.colour)) << c.bed.toStdString();
    }
    // A negative remainder is red.
    loadBed(QStringLiteral("06"));
    EXPECT_TRUE(money(12).startsWith(QLatin1Char('-'))) << money(12).toStdString();
    EXPECT_EQ(list->vsPatMoney->Cell(flexcpForeColor, 1, 12).value<QColor>(), QColor(255, 0, 0));
}

TEST_F(OrdersListTest, TheMoneyStateOfALoadIsTheBalanceOfTheMoneyCheck)
{
    // The load takes the state from the panel's own forecast; it must be the
    // balance the money check computes on its own.
    const QString beds[] = {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("04"),
                            QStringLiteral("06")};
    for (const QString& bed : beds) {
        loadBed(bed);
        const std::optional<Currency> balance = list->RefreshForecastMoney(list->patientId(), list->visitId());
        ASSERT_TRUE(balance.has_value()) << bed.toStdString();
        EXPECT_EQ(*balance, Money_stop(list->patientId(), list->visitId())) << bed.toStdString();
        EXPECT_EQ(list->moneyStateColor(), toQColor(moneyStateColor(gSysParam, moneyState(gSysParam, *balance))))
            << bed.toStdString();
    }
}

TEST_F(OrdersListTest, ALoadSendsNoStatementTwice)
{
    struct Case
    {
        const char* what;
        std::function<void()> before;  // the window's state ahead of the load
        std::function<void()> load;
    };
    const Case cases[] = {
        {"by bed, the list's first load", [] {}, [this] { loadBed(QStringLiteral("01")); }},
        // The options go back to 全部, each listing as its click does.
        {"by bed, after other filters were chosen",
         [this] {
             loadBed(QStringLiteral("03"));
             list->optTypePermanent->click();
             list->optStatusNew->click();
         },
         [this] { loadBed(QStringLiteral("01")); }},
        {"by patient id", [] {}, [this] { loadId(Demo::PatientAllOrders); }},
    };
    auto trace = [](unsigned type, void* context, void* statement, void* text) -> int {
        // A trigger's statements come as comments naming the trigger.
        if (type != SQLITE_TRACE_STMT || std::strncmp(static_cast<const char*>(text), "--", 2) == 0)
            return 0;
        if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
            sqlite3_free(sql);
        }
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->close();  // forgets the last bed
        c.before();
        std::vector<std::string> sent;
        sqlite3_trace_v2(store->handle(), SQLITE_TRACE_STMT, trace, &sent);
        c.load();
        sqlite3_trace_v2(store->handle(), 0, nullptr, nullptr);
        EXPECT_EQ(list->patientId(), Demo::PatientAllOrders);
        EXPECT_GT(sent.size(), 3u);
        std::map<std::string, int> times;
        for (const std::string& sql : sent)
            ++times[sql];
        for (const auto& [sql, n] : times)
            EXPECT_EQ(n, 1) << sql;
    }
}

TEST_F(OrdersListTest, DischargedPatientKeepsOnlyTheStopsAndTheSingleVerify)
{
    loadBed(QStringLiteral("01"));
    EXPECT_EQ(gDischargeFlag, u8("未下"));
    loadBed(QStringLiteral("07"));
    EXPECT_EQ(list->patientId(), Demo::PatientDischarge);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("病人已下出院医嘱"));
    EXPECT_EQ(ui.shown[0].icon, vbInformation);
    EXPECT_EQ(gDischargeFlag, u8("已下"));
    for (QPushButton* b : {list->cbNew, list->cbModify, list->cbDelete, list->CbCancel, list->cbVerify})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b : {list->cbStop, list->cbStopAll, list->cmbVerifyOne, list->CmdPrint})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// The discharged patient's 添加 and 修改 are greyed and take no Alt letter:
// their letters type nothing into the bed box, and the patient stays.
TEST_F(OrdersListTest, AltLettersOfGreyedButtonsTypeNothingIntoTheBedBox)
{
    keepAltAndCtrlKeysFromTyping();
    loadBed(QStringLiteral("07"));
    ASSERT_EQ(list->patientId(), Demo::PatientDischarge);
    ASSERT_FALSE(list->cbNew->isEnabled());
    ASSERT_FALSE(list->cbModify->isEnabled());
    ui.clear();
    QTest::mouseClick(list->mskBedNo, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), list->mskBedNo);
    for (QChar letter : {u'a', u'm'})
        pressHolding(list->mskBedNo, Qt::AltModifier, letter);
    EXPECT_EQ(list->mskBedNo->text().toStdString(), "07");
    pressKey(list->mskBedNo, Qt::Key_Return);
    EXPECT_FALSE(list->mskBedNo->hasFocus());
    // The bed left as it was loads its patient again, with his notice.
    for (const auto& shown : ui.shown)
        EXPECT_EQ(shown.text.toStdString(), "病人已下出院医嘱");
    EXPECT_EQ(list->patientId().toStdString(), Demo::PatientDischarge.toStdString());
    EXPECT_EQ(list->txtPatientId->text().toStdString(), Demo::PatientDischarge.toStdString());
}

// Nothing of the patient before stays on screen under the empty header: his
// orders, his money and its state go with him, as a list that never loaded
// anyone shows them.
TEST_F(OrdersListTest, EmptyBedClearsEverythingOfTheLastPatient)
{
    frmOrdersList fresh;
    // Bed 06's patient owes money: red amounts and the stop colour.
    loadBed(QStringLiteral("06"));
    list->optTypePermanent->click();
    ASSERT_GT(grid()->Rows(), 1);
    ASSERT_NE(list->moneyStateColor(), fresh.moneyStateColor());
    ui.clear();
    EXPECT_TRUE(loadBed(Demo::EmptyBed));
    EXPECT_TRUE(oneCriticalBox(ui, QString(), u8("空床,请重新输入床号")));
    EXPECT_TRUE(list->patientId().isEmpty());
    EXPECT_EQ(list->visitId(), 0);
    for (QLineEdit* box : {list->txtName, list->txtSex, list->txtAge, list->txtPatientId, list->txtDiagonis,
                           list->txtDoctor, list->txtChargeType, list->txtbah})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_EQ(grid()->Rows(), 1);
    for (int c = 0; c < fresh.vsPatMoney->Cols(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(money(c), fresh.vsPatMoney->TextMatrix(1, c));
        EXPECT_EQ(list->vsPatMoney->Cell(flexcpForeColor, 1, c).value<QColor>(),
                  fresh.vsPatMoney->Cell(flexcpForeColor, 1, c).value<QColor>());
    }
    EXPECT_EQ(list->moneyStateColor(), fresh.moneyStateColor());
    EXPECT_FALSE(list->CmdPrint->isEnabled());
    EXPECT_FALSE(list->cbNew->isEnabled());
    EXPECT_FALSE(list->cbStop->isEnabled());
    EXPECT_TRUE(list->isActive);
    // The same bed again is not looked up again: no second box.
    ui.clear();
    loadBed(Demo::EmptyBed);
    EXPECT_TRUE(ui.shown.empty());
    // After the window was closed it is.
    list->close();
    loadBed(Demo::EmptyBed);
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(OrdersListTest, NoDepartmentNoLookup)
{
    list->Comdept->setCurrentIndex(-1);
    EXPECT_FALSE(loadBed(QStringLiteral("01")));
    EXPECT_FALSE(loadId(Demo::PatientAllOrders));
    EXPECT_TRUE(list->patientId().isEmpty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(OrdersListTest, IdLoadFindsTheBedAndThePatient)
{
    EXPECT_FALSE(loadId(QStringLiteral(" P0003 ")));
    EXPECT_EQ(list->patientId(), Demo::PatientYoung);
    EXPECT_EQ(list->mskBedNo->text(), QStringLiteral("03"));
    EXPECT_EQ(list->txtName->property("Tag").toString(), QStringLiteral("03"));
    EXPECT_EQ(list->txtSex->text(), u8("男"));
    EXPECT_TRUE(list->isActive);
    EXPECT_TRUE(ui.shown.empty());

    // No such in-patient: cancel, and the nurse is told which id found
    // nobody.
    EXPECT_TRUE(loadId(QStringLiteral("P9999")));
    EXPECT_TRUE(list->patientId().isEmpty());
    EXPECT_EQ(ui.texts(), QStringList{u8("没有找到在院病人ID“P9999”，请重新输入")});
}

TEST_F(OrdersListTest, IdLoadRefusesAnotherPatientInTheBed)
{
    // P0002's record names bed 01 of her ward, where P0001 lies.
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set bed_no = '01', ward_code = '0399'"
                                  " where patient_id = 'P0002'"));
    loadBed(QStringLiteral("03"));
    ASSERT_GT(grid()->Rows(), 1);
    ui.clear();
    loadId(Demo::PatientInsured);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.lastText().contains(Demo::PatientInsured)) << ui.lastText().toStdString();
    EXPECT_TRUE(list->patientId().isEmpty());
    EXPECT_NE(gLaunch.PatientId, Demo::PatientAllOrders);
    EXPECT_FALSE(list->cbNew->isEnabled());
    EXPECT_FALSE(list->CmdPrint->isEnabled());
    // Nothing of bed 03's patient stays under the header asked for.
    EXPECT_EQ(grid()->Rows(), 1);
    EXPECT_TRUE(money(0).isEmpty()) << money(0).toStdString();
}

// The patient loaded by his bed keeps his orders listed when the nurse goes
// on from the id box Enter led her to, or types his id there again.
TEST_F(OrdersListTest, LeavingTheIdBoxKeepsThePatientsOrders)
{
    ASSERT_FALSE(loadBed(QStringLiteral("01")));
    const int rows = grid()->Rows();
    ASSERT_GT(rows, 1);
    ASSERT_EQ(QApplication::focusWidget(), list->txtPatientId);
    clickCell(grid(), 1, ColText);
    EXPECT_EQ(grid()->Rows(), rows);
    ASSERT_FALSE(loadId(Demo::PatientAllOrders));
    EXPECT_EQ(grid()->Rows(), rows);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A lookup that fails after a patient was loaded leaves the list holding no
// one: nothing of the last patient is shown or acted on.
TEST_F(OrdersListTest, ALookupThatFailsLeavesNoPatient)
{
    struct Case {
        const char* name;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"by bed", [&] { loadBed(QStringLiteral("03")); }},
        {"by id", [&] { loadId(Demo::PatientYoung); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->close();  // the same bed is looked up again
        ASSERT_FALSE(loadBed(QStringLiteral("01")));
        ASSERT_EQ(list->patientId(), Demo::PatientAllOrders);
        // Back in the bed box, where the nurse types the next.
        QTest::mouseClick(list->mskBedNo, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), list->mskBedNo);
        store->execute(QStringLiteral("alter table inpadm.patient_master rename to patient_master_away"));
        ui.clear();
        c.load();
        store->execute(QStringLiteral("alter table inpadm.patient_master_away rename to patient_master"));
        EXPECT_EQ(ui.shown.size(), 1u);
        EXPECT_FALSE(list->patient().isLoaded());
        EXPECT_TRUE(list->txtName->text().isEmpty());
        EXPECT_TRUE(list->txtPatientId->text().isEmpty());
        EXPECT_FALSE(list->cbNew->isEnabled());
    }
}

TEST_F(OrdersListTest, FiltersListTheirOrders)
{
    // Before a patient is loaded the options list nothing.
    list->optTypePermanent->click();
    EXPECT_EQ(grid()->Rows(), 1);

    loadBed(QStringLiteral("01"));
    const QString p = Demo::PatientAllOrders;
    struct Case
    {
        QRadioButton* type;
        QRadioButton* status;
        const char* cls;
        QString where;
    };
    const Case cases[] = {
        {list->optTypeAll, list->optStatusAll, "全部", QString()},
        {list->optTypePermanent, list->optStatusAll, "全部", QStringLiteral(" and repeat_indicator = 0")},
        {list->optTempoary, list->optStatusAll, "全部", QStringLiteral(" and repeat_indicator = 1")},
        {list->optTypeAll, list->optStatusNew, "全部", QStringLiteral(" and order_status = 1")},
        {list->optTypeAll, list->optStatusProcessing, "全部", QStringLiteral(" and order_status = 2")},
        {list->optTypeAll, list->optStatusStop, "全部", QStringLiteral(" and order_status = 3")},
        {list->optTypeAll, list->optStatusCancel, "全部", QStringLiteral(" and order_status = 4")},
        {list->optTempoary, list->optStatusStop, "化验", u8(" and repeat_indicator = 1 and order_status = 3 and order_class = '化验'")},
    };
    for (const Case& c : cases) {
        c.type->click();
        c.status->click();
        list->CmbClass->setCurrentIndex(list->CmbClass->findText(u8(c.cls)));
        emit list->CmbClass->activated(list->CmbClass->currentIndex());
        EXPECT_EQ(grid()->Rows() - 1, orders(p, c.where)) << c.where.toStdString();
    }
    list->CmbClass->setCurrentIndex(0);
    list->optStatusAll->click();
    // 当日 queries the computer's day; a status or class change then reloads nothing.
    list->OptToday->click();
    const int today = grid()->Rows();
    list->optStatusNew->click();
    EXPECT_EQ(grid()->Rows(), today);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A load lists the patient's orders under the filters the window shows
// then: the type and status go back to 全部, the class stays as chosen.
TEST_F(OrdersListTest, ALoadListsThePatientsOrdersUnderTheFiltersShown)
{
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void()> load;
        QString patient;
        QString where;
    };
    const Case cases[] = {
        {"the first load, by bed", [] {}, [this] { loadBed(QStringLiteral("01")); }, Demo::PatientAllOrders,
         QString()},
        {"by bed, after other filters",
         [this] {
             loadBed(QStringLiteral("01"));
             list->optTempoary->click();
             list->optStatusStop->click();
         },
         [this] { loadBed(QStringLiteral("03")); }, Demo::PatientYoung, QString()},
        {"by bed, a class chosen",
         [this] {
             list->CmbClass->setCurrentIndex(list->CmbClass->findText(u8("化验")));
             emit list->CmbClass->activated(list->CmbClass->currentIndex());
         },
         [this] { loadBed(QStringLiteral("01")); }, Demo::PatientAllOrders, u8(" and order_class = '化验'")},
        {"by id, after another patient",
         [this] {
             loadBed(QStringLiteral("01"));
             list->OptToday->click();
         },
         [this] { loadId(Demo::PatientYoung); }, Demo::PatientYoung, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list = firstDepartmentOrdersList();
        c.before();
        c.load();
        ASSERT_EQ(list->patientId(), c.patient);
        EXPECT_TRUE(list->optTypeAll->isChecked());
        EXPECT_TRUE(list->optStatusAll->isChecked());
        const qint64 expected = orders(c.patient, c.where);
        ASSERT_GT(expected, 0);
        EXPECT_EQ(grid()->Rows() - 1, expected);
        for (int r = 1; r < grid()->Rows(); ++r)
            EXPECT_FALSE(grid()->TextMatrix(r, ColText).isEmpty()) << r;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// Every status dot shows against its column (a new order's is white), and
// the route column holds its longest route whole.
TEST_F(OrdersListTest, StatusDotsStandOutAndRoutesAreWhole)
{
    loadBed(QStringLiteral("01"));
    list->optTypeAll->click();
    const QFontMetrics metrics(grid()->font());
    EXPECT_GE(grid()->columnWidth(ColRoute), metrics.horizontalAdvance(u8("静脉滴注")));
    const QAbstractItemModel& model = *grid()->model();
    const QVariant face = model.data(model.index(1, ColMarker), Qt::BackgroundRole);
    const QColor back = face.typeId() == QMetaType::QBrush ? face.value<QBrush>().color() : face.value<QColor>();
    for (OleColor dot : {gSysParam.NewOrderColor, gSysParam.LongOrderColor, gSysParam.TempExecColor,
                         gSysParam.TempStopColor, gSysParam.CancelledColor})
        EXPECT_GE(std::abs(toQColor(dot).lightness() - back.lightness()), 30)
            << toQColor(dot).name().toStdString() << " on " << back.name().toStdString();
}

TEST_F(OrdersListTest, RowsCarryTheirMarkersAndColours)
{
    loadBed(QStringLiteral("01"));
    list->optTypePermanent->click();
    list->optTypeAll->click();
    ASSERT_EQ(grid()->Rows() - 1, orders(Demo::PatientAllOrders));
    bool sawSub = false;
    for (int r = 1; r < grid()->Rows(); ++r) {
        const bool main = grid()->TextMatrix(r, ColSubNo) == QLatin1String("1");
        EXPECT_EQ(grid()->TextMatrix(r, ColMarker), main ? Marker : QString()) << r;
        if (!main) {
            sawSub = true;
            EXPECT_TRUE(grid()->TextMatrix(r, ColClass).isEmpty());
            continue;
        }
        const auto colour = statusColor(gSysParam, int(grid()->TextMatrix(r, ColStatus).toInt()),
                                        grid()->TextMatrix(r, ColType));
        ASSERT_TRUE(colour);
        EXPECT_EQ(grid()->Cell(flexcpForeColor, r, ColMarker).value<QColor>(), toQColor(*colour)) << r;
        EXPECT_EQ(grid()->displayText(r, ColType),
                  grid()->TextMatrix(r, ColType) == QLatin1String("0") ? u8("长期") : u8("临时"));
    }
    EXPECT_TRUE(sawSub);
}

// The grid keeps its rows' storage from one fill to the next: after each
// refill, longer or shorter, every row holds its order's texts, a main order's
// marker its status colour, and nothing of a row before (a marked row, a
// marker colour).
TEST_F(OrdersListTest, RefillsLeaveNothingOfTheRowsBefore)
{
    loadBed(QStringLiteral("01"));
    list->optTypePermanent->click();
    list->optTypeAll->click();
    auto expectOrders = [&](std::optional<int> status, const char* what) {
        SCOPED_TRACE(what);
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("test"));
        const BoundSql q = ordersQuery(Demo::PatientAllOrders, 1, TypeFilter::Both, status, list->CmbClass->currentText());
        const std::vector<OrderLine> lines = readOrderLines(*sql, q);
        ASSERT_GT(lines.size(), 0u);
        ASSERT_EQ(grid()->Rows() - 1, int(lines.size()));
        for (int r = 1; r < grid()->Rows(); ++r) {
            const OrderLine& row = lines[size_t(r - 1)];
            const auto colour = row.isMainOrder() ? markerColor(gSysParam, row) : std::nullopt;
            for (int c = 0; c < ColumnCount; ++c) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                EXPECT_EQ(grid()->TextMatrix(r, c), cellText(row, c));
                const bool fixed = c < grid()->FixedCols();
                const QPalette& plain = grid()->palette();
                EXPECT_EQ(grid()->Cell(flexcpBackColor, r, c).value<QColor>(),
                          plain.color(fixed ? QPalette::Button : QPalette::Base));
                EXPECT_EQ(grid()->Cell(flexcpForeColor, r, c).value<QColor>(),
                          c == ColMarker && colour ? toQColor(*colour)
                                                   : plain.color(fixed ? QPalette::ButtonText : QPalette::Text));
            }
        }
    };
    expectOrders(std::nullopt, "every order");
    const int all = grid()->Rows();
    // Every row marked, and every marker red, before each refill.
    auto markEveryRow = [&] {
        grid()->setCellBackColor(1, 0, grid()->Rows() - 1, ColumnCount - 1, QColor(255, 255, 128));
        grid()->setCellForeColor(1, 0, grid()->Rows() - 1, ColumnCount - 1, Qt::red);
    };
    markEveryRow();
    list->optStatusStop->click();
    ASSERT_LT(grid()->Rows(), all);
    expectOrders(StatusStopped, "the stopped orders, fewer rows");
    markEveryRow();
    list->optStatusAll->click();
    expectOrders(std::nullopt, "every order again, more rows");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A long stay's list of hundreds of orders: every row of the grid shows
// what its record of the set would show.
TEST_F(OrdersListTest, ALongListShowsEachOrderAsItsRecordShowsIt)
{
    ASSERT_GT(orders(Demo::PatientAllOrders), 0);
    for (int k = 1; k < 40 && orders(Demo::PatientAllOrders) < 300; ++k)
        copyOrders(Demo::PatientAllOrders, k * 1000);
    loadBed(QStringLiteral("01"));
    list->optTypeAll->click();
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("test"));
    const BoundSql q = ordersQuery(Demo::PatientAllOrders, 1, TypeFilter::Both, std::nullopt, list->CmbClass->currentText());
    Recordset rs = sql->ExecuteSQLText(q.text, q.params);
    const std::vector<OrderLine> lines = readOrderLines(*sql, q);
    ASSERT_GE(orders(Demo::PatientAllOrders), 300);
    ASSERT_EQ(grid()->Rows() - 1, orders(Demo::PatientAllOrders));
    ASSERT_EQ(grid()->Rows() - 1, rs.RecordCount());
    ASSERT_EQ(grid()->Rows() - 1, int(lines.size()));
    for (int r = 1; !rs.Eof(); rs.MoveNext(), ++r) {
        // The row of its record, and the line of it the list reads.
        ASSERT_EQ(grid()->TextMatrix(r, ColOrderNo), rs.Fields(QStringLiteral("order_no")).Text()) << "row " << r;
        ASSERT_EQ(grid()->TextMatrix(r, ColSubNo), rs.Fields(QStringLiteral("order_sub_no")).Text()) << "row " << r;
        for (int c = 0; c < ColumnCount; ++c)
            ASSERT_EQ(grid()->TextMatrix(r, c), cellText(lines[size_t(r - 1)], c)) << "row " << r << " column " << c;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(OrdersListTest, ClickingANewOrderTogglesItsMark)
{
    loadBed(QStringLiteral("01"));
    list->optStatusNew->click();
    ASSERT_GT(grid()->Rows(), 1);
    const QColor mark(255, 255, 128);
    grid()->setRow(1);
    grid()->setCol(ColText);
    emit grid()->Click();
    EXPECT_EQ(grid()->Cell(flexcpBackColor, 1, ColType).value<QColor>(), mark);
    EXPECT_EQ(grid()->Cell(flexcpBackColor, 1, ColBilled).value<QColor>(), mark);
    emit grid()->Click();
    EXPECT_NE(grid()->Cell(flexcpBackColor, 1, ColText).value<QColor>(), mark);

    list->optStatusProcessing->click();
    ASSERT_GT(grid()->Rows(), 1);
    grid()->setRow(1);
    const QColor before = grid()->Cell(flexcpBackColor, 1, ColText).value<QColor>();
    emit grid()->Click();
    EXPECT_EQ(grid()->Cell(flexcpBackColor, 1, ColText).value<QColor>(), before);
}

// The colours a nurse reads on the list, as its view is handed them: every
// main order's marker in its status colour, and a new order's row marked by
// a click, after the load, after the click and while the current row moves
// by keys. The rows stay the lines' rows throughout, none turned into cells.
TEST_F(OrdersListTest, MarkerColoursAndTheMarkStayAsTheCurrentRowMoves)
{
    list->show();
    QApplication::setActiveWindow(list.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    loadBed(QStringLiteral("01"));
    list->optTypeAll->click();
    ASSERT_GT(grid()->Rows(), 3);
    const QColor mark(255, 255, 128);
    int marked = -1;
    const QAbstractItemModel& shown = *grid()->model();
    auto expectLooks = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int r = 1; r < grid()->Rows(); ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_GE(grid()->sourceRow(r), 0);
            const bool main = grid()->TextMatrix(r, ColSubNo) == QLatin1String("1");
            const auto colour = statusColor(gSysParam, grid()->TextMatrix(r, ColStatus).toInt(),
                                            grid()->TextMatrix(r, ColType));
            const QColor marker = main && colour ? toQColor(*colour) : grid()->palette().color(QPalette::ButtonText);
            EXPECT_EQ(shownColour(shown.index(r, ColMarker).data(Qt::ForegroundRole)), shownColour(marker));
            EXPECT_EQ(grid()->Cell(flexcpForeColor, r, ColMarker).value<QColor>(), marker);
            for (int c : {ColType, ColText, ColBilled})
                EXPECT_EQ(shownColour(shown.index(r, c).data(Qt::BackgroundRole)),
                          r == marked ? shownColour(mark) : QStringLiteral("none"))
                    << "column " << c;
        }
    };
    expectLooks("loaded");

    for (int r = 1; r < grid()->Rows() && marked < 0; ++r)
        if (grid()->TextMatrix(r, ColStatus).toInt() == StatusNew)
            marked = r;
    ASSERT_GT(marked, 0) << "a new order to mark";
    const QModelIndex cell = shown.index(marked, ColText);
    static_cast<QTableView*>(grid())->scrollTo(cell);
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(cell).center());
    ASSERT_EQ(grid()->Row(), marked);
    expectLooks("marked by a click");

    ASSERT_EQ(QApplication::focusWidget(), grid());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown}) {
        const int before = grid()->Row();
        QTest::keyClick(QApplication::focusWidget(), key);
        SCOPED_TRACE(testing::Message() << "from row " << before << " to row " << grid()->Row());
        expectLooks("the current row moved");
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(OrdersListTest, KeysNeedAPatient)
{
    list->show();
    list->mskBedNo->setFocus();
    pressKey(list->mskBedNo, Qt::Key_F3);
    EXPECT_TRUE(ui.lastText() == u8("请先确定有病人，再使用本方法！"));
    ui.clear();
    pressKey(list->mskBedNo, Qt::Key_F2);
    EXPECT_EQ(ui.texts(), QStringList{u8("请先确定有病人，再使用本方法！")});

    loadBed(QStringLiteral("01"));
    ui.clear();
    list->mskBedNo->setFocus();
    pressKey(list->mskBedNo, Qt::Key_F3);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const qint64 returned =
        scalar(QStringLiteral("select count(*) from inpbill.inp_bill_detail where patient_id = 'P0001'"
                              " and item_class in ('A','B') and amount < 0 and order_no > 0"))
            .toLongLong();
    EXPECT_EQ(grid()->Rows() - 1, returned);

    // Blanks in the bed box: F3 refuses, F2 does not.
    typeIntoBox(list->mskBedNo, QStringLiteral("  "));
    ui.clear();
    pressKey(list->mskBedNo, Qt::Key_F3);
    EXPECT_EQ(ui.shown.size(), 1u);
    ui.clear();
    pressKey(list->mskBedNo, Qt::Key_F2);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(OrdersListTest, EnterMovesToTheNextControl)
{
    list->show();
    QApplication::setActiveWindow(list.get());
    list->txtPatientId->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), list->txtPatientId);
    pressKey(list->txtPatientId, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), list->txtPatientId);
}

// The list opens with the focus in its bed box: a bed typed there and Enter
// load the bed's patient and move on; an empty bed is told and keeps the
// focus for another bed.
TEST_F(OrdersListTest, BedTypedWhereTheListOpensAndEnterLoadItsPatient)
{
    const struct {
        QString bed;
        QString name;
        QString box;  // none when empty
        bool staysInTheBox;
    } cases[] = {
        {QStringLiteral("01"), u8("王建华"), QString(), false},
        // As a nurse types the ward's beds "03" and "06".
        {QStringLiteral("3"), u8("张志强"), QString(), false},
        {QStringLiteral("6"), u8("陈国庆"), QString(), false},
        {Demo::EmptyBed, QString(), u8("空床,请重新输入床号"), true},
    };
    list->show();
    QApplication::setActiveWindow(list.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    EXPECT_EQ(QApplication::focusWidget(), list->mskBedNo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bed.toStdString());
        // Back from where the last bed left it, the bed before selected to
        // be typed over.
        if (QApplication::focusWidget() != list->mskBedNo)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
        ui.clear();
        typeToFocus(c.bed);
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(list->txtName->text(), c.name);
        EXPECT_EQ(ui.texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_EQ(QApplication::focusWidget() == list->mskBedNo, c.staysInTheBox);
    }
}

// A patient whose account was pushed past what the program holds, with a
// dose stored that is no number, still loads: header, money panel and every
// order, that dose blank; one box names the patient, the table and the field
// of each value that did not convert.
TEST_F(OrdersListTest, PatientWithStoredValuesThatDoNotConvertStillLoads)
{
    seedLinesPastTheMaximum(*store, Demo::PatientAllOrders);
    const QVariant badOrder = scalar("select min(order_no) from ordadm.orders where patient_id = ? and visit_id = 1"
                                     " and dosage > 0",
                                     {Demo::PatientAllOrders});
    store->execute(QStringLiteral("update ordadm.orders set dosage = 'abc' where patient_id = ? and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1"),
                   {Demo::PatientAllOrders, badOrder});
    ASSERT_NO_FATAL_FAILURE(typeBedIntoShownList(QStringLiteral("01")));

    EXPECT_EQ(list->txtName->text(), u8("王建华"));
    EXPECT_EQ(list->patientId(), Demo::PatientAllOrders);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    const QString told = ui.shown[0].text;
    EXPECT_TRUE(told.startsWith(u8("病人王建华(P0001)"))) << told.toStdString();
    EXPECT_TRUE(told.contains("inpadm.pats_in_hospital.total_charges")) << told.toStdString();
    EXPECT_TRUE(told.contains(u8("ordadm.orders.dosage：“abc”"))) << told.toStdString();
    EXPECT_EQ(grid()->Rows() - 1, orders(Demo::PatientAllOrders));
    for (int r = 1; r < grid()->Rows(); ++r)
        if (grid()->TextMatrix(r, ColOrderNo) == badOrder.toString() && grid()->TextMatrix(r, ColSubNo) == "1") {
            EXPECT_EQ(grid()->TextMatrix(r, ColDose), "");
        }
}

// One charge line of a new order of the patient's that cannot be read (an
// amount that is no number, a price past what the program holds): the list
// loads with the forecast of the lines it could read, one box names the
// patient, the table and the field, and neither the frame nor 校对 judges the
// patient on a 0 read in the line's place.
TEST_F(OrdersListTest, AChargeLineThatCannotBeReadLeavesTheForecastOfTheOthers)
{
    LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
    for (const UnreadableChargeLine& c : UnreadableChargeLines) {
        SCOPED_TRACE(c.set);
        // Each case on the demo's store as it was.
        TearDown();
        SetUp();
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        plantUnreadableChargeLine(*store, Demo::PatientAllOrders, QLatin1String(c.set));
        ASSERT_NO_FATAL_FAILURE(typeBedIntoShownList(QStringLiteral("01")));

        EXPECT_EQ(list->patientId(), Demo::PatientAllOrders);
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
        // The account as read, the forecast of the lines read, and what remains of it.
        EXPECT_EQ(money(4), "5,046.76");
        EXPECT_EQ(money(10), "113.00");
        EXPECT_EQ(money(12), "4,870.72");
        EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyOkColor));

        // 校对 checks what could be read, tells the line it could not, and asks on.
        ui.clear();
        ui.queueAnswer(vbNo);
        list->cbVerify->click();
        ASSERT_EQ(ui.shown.size(), 2u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[1].text, u8("你确认要把所有未校对的医嘱校对吗？"));
        EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyOkColor));
    }
}

// A patient whose account cannot be read (a charge total that is no number,
// one past what the program holds): his money is unknown, not 0. The list
// loads with one box naming the patient, the table and the field; the frame
// is not turned to the minimum's colour, and 校对 tells what could not be
// read and verifies nothing, without claiming the money is below the minimum.
TEST_F(OrdersListTest, AnAccountThatCannotBeReadIsUnknownMoneyNotNone)
{
    const struct
    {
        const char* totalCharges;
        const char* told;
    } cases[] = {
        {"'x'", "inpadm.pats_in_hospital.total_charges：“x”（类型不匹配）"},
        {"1e16", "inpadm.pats_in_hospital.total_charges：“10000000000000000”（溢出）"},
    };
    LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.totalCharges);
        TearDown();
        SetUp();
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = %1"
                                      " where patient_id = ? and visit_id = 1")
                           .arg(QLatin1String(c.totalCharges)),
                       {Demo::PatientAllOrders});
        const QVariant unverified = scalar("select count(*) from ordadm.orders where patient_id = ?"
                                           " and visit_id = 1 and order_status = 1",
                                           {Demo::PatientAllOrders});
        ASSERT_GT(unverified.toInt(), 0);
        ASSERT_NO_FATAL_FAILURE(typeBedIntoShownList(QStringLiteral("01")));

        EXPECT_EQ(list->patientId(), Demo::PatientAllOrders);
        EXPECT_EQ(grid()->Rows() - 1, orders(Demo::PatientAllOrders));
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyOkColor));

        ui.clear();
        list->cbVerify->click();
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyOkColor));
        EXPECT_EQ(scalar("select count(*) from ordadm.orders where patient_id = ? and visit_id = 1"
                         " and order_status = 1",
                         {Demo::PatientAllOrders}),
                  unverified);
    }
}

// A patient's name, order texts and a dose stored with format controls that
// would show a dose turned around: the header, the list and the box naming
// the patient show every character in its stored order, the controls as
// markers, and the store keeps them as they were.
TEST_F(OrdersListTest, DisguisedStoredTextsShowInStoredOrder)
{
    guardTextBoxes();
    const std::vector<DisguisedText> texts = disguisedTexts();
    const QString patient = Demo::PatientAllOrders;
    store->execute(QStringLiteral("update inpadm.patient_master set name = ? where patient_id = ?"),
                   {texts[0].stored, patient});
    const QVariant firstOrder =
        scalar("select min(order_no) from ordadm.orders where patient_id = ? and visit_id = 1", {patient});
    int seeded = 0;
    for (const DisguisedText& t : texts) {
        store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and visit_id = 1"
                                      " and order_no = ? and order_sub_no = 1"),
                       {t.stored, patient, firstOrder.toInt() + seeded++});
    }
    // A dose the store cannot convert: the load tells it in a box naming the patient.
    store->execute(QStringLiteral("update ordadm.orders set dosage = 'abc' where patient_id = ? and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1"),
                   {patient, firstOrder});
    ASSERT_NO_FATAL_FAILURE(typeBedIntoShownList(QStringLiteral("01")));

    EXPECT_EQ(list->patientId(), patient);
    EXPECT_EQ(list->txtName->text(), texts[0].shown);
    EXPECT_EQ(list->txtName->displayText(), texts[0].shown);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("病人%1(%2)").arg(texts[0].shown, patient)))
        << ui.shown[0].text.toStdString();
    QStringList shownTexts;
    for (int r = 1; r < grid()->Rows(); ++r)
        shownTexts << grid()->displayText(r, ColText);
    for (const DisguisedText& t : texts)
        EXPECT_TRUE(shownTexts.contains(t.shown)) << t.shown.toStdString() << " in " << shownTexts.join("|").toStdString();
    EXPECT_EQ(scalar("select name from inpadm.patient_master where patient_id = ?", {patient}).toString(),
              texts[0].stored);
    EXPECT_EQ(scalar("select order_text from ordadm.orders where patient_id = ? and visit_id = 1 and order_no = ?"
                     " and order_sub_no = 1",
                     {patient, firstOrder})
                  .toString(),
              texts[0].stored);
}

// Without a department (单病人医嘱 started without a patient) a bed would
// find nobody: the list opens in the department box, from which a pick and
// Enter lead on to the bed.
TEST_F(OrdersListTest, WithoutADepartmentTheListOpensInTheDepartmentBox)
{
    frmOrdersList bare;
    bare.show();
    QApplication::setActiveWindow(&bare);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bare));
    EXPECT_EQ(QApplication::focusWidget(), bare.Comdept);
    pressKey(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(bare.Comdept->currentText(), Demo::Dept1 + u'|' + GetDeptName(Demo::Dept1));
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), bare.mskBedNo);
    typeToFocus(QStringLiteral("01"));
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(bare.txtName->text(), u8("王建华"));
}

// A bed typed and then left by closing the window, or by 退出, is not looked
// up: no patient and no box come up as the window goes.
TEST_F(OrdersListTest, LeavingWithABedTypedLooksNobodyUp)
{
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "退出" : "closed");
        list->show();
        QApplication::setActiveWindow(list.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        ASSERT_EQ(QApplication::focusWidget(), list->mskBedNo);
        typeToFocus(QStringLiteral("01"));
        if (byExit)
            QTest::mouseClick(list->cbExit, Qt::LeftButton);
        else
            list->close();
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(list->txtName->text().isEmpty());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        list->mskBedNo->clear();
    }
}

// Every box of the header and the class filter is reached from the keyboard
// by its label's own letter; the buttons keep theirs.
TEST_F(OrdersListTest, EveryLabelReachesItsBoxByItsOwnLetter)
{
    loadBed(QStringLiteral("01"));
    list->show();
    QApplication::setActiveWindow(list.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    EXPECT_TRUE(labelsHaveOwnMnemonics(list.get()));
    EXPECT_TRUE(labelsReachTheirBoxes(list.get()));
}

// A stored order handed back by its numbers shows exactly as the list's own
// load shows it, wherever it goes in the grid.
TEST_F(OrdersListTest, OrdersHandedBackByTheirNumbersShowAsTheLoadShowsThem)
{
    loadBed(QStringLiteral("01"));
    list->optTypeAll->click();
    auto rowTexts = [&](int r) {
        QStringList texts;
        for (int c = 0; c < ColumnCount; ++c)
            texts << grid()->TextMatrix(r, c);
        return texts;
    };
    auto keyOf = [&](int r) {
        return SavedOrderKey{list->patientId(), list->visitId(), grid()->TextMatrix(r, ColOrderNo).toInt(),
                             grid()->TextMatrix(r, ColSubNo).toInt()};
    };
    // The first order with a sub-order: its main row and its last sub row.
    int main = -1;
    for (int r = 1; r + 1 < grid()->Rows() && main < 0; ++r)
        if (grid()->TextMatrix(r, ColSubNo) == "1" && grid()->TextMatrix(r + 1, ColSubNo) == "2")
            main = r;
    ASSERT_GT(main, 0);
    int lastSub = main + 1;
    while (lastSub + 1 < grid()->Rows() && grid()->TextMatrix(lastSub + 1, ColOrderNo) == grid()->TextMatrix(main, ColOrderNo))
        ++lastSub;
    const QStringList mainTexts = rowTexts(main);
    const QStringList subTexts = rowTexts(lastSub);
    const QColor mainColor = grid()->Cell(flexcpForeColor, main, ColMarker).value<QColor>();
    const SavedOrderKey mainKey = keyOf(main);
    const SavedOrderKey subKey = keyOf(lastSub);

    // Added: a sub-order goes back after its group, a main order at the end.
    // The sub-order is stored after a load that did not list it.
    const int listed = grid()->Rows();
    auto moveSub = [&](int from, int to) {
        store->execute(QStringLiteral("update ordadm.orders set visit_id = ? where patient_id = ? and visit_id = ?"
                                      " and order_no = ? and order_sub_no = ?"),
                       {to, list->patientId(), from, subKey.orderNo, subKey.subNo});
    };
    moveSub(1, 99);
    list->optTypePermanent->click();
    list->optTypeAll->click();
    ASSERT_EQ(grid()->Rows(), listed - 1);
    moveSub(99, 1);
    EXPECT_EQ(list->showAddedOrder(subKey), lastSub);
    EXPECT_EQ(rowTexts(lastSub), subTexts);
    const int rows = grid()->Rows();
    EXPECT_EQ(list->showAddedOrder(mainKey), rows);
    EXPECT_EQ(rowTexts(rows), mainTexts);
    EXPECT_EQ(grid()->Cell(flexcpForeColor, rows, ColMarker).value<QColor>(), mainColor);
    grid()->RemoveItem(rows);

    // Changed: the row of the order is read again from the store.
    store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1"),
                   {u8("改过的医嘱"), list->patientId(), mainKey.orderNo});
    EXPECT_EQ(list->showChangedOrder(mainKey), main);
    const QStringList changed = rowTexts(main);
    list->optTypePermanent->click();
    list->optTypeAll->click();
    EXPECT_EQ(rowTexts(main), changed);
    EXPECT_TRUE(changed[ColText].startsWith(u8("改过的医嘱"))) << changed[ColText].toStdString();

    // What the list cannot show: an order it does not list, one the store
    // does not hold, and another patient's.
    const int before = grid()->Rows();
    SavedOrderKey unknown = mainKey;
    unknown.orderNo = 9999;
    EXPECT_EQ(list->showChangedOrder(unknown), -1);
    EXPECT_EQ(list->showAddedOrder(unknown), -1);
    SavedOrderKey other = mainKey;
    other.patientId = Demo::PatientYoung;
    EXPECT_EQ(list->showAddedOrder(other), -1);
    EXPECT_EQ(grid()->Rows(), before);
}

// ---- the actions

// The ward's listener program on a loopback port.
class NoticeListener
{
public:
    NoticeListener() { EXPECT_TRUE(socket.bind(QHostAddress(QHostAddress::LocalHost), 0)); }
    quint16 port() const { return socket.localPort(); }
    // The datagrams that came, waiting a moment for the first.
    QList<QByteArray> received()
    {
        QList<QByteArray> all;
        if (!socket.hasPendingDatagrams())
            socket.waitForReadyRead(2000);
        while (socket.hasPendingDatagrams())
            all << socket.receiveDatagram().data();
        return all;
    }
    bool nothingCame()
    {
        return !socket.hasPendingDatagrams() && !socket.waitForReadyRead(200);
    }

private:
    QUdpSocket socket;
};

const QString StopAt = QStringLiteral("2024-03-05 14:07");

void confirmStop(frmStopTime* dialog)
{
    dialog->presetDoctor(u8("张建国"), Demo::Dept1);
    typeIntoBox(dialog->txtStopTime, StopAt);
    dialog->cbOk_Click();
}

class OrderActionsTest : public OrdersListTest
{
protected:
    void SetUp() override
    {
        OrdersListTest::SetUp();
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        ASSERT_FALSE(gUser.UserName.isEmpty());
        gLaunch.LsNurse = QStringLiteral("127.0.0.1");
        list->setNoticePorts({listener.port(), 0});
        loadBed(QStringLiteral("01"));
        list->optTypeAll->click();
        ui.clear();
    }

    int rowOf(const char* text) const
    {
        for (int r = 1; r < grid()->Rows(); ++r)
            if (grid()->TextMatrix(r, ColText).startsWith(u8(text)))
                return r;
        ADD_FAILURE() << "no row " << text;
        return -1;
    }
    void select(int row) { grid()->setRow(row); }
    int storedStatus(int row)
    {
        return scalar(QStringLiteral("select order_status from ordadm.orders where patient_id = 'P0001'"
                                     " and order_no = ? and order_sub_no = ?"),
                      {grid()->TextMatrix(row, ColOrderNo).toInt(), grid()->TextMatrix(row, ColSubNo).toInt()})
            .toInt();
    }
    QColor marker(int row) const { return grid()->Cell(flexcpForeColor, row, ColMarker).value<QColor>(); }
    static QByteArray notice(const char* text) { return toAnsi(u8(text)); }

    NoticeListener listener;
};

TEST_F(OrderActionsTest, VerifyOneStartsTheOrderAndTellsTheListener)
{
    struct Case
    {
        const char* order;
        int status;
        OleColor colour;
    };
    const Case cases[] = {
        {"硝苯地平片", StatusExecuting, rgbColor(0, 200, 0)},  // long-term
        {"生化全套", StatusStopped, rgbColor(255, 255, 0)},    // temporary: done at once
    };
    for (const Case& c : cases) {
        const int r = rowOf(c.order);
        select(r);
        // Started now: the minute of the click, or the next one when the
        // minute turned during it.
        const QString minuteBefore = gridTime(QDateTime::currentDateTime());
        list->cmbVerifyOne->click();
        const QString minuteAfter = gridTime(QDateTime::currentDateTime());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(grid()->TextMatrix(r, ColStatus), QString::number(c.status)) << c.order;
        EXPECT_EQ(storedStatus(r), c.status) << c.order;
        EXPECT_EQ(marker(r), toQColor(c.colour)) << c.order;
        const QString started = grid()->TextMatrix(r, ColStart);
        EXPECT_TRUE(started == minuteBefore || started == minuteAfter) << c.order << ' ' << started.toStdString();
        EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【01】床有新医嘱提交!")}) << c.order;
    }
}

// An order whose stored dose is no number (told when the list was loaded)
// is still verified: 校对 reads the order's billing as stored, and one box
// names the patient, the table and the field, not a failure that stops it.
TEST_F(OrderActionsTest, AnOrderWithAValueThatDoesNotConvertIsStillActedOn)
{
    store->execute(QStringLiteral("update ordadm.orders set dosage = 'abc' where patient_id = 'P0001'"
                                  " and visit_id = 1 and order_no = ?"),
                   {grid()->TextMatrix(rowOf("硝苯地平片"), ColOrderNo).toInt()});
    list = firstDepartmentOrdersList();
    list->setNoticePorts({listener.port(), 0});
    loadBed(QStringLiteral("01"));
    list->optTypeAll->click();
    const int r = rowOf("硝苯地平片");
    const auto toldOnce = [this] {
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8("ordadm.orders.dosage：“abc”"))) << ui.shown[0].text.toStdString();
    };
    ui.clear();
    select(r);
    list->cmbVerifyOne->click();
    toldOnce();
    EXPECT_EQ(storedStatus(r), StatusExecuting);
    EXPECT_EQ(grid()->TextMatrix(r, ColStatus), QString::number(StatusExecuting));
}

TEST_F(OrderActionsTest, RefusedActionsChangeNothingAndSendNothing)
{
    const int newOrder = rowOf("硝苯地平片");
    const int executing = rowOf("0.9%氯化钠");
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int row;
        QPushButton* button;
        const char* text;  // the refusal, or "" for a server error
    };
    const Case cases[] = {
        {"verify another department's order", [] { gLaunch.DeptCode = Demo::Dept2; }, newOrder, list->cmbVerifyOne,
         "只能校对本科室所下医嘱！"},
        {"verify without a known operator", [] { gUser.UserName.clear(); }, newOrder, list->cmbVerifyOne, ""},
        {"cancel another department's order", [] { gLaunch.DeptCode = Demo::Dept2; }, executing, list->CbCancel,
         "只能作废本科室所下医嘱！"},
        {"delete an executing order", [] {}, executing, list->cbDelete, ""},
        {"stop a new order", [] {}, newOrder, list->cbStop, "只能停止正在执行的医嘱!"},
        {"stop a temporary order", [] {}, rowOf("胸部正位片"), list->cbStop, "临时医嘱自动停止!操作失败"},
        {"stop a sub-order", [] {}, executing + 1, list->cbStop,
         "子医嘱不能被停止，它的状态由父医嘱决定!停止病人的指定医嘱未成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString status = grid()->TextMatrix(c.row, ColStatus);
        const int rows = grid()->Rows();
        c.arrange();
        select(c.row);
        ui.queueAnswer(vbYes);
        c.button->click();
        EXPECT_FALSE(ui.shown.empty());
        const QString shown = ui.lastText();
        if (*c.text) {
            EXPECT_EQ(shown, u8(c.text));
        }
        EXPECT_NE(ui.shown.back().text, u8("作废成功!"));
        EXPECT_EQ(ui.shown.back().icon, vbCritical) << shown.toStdString();
        EXPECT_EQ(grid()->Rows(), rows);
        EXPECT_EQ(grid()->TextMatrix(c.row, ColStatus), status);
        EXPECT_TRUE(listener.nothingCame());
        gLaunch.DeptCode = Demo::Dept1;
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        ui = UiRecorder();
    }
}

TEST_F(OrderActionsTest, VerifyPassesTheMoneyGateFirst)
{
    // Bed 06: below the minimum amount (a patient of the second department).
    gLaunch.DeptCode = Demo::Dept2;
    loadBed(QStringLiteral("06"));
    list->optTypeAll->click();
    ASSERT_GT(grid()->Rows(), 1);
    select(1);
    const QString status = grid()->TextMatrix(1, ColStatus);
    ui.clear();
    list->cmbVerifyOne->click();
    EXPECT_EQ(ui.texts(), QStringList{u8("病人的可用金额低于医院规定的最小金额，不能校对新的医嘱！")});
    EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyStopColor));
    EXPECT_EQ(grid()->TextMatrix(1, ColStatus), status);
    ui.clear();
    list->cbVerify->click();
    EXPECT_EQ(ui.texts(), QStringList{u8("病人的可用金额低于医院规定的最小金额，不能校对新的医嘱！")});
    EXPECT_TRUE(listener.nothingCame());

    // Bed 04: between the limits, warned; verify all asks whether to go on.
    loadBed(QStringLiteral("04"));
    ui.clear();
    ui.queueAnswer(vbCancel);
    list->cbVerify->click();
    EXPECT_EQ(ui.texts(), QStringList{u8("病人的可用金额低于医院规定的警告金额！是否校对？")});
    EXPECT_EQ(list->moneyStateColor(), toQColor(gSysParam.MoneyAlertColor));
    EXPECT_TRUE(listener.nothingCame());
    ui.clear();
    ui.queueAnswer(vbOK);
    ui.queueAnswer(vbYes);
    list->cbVerify->click();
    EXPECT_EQ(ui.texts(), (QStringList{u8("病人的可用金额低于医院规定的警告金额！是否校对？"),
                                       u8("你确认要把所有未校对的医嘱校对吗？")}));
    EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【04】床有新医嘱提交!")});
}

TEST_F(OrderActionsTest, VerifyAllAsksAndOnlyTellsTheListener)
{
    ui.queueAnswer(vbNo);
    list->cbVerify->click();
    EXPECT_EQ(ui.texts(), QStringList{u8("你确认要把所有未校对的医嘱校对吗？")});
    EXPECT_TRUE(listener.nothingCame());
    ui.queueAnswer(vbYes);
    list->cbVerify->click();
    EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【01】床有新医嘱提交!")});
    EXPECT_EQ(storedStatus(rowOf("硝苯地平片")), StatusNew);
}

TEST_F(OrderActionsTest, CancelMarksTheRowCancelled)
{
    const int r = rowOf("0.9%氯化钠");
    select(r);
    ui.queueAnswer(vbNo);
    list->CbCancel->click();
    EXPECT_EQ(storedStatus(r), StatusExecuting);
    EXPECT_TRUE(listener.nothingCame());
    ui.clear();
    ui.queueAnswer(vbYes);
    list->CbCancel->click();
    EXPECT_EQ(ui.texts(), (QStringList{u8("你确定要作废本条医嘱？"), u8("作废成功!")}));
    EXPECT_EQ(grid()->TextMatrix(r, ColStatus), QStringLiteral("4"));
    EXPECT_EQ(storedStatus(r), StatusCancelled);
    EXPECT_EQ(marker(r), toQColor(gSysParam.CancelledColor));
    EXPECT_FALSE(grid()->TextMatrix(r, ColStop).isEmpty());
    EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【01】床有作废医嘱提交!")});
}

TEST_F(OrderActionsTest, DeleteRemovesTheRowWithoutANotice)
{
    const int r = rowOf("硝苯地平片");
    const int rows = grid()->Rows();
    const QString next = grid()->TextMatrix(r + 1, ColText);
    select(r);
    ui.queueAnswer(vbYes);
    list->cbDelete->click();
    EXPECT_EQ(ui.texts(), QStringList{u8("你真的要删除吗？")});
    EXPECT_EQ(grid()->Rows(), rows - 1);
    EXPECT_EQ(grid()->TextMatrix(r, ColText), next);
    EXPECT_EQ(orders(Demo::PatientAllOrders, QStringLiteral(" and order_no = 5")), 0);
    EXPECT_TRUE(listener.nothingCame());
}

TEST_F(OrderActionsTest, StopOneThroughTheDialog)
{
    const int r = rowOf("0.9%氯化钠");
    select(r);
    {
        ShownModally<frmStopTime> cancel([](frmStopTime* d) { d->cbCancel_Click(); });
        list->cbStop->click();
        EXPECT_TRUE(cancel.shown);
    }
    EXPECT_EQ(storedStatus(r), StatusExecuting);
    EXPECT_TRUE(listener.nothingCame());

    ShownModally<frmStopTime> confirm(confirmStop);
    list->cbStop->click();
    EXPECT_TRUE(confirm.shown);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedStatus(r), StatusStopped);
    EXPECT_EQ(grid()->TextMatrix(r, ColStatus), QStringLiteral("3"));
    EXPECT_EQ(grid()->TextMatrix(r, ColStop), StopAt);
    EXPECT_EQ(grid()->TextMatrix(r, ColStopNurse), gUser.UserName);
    EXPECT_EQ(marker(r), toQColor(gSysParam.LongStopColor));
    // Its sub-order row keeps its cells in the list.
    EXPECT_EQ(grid()->TextMatrix(r + 1, ColStatus), QStringLiteral("2"));
    EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【01】床停(0.9%氯化钠注射液 250ml)医嘱提交!")});
}

TEST_F(OrderActionsTest, StopAllMarksTheLongTermExecutingMainOrders)
{
    // The long-term executing main orders as the store holds them.
    std::vector<int> expected;
    for (int r = 1; r < grid()->Rows(); ++r)
        if (grid()->TextMatrix(r, ColSubNo) == QLatin1String("1") && grid()->TextMatrix(r, ColType) == QLatin1String("0") &&
            storedStatus(r) == StatusExecuting)
            expected.push_back(r);
    ASSERT_GT(expected.size(), 1u);
    const int temporaryExecuting = rowOf("胸部正位片");
    ShownModally<frmStopTime> confirm(confirmStop);
    list->cbStopAll->click();
    EXPECT_TRUE(confirm.shown);
    EXPECT_EQ(ui.texts(), QStringList{u8("停医嘱成功！")});
    for (int r : expected) {
        EXPECT_EQ(grid()->TextMatrix(r, ColStatus), QStringLiteral("3")) << r;
        EXPECT_EQ(storedStatus(r), StatusStopped) << r;
        EXPECT_EQ(grid()->TextMatrix(r, ColStop), StopAt) << r;
    }
    EXPECT_EQ(grid()->TextMatrix(temporaryExecuting, ColStatus), QStringLiteral("2"));
    EXPECT_EQ(listener.received(), QList<QByteArray>{notice("【01】床停所有的医嘱!")});
}

// Another workstation writes between the list's load and the nurse's
// action: nothing of the action is written, she is told, and the rows of the
// order show what the store holds.
class ChangedElsewhereTest : public OrderActionsTest
{
protected:
    // The cells and marker colour of every row of an order.
    QStringList shownRows(const QString& orderNo) const
    {
        QStringList rows;
        for (int r = 1; r < grid()->Rows(); ++r) {
            if (grid()->TextMatrix(r, ColOrderNo) != orderNo)
                continue;
            QStringList cells;
            for (int c = 0; c < ColumnCount; ++c)
                cells << grid()->TextMatrix(r, c);
            rows << cells.join(QLatin1Char('|')) + marker(r).name();
        }
        return rows;
    }
    void reload()
    {
        list->optTypePermanent->click();
        list->optTypeAll->click();
    }
    void elsewhere(const char* sql) { store->execute(QString::fromUtf8(sql)); }
    void confirmed(QPushButton* button)
    {
        ui.queueAnswer(vbYes);
        button->click();
    }
    void stoppedThroughTheDialog(QPushButton* button, std::function<void(frmStopTime*)> confirm = confirmStop)
    {
        ShownModally<frmStopTime> dialog(std::move(confirm));
        button->click();
        EXPECT_TRUE(dialog.shown);
    }
};

TEST_F(ChangedElsewhereTest, AnActionOnAnOrderChangedSinceItWasShownWritesNothing)
{
    struct Case
    {
        const char* what;
        const char* before;  // the store as the list loads it, or ""
        const char* order;   // the row the nurse selects
        const char* change;  // the other workstation's write
        std::function<void()> act;
        bool removed;
    };
    // Orders of P0001: 3 the infusion with a sub-order (made new here), 5
    // new, 8 new and temporary, 13 executing; 1 and 2 executing long-term.
    const Case cases[] = {
        {"verify an order whose sub-order's dose changed",
         "update ordadm.orders set order_status = 1 where patient_id = 'P0001' and order_no = 3", "0.9%氯化钠",
         "update ordadm.orders set dosage = 240 where patient_id = 'P0001' and order_no = 3 and order_sub_no = 2",
         [this] { list->cmbVerifyOne->click(); }, false},
        {"verify an order whose dose changed", "", "硝苯地平片",
         "update ordadm.orders set dosage = 30 where patient_id = 'P0001' and order_no = 5",
         [this] { list->cmbVerifyOne->click(); }, false},
        {"cancel an order whose billing changed", "", "硝苯地平片",
         "update ordadm.orders set billing_attr = 2 where patient_id = 'P0001' and order_no = 5",
         [this] { confirmed(list->CbCancel); }, false},
        {"delete an order whose text changed", "", "生化全套",
         "update ordadm.orders set order_text = '生化全套(空腹)' where patient_id = 'P0001' and order_no = 8",
         [this] { confirmed(list->cbDelete); }, false},
        {"stop an order stopped elsewhere", "", "阿莫西林",
         "update ordadm.orders set order_status = 3, stop_time = '2024-03-05 12:00:00'"
         " where patient_id = 'P0001' and order_no = 13",
         [this] { stoppedThroughTheDialog(list->cbStop); }, false},
        {"stop all while a new order was verified elsewhere", "", "硝苯地平片",
         "update ordadm.orders set order_status = 2, start_time = '2024-03-05 10:30:00'"
         " where patient_id = 'P0001' and order_no = 5",
         [this] { stoppedThroughTheDialog(list->cbStopAll); }, false},
        {"verify an order deleted elsewhere", "", "生化全套",
         "delete from ordadm.orders where patient_id = 'P0001' and order_no = 8", [this] { list->cmbVerifyOne->click(); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.before)
            elsewhere(c.before);
        reload();
        const int r = rowOf(c.order);
        ASSERT_GT(r, 0);
        const QString orderNo = grid()->TextMatrix(r, ColOrderNo);
        select(r);
        elsewhere(c.change);
        const QStringList stored = storedOrders();
        ui.clear();
        c.act();
        EXPECT_EQ(storedOrders(), stored);
        const QStringList said = ui.texts();
        EXPECT_EQ(said.value(said.size() - 1), orderChangedElsewhereMessage(c.removed));
        EXPECT_TRUE(!ui.shown.empty() && ui.shown.back().icon == vbExclamation);
        const QStringList shown = shownRows(orderNo);
        EXPECT_EQ(shown.isEmpty(), c.removed);
        reload();
        EXPECT_EQ(shown, shownRows(orderNo));
        EXPECT_TRUE(listener.nothingCame());
    }
}

// What the list writes itself after an action, and changes to orders an
// action does not touch, never refuse it.
TEST_F(ChangedElsewhereTest, OwnWritesAndOtherOrdersDoNotRefuse)
{
    // The infusion new again, its sub-order cancelled alone: verifying it
    // leaves the sub-order cancelled while the list marks its row executing.
    elsewhere("update ordadm.orders set order_status = 1 where patient_id = 'P0001' and order_no = 3");
    elsewhere("update ordadm.orders set order_status = 4 where patient_id = 'P0001' and order_no = 3"
              " and order_sub_no = 2");
    reload();
    const int infusion = rowOf("0.9%氯化钠");
    select(infusion);
    list->cmbVerifyOne->click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedStatus(infusion), StatusExecuting);
    listener.received();

    // Stopped after the start the list took from its own clock.
    const auto afterVerifying = [](frmStopTime* d) {
        d->presetDoctor(u8("张建国"), Demo::Dept1);
        typeIntoBox(d->txtStopTime, gridTime(QDateTime::currentDateTime().addSecs(3600)));
        d->cbOk_Click();
    };
    stoppedThroughTheDialog(list->cbStop, afterVerifying);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedStatus(infusion), StatusStopped);
    listener.received();

    // A new order changed elsewhere is none of stop all's business.
    elsewhere("update ordadm.orders set dosage = 30 where patient_id = 'P0001' and order_no = 5");
    const int executing = rowOf("阿莫西林");
    stoppedThroughTheDialog(list->cbStopAll, afterVerifying);
    EXPECT_EQ(ui.texts(), QStringList{u8("停医嘱成功！")});
    EXPECT_EQ(storedStatus(executing), StatusStopped);
    EXPECT_EQ(storedStatus(rowOf("硝苯地平片")), StatusNew);
}

// ---- the order editor's side

// Records what GetOrder hands over, as the editor would show it.
class RecordingEditor : public OrderEditorTarget
{
public:
    void setIsActive(bool active) override { calls << (active ? QStringLiteral("active") : QStringLiteral("filling")); }
    void showOrder(const OrderDraft& o, const Header& h, const QString& patientId, qint16 visitId) override
    {
        calls << QStringLiteral("show");
        order = o;
        header = h;
        patient = patientId;
        visit = visitId;
    }
    QStringList calls;
    OrderDraft order;
    Header header;
    QString patient;
    qint16 visit = 0;
};

TEST_F(OrderActionsTest, GetOrderHandsTheSelectedOrderToTheEditor)
{
    struct Case
    {
        const char* order;
        bool subOrder;
        int billingIndex;
        bool stopShown;
    };
    const Case cases[] = {
        {"0.9%氯化钠", false, 0, false}, {"青霉素", true, 0, false}, {"头孢曲松钠", false, 0, true},
        {"血常规", false, 0, false},     {"阿莫西林", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const int r = rowOf(c.order);
        select(r);
        RecordingEditor editor;
        ASSERT_TRUE(list->GetOrder(editor));
        EXPECT_EQ(editor.calls, (QStringList{"filling", "show", "active"}));
        const auto& o = editor.order;
        EXPECT_EQ(o.orderNo, grid()->TextMatrix(r, ColOrderNo).toInt());
        EXPECT_EQ(o.orderSubNo, grid()->TextMatrix(r, ColSubNo).toInt());
        EXPECT_EQ(o.subOrder, c.subOrder);
        EXPECT_EQ(o.billingIndex, c.billingIndex);
        EXPECT_TRUE(grid()->TextMatrix(r, ColText).startsWith(o.orderText));
        if (c.stopShown) {
            EXPECT_FALSE(o.stopDoctor.isEmpty());
            EXPECT_EQ(o.stopTimeText, grid()->TextMatrix(r, ColStop));
        } else {
            EXPECT_TRUE(o.stopDoctor.isEmpty());
            EXPECT_EQ(o.stopTimeText, QString());
        }
        EXPECT_EQ(o.orderDeptName, GetDeptName(Demo::Dept1));
        EXPECT_EQ(editor.patient, Demo::PatientAllOrders);
        EXPECT_EQ(editor.visit, 1);
        EXPECT_EQ(editor.header.name, u8("王建华"));
        EXPECT_EQ(editor.header.bedNo, QStringLiteral("01"));
        EXPECT_EQ(qint64(o.lines.size()),
                  scalar(QStringLiteral("select count(*) from ordadm.order_costs where patient_id = 'P0001'"
                                        " and order_no = ? and order_sub_no = ?"),
                         {o.orderNo, o.orderSubNo})
                      .toLongLong());
        for (const auto& line : o.lines) {
            EXPECT_FALSE(line[CostClassName].isEmpty()) << line[CostClassCode].toStdString();
            if (o.freq.intervalUnit == u8("日")) {
                EXPECT_EQ(line[CostBaseQuantity].toFloat(), float(line[CostQuantity].toDouble()) / o.freq.counter);
            }
        }
    }
    // The amoxicillin of the patient's own: no dose above 0 is hidden, its
    // route is named.
    select(rowOf("阿莫西林"));
    RecordingEditor editor;
    ASSERT_TRUE(list->GetOrder(editor));
    EXPECT_EQ(editor.order.dosageText, QStringLiteral("0.5"));
    EXPECT_EQ(editor.order.administration, u8("口服"));
    EXPECT_EQ(editor.order.doctorNote, u8("饭后服"));
}

// Each charge line's base quantity is its stored quantity taken back to one
// execution by the same factor the save multiplies by, whatever the unit of
// the frequency, so an order saved unchanged keeps its quantities.
TEST_F(OrderActionsTest, GetOrderGivesEachLineItsQuantityOfOneExecution)
{
    struct Case
    {
        int counter, interval;
        const char* unit;
        double factor;  // 0: the line keeps no base quantity
    };
    const Case cases[] = {
        {3, 1, "日", 3},       {1, 8, "小时", 3},    {2, 1, "周", 1},
        {1, 30, "分钟", 48},   {2, 720, "分钟", 4},  {1, 0, "分钟", 0},
        {0, 1, "日", 0},       {1, 1, "", 0},
    };
    const int r = rowOf("0.9%氯化钠");
    select(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + std::to_string(c.counter) + "/" + std::to_string(c.interval));
        store->execute(QStringLiteral("update ordadm.orders set freq_counter = ?, freq_interval = ?,"
                                      " freq_interval_units = ? where patient_id = 'P0001' and order_no = ?"
                                      " and order_sub_no = ?"),
                       {c.counter, c.interval, u8(c.unit), grid()->TextMatrix(r, ColOrderNo).toInt(),
                        grid()->TextMatrix(r, ColSubNo).toInt()});
        RecordingEditor editor;
        ASSERT_TRUE(list->GetOrder(editor));
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        ASSERT_FALSE(editor.order.lines.empty());
        for (const auto& line : editor.order.lines) {
            if (c.factor == 0)
                EXPECT_TRUE(line[CostBaseQuantity].isEmpty()) << line[CostBaseQuantity].toStdString();
            else
                EXPECT_FLOAT_EQ(line[CostBaseQuantity].toFloat(), float(line[CostQuantity].toDouble() / c.factor));
        }
    }
}

// An order that leaves dose, route or duration out hands them over empty:
// nothing the editor showed before may stay.
TEST_F(OrderActionsTest, GetOrderHandsOverEmptyWhatTheOrderLeavesOut)
{
    const int r = rowOf("阿莫西林");
    select(r);
    store->execute(QStringLiteral("update ordadm.orders set dosage = 0, administration = ' ', duration = 0,"
                                  " duration_units = '' where patient_id = 'P0001' and order_no = ?"
                                  " and order_sub_no = ?"),
                   {grid()->TextMatrix(r, ColOrderNo).toInt(), grid()->TextMatrix(r, ColSubNo).toInt()});
    RecordingEditor editor;
    ASSERT_TRUE(list->GetOrder(editor));
    EXPECT_TRUE(editor.order.dosageText.isEmpty()) << editor.order.dosageText.toStdString();
    EXPECT_TRUE(editor.order.administration.isEmpty()) << editor.order.administration.toStdString();
    EXPECT_EQ(editor.order.durationText, QStringLiteral("0"));
    EXPECT_TRUE(editor.order.durationUnits.isEmpty());
}

TEST_F(OrderActionsTest, GetOrderOfAnOrderNoLongerStoredLeavesTheEditorAlone)
{
    const int r = rowOf("硝苯地平片");
    store->execute(QStringLiteral("delete from ordadm.orders where patient_id = 'P0001' and order_no = ?"),
                   {grid()->TextMatrix(r, ColOrderNo).toInt()});
    select(r);
    RecordingEditor editor;
    EXPECT_FALSE(list->GetOrder(editor));
    EXPECT_TRUE(editor.calls.isEmpty());
    EXPECT_TRUE(ui.shown.empty());
}

}  // namespace

namespace {

// The clinical prescription window as the order list reaches it: through the
// registry and its interface, never its class.
class FakeClinicPrescWindow : public QWidget, public ClinicPrescTarget
{
public:
    void setPatientID(const QString&) override {}
    void setVisitID(qint16) override {}
    void GetBedNo() override {}
    void setTxtBedNoText(const QString& text) override { calls << QStringLiteral("txtBedNo=") + text; }
    void TxtBedNo_Validate(bool& cancel) override
    {
        calls << QStringLiteral("TxtBedNo_Validate:%1").arg(cancel);
        modalWhenLoaded = windowModality();
    }
    QStringList calls;
    Qt::WindowModality modalWhenLoaded = Qt::NonModal;
};

TEST_F(OrdersListTest, PrescriptionButtonOpensTheClinicalPrescriptionsForTheListsBed)
{
    auto* fake = new FakeClinicPrescWindow;
    registerWindow(WindowId::frmSetClinicPresc, WindowFactory{[fake]() -> QWidget* { return fake; }, {}});
    ASSERT_FALSE(loadBed(QStringLiteral("01")));
    typeIntoBox(list->mskBedNo, QStringLiteral(" 01 "));
    list->cmdCF->click();
    EXPECT_EQ(fake->calls, QStringList({QStringLiteral("txtBedNo=01"), QStringLiteral("TxtBedNo_Validate:1")}));
    EXPECT_TRUE(fake->isVisible());
    EXPECT_EQ(fake->windowModality(), Qt::ApplicationModal);
    clearWindowRegistry();
    delete fake;
}

} // namespace

namespace {

// The template import as the order list reaches it on F2: its patient, its
// header as the boxes show it, and the list itself as the place the
// imported orders go.
class FakeTemplateImportWindow : public QWidget, public TemplateImportTarget
{
public:
    void openFor(const TemplateImportHandOver& h, OrderRowsTarget* rows, FlexGrid* grid) override
    {
        handOver = h;
        rowsTarget = rows;
        rowsGrid = grid;
        ++openings;
    }
    TemplateImportHandOver handOver;
    OrderRowsTarget* rowsTarget = nullptr;
    FlexGrid* rowsGrid = nullptr;
    int openings = 0;
};

TEST_F(OrdersListTest, F2OpensTheTemplateImportOverTheListsPatient)
{
    auto* fake = new FakeTemplateImportWindow;
    registerWindow(WindowId::FrmMiseDaoRu, WindowFactory{[fake]() -> QWidget* { return fake; }, {}});
    list->show();
    ASSERT_FALSE(loadBed(QStringLiteral("01")));
    list->mskBedNo->setFocus();
    pressKey(list->mskBedNo, Qt::Key_F2);

    ASSERT_EQ(fake->openings, 1);
    EXPECT_EQ(fake->handOver.patient.patientId, QStringLiteral("P0001"));
    EXPECT_EQ(fake->handOver.patient.visitId, list->visitId());
    EXPECT_EQ(fake->handOver.patient.chargeType, list->chargeType());
    EXPECT_EQ(fake->handOver.name, list->txtName->text());
    EXPECT_EQ(fake->handOver.patientId, list->txtPatientId->text());
    EXPECT_EQ(fake->handOver.doctor, list->txtDoctor->text());
    EXPECT_FALSE(fake->handOver.doctor.isEmpty());
    EXPECT_EQ(fake->handOver.bedNo, list->mskBedNo->text());
    EXPECT_EQ(fake->rowsTarget, static_cast<OrderRowsTarget*>(list.get()));
    EXPECT_EQ(fake->rowsGrid, list->grdOrderList);
    EXPECT_TRUE(fake->isVisible());
    EXPECT_EQ(fake->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(ui.shown.empty());
    clearWindowRegistry();
    delete fake;
}

// A load writes its rows over those the grid has from the load before (the
// view keeps the rows that stay): whatever the list showed, the grid then
// reads and looks as a window that never loaded anyone shows the same load.
TEST_F(OrdersListTest, ALoadOverAnotherShowsAsAFirstLoad)
{
    struct Case {
        const char* what;
        std::function<void()> before;
        QString bed;
    };
    const Case cases[] = {
        {"the same bed again", [this] { loadBed(QStringLiteral("01")); }, QStringLiteral("01")},
        {"over a shorter list", [this] { loadBed(QStringLiteral("03")); }, QStringLiteral("01")},
        {"over a longer list", [this] { loadBed(QStringLiteral("01")); }, QStringLiteral("03")},
        {"over rows marked, coloured, bold and hidden",
         [this] {
             loadBed(QStringLiteral("01"));
             const int last = grid()->Rows() - 1;
             grid()->setCellBackColor(1, 0, last, ColumnCount - 1, QColor(255, 255, 128));
             grid()->setCellForeColor(1, 0, last, ColumnCount - 1, Qt::red);
             grid()->setCellFontBold(2, 0, 2, ColumnCount - 1, true);
             grid()->setRowHidden(3, true);
             grid()->setRowStatus(4, 7);
         },
         QStringLiteral("01")},
        {"with a row of the list picked",
         [this] {
             loadBed(QStringLiteral("01"));
             grid()->Select(3, 2);
         },
         QStringLiteral("03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list = firstDepartmentOrdersList();
        c.before();
        list->close();  // forgets the last bed, so that the same bed loads again
        loadBed(c.bed);
        const QStringList reloaded = shownGridRows(*grid());
        list = firstDepartmentOrdersList();
        loadBed(c.bed);
        const QStringList first = shownGridRows(*grid());
        ASSERT_GT(first.size(), 2);
        for (qsizetype i = 0; i < std::max(first.size(), reloaded.size()); ++i) {
            const QString a = i < reloaded.size() ? reloaded[i] : QString();
            const QString b = i < first.size() ? first[i] : QString();
            ASSERT_EQ(a, b);
        }
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}


}  // namespace
