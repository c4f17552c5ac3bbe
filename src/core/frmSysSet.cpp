/*
 * Edits the workstation settings in a fixed-size dialog. Each showing started by the program fills
 * the boxes from gSysParam and gLaunch and refills the ward combo from the department server.
 * Confirming checks the six paper measures, writes every box to the program's settings and reloads
 * gSysParam through GetSysParam. The pharmacy boxes take an input code: when the text differs from
 * what it was at focus-in (recorded by eventFilter), validatePharmacy looks it up, puts the
 * department's name in the box and its code in the box's tag. The ward combo and the hidden
 * cmbWardCode are filled in step, so the shown name's index picks its code.
 */
#include "core/frmSysSet.h"

#include "core/ComboShortcuts.h"
#include "core/ErrorReporter.h"
#include "core/PickCode.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/SysParams.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/TarvelloDicts.h"
#include "servers/LocalDeptInput.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <tuple>

namespace {

// A paper measure in millimetres: a number, not below 0; the paper itself
// has a size. The refusal's text, or none for a measure that stands.
std::optional<QString> paperMeasureRefusal(const QString& name, const QString& text, bool size)
{
    bool ok = false;
    // Surrounding spaces are trimmed first. For example, " 0 " reads as 0: a margin of 0 stands,
    // but a height or width of 0 is refused. A text that does not convert, or that converts to
    // infinity or NaN, is refused for every measure.
    const double mm = Trim(text).toDouble(&ok);
    if (ok && std::isfinite(mm) && (size ? mm > 0 : mm >= 0))
        return std::nullopt;
    return size ? QStringLiteral("%1请输入大于 0 的数字（毫米）。").arg(name)
                : QStringLiteral("%1请输入数字（毫米），没有边距时输入 0。").arg(name);
}

}  // namespace

frmSysSet::frmSysSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));

    txtInputPath = namedLineEdit(this, "txtInputPath");
    txtNus = namedLineEdit(this, "txtNus");
    cmbWard = new QComboBox(this);
    cmbWard->setObjectName(QStringLiteral("cmbWard"));
    cmbWardCode = new QComboBox(this);
    cmbWardCode->setObjectName(QStringLiteral("cmbWardCode"));
    // cmbWardCode is only a list of codes that runs parallel to cmbWard. It is hidden, cannot take
    // the focus and is left out of the tab chain below.
    cmbWardCode->setVisible(false);
    cmbWardCode->setFocusPolicy(Qt::NoFocus);
    txtWest = namedLineEdit(this, "txtWest");
    txtChinese = namedLineEdit(this, "txtChinese");

    Frame2 = new QGroupBox(QStringLiteral("处方取药明细打印纸张设置"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    TxtPaperHeight = namedLineEdit(Frame2, "TxtPaperHeight");
    TxtPaperWidth = namedLineEdit(Frame2, "TxtPaperWidth");
    TxtPaperLeft = namedLineEdit(Frame2, "TxtPaperLeft");
    TxtPaperRight = namedLineEdit(Frame2, "TxtPaperRight");
    TxtPaperTop = namedLineEdit(Frame2, "TxtPaperTop");
    txtPaperBottom = namedLineEdit(Frame2, "txtPaperBottom");

    cmdOK = namedControl<QPushButton>(this, "cmdOK", QStringLiteral("确认[&O]"));
    cmdCancel = namedControl<QPushButton>(this, "cmdCancel", QStringLiteral("取消[&C]"));

    auto* fields = new QGridLayout;
    addLabelledRow(fields, 0, 0, QStringLiteral("输入码位置(&I):"), txtInputPath);
    addLabelledRow(fields, 1, 0, QStringLiteral("护士站地址(&N):"), txtNus);
    addLabelledRow(fields, 2, 0, QStringLiteral("病区(&W):"), cmbWard);
    addLabelledRow(fields, 3, 0, QStringLiteral("西药房(&X):"), txtWest);
    addLabelledRow(fields, 4, 0, QStringLiteral("中药房(&Z):"), txtChinese);

    // Height and width with the side margins beside them, then the top and
    // bottom margins; each box is followed by its unit.
    auto* paper = new QGridLayout(Frame2);
    addLabelledRow(paper, 0, 0, QStringLiteral("纸高(&G):"), TxtPaperHeight);
    addLabelledRow(paper, 0, 2, QStringLiteral("毫米    左边距(&L):"), TxtPaperLeft);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 0, 4);
    addLabelledRow(paper, 1, 0, QStringLiteral("纸宽(&K):"), TxtPaperWidth);
    addLabelledRow(paper, 1, 2, QStringLiteral("毫米    右边距(&R):"), TxtPaperRight);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 1, 4);
    addLabelledRow(paper, 2, 0, QStringLiteral("上边距(&T):"), TxtPaperTop);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 2, 2);
    addLabelledRow(paper, 3, 0, QStringLiteral("下边距(&B):"), txtPaperBottom);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 3, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    // Tab (and Enter) walk the controls in the order they are listed above.
    setTabChain({txtInputPath, txtNus, cmbWard, txtWest, txtChinese, TxtPaperHeight, TxtPaperWidth,
                 TxtPaperLeft, TxtPaperRight, TxtPaperTop, txtPaperBottom, cmdOK, cmdCancel});
    enterMovesFocus(this);

    guard_ = new ValidateGuard(this);
    // Each pharmacy box gets both the focus-in filter and a guard entry. The text the filter
    // records is what validatePharmacy compares against to decide whether a lookup is needed.
    for (QLineEdit* box : {txtWest, txtChinese}) {
        box->installEventFilter(this);
        guard_->add(box, [this, box](bool& cancel) { validatePharmacy(box, cancel); });
    }
    // Backing out of the dialog never runs the pharmacy lookup.
    ValidateGuard::setCausesValidation(cmdCancel, false);

    connect(cmdOK, &QPushButton::clicked, this, &frmSysSet::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    makeFixedSizeDialog(this);
}

