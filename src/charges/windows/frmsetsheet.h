#pragma once

#include "charges/ChargeTemplateRules.h"
#include "charges/windows/ChargeTemplateWindow.h"
#include "core/SharedWindow.h"
#include "core/interfaces/WindowTarget.h"
#include "platform/GridRowSource.h"

#include <QColor>
#include <QStringList>

#include <memory>

class ChargeEntryGrid;
struct TemplateState;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class ValidateGuard;

// "计价单模板设置": the ward's charge-sheet templates, their header (name,
// making department, input code) and items; adding, editing, saving,
// deleting and printing a template.
class frmsetsheet : public ChargeTemplateWindow, public WindowTarget, public ReopenedWindow
{
    Q_OBJECT

public:
    explicit frmsetsheet(QWidget* parent = nullptr);
    ~frmsetsheet() override;
    static frmsetsheet* sharedInstance();
    // The ward's charge templates hold no patient, and closing asked about a
    // template being written: the template browsed stays.
    void openAsNew() override;

    // Header boxes: 0 department (Tag the code), 1 input code, 2 name (Tag
    // the template number). Tags are the boxes' "Tag" property.
    QLineEdit* txtLab[3] = {};
    QPushButton* cmdPrint = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* CmdAdd = nullptr;
    QMenu* mnuLab = nullptr;
    QAction* mnuAddLab = nullptr;
    QAction* mnuEditLab = nullptr;
    QAction* mnuDeleteLab = nullptr;
    QAction* mnuAddLabItem = nullptr;
    QAction* mnuDeleteLabItem = nullptr;
    ChargeEntryGrid* itemEntry = nullptr;

    // "", "Adding" or "Editting".
    QString EditMode;
    QString CurTempleNo;
    QString LastTempleNo;
    QString OldDeptText;
    int FocusRow = 0;

    void InitItemGrid() override;
    void SetLabItemList(const QString& name, const QString& key) override;
    void tvTreeView_NodeClick(int node) override;

    void mnuAddLab_Click();
    void mnuEditLab_Click();
    void mnuDeleteLab_Click();
    void CmdSave_Click();
    void cmdCancel_Click();
    void cmdPrint_Click();
    void Command1_Click();
    // Item rows: insert below the current row (moveCursor: the button and
    // the Insert key put the cursor on its 类别), delete the current row.
    void addItemRow(bool moveCursor);
    void deleteItemRow(bool moveCursor);
    void MoveToNextItemCell();

    void SetItemClass(const QString& classCode, int row);
    void ClearItemRow(int row);
    bool CheckOutpClass(int row);

    bool editing() const;
    QString tag(int box) const;

protected:
    void appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept,
                   QByteArrayView inputCode) const override;
    bool showsEmptyFirst() const override { return false; }
    QString treeErrorSource() const override;
    QString treeNotCreatableText() const override;
    bool reportsHandlerErrors() const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An edited template is dropped only when the nurse says so.
    void closeEvent(QCloseEvent* event) override;

private:
    // What adding or editing changes: the header's boxes (texts and codes)
    // and the lines.
    struct TemplateEdit
    {
        QStringList header;
        std::vector<TemplateLine> lines;
        bool operator==(const TemplateEdit&) const = default;
    };
    // The template as it stands now, an open cell's text taken into its
    // line as the line would take it.
    TemplateEdit templateNow() const;
    // True when nothing was changed since adding or editing began, or the
    // nurse agrees to drop the changes.
    bool mayDropChanges();
    void setTag(int box, const QString& value);
    void setEditingState(const QString& mode);
    void showHeader(const QString& name, const QString& templeNo, const QString& deptCode,
                    const QString& inputCode);
    void emptyTemplate();
    // While a new template is entered no other is shown: says so.
    bool blockedByNewTemplate();
    void txtLab_GotFocus(int index);
    void txtLab_LostFocus(int index);
    void txtLab_Validate(int index, bool& cancel);
    void classCommitted(int row);
    void showTreeMenu(const QPoint& at);
    void showGridMenu(const QPoint& at);
    // The tree's row of a template number; -1 when none.
    int nodeOf(const QString& templeNo) const;
    // The grid shows `lines` from its row 1 on, a text written into a
    // cell going into its line.
    void showLines(std::vector<TemplateLine> lines);
    // The line shown at grid row `row` (from 1), and telling the grid it
    // changed.
    TemplateLine& line(int row) { return lines_->at(row - 1); }
    void lineChanged(int row) { lines_->changed(row - 1); }
    CellLook lineLook(const TemplateLine& line, int col) const;
    void tintFirstRow(const QColor& back);

    // The shown template's items, each a grid row from row 1: what a save
    // stores.
    std::shared_ptr<TypedRows<TemplateLine>> lines_;
    // The background of row 1's item cells a print-out leaves, until the
    // next template is shown; invalid: the grid's own.
    QColor firstRowBack_;

    ValidateGuard* validate_ = nullptr;
    // The shown template as it was read, which a save expects to find.
    std::unique_ptr<TemplateState> readAs_;
    QString oldClass_;
    // The template when adding or editing began.
    TemplateEdit begunWith_;
};
