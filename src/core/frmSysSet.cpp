#include "core/frmSysSet.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "core/SysParams.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/Keys.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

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

    cmdOK = new QPushButton(QStringLiteral("确认[&O]"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* fields = new QGridLayout;
    fields->addWidget(buddyLabel(QStringLiteral("输入码位置:"), txtInputPath, this), 0, 0);
    fields->addWidget(txtInputPath, 0, 1);
    fields->addWidget(buddyLabel(QStringLiteral("护士站地址:"), txtNus, this), 1, 0);
    fields->addWidget(txtNus, 1, 1);
    fields->addWidget(buddyLabel(QStringLiteral("病区:"), cmbWard, this), 2, 0);
    fields->addWidget(cmbWard, 2, 1);
    fields->addWidget(buddyLabel(QStringLiteral("西药房:"), txtWest, this), 3, 0);
    fields->addWidget(txtWest, 3, 1);
    fields->addWidget(buddyLabel(QStringLiteral("中药房:"), txtChinese, this), 4, 0);
    fields->addWidget(txtChinese, 4, 1);

    // Height and width with the side margins beside them, then the top and
    // bottom margins; each box is followed by its unit.
    auto* paper = new QGridLayout(Frame2);
    paper->addWidget(buddyLabel(QStringLiteral("纸高:"), TxtPaperHeight, Frame2), 0, 0);
    paper->addWidget(TxtPaperHeight, 0, 1);
    paper->addWidget(buddyLabel(QStringLiteral("毫米    左边距:"), TxtPaperLeft, Frame2), 0, 2);
    paper->addWidget(TxtPaperLeft, 0, 3);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 0, 4);
    paper->addWidget(buddyLabel(QStringLiteral("纸宽:"), TxtPaperWidth, Frame2), 1, 0);
    paper->addWidget(TxtPaperWidth, 1, 1);
    paper->addWidget(buddyLabel(QStringLiteral("毫米    右边距:"), TxtPaperRight, Frame2), 1, 2);
    paper->addWidget(TxtPaperRight, 1, 3);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 1, 4);
    paper->addWidget(buddyLabel(QStringLiteral("上边距:"), TxtPaperTop, Frame2), 2, 0);
    paper->addWidget(TxtPaperTop, 2, 1);
    paper->addWidget(new QLabel(QStringLiteral("毫米"), Frame2), 2, 2);
    paper->addWidget(buddyLabel(QStringLiteral("下边距:"), txtPaperBottom, Frame2), 3, 0);
    paper->addWidget(txtPaperBottom, 3, 1);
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

    guard_ = new ValidateGuard(this);
    for (QLineEdit* box : {txtWest, txtChinese}) {
        box->installEventFilter(this);
        guard_->add(box, [this, box](bool& cancel) { validatePharmacy(box, cancel); });
    }
    // Backing out of the dialog never runs the pharmacy lookup.
    ValidateGuard::setCausesValidation(cmdCancel, false);

    connect(cmdOK, &QPushButton::clicked, this, &frmSysSet::confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmSysSet::~frmSysSet() = default;

frmSysSet* frmSysSet::sharedInstance()
{
    return sharedWindow<frmSysSet>();
}

QString frmSysSet::tag(const QLineEdit* box)
{
    return box->property(TagProperty).toString();
}

void frmSysSet::showEvent(QShowEvent* event)
{
    // A window brought back by the window system keeps what it holds; every
    // opening by the program shows the stored values afresh.
    if (!event->spontaneous())
        loadSettings();
    QDialog::showEvent(event);
}

void frmSysSet::keyPressEvent(QKeyEvent* event)
{
    // Enter goes on to the next field as Tab does; the buttons take their own
    // Enter before it gets here.
    if (isPlainEnter(event)) {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmSysSet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == txtWest || watched == txtChinese))
        rememberedText_ = static_cast<QLineEdit*>(watched)->text();
    return QDialog::eventFilter(watched, event);
}

void frmSysSet::loadSettings()
{
    loadWards();

    txtInputPath->setText(gSysParam.InputPath);
    txtNus->setText(gLaunch.LsNurse);
    txtWest->setText(gSysParam.WestName);
    txtWest->setProperty(TagProperty, gSysParam.WestCode);
    txtChinese->setText(gSysParam.ChineseName);
    txtChinese->setProperty(TagProperty, gSysParam.ChineseCode);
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
        for (; !rs.Eof(); rs.MoveNext()) {
            names << rs.Fields(QStringLiteral("dept_name")).Text();
            codes << rs.Fields(QStringLiteral("Dept_Code")).Text();
        }
        rs.Close();
        // Both lists are filled together, so a position names the same ward in each.
        cmbWard->addItems(names);
        cmbWardCode->addItems(codes);
    } catch (...) {
        cmbWard->clear();
        cmbWardCode->clear();
        ShowError(currentError());
    }
    cmbWard->setCurrentIndex(cmbWard->findText(gSysParam.Ward_Name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cmbWardCode->setCurrentIndex(cmbWard->currentIndex());
}

void frmSysSet::validatePharmacy(QLineEdit* box, bool& cancel)
{
    if (box->text() == rememberedText_)
        return;
    try {
        WaitCursor wait;
        auto input = CreateObjectAs<LocalDeptInput>(QStringLiteral("Pommerin.LocalDeptInput"));
        if (!input)
            raiseNotCreatable(box->objectName() + QStringLiteral("_Validate"),
                              QStringLiteral("Pommerin.LocalDeptInput"), programTitle());
        QString inputCode = box->text();
        if (input->FindByPym(inputCode, programFolder())) {
            box->setText(input->ItemName);
            box->setProperty(TagProperty, input->ItemCode);
        } else {
            box->clear();
            box->setProperty(TagProperty, QString());
            cancel = true;
            QApplication::beep();
        }
    } catch (...) {
        ShowError(currentError());
    }
}

void frmSysSet::confirm()
{
    try {
        const QString app = programTitle();
        const int ward = cmbWard->currentIndex();
        const QString wardCode = ward >= 0 && ward < cmbWardCode->count() ? cmbWardCode->itemText(ward) : QString();

        SaveSetting(app, QStringLiteral("setting"), QStringLiteral("InputPath"), txtInputPath->text());
        SaveSetting(app, QStringLiteral("setting"), QStringLiteral("LsNurse"), txtNus->text());
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("WestCode"), tag(txtWest));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("WestName"), txtWest->text());
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("ChineseCode"), tag(txtChinese));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("ChineseName"), txtChinese->text());
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperHeight"), Trim(TxtPaperHeight->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperWidth"), Trim(TxtPaperWidth->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppapertop"), Trim(TxtPaperTop->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppaperbottom"), Trim(txtPaperBottom->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("PpaperLeft"), Trim(TxtPaperLeft->text()));
        SaveSetting(app, QStringLiteral("Setting"), QStringLiteral("Ppaperright"), Trim(TxtPaperRight->text()));
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Code"), wardCode);
        SaveSetting(app, QStringLiteral("病区"), QStringLiteral("Ward_Name"), cmbWard->currentText());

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
    accept();
}