frmSysSet::~frmSysSet() = default;

frmSysSet* frmSysSet::sharedInstance()
{
    return sharedWindow<frmSysSet>();
}

void frmSysSet::showEvent(QShowEvent* event)
{
    // A window brought back by the window system keeps what it holds; every
    // opening by the program shows the stored values afresh.
    if (!event->spontaneous())
        loadSettings();
    QDialog::showEvent(event);
}

bool frmSysSet::eventFilter(QObject* watched, QEvent* event)
{
    // The cast happens only after the watched object is known to be one of the two boxes. The
    // event still goes on to QDialog, so nothing is swallowed.
    if (event->type() == QEvent::FocusIn && (watched == txtWest || watched == txtChinese))
        rememberedText_ = static_cast<QLineEdit*>(watched)->text();
    return QDialog::eventFilter(watched, event);
}

void frmSysSet::loadSettings()
{
    // loadWards selects gSysParam.Ward_Name itself, so the ward is not set among the boxes below.
    loadWards();

    txtInputPath->setText(gSysParam.InputPath);
    txtNus->setText(gLaunch.LsNurse);
    txtWest->setText(gSysParam.WestName);
    // The tag holds the pharmacy's code beside the name shown. confirm saves it through boxTag, so
    // the two must be set together.
    setBoxTag(txtWest, gSysParam.WestCode);
    txtChinese->setText(gSysParam.ChineseName);
    setBoxTag(txtChinese, gSysParam.ChineseCode);
    TxtPaperHeight->setText(gSysParam.PPaperHeight);
    TxtPaperWidth->setText(gSysParam.PPaperWidth);
    TxtPaperLeft->setText(gSysParam.PpaperLeft);
    TxtPaperRight->setText(gSysParam.pPaperRight);
    TxtPaperTop->setText(gSysParam.pPaperTop);
    txtPaperBottom->setText(gSysParam.pPaperBottom);
}

void frmSysSet::loadWards()
{
    cmbWard->clear();
    cmbWardCode->clear();
    // A ward list that cannot be read is reported and left empty; the other
    // boxes are still filled, so confirming does not blank the stored values.
    try {
        WaitCursor wait;
        auto depts = CreateObjectAs<Depts>(QStringLiteral("Tarvello.Depts"));
        if (!depts)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("参数设置"),
                           QStringLiteral("Form_load 不能创建对象Tarvelloon.DeptS"));
        Recordset rs = depts->FindByClinicattr(QStringLiteral("2"));
        QStringList names;
        QStringList codes;
        // Rows are read until Eof, keeping the server's order. Name and code come from the same
        // row, so index k means the same ward in both lists.
        for (; !rs.Eof(); rs.MoveNext()) {
            names << rs.Fields(QStringLiteral("dept_name")).Text();
            codes << rs.Fields(QStringLiteral("Dept_Code")).Text();
        }
        rs.Close();
        // Both lists are filled together, so a position names the same ward in each.
        cmbWard->addItems(names);
        cmbWardCode->addItems(codes);
    } catch (...) {
        // Both lists are cleared again so that they stay equal in length even if the failure came
        // after cmbWard had already been filled.
        cmbWard->clear();
        cmbWardCode->clear();
        ShowError(currentError());
    }
    // If the stored ward name is not in the list, the selection is cleared and the index is -1.
    // The next line then gives cmbWardCode index -1 too, and confirm saves an empty ward code.
    SelectComboText(cmbWard, gSysParam.Ward_Name, ComboTextMissing::ClearSelection);
    cmbWardCode->setCurrentIndex(cmbWard->currentIndex());
}

