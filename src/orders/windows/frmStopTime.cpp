/*
 * The stop-order dialog asks for a stop time, prefilled with the current time to the second, and
 * for the stopping doctor, who is picked by input code through the staff server. A caller may
 * preset the doctor and may give the order's start time and text, so that confirming refuses a
 * stop before the start. Confirming sets OK and accepts only when the time is a date other than
 * the zero date, is not before the start, and a doctor with a code is chosen. Cancelling clears OK
 * and rejects. The doctor box is validated when focus leaves it, except when focus goes to cancel.
 */
#include "orders/windows/frmStopTime.h"

#include "core/ErrorReporter.h"
#include "core/PickCodeBox.h"
#include "platform/DialogParts.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrderStates.h"
#include "servers/StaffS.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmStopTime::frmStopTime(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("停医嘱"));

    lblStopTime = new QLabel(QStringLiteral("停医嘱时间(&T):"), this);
    txtStopTime = new QLineEdit(this);
    lblStopDoctor = new QLabel(QStringLiteral("停医嘱医生(&D):"), this);
    cmbStopDoctor = new QLineEdit(this);
    cbOk = new QPushButton(QStringLiteral("[&O]确认"), this);
    cbCancel = new QPushButton(QStringLiteral("[&C]取消"), this);
    lblStopTime->setBuddy(txtStopTime);
    lblStopDoctor->setBuddy(cmbStopDoctor);
    // With no code, confirming without a pick is refused, since cbOk_Click needs both name and
    // code.
    setBoxTag(cmbStopDoctor, QString());
    // Room for the whole stop time, seconds included, with the cursor.
    const QFontMetrics metrics(txtStopTime->font());
    txtStopTime->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) +
                                 4 * metrics.averageCharWidth());

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblStopTime, 0, 0);
    grid->addWidget(txtStopTime, 0, 1);
    grid->addWidget(lblStopDoctor, 1, 0);
    grid->addWidget(cmbStopDoctor, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setTabOrder(txtStopTime, cmbStopDoctor);
    setTabOrder(cmbStopDoctor, cbOk);
    setTabOrder(cbOk, cbCancel);

    // Enter in a box moves on (keyPressEvent); a button answers Enter only
    // while it holds the focus, so Enter never confirms from a box.
    for (QPushButton* b : {cbOk, cbCancel}) {
        b->setDefault(false);
        b->setAutoDefault(true);
    }

    guard_ = new ValidateGuard(this);
    guard_->add(cmbStopDoctor, [this](bool& cancel) { cmbStopDoctor_Validate(cancel); });
    // Cancel gets no doctor lookup, so a half-typed doctor never keeps the nurse from leaving.
    ValidateGuard::setCausesValidation(cbCancel, false);
    // Focus-in records the box's text, which validation compares with.
    cmbStopDoctor->installEventFilter(this);

    connect(cbOk, &QPushButton::clicked, this, [this] { cbOk_Click(); });
    connect(cbCancel, &QPushButton::clicked, this, [this] { cbCancel_Click(); });

    // Runs after the boxes exist, so the time box gets the current time and OK starts false.
    Form_Load();
    makeFixedSizeDialog(this);
}

frmStopTime::~frmStopTime() = default;

void frmStopTime::Form_Load()
{
    txtStopTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    OK = false;
}

void frmStopTime::presetDoctor(const QString& name, const QString& code)
{
    cmbStopDoctor->setText(name);
    setBoxTag(cmbStopDoctor, code);
}

void frmStopTime::setOrderStart(const QDateTime& start, const QString& orderText)
{
    orderStart_ = start;
    orderText_ = orderText;
}

void frmStopTime::enableOk(bool enabled)
{
    cbOk->setEnabled(enabled);
}

QDateTime frmStopTime::stopTime() const
{
    // A text that is no date, or falls on the zero date's day, answers a null QDateTime.
    return isStopTime(txtStopTime->text()) ? CDate(txtStopTime->text()) : QDateTime();
}

QString frmStopTime::doctorName() const
{
    return cmbStopDoctor->text().trimmed();
}

QString frmStopTime::doctorCode() const
{
    return boxTag(cmbStopDoctor).trimmed();
}

bool frmStopTime::isStopTime(const QString& text)
{
    if (!IsDate(text))
        return false;
    // Only the day is compared, so any time on the zero date's day counts as no stop time.
    return CDate(text).date() != dateZero().date();
}

bool frmStopTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbStopDoctor && event->type() == QEvent::FocusIn)
        cmbStopDoctor_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void frmStopTime::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (focusWidget() == txtStopTime || focusWidget() == cmbStopDoctor)) {
        event->accept();
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmStopTime::cmbStopDoctor_GotFocus()
{
    // The reference text: leaving with it unchanged skips the lookup, so a preset doctor keeps the
    // code presetDoctor gave.
    LDoctor = cmbStopDoctor->text();
}

void frmStopTime::cmbStopDoctor_Validate(bool& cancel)
{
    if (cmbStopDoctor->text() == LDoctor)
        return;
    // The box's code belongs to the text it came with: a changed text that
    // finds no doctor must not keep the code of the doctor shown before.
    setBoxTag(cmbStopDoctor, QString());
    const QString typed = cmbStopDoctor->text();
    bool missing = false;
    const bool looked = guarded([&] {
        auto staff = createOrRaise<StaffS>(QStringLiteral("cmbStopDoctor_Validate"));
        std::optional<Recordset> rs = staff->FindByInputcode(typed.trimmed());
        // Counted as missing only when the lookup returned rows and none of them is pickable; a
        // lookup that did not complete sets nothing here.
        missing = rs && pickableRows(*rs, QStringLiteral("DOCTORS")) == 0;
        PickCode(cmbStopDoctor, rs, QStringLiteral("DOCTORS"));
    });
    // A found doctor re-enables Ok, which enableOk may have turned off, and becomes the new
    // reference text.
    if (looked && !doctorCode().isEmpty()) {
        cbOk->setEnabled(true);
        LDoctor = cmbStopDoctor->text();
        return;
    }
    if (looked && missing)
        reportNotFound(QStringLiteral("医生"), typed);
    // Any other outcome empties the box and its code and keeps the focus there through cancel.
    cmbStopDoctor->clear();
    setBoxTag(cmbStopDoctor, QString());
    LDoctor = QString();
    cancel = true;
}

void frmStopTime::cbOk_Click()
{
    if (!isStopTime(txtStopTime->text())) {
        MsgBox(QStringLiteral("停止时间输入错误"), vbCritical, QStringLiteral("错误"));
        txtStopTime->selectAll();
        txtStopTime->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Checked only after the format check, so stopTime() is a real date here.
    if (OrderStates::stopsBeforeStart(stopTime(), orderStart_)) {
        MsgBox(OrderStates::stopBeforeStartMessage(stopTime(), orderStart_, orderText_), vbCritical,
               QStringLiteral("错误"));
        txtStopTime->selectAll();
        txtStopTime->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A typed name without a picked code fails here too, since only a successful lookup sets the
    // code.
    if (doctorName().isEmpty() || doctorCode().isEmpty()) {
        MsgBox(QStringLiteral("请选择停医嘱医生"), vbCritical, QStringLiteral("错误"));
        cmbStopDoctor->selectAll();
        cmbStopDoctor->setFocus(Qt::OtherFocusReason);
        return;
    }
    OK = true;
    accept();
}

void frmStopTime::cbCancel_Click()
{
    OK = false;
    reject();
}
