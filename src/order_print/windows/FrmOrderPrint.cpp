/*
 * The start window of order-sheet printing. The constructor builds a patient header, a paper and
 * lines-per-page frame and three buttons, and Form_Load then fills the paper choice and line count
 * from gSysParam. Leaving the bed box runs mskBedNo_Validate, which looks the patient up by bed or
 * by id, as Option1 and Option2 say. It then either shows him, keeping patient_, PatientID,
 * VisitID and the header boxes together, or forgets him. cmdSave_Click checks and stores the paper
 * and lines. cmdPrint_Click hands the patient to a fresh frmPrintOrder and, when one is loaded,
 * has that window look him up by id before it is shown modally.
 */
#include "order_print/windows/FrmOrderPrint.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "order_print/FeeList.h"
#include "order_print/OrderSheetRules.h"
#include "order_print/windows/frmPrintOrder.h"
#include "platform/AppError.h"
#include "platform/DialogParts.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString StartWindowTitle = QStringLiteral("病人医嘱打印");

}  // namespace

FrmOrderPrint* FrmOrderPrint::sharedInstance()
{
    return sharedWindow<FrmOrderPrint>();
}

FrmOrderPrint::FrmOrderPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmOrderPrint"));
    setWindowTitle(StartWindowTitle);
    setWindowFlag(Qt::Window, true);
    // Every control inherits this font unless it sets its own.
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(11.25);
    setFont(f);

    auto* header = new QGroupBox(this);
    auto* choice = new QGroupBox(header);
    Option1 = namedControl<QRadioButton>(choice, "Option1", QStringLiteral("床号(&C)"));
    Option2 = namedControl<QRadioButton>(choice, "Option2", QStringLiteral("病人ID(&I)"));
    mskBedNo = namedLineEdit(choice, "mskBedNo");
    mskBedNo->setMaxLength(20);
    auto* c = new QVBoxLayout(choice);
    c->addWidget(Option1);
    c->addWidget(Option2);
    c->addWidget(mskBedNo);

    txtName = readOnlyBox(header, "txtName");
    txtSex = readOnlyBox(header, "txtSex");
    txtAge = readOnlyBox(header, "txtAge");
    txtPatientId = readOnlyBox(header, "txtPatientId");
    txtDiagonis = readOnlyBox(header, "txtDiagonis");
    txtDoctor = readOnlyBox(header, "txtDoctor");
    mskPrepays = readOnlyBox(header, "mskPrepays");
    mskCharges = readOnlyBox(header, "mskCharges");
    mskValidMoney = readOnlyBox(header, "mskValidMoney");
    // The boxes keep the widths the window was drawn with.
    const std::pair<QLineEdit*, int> widths[] = {{mskBedNo, 1455},  {txtName, 2130},     {txtSex, 975},
                                                 {txtAge, 840},     {txtPatientId, 1980}, {txtDiagonis, 5265},
                                                 {txtDoctor, 1980}, {mskPrepays, 2430},  {mskCharges, 1710},
                                                 {mskValidMoney, 1950}};
    // The twips become minimum widths only, so the grid layout may widen a box but never narrows
    // it below its converted width; the diagnosis box, at 5265 twips, is the widest.
    for (const auto& [box, twips] : widths)
        box->setMinimumWidth(twipsToPixels(twips));
    for (QLineEdit* money : {mskPrepays, mskCharges, mskValidMoney})
        money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* h = new QGridLayout(header);
    // The choice frame takes column 0 over all three rows; the labelled entries step by two
    // columns (1, 3, 5, 7) so each label sits beside its box.
    h->addWidget(choice, 0, 0, 3, 1);
    addLabelledRow(h, 0, 1, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(h, 0, 3, QStringLiteral("性别(&E):"), txtSex);
    addLabelledRow(h, 0, 5, QStringLiteral("年龄(&A):"), txtAge);
    addLabelledRow(h, 0, 7, QStringLiteral("病人ID(&D):"), txtPatientId);
    addLabelledRow(h, 1, 1, QStringLiteral("诊断(&G):"), txtDiagonis, 5);
    addLabelledRow(h, 1, 7, QStringLiteral("经治医生(&Y):"), txtDoctor);
    addLabelledRow(h, 2, 1, QStringLiteral("交押金(&J):"), mskPrepays);
    addLabelledRow(h, 2, 3, QStringLiteral("支出金额(&Z):"), mskCharges, 3);
    addLabelledRow(h, 2, 7, QStringLiteral("可用金额(&K):"), mskValidMoney);

    auto* settings = new QGroupBox(QStringLiteral("医嘱打印设置"), this);
    Option4 = namedControl<QRadioButton>(settings, "Option4", QStringLiteral("A4空打"));
    Option3 = namedControl<QRadioButton>(settings, "Option3", QStringLiteral("16开空打"));
    Text4 = namedLineEdit(settings, "Text4");
    auto* s = new QGridLayout(settings);
    s->addWidget(Option4, 0, 0);
    s->addWidget(Option3, 0, 1);
    addLabelledRow(s, 0, 2, QStringLiteral("打印行数(&L)："), Text4);

    cmdSave = namedControl<QPushButton>(this, "cmdSave", QStringLiteral("保存设置(&S)"));
    cmdPrint = namedControl<QPushButton>(this, "cmdPrint", QStringLiteral("医嘱打印(&P)"));
    cmdExit = namedControl<QPushButton>(this, "cmdExit", QStringLiteral("退出(&X)"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(settings);
    bottom->addStretch();
    for (QPushButton* b : {cmdSave, cmdPrint, cmdExit})
        bottom->addWidget(b, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(bottom);

    setTabChain({Option1, Option2, mskBedNo, Option4, Option3, Text4, cmdSave, cmdPrint, cmdExit});
    enterMovesFocus(this);
    // Only the bed box is checked on leaving it; cmdExit causes no validation, so the nurse can
    // close the window with an unknown bed typed without a lookup running first.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    ValidateGuard::setCausesValidation(cmdExit, false);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // The settings come from gSysParam before the window first gets focus.
    Form_Load();
    // The nurse starts with the bed number.
    mskBedNo->setFocus(Qt::OtherFocusReason);
}

FrmOrderPrint::~FrmOrderPrint() = default;

void FrmOrderPrint::Form_Load()
{
    // A ward nurse types a bed, as in every other window of the ward.
    Option1->setChecked(true);
    Text4->setText(QString::number(gSysParam.PrintLines));
    // PrintMode 1 is A4, as cmdSave_Click stores it for Option4; any other value chooses 16开.
    if (gSysParam.PrintMode == 1)
        Option4->setChecked(true);
    else
        Option3->setChecked(true);
}

void FrmOrderPrint::openAsNew()
{
    // Forgetting first also empties the money boxes and resets PatientID and VisitID before the
    // bed box is cleared.
    forgetPatient();
    Option1->setChecked(true);
    mskBedNo->clear();
    focusWithTextSelected(mskBedNo);
}

PatientBoxes FrmOrderPrint::patientBoxes() const
{
    // The money boxes are not among these; showPatient and forgetPatient fill and clear them on
    // their own.
    return {.name = txtName, .sex = txtSex, .age = txtAge, .patientId = txtPatientId, .diagnosis = txtDiagonis,
            .doctor = txtDoctor};
}

void FrmOrderPrint::showPatient(const LoadedPatient& p)
{
    // patient_ is kept whole so that cmdPrint_Click can hand over the bed the lookup found, not
    // whatever text is in the box.
    patient_ = p;
    PatientID = p.patientId;
    VisitID = p.visitId;
    showPatientIn(patientBoxes(), p);
    mskPrepays->setText(FeeList::money(p.prepayments));
    mskCharges->setText(FeeList::money(p.totalCharges));
    mskValidMoney->setText(FeeList::money(p.validMoney));
}

void FrmOrderPrint::forgetPatient()
{
    // An empty PatientID with VisitID 0 is how the rest of the window tells that no patient is
    // loaded.
    patient_ = LoadedPatient{};
    PatientID.clear();
    VisitID = 0;
    clearPatientBoxes(patientBoxes());
    for (QLineEdit* box : {mskPrepays, mskCharges, mskValidMoney})
        box->clear();
}

void FrmOrderPrint::mskBedNo_Validate(bool& cancel)
{
    // An empty box leaves the patient already shown in place; only a typed value starts a lookup.
    if (mskBedNo->text().isEmpty())
        return;
    // Option1 decides whether the text is read as a bed or as a patient id; cancel goes to the
    // lookup, which may set it.
    const std::optional<LoadedPatient> found =
        OrderSheet::lookUpPatient(Option1->isChecked() ? PatientBy::Bed : PatientBy::Id, mskBedNo->text(),
                                  QStringLiteral("mskBedNo_validate 不能创建对象 Quillan.OrdersAssistant"), true, cancel);
    // A failed lookup clears the header, so it never shows a patient other than the one the box
    // names.
    if (found)
        showPatient(*found);
    else
        forgetPatient();
}

void FrmOrderPrint::cmdSave_Click()
{
    // Option4 (A4) is stored as 1 and 16开 as 2, the same coding Form_Load reads back.
    const qint16 mode = Option4->isChecked() ? 1 : 2;
    const std::optional<qint16> lines = OrderSheet::linesPerPage(Text4->text(), mode);
    // A refused line count stores nothing; the text is selected so the nurse can type over it at
    // once.
    if (!lines) {
        MsgBox(OrderSheet::linesPerPageRefusal(mode), vbExclamation, StartWindowTitle);
        Text4->setFocus();
        Text4->selectAll();
        return;
    }
    // The paper and the lines are stored together only after both have been checked.
    guarded([&] {
        OrderSheet::storeSetting(QStringLiteral("打印方式"), mode);
        OrderSheet::storeSetting(QStringLiteral("打印行数"), *lines);
    });
}

QWidget* FrmOrderPrint::cmdPrint_Click()
{
    // The window deletes itself when closed, so each click makes a new one with its own hand-over.
    auto* window = new frmPrintOrder;
    window->setAttribute(Qt::WA_DeleteOnClose);
    OrderPrintHandOver p;
    p.name = txtName->text();
    // The patient shown is the one printed for, with the bed the lookup found.
    if (patient_.isLoaded())
        p.bedNo = patient_.bedNo;
    else if (Option2->isChecked())
        p.bedNo = InputBox(QStringLiteral("由于您输入的是病人ID,请再次输入此病人的床号！"),
                           QStringLiteral("请输入病人床号"))
                      .value_or(QString());
    else
        p.bedNo = Trim(mskBedNo->text());
    p.ward = gSysParam.Ward_Name;
    p.patientId = PatientID;
    p.visitId = VisitID;
    p.age = Trim(txtAge->text());
    p.sex = Trim(txtSex->text());
    window->handOver(p);
    if (patient_.isLoaded()) {
        // The printing window reads the patient itself, as when the order
        // list opens it, so that 查询 and 打印 have him at once.
        window->setMskPatientIDText(PatientID);
        bool cancel = true;
        window->mskPatientID_Validate(cancel);
    }
    // While it is open, this start window and the rest of the application take no input.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

void FrmOrderPrint::cmdExit_Click()
{
    // Opened from the main menu beside other windows: only this one closes.
    close();
}
