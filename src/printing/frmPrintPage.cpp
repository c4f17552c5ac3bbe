#include "printing/frmPrintPage.h"

#include "platform/DialogParts.h"
#include "platform/UiServices.h"
#include "platform/Twips.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

}  // namespace

frmPrintPage::frmPrintPage(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印范围"));
    setFixedSize(twipsToPixels(3015), twipsToPixels(1155));
    makeFixedSizeDialog(this);

    // Created in the tab order: Cancel first, so it holds the focus when the
    // dialog opens and Enter at once cancels.
    cmdCancel = new QPushButton(QStringLiteral("(&C)取消"), this);
    cmdOK = new QPushButton(QStringLiteral("(&O)确定"), this);
    txtEndPage = new QLineEdit(this);
    txtStartPage = new QLineEdit(this);
    OptAll = new QRadioButton(QStringLiteral("全部"), this);
    lblAllPage = new QLabel(this);
    Label1 = buddyLabel(QStringLiteral("从(&F):"), txtStartPage, this);
    Label2 = buddyLabel(QStringLiteral("至(&T)"), txtEndPage, this);

    // The labels start further left than the boxes' own measures would put
    // them, so that their Alt letters fit before the boxes.
    place(OptAll, 150, 30, 795, 195);
    place(lblAllPage, 1260, 30, 900, 195);
    place(Label1, 150, 390, 720, 195);
    place(txtStartPage, 870, 345, 540, 330);
    place(Label2, 1440, 390, 465, 195);
    place(txtEndPage, 1920, 345, 570, 330);
    place(cmdOK, 555, 765, 945, 330);
    place(cmdCancel, 1770, 765, 945, 330);

    // Neither button is the default: Enter in a box confirms nothing; a
    // button answers Enter only while it holds the focus.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setDefault(false);
        b->setAutoDefault(true);
    }
    setTabOrder(cmdCancel, cmdOK);
    setTabOrder(cmdOK, txtEndPage);
    setTabOrder(txtEndPage, txtStartPage);
    setTabOrder(txtStartPage, OptAll);

    guard_ = new ValidateGuard(this);
    guard_->add(txtStartPage, [this](bool& cancel) { txtStartPage_Validate(cancel); });
    guard_->add(txtEndPage, [this](bool& cancel) { txtEndPage_Validate(cancel); });

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmPrintPage::~frmPrintPage() = default;

void frmPrintPage::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
    QDialog::showEvent(event);
    cmdCancel->setFocus(Qt::OtherFocusReason);
}

void frmPrintPage::keyPressEvent(QKeyEvent* event)
{
    // Esc does not cancel: only the Cancel button and the close box leave.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // A focused button answers Enter itself; Enter that reaches the dialog
    // came from a box or the option and must not press the button that last
    // held the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPrintPage::Form_Load()
{
    lblAllPage->setText(QStringLiteral("共") + QString::number(AllPages) + QStringLiteral("页"));
}

qint32 frmPrintPage::pageNumberOf(const QString& text)
{
    const double value = Val(text);
    // Beyond 32 bits is no page of any document; reading it as such a page
    // keeps the range checks refusing it.
    if (!(value > -2147483648.5 && value < 2147483647.5))
        return value < 0 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max();
    return CLng(value);
}

void frmPrintPage::deselectAll()
{
    // A lone option button cannot be cleared by the user; the code can.
    OptAll->setAutoExclusive(false);
    OptAll->setChecked(false);
    OptAll->setAutoExclusive(true);
}

// A page the document does not have is refused with the pages it has.
void frmPrintPage::refusePage(QLineEdit* box, const QString& which, int lowest, bool& cancel)
{
    cancel = true;
    const QString text = AllPages < 1 ? QStringLiteral("文档没有页，只能选择“全部”。")
                                      : QStringLiteral("文档共%1页，%2页请输入 %3 至 %1 之间的页码。")
                                            .arg(AllPages)
                                            .arg(which)
                                            .arg(lowest <= AllPages ? lowest : 1);
    MsgBox(text, vbExclamation, windowTitle());
    box->selectAll();
}

void frmPrintPage::txtStartPage_Validate(bool& cancel)
{
    const QString text = txtStartPage->text();
    if (text.trimmed().isEmpty())
        return;
    if (!IsNumeric(text)) {
        refusePage(txtStartPage, QStringLiteral("起始"), 1, cancel);
        return;
    }
    deselectAll();
    StartPage = pageNumberOf(text);
    if (StartPage < 1 || StartPage > AllPages)
        refusePage(txtStartPage, QStringLiteral("起始"), 1, cancel);
}

void frmPrintPage::txtEndPage_Validate(bool& cancel)
{
    const QString text = txtEndPage->text();
    if (text.trimmed().isEmpty())
        return;
    const int lowest = txtStartPage->text().trimmed().isEmpty() ? 1 : std::max(1, pageNumberOf(txtStartPage->text()));
    if (!IsNumeric(text)) {
        refusePage(txtEndPage, QStringLiteral("结束"), lowest, cancel);
        return;
    }
    deselectAll();
    StartPage = txtStartPage->text().trimmed().isEmpty() ? 0 : pageNumberOf(txtStartPage->text());
    EndPage = pageNumberOf(text);
    if (EndPage < StartPage || EndPage > AllPages)
        refusePage(txtEndPage, QStringLiteral("结束"), lowest, cancel);
}

void frmPrintPage::cmdOK_Click()
{
    const bool all = OptAll->isChecked();
    if (!all) {
        const qint32 start = pageNumberOf(txtStartPage->text());
        const qint32 end = pageNumberOf(txtEndPage->text());
        if (start == 0) {
            txtStartPage->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (end == 0) {
            txtEndPage->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A start after the end would print nothing; the range is refused
        // here rather than handed on (the start box's own check cannot see
        // an end typed before it).
        if (start > end) {
            MsgBox(QStringLiteral("起始页第%1页在结束页第%2页之后，请重新输入。").arg(start).arg(end), vbExclamation,
                   windowTitle());
            txtStartPage->setFocus(Qt::OtherFocusReason);
            txtStartPage->selectAll();
            return;
        }
        StartPage = start;
        EndPage = end;
    } else {
        StartPage = 0;
        EndPage = 0;
    }
    OK = true;
    accept();
}

void frmPrintPage::cmdCancel_Click()
{
    OK = false;
    reject();
}
