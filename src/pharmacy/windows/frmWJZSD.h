#pragma once

#include "core/LoginIni.h"
#include "core/SharedWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class FlexGrid;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The critical-value query (检验危机值查询): examination reports or
// laboratory results of the ward's patients in a date range, for one
// department or all, and their export as a workbook.
class frmWJZSD : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmWJZSD(QWidget* parent = nullptr);
    ~frmWJZSD() override;

    static frmWJZSD* sharedInstance();
    // The ward's critical values by date hold no patient: the choices stay.
    void openAsNew() override;

    QGroupBox* Frame1 = nullptr;
    QRadioButton* OptJC = nullptr;  // examinations
    QRadioButton* OptJY = nullptr;  // laboratory
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QComboBox* Comdept = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* CmdExport = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* VsfCharge = nullptr;

    void LoadDepts();
    void SetGridLayout();
    void cmdQuery_Click();
    void QueryExamReports();
    void QueryLabResults();
    // Writes the grid into a new workbook and opens it; the file written
    // (empty when nothing could be written).
    QString CmdExport_Click();
    // Where the workbooks go; tests point it elsewhere.
    QString exportFolder;

private:
    // The direct connection of the last laboratory query while it reaches
    // the embedded store, with what it was opened for.
    SqlConnectionHandle lab_;
    QStringList labOpenedFor_;
    SqlConnectionHandle labConnection();
};