void frmSysSet::validatePharmacy(QLineEdit* box, bool& cancel)
{
    // An unchanged text makes no lookup and leaves the tag and cancel as they were. This includes
    // a box that was empty at focus-in and is still empty.
    if (box->text() == rememberedText_)
        return;
    try {
        WaitCursor wait;
        auto input = CreateObjectAs<LocalDeptInput>(QStringLiteral("Pommerin.LocalDeptInput"));
        if (!input)
            raiseNotCreatable(box->objectName() + QStringLiteral("_Validate"),
                              QStringLiteral("Pommerin.LocalDeptInput"), programTitle());
        // The typed code is kept before the box is overwritten or cleared, so the not-found
        // message names what the nurse entered.
        QString inputCode = box->text();
        if (input->FindByPym(inputCode, programFolder())) {
            box->setText(input->ItemName);
            setBoxTag(box, input->ItemCode);
        } else {
            box->clear();
            setBoxTag(box, QString());
            // A code that is not found leaves the box and its tag empty, so confirming cannot save
            // a stale name or code. Setting cancel tells the guard the validation failed.
            cancel = true;
            // The normal cursor comes back before the message box appears, not after it closes.
            wait.restore();
            reportNotFound(QStringLiteral("科室"), inputCode);
        }
    } catch (...) {
        // An error during the lookup is only reported: cancel is not set, the box keeps the typed
        // text and the tag keeps its previous code.
        ShowError(currentError());
    }
}

void frmSysSet::confirm()
{
    // The flag is true for height and width, which must be above 0; the margins may be 0. They are
    // checked in the order listed.
    const std::tuple<QLineEdit*, QString, bool> measures[] = {
        {TxtPaperHeight, QStringLiteral("纸高"), true},   {TxtPaperWidth, QStringLiteral("纸宽"), true},
        {TxtPaperLeft, QStringLiteral("左边距"), false},  {TxtPaperRight, QStringLiteral("右边距"), false},
        {TxtPaperTop, QStringLiteral("上边距"), false},   {txtPaperBottom, QStringLiteral("下边距"), false}};
    // The first refused measure stops confirming. It focuses and selects that box, and nothing is
    // saved.
    for (const auto& [box, name, size] : measures) {
        if (const std::optional<QString> refusal = paperMeasureRefusal(name, box->text(), size)) {
            MsgBox(*refusal, vbExclamation, windowTitle());
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return;
        }
    }
    try {
        const QString app = programTitle();
        const int ward = cmbWard->currentIndex();
        // With no ward selected (index -1), or an index past the code list, the saved code is
        // empty. Example: a ward list that failed to load gives index -1 and an empty code.
        const QString wardCode = ward >= 0 && ward < cmbWardCode->count() ? cmbWardCode->itemText(ward) : QString();

        SaveSetting(app, QStringLiteral("setting"), QStringLiteral("InputPath"), txtInputPath->text());
        SaveSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse"), txtNus->text());
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("WestCode"), boxTag(txtWest));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("WestName"), txtWest->text());
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("ChineseCode"), boxTag(txtChinese));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("ChineseName"), txtChinese->text());
        // Paper measures are saved trimmed, matching how paperMeasureRefusal read them. The path,
        // host and names are saved as typed.
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperHeight"), Trim(TxtPaperHeight->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperWidth"), Trim(TxtPaperWidth->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppapertop"), Trim(TxtPaperTop->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppaperbottom"), Trim(txtPaperBottom->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperLeft"), Trim(TxtPaperLeft->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppaperright"), Trim(TxtPaperRight->text()));
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code"), wardCode);
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), cmbWard->currentText());

        // The ward fields of gSysParam are set directly before GetSysParam refills the record
        // under a wait cursor.
        gSysParam.Ward_Code = wardCode;
        gSysParam.Ward_Name = Trim(cmbWard->currentText());
        WaitCursor wait;
        GetSysParam(gSysParam);
    } catch (...) {
        // A setting that could not be stored leaves the dialog open, so the
        // nurse can try again or cancel.
        ShowError(currentError());
        return;
    }
    // The dialog is accepted only after every setting has been written and the reload has finished
    // without an exception.
    accept();
}
