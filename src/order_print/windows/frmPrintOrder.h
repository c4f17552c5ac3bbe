#pragma once

#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedWindow.h"
#include "core/interfaces/OrderPrintWindows.h"
#include "platform/GridRowSource.h"

#include <QWidget>

#include <array>

#include <memory>

class FlexGrid;
class FrmPrintPre;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Recordset;
class SQLExcute;
class ValidateGuard;
namespace OrderSheet {
struct SheetLine;
}

// 医嘱打印: a ward nurse prints one in-patient's order sheets. The patient
// comes from the bed or patient-id box; the nurse chooses the orders and the
// sheet, queries them into the grid, unticks what is not to be printed (the
// ticked lines always run to the end of the list) and hands the ticked lines
// to the print preview, fresh or continuing a sheet already on paper. The
// ward's eleven order-sheet print settings are kept here too, and the sheet
// can be exported into a workbook.
class frmPrintOrder : public QWidget, public PrintOrderTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmPrintOrder(QWidget* parent = nullptr);
    ~frmPrintOrder() override;

    static frmPrintOrder* sharedInstance();
    // Nothing handed over, no patient or orders, both patient boxes empty and
    // the bed box focused; the print choices stay.
    void openAsNew() override;

    // ---- public variables ----
    QString PatientID;
    qint16 VisitID = 0;
    QString TheMrNo;
    QString ls_Xm;
    QString ls_Bedno;
    QString ls_Bq;
    QString ls_BrId;
    qint16 Ls_VisitId = 0;
    QString ls_Sex;
    QString ls_Age;

    // The patient the last lookup found (none after a failed one).
    const LoadedPatient& patient() const { return patient_; }

    // ---- controls ----
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* mskPatientID = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtMrNo = nullptr;
    QLineEdit* mskPrepays = nullptr;
    QLineEdit* mskCharges = nullptr;
    QLineEdit* mskValidMoney = nullptr;
    QLineEdit* txtDept = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;

    QGroupBox* Frame10 = nullptr;
    QRadioButton* optA4 = nullptr;
    QRadioButton* optK16 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtDYHS = nullptr;
    QPushButton* cmdSave = nullptr;
    QCheckBox* chkHX = nullptr;
    QCheckBox* chkZXSJ = nullptr;
    QCheckBox* chkNotPrintNurse = nullptr;
    QCheckBox* chkLSHX = nullptr;
    QCheckBox* chkLZXSJ = nullptr;
    QCheckBox* chkNoPrintDoctor = nullptr;
    QCheckBox* chkZSSJ = nullptr;
    QCheckBox* chkZCZXSJ = nullptr;
    QCheckBox* chkZCHSQM = nullptr;

    QGroupBox* Frame6 = nullptr;
    QRadioButton* optPrintYZ = nullptr;
    QRadioButton* optPrintSSYZ = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Option1{};   // 长期, 临时
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 2> Option2{};   // 重打, 续打
    QCheckBox* chkFlag = nullptr;
    QGroupBox* Frame5 = nullptr;
    QRadioButton* optQB = nullptr;
    QRadioButton* optBR = nullptr;
    QRadioButton* optXSE = nullptr;
    QComboBox* comChildren = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdDC = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* grdOrderList = nullptr;

    // ---- start-up and peer windows ----
    void setMskBedNoText(const QString& text) override;
    void mskBedNo_Validate(bool& cancel) override;
    void setMskPatientIDText(const QString& text) override;
    void mskPatientID_Validate(bool& cancel) override;
    void handOver(const OrderPrintHandOver& patient) override;

    // ---- handlers ----
    void cmdQuery_Click();
    void cmdPrint_Click();
    // The preview of the ticked lines with its variables set, not yet shown
    // (its first use builds the sheet); nullptr, after telling the nurse,
    // when no line is ticked.
    std::unique_ptr<FrmPrintPre> previewOfTickedLines();
    void cmdSave_Click();
    void cmdDC_Click();
    void cmdExit_Click();
    // After the nurse ticked a line or typed into one of its cells (the
    // line took the tick or the text): the row's tick spreads by the tick
    // rules.
    void grdOrderList_AfterEdit(int row, int col);
    // The lines-per-page box as the nurse leaves it: a refused text keeps the focus.
    void txtDYHS_Validate(bool& cancel);

    // Loads the window (settings, handed-over texts, grid) once; its first
    // use does it.
    void ensureLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void loadSettings();
    void InitOrderGrid();
    void FillOrderGrid(SQLExcute& sql, const QString& callText);
    void clearGrid();
    OrderSheet::SheetLine* lineOfRow(int row);
    void setTicked(int row, bool ticked);
    void spreadTickOf(int row);
    void onChoiceChanged();
    void txtDYHS_Change();
    PatientBoxes headerBoxes() const;
    void showPatient(const LoadedPatient& patient);
    void forgetPatient();
    int whose() const;
    int sheetType() const;

    LoadedPatient patient_;
    // The lines the grid shows, from row 1 on.
    std::shared_ptr<TypedRows<OrderSheet::SheetLine>> lines_;
    ValidateGuard* guard_ = nullptr;
    bool loaded_ = false;
    bool loadingSettings_ = false;
    // The lines per page last taken: the keys of an entry then refused may
    // have stored a number on the way (the 2 of a 29), which goes back.
    qint16 linesTaken_ = 0;
};
