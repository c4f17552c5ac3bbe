#pragma once

#include "charges/ChargeTemplateRules.h"
#include "charges/windows/ChargeTemplateWindow.h"
#include "platform/GridRowSource.h"

#include <functional>
#include <memory>

class QPushButton;
namespace ChargeSheet {
struct EnteredCharge;
}

// The template picker "费用模板选择": the charge sheet opens it modally to
// add the ticked items of one of the ward's templates to its rows as priced
// charges. It stays open for further imports until closed.
class frmMbXz : public ChargeTemplateWindow
{
    Q_OBJECT

public:
    explicit frmMbXz(QWidget* parent = nullptr);

    // Where every copied item goes, in template order, as a charge priced as
    // the charge sheet prices typed ones: the caller enters each directly
    // below the one before, the first below its current row.
    std::function<void(ChargeSheet::EnteredCharge)> takeCharge;
    // The department of the patient the charge sheet shows: the ordering
    // department of every copied charge.
    QString PatDeptcode;
    // The patient's charge type: imported charges are charged at the
    // patient's fee rate (金额), as rows typed into the charge sheet are.
    QString PatChargeType;

    QPushButton* CmdSelect = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* CmdEnd = nullptr;

    void InitItemGrid() override;
    void SetLabItemList(const QString& name, const QString& key) override;
    void tvTreeView_NodeClick(int node) override;

    // Shows the picker modally and returns once it is closed (关闭 or the
    // close box).
    void exec();

    void cmdOK_Click();
    void CmdSelect_Click();
    void CmdEnd_Click();
    void vfgLabItems_BeforeEdit(int row, int col, bool& cancel);
    void vfgLabItems_ValidateEdit(int row, int col, bool& cancel);

    // The template number of the template the grid shows.
    QString shownTempleNo() const { return lastTempleNo_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept,
                   QByteArrayView inputCode) const override;
    bool showsEmptyFirst() const override { return true; }
    QString treeErrorSource() const override;
    QString treeNotCreatableText() const override;
    bool reportsHandlerErrors() const override { return true; }

private:
    // The item shown at grid row `row` (from 1), and telling the grid it
    // changed.
    PickerItem& item(int row);
    void itemChanged(int row);

    // The shown template's items, each a grid row from row 1: what 计价
    // copies.
    std::shared_ptr<TypedRows<PickerItem>> items_;
    // Templates are told apart by number, not by name.
    QString lastTempleNo_;
    QString OldCellText;
    bool loaded_ = false;
};
