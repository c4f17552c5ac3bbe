#pragma once

#include "order_print/FeeList.h"
#include "core/SharedWindow.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class FrmPrintPre;
class QCheckBox;
class Recordset;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// 病人费用清单打印: the fee lists of the ward's in-patients for a day or a
// range of days, for the whole ward, given beds or given patient ids, as a
// summary by fee class (分类) or an item list (明细), shown on the print
// preview. Start-up and the main menu load the ward's bed list before they
// open it; the window never reloads it.
class FrmDayPrint : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit FrmDayPrint(QWidget* parent = nullptr);
    ~FrmDayPrint() override;

    // The shared instance start-up and the main menu open.
    static FrmDayPrint* sharedInstance();
    // All patients, yesterday, the summary, no bed or id typed: as it loads.
    void openAsNew() override;

    QRadioButton* OptAll = nullptr;
    QRadioButton* OptOne = nullptr;
    QCheckBox* ExamChk = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* OptBed = nullptr;
    QRadioButton* OptPat = nullptr;
    QLineEdit* TxtBed = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* OptDay = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QRadioButton* OptDayS = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* OptSum = nullptr;
    QRadioButton* OptDetail = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;

    // The values of the last print (copied from the controls by cmdOK_Click).
    bool AllPatients = true;
    bool ByBed = true;
    QString PatientInput;
    bool OneDay = true;
    QDateTime StartDate;
    QDateTime EndDate;
    QString DetailProc;   // the detail procedure of the last detail print

    void cmdOK_Click();
    void cmdExit_Click();

    // The patients of the window's fields; empty (with the message shown)
    // when nobody was found.
    FeeList::Selection GetPatients() const;
    void SelectDetailProc();
    void PrintSummary();
    void PrintDetail();

private:
    void Form_Load();
    FeeList::FeeDays days() const;
    // "病人不存在，请重新输入！", and the typed entries back to the nurse.
    void tellNobodyFound();
    // Whose fees a print-out lists: the ward, the beds or ids typed, the days.
    QString linesNamed() const;
    // Selects the patients, runs the procedure for them (`read` makes its
    // lines of the call) and shows what `draw` makes of the lines on a
    // preview.
    template <class Read, class Draw>
    void printFees(const QString& procedure, Read read, Draw draw);
};
