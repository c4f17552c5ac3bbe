/*
 * Lays out the fee print dialog and turns its choices into the document parameters of a fee
 * print-out window. The 打印范围 options pick the document. 分类合计 always means the one patient on show,
 * so choosing it forces 指定病人 and locks that group; 明细费用 unlocks it again. On 确定 the dialog copies
 * the patient, item class and day range to a new frmPrintIdMx and has it build its pages. It shows
 * that window modally only when the build found something to print.
 */
#include "queries/windows/frmBrMxFyPrint.h"

#include "queries/windows/frmPrintIdMx.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

frmBrMxFyPrint::frmBrMxFyPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBrMxFyPrint"));
    setWindowTitle(QStringLiteral("病人明细费用打印"));
    resize(4680 / 15, 3660 / 15);

    Frame1 = new QGroupBox(QStringLiteral("打印范围"), this);
    Label1 = new QLabel(Frame1);
    Label2 = new QLabel(Frame1);
    Label3 = new QLabel(Frame1);
    Option1 = new QRadioButton(QStringLiteral("明细费用"), Frame1);
    Option2 = new QRadioButton(QStringLiteral("分类合计"), Frame1);
    // 明细费用 starts checked, so the 打印内容 group starts enabled.
    Option1->setChecked(true);
    auto* f1 = new QGridLayout(Frame1);
    f1->addWidget(Label1, 0, 0, 1, 2);
    f1->addWidget(Label2, 1, 0, 1, 2);
    f1->addWidget(Label3, 2, 0, 1, 2);
    f1->addWidget(Option1, 3, 0);
    f1->addWidget(Option2, 3, 1);

    Frame2 = new QGroupBox(QStringLiteral("打印内容"), this);
    Option3 = new QRadioButton(QStringLiteral("全部病人"), Frame2);
    Option4 = new QRadioButton(QStringLiteral("指定病人"), Frame2);
    // 指定病人 is the default: the patient whose id, visit and name the opener sets.
    Option4->setChecked(true);
    auto* f2 = new QHBoxLayout(Frame2);
    f2->addWidget(Option3);
    f2->addWidget(Option4);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdExit = new QPushButton(QStringLiteral("返回"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    for (auto [w, name] : {std::pair<QWidget*, const char*>{Frame1, "Frame1"}, {Label1, "Label1"},
                           {Label2, "Label2"}, {Label3, "Label3"}, {Option1, "Option1"}, {Option2, "Option2"},
                           {Frame2, "Frame2"}, {Option3, "Option3"}, {Option4, "Option4"}, {cmdOK, "cmdOK"},
                           {cmdExit, "cmdExit"}})
        w->setObjectName(QString::fromLatin1(name));

    connect(Option1, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmBrMxFyPrint::Option1_Click()
{
    // Back to itemised fees, the choice between every patient and the one patient is open again.
    if (Option1->isChecked())
        Frame2->setEnabled(true);
}

void frmBrMxFyPrint::Option2_Click()
{
    // Class totals cover one patient only, so the choice is set to 指定病人 and frozen. cmdOK_Click
    // sends that patient's id in this case whatever Option3 shows.
    if (Option2->isChecked()) {
        Option4->setChecked(true);
        Frame2->setEnabled(false);
    }
}

void frmBrMxFyPrint::cmdOK_Click()
{
    // The print-out is owned here and destroyed when the method returns, whether it was shown or
    // not. The dialog itself stays open.
    auto out = std::make_unique<frmPrintIdMx>(this);
    out->Ls_Name = Ls_Name;
    if (Option1->isChecked()) {
        out->G_form = QStringLiteral("病人明细费用");
        if (Option3->isChecked()) {
            // P_ls_qbzdbz 0 means every patient of the ward bed list. The print-out then takes
            // each patient's id and visit from that list, so no id is passed.
            out->P_ls_qbzdbz = 0;
            out->Ls_PatientId = QString();
        } else {
            out->P_ls_qbzdbz = 1;
            out->Ls_PatientId = Ls_PatientId;
            out->Ls_VisitId = Ls_VisitId;
        }
    } else {
        out->G_form = QStringLiteral("病人分类统计");
        // Class totals always go for the one patient, even if 全部病人 was left checked before Option2
        // disabled the group.
        out->P_ls_qbzdbz = 1;
        out->Ls_PatientId = Ls_PatientId;
        out->Ls_VisitId = Ls_VisitId;
    }
    out->Ls_ItemClass = Ls_ItemClass;
    // The chosen dates become whole-day bounds, start at 00:00:00 and end at 23:59:59. This is the
    // text form the print-out parses back into date-times.
    out->P_Ls_StartDate = Ls_StartDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    out->P_Ls_EndDate = Ls_EndDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    // Built before it shows, so that days without fees open no blank page.
    out->vsPrint();
    // The build sets this when no patient had fees in the days. The user has already been told, so
    // the window is never shown.
    if (out->nothingToPrint())
        return;
    out->exec();
}

void frmBrMxFyPrint::cmdExit_Click()
{
    // Closes with Rejected. 确定 never closes the dialog, so this is the only way out.
    done(QDialog::Rejected);
}
