#pragma once

#include "core/LoadedPatient.h"
#include "core/SharedWindow.h"
#include "core/interfaces/TemplateImportWindows.h"
#include "order_rules/TemplateOrderList.h"
#include "platform/GridRowSource.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class FlexGrid;
class ImportOrderOpener;
class OrderRowsTarget;
class frmMiseUpdate;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// "医嘱模板": the ward's order templates offered for the patient of the
// order list. The nurse chooses a template, narrows its orders by type and
// class, ticks the orders (a sub-order only with its main order) and imports
// them; each order entered goes into the order list below its main order
// and into the record of imported orders, which keeps it out of this list
// until the window closes or another template is chosen.
class FrmMiseDaoRu : public QWidget, public TemplateImportTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit FrmMiseDaoRu(QWidget* parent = nullptr);
    ~FrmMiseDaoRu() override;

    static FrmMiseDaoRu* sharedInstance();
    // No patient held or shown and no list to write to, until openFor hands
    // them over.
    void openAsNew() override;

    // ---- public variables ----
    bool isActive = false;
    qint16 VisitID = 0;
    QString ItemCode;
    QString ChargeType;

    // ---- the patient frame ----
    QGroupBox* framePatient = nullptr;
    QLineEdit* txtPatientId = nullptr;
    QLineEdit* txtBedNo = nullptr;
    QLineEdit* txtPname = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;

    // ---- the template frame ----
    QGroupBox* frameTemplate = nullptr;
    QComboBox* comMBMC = nullptr;
    QComboBox* comMBCode = nullptr;  // hidden: each template's number
    QLineEdit* mskStartTime = nullptr;
    QLineEdit* txtEnterDoctor = nullptr;
    QLineEdit* txtDept = nullptr;
    QLineEdit* TxtInput = nullptr;
    QLineEdit* txtName = nullptr;    // the current template number in its "Tag"

    // ---- filters and buttons ----
    QGroupBox* frameFilter = nullptr;
    QRadioButton* optTypeAll = nullptr;
    QRadioButton* optTypePermanent = nullptr;
    QRadioButton* optTempoary = nullptr;
    QComboBox* CmbClass = nullptr;
    QGroupBox* frameButton = nullptr;
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdDaoRu = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* CmdUpdate = nullptr;

    FlexGrid* flxOrderList = nullptr;

    // ---- the order list's side ----
    void openFor(const TemplateImportHandOver& handOver, OrderRowsTarget* rows, FlexGrid* rowsGrid) override;

    // ---- public procedures ----
    void GetInFormation() {}
    // Reloads the chosen template's orders: long-term only (none given),
    // temporary only (1), every order (any other value), of the class chosen.
    void optTypePermanent1_Click(std::optional<int> ordtype1 = std::nullopt);

    // Fills an import order editor with the template order of the list's
    // selected row, for this window's patient, start time and doctor; false
    // when it is not shown (already imported, or no longer stored).
    bool GetOrder(frmMiseUpdate& frm);

    // The current template number (txtName's Tag), "" for none.
    QString templateNo() const;
    const LoadedPatient& patient() const { return patient_; }

    // ---- handlers, public so that tests drive them as the nurse would ----
    void comMBMC_Click();
    void txtEnterDoctor_GotFocus();
    void txtEnterDoctor_Validate(bool& cancel);
    void optTypeAll_Click();
    void optTypePermanent_Click();
    void optTempoary_Click();
    void CmbClass_Click();
    void flxOrderList_Click();
    void flxOrderList_KeyDown(int keyCode);
    void flxOrderList_DblClick();
    void cmdSelect_Click();
    void cmdDaoRu_Click();
    void cmdExit_Click();

public:
    // The template order a row of the list shows; an empty line for a row
    // without one.
    const TemplateList::TemplateLine& line(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The load: grid laid out, ward, classes, start time, the ward's templates.
    void Form_Load();
    void InitOrderGrid();
    void LoadOrderMaster();
    void SetBrowseState();
    void reloadBySelectedType();
    std::optional<int> selectedType() const;
    // Whether the ordering doctor and the start time allow an import; else
    // the nurse is told and the focus goes to the box.
    bool doctorAndStartTimeRight();
    // Asks, before the run, whether ticked lines the store already holds as
    // imported for the visit are entered again (No by default); those the
    // nurse does not want again are recorded as imported. knownImports gets,
    // line by line, how many imports the nurse was shown. False when the
    // store could not be read (reported).
    bool askAboutImportedBefore(std::span<const TemplateList::TemplateLine> lines, std::vector<int>& knownImports);
    // The line a grid row shows; -1 for a row without one.
    int lineOfRow(int row) const;
    // A click on the tick of a grid row, by the tick rules.
    void toggleTickOf(int row);
    // The lines take these ticks, line by line; the grid shows those changed.
    void setTicks(const std::vector<bool>& ticks);
    // After a run: every type and class listed again.
    void reloadAll();
    friend class FrmMiseDaoRuOpener;
    void reloadAfterImport();

    LoadedPatient patient_;
    // The lines the order list shows, with their ticks: the list only ever
    // reloads its rows.
    std::shared_ptr<TypedRows<TemplateList::TemplateLine>> lines_;
    // What the editor calls back: GetOrder and the list's reload.
    std::unique_ptr<ImportOrderOpener> opener_;
    QPointer<QObject> rowsOwner_;
    bool rowsTracked_ = false;
    OrderRowsTarget* rows_ = nullptr;
    QPointer<FlexGrid> rowsGrid_;
    QString lastTemplateName_;
    QString doctorOnFocus_;
    ValidateGuard* guard_ = nullptr;
};
