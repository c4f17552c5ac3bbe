#pragma once

#include <QDialog>
#include <QString>

class FlexGrid;
class QLabel;
class QPushButton;

// The drug-order picker of the antibacterial register (药品医嘱列表): the
// stopped drug orders of a patient visit, antibacterial ones ticked, copied
// into the register grid as new rows.
class frmPhamOrderList : public QDialog
{
    Q_OBJECT
public:
    explicit frmPhamOrderList(QWidget* parent = nullptr);
    ~frmPhamOrderList() override;

    // Set by the caller before showing.
    FlexGrid* Mvrvsfg = nullptr;
    QString PatientID;
    qint16 VisitID = 0;
    QString BedNO;
    QString BRName;
    QString OperName;

    QLabel* labKJ = nullptr;
    QPushButton* CmdSelect = nullptr;
    QPushButton* cmdDR = nullptr;
    FlexGrid* grdOrderList = nullptr;

    void GetOrder();
    void CmdSelect_Click();
    void cmdDR_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitOrderGrid();
    bool loaded_ = false;
};
