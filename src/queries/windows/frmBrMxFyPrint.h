#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The fee print dialog "病人明细费用打印": what to print (itemised fees or the
// class totals) and for whom (every patient of the ward or the patient on
// show). 确定 opens a fresh fee print-out window each time and leaves the
// dialog open with its choices; 返回 closes it.
class frmBrMxFyPrint : public QDialog
{
    Q_OBJECT
public:
    explicit frmBrMxFyPrint(QWidget* parent = nullptr);

    // ---- set by the opener ----
    QDate Ls_StartDate;
    QDate Ls_EndDate;
    QString Ls_ItemClass;   // a price-item class code, or "全部"
    QString Ls_PatientId;
    qint16 Ls_VisitId = 0;
    QString Ls_Name;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QRadioButton* Option1 = nullptr;   // 明细费用
    QRadioButton* Option2 = nullptr;   // 分类合计
    QGroupBox* Frame2 = nullptr;
    QRadioButton* Option3 = nullptr;   // 全部病人
    QRadioButton* Option4 = nullptr;   // 指定病人
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;

    void Option1_Click();
    void Option2_Click();
    void cmdOK_Click();
    void cmdExit_Click();
};
