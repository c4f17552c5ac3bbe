#pragma once

#include "templates/windows/TemplateListWindow.h"
#include "core/SharedWindow.h"

#include <QString>

#include <memory>
#include <optional>

class FlexGrid;
template <class Row>
class ListedRows;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;
class frmMiseAdd;

// "医嘱模板": the ward's order templates. The left grid lists the templates,
// which the nurse chooses by a click or by typing a name, adds, renames and
// deletes; the right side lists the chosen template's orders with type and
// class filters, and opens the template order editor to add, change or view
// one of them. The editor reaches back into the shared instance: GetOrder
// loads the selected order into it, and a save writes its row into
// grdOrderList.
class frmMiseList : public TemplateListWindow, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmMiseList(QWidget* parent = nullptr);
    ~frmMiseList() override;

    static frmMiseList* sharedInstance();
    // The templates hold no patient: the focus goes to the template name, its
    // text selected, so the name typed next replaces it.
    void openAsNew() override;

    // ---- template panel ----
    FlexGrid* vsMaster = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtName = nullptr;   // the template number in its "Tag"
    QLineEdit* TxtInput = nullptr;
    QLineEdit* txtDept = nullptr;
    QPushButton* cmdMAdd = nullptr;
    QPushButton* cmdMUpdate = nullptr;
    QPushButton* cmdMSave = nullptr;
    QPushButton* cmdMDelete = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdMCancel = nullptr;

    // ---- order panel ----
    QGroupBox* frameButton = nullptr;
    QComboBox* CmbClass = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* optTypeAll = nullptr;
    QRadioButton* optTypePermanent = nullptr;
    QRadioButton* optTempoary = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* cmdDelete = nullptr;
    FlexGrid* grdOrderList = nullptr;

    // Loads the template order of grdOrderList's selected row into the
    // editor; false when it is no longer stored or could not be read.
    bool GetOrder(frmMiseAdd& editor) override;

    // The template chosen: its number (txtName's Tag), "" for none.
    QString templateNo() const;
    QString EditState() const { return editState_; }

    // ---- handlers, public so that tests drive them as the nurse would ----
    void vsMaster_Click();
    void txtName_GotFocus();
    void txtName_Validate(bool& cancel);
    void txtName_LostFocus();
    void cmdMAdd_Click();
    void cmdMUpdate_Click();
    void cmdMSave_Click();
    void cmdMDelete_Click();
    void cmdMCancel_Click();
    void cmdExit_Click();
    void optTypeAll_Click();
    void optTypePermanent_Click();
    void optTempoary_Click();
    void CmbClass_Click();
    void CmdAdd_Click();
    void CmdUpdate_Click();
    void cmdDelete_Click();
    void grdOrderList_DblClick();

    // Lists the ward's templates in vsMaster.
    void LoadOrderMaster();

    // The type argument of the list's loader: long-term only (none given),
    // temporary only (1), every order (2).
    void LoadTemplateOrders(std::optional<int> type);

    const TemplateList::TemplateLine& line(int row) const override;
    void showStoredLine(int row, TemplateList::TemplateLine stored, bool added) override;

    // Opens the editor modally; tests replace it to drive the editor while
    // it is "shown".
    static void showEditorModally(frmMiseAdd& editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void InitOrderGrid();
    void SetBrowseState();
    void ClearTemplate();
    void enterEditState(const QString& state, QPushButton* coveredButton);
    std::optional<int> selectedType() const;
    // The row of vsMaster that lists a template number; 0 when none does.
    int masterRow(const QString& number) const;
    // Shows the template as stored now, after a rename was refused because
    // another workstation changed it; false when it is stored no more.
    bool showStoredTemplate(const QString& number);
    // The template's row in vsMaster shows the name and input code the boxes
    // hold.
    void showRenamed(const QString& number);
    // Whether the template order of the list's selected row is still stored.
    bool selectedOrderStored();
    // The order and sub number of a list row.
    std::pair<qint16, qint16> rowNumbers(int row) const;
    frmMiseAdd* newEditor();

    // The template panel's buttons, where 取消(&N) stands in for the button
    // that began an entry.
    QHBoxLayout* masterButtons_ = nullptr;
    QString editState_;
    QString nameOnFocus_;
    // The template's name and input code as shown when its renaming began:
    // the save stores the new ones only while the store still holds these.
    QString shownName_;
    QString shownInput_;
    bool isActive_ = false;
    // The ward's templates listed in vsMaster, row 1 on.
    struct MasterRow;
    std::unique_ptr<ListedRows<MasterRow>> masters_;
    // The lines of the order list's rows, row 1 on.
    std::unique_ptr<ListedRows<TemplateList::TemplateLine>> lines_;
    qint16 pickedByName_ = 0;
    ValidateGuard* guard_ = nullptr;
};
